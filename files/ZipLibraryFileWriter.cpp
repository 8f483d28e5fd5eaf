/*
 * Builds a library archive in memory. Each add method renders one record's XML into the shared
 * document buffer and hands it to the zip builder under a generated member name; programs and
 * tunings also get a binary member beside it. The name lists keep count of what was added.
 * Numbered kinds take their number from the list size, and the index later rebuilds the same names
 * from those counts. buildArchive adds the index member last, and only once, then streams the
 * builder out; write replaces the target file with those bytes.
 */
#include "files/ZipLibraryFileWriter.h"

#include "data/FavoriteData.h"
#include "data/PresetData.h"
#include "data/ProgramData.h"
#include "data/TuneOctData.h"
#include "data/TuneScaleData.h"
#include "data/XmlTextWriter.h"
#include "files/FileReplacer.h"
#include "files/FileWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace x47390_file
{
namespace
{
// "Prog_007.prog_info": a numbered member's name, the number of at least three digits. Put together by
// hand: snprintf took about a quarter of what the writer spends beside zlib.
struct MemberName
{
    // Example: prefix "Prog_", number 7 and extension ".prog_info": to_chars gives "7", so count
    // is 1 and two characters of "000" are taken, which joins to "Prog_007.prog_info". 1234 gets
    // no padding. Anything past 63 characters is cut off, so text always stays terminated.
    MemberName(const char* prefix, int number, const char* extension)
    {
        // Sixteen characters hold any int in decimal, so to_chars cannot run out of room.
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof(digits), number).ptr;
        const auto count = (size_t) (end - digits);
        std::string_view parts[] = {prefix, std::string_view("000", count < 3 ? 3 - count : 0),
                                    std::string_view(digits, count), extension};
        size_t at = 0;
        for (const auto part : parts)
        {
            const auto taken = std::min(part.size(), sizeof(text) - 1 - at);
            std::memcpy(text + at, part.data(), taken);
            at += taken;
        }
        text[at] = 0;
    }
    char text[64];
};
} // namespace

// Prefix, binary extension and information extension per kind; addNumbered and writeIndex both
// build names from these, so the two always agree.
const ZipLibraryFileWriter::NumberedKind ZipLibraryFileWriter::programKind{"Prog_", ".prog_bin", ".prog_info"};
const ZipLibraryFileWriter::NumberedKind ZipLibraryFileWriter::tuneScaleKind{"TunS_", ".TunS_bin", ".TunS_info"};
const ZipLibraryFileWriter::NumberedKind ZipLibraryFileWriter::tuneOctKind{"TunO_", ".TunO_bin", ".TunO_info"};

void ZipLibraryFileWriter::addDocument(const char* name)
{
    // The member takes whatever document holds now, so each caller fills document right before
    // this.
    builder.addEntry(name, document.data(), document.size());
}

void ZipLibraryFileWriter::addLiveset(const x47390_data::FavoriteData& liveset)
{
    // document is shared by every add method, so it is cleared before each record is rendered into
    // it.
    document.clear();
    liveset.appendDocument(document);
    addDocument(livesetMemberName);
    livesetNames.emplace_back(livesetMemberName);
}

void ZipLibraryFileWriter::addPresetInformation(const x47390_data::PresetInformation& information)
{
    document.clear();
    data::XmlTextWriter xml(document);
    xml.open("sonavire_Preset");
    xml.textElement("DataID", information.dataID);
    xml.textElement("Name", information.name);
    xml.textElement("Author", information.author);
    xml.textElement("Version", std::to_string(information.version).c_str());
    xml.textElement("NumOfProg", std::to_string(information.numOfProg).c_str());
    xml.textElement("Date", information.date);
    xml.textElement("Prefix", information.prefix);
    xml.textElement("Copyright", information.copyright);
    xml.close();
    addDocument(presetInformationMemberName);
    presetInformationNames.emplace_back(presetInformationMemberName);
}

// The information document is in document; the binary and its base name follow.
void ZipLibraryFileWriter::addNumbered(const NumberedKind& kind, const void* binary, size_t binarySize,
                                       std::vector<FileInformation>& list)
{
    // The list size before the append is the number: the first program added is 0, giving
    // Prog_000.prog_bin and Prog_000.prog_info, and the list keeps the base name Prog_000.
    const int number = (int) list.size();
    builder.addEntry(MemberName(kind.prefix, number, kind.binaryExtension).text, binary, binarySize);
    addDocument(MemberName(kind.prefix, number, kind.informationExtension).text);
    list.emplace_back(MemberName(kind.prefix, number, "").text);
}

void ZipLibraryFileWriter::addProgram(const x47390_data::ProgramData& program)
{
    document.clear();
    program.information.appendDocument(document);
    addNumbered(programKind, program.binary.data(), program.binary.size(), programNames);
}

void ZipLibraryFileWriter::addTuneScale(const x47390_data::TuneScaleData& scale)
{
    document.clear();
    scale.information.appendDocument(document);
    addNumbered(tuneScaleKind, scale.notes.data(), scale.notes.size(), tuneScaleNames);
}

void ZipLibraryFileWriter::addTuneOct(const x47390_data::TuneOctData& octave)
{
    document.clear();
    octave.information.appendDocument(document);
    addNumbered(tuneOctKind, octave.notes.data(), octave.notes.size(), tuneOctNames);
}

// Runs after all records are added, so the counts and regenerated names match the members the
// builder holds.
void ZipLibraryFileWriter::writeIndex(bool withLiveset)
{
    document.clear();
    data::XmlTextWriter xml(document);
    xml.open("VexoMSLibrarian_Data");
    xml.textElement("Product", "sonavire");
    xml.open("Contents");
    // Without the liveset, both the count attribute and the LivesetData entries are left out, but
    // any liveset member added earlier is still in the builder, just not named by the index.
    if (withLiveset)
        xml.attribute("NumLivesetData", (int) livesetNames.size());
    xml.attribute("NumProgramData", (int) programNames.size());
    xml.attribute("NumPresetInformation", (int) presetInformationNames.size());
    xml.attribute("NumTuneScaleData", (int) tuneScaleNames.size());
    xml.attribute("NumTuneOctData", (int) tuneOctNames.size());

    auto addFile = [&xml](const char* tag, const juce::String& name)
    {
        xml.open(tag);
        xml.textElement("File", name);
        xml.close();
    };
    auto addPairs = [&xml](const char* tag, const char* binaryTag, const NumberedKind& kind, size_t count)
    {
        // Names are rebuilt from 0 to count-1 instead of being read from the lists; they match
        // because addNumbered numbers by list size.
        for (int i = 0; i < (int) count; ++i)
        {
            xml.open(tag);
            xml.textElement("Information", MemberName(kind.prefix, i, kind.informationExtension).text);
            xml.textElement(binaryTag, MemberName(kind.prefix, i, kind.binaryExtension).text);
            xml.close();
        }
    };

    if (withLiveset)
        for (const auto& name : livesetNames)
            addFile("LivesetData", name.name);
    for (const auto& name : presetInformationNames)
        addFile("PresetInformation", name.name);
    addPairs("ProgramData", "ProgramBinary", programKind, programNames.size());
    addPairs("TuneScaleData", "TuneScaleBinary", tuneScaleKind, tuneScaleNames.size());
    addPairs("TuneOctData", "TuneOctBinary", tuneOctKind, tuneOctNames.size());
    xml.close();
    xml.close();
    addDocument(indexMemberName);
}

bool ZipLibraryFileWriter::buildArchive(bool withLiveset, juce::MemoryBlock& archive)
{
    // The index is added only on the first call; a later call reuses it, whatever withLiveset it
    // passes.
    if (!built)
    {
        writeIndex(withLiveset);
        built = true;
    }
    // With false, writing starts at the block's beginning instead of appending. Preallocating the
    // builder's maximum size keeps the block from regrowing while it streams.
    juce::MemoryOutputStream out(archive, false);
    out.preallocate(builder.getMaximumArchiveSize());
    return builder.writeToStream(out);
}
int ZipLibraryFileWriter::write(const juce::File& target, bool withLiveset)
{
    juce::MemoryBlock archive;
    // Only a failed stream maps to writeData; otherwise the replacer's result is returned as it
    // is.
    if (!buildArchive(withLiveset, archive))
        return file::WriteError::writeData;
    return file::FileReplacer::replaceWithData(target, archive.getData(), archive.getSize());
}

int ZipLibraryFileWriter::writeLibrary(const juce::File& target)
{
    return write(target, true);
}

int ZipLibraryFileWriter::writeSubset(const juce::File& target)
{
    return write(target, false);
}
} // namespace x47390_file
