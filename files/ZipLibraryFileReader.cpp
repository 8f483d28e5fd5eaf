#include "files/ZipLibraryFileReader.h"

#include "data/LibraryData.h"
#include "data/XmlText.h"
#include "files/FileReader.h"
#include "files/PlainXml.h"
#include "files/ZipLibraryFileWriter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

namespace x47390_file
{
namespace
{
using namespace file;

using Bytes = MemoryBasedZipUncompressor::MemberBytes;

// A full library's index is about 70 KB; a far larger one names more than any library holds.
constexpr size_t maximumIndexSize = 1024 * 1024;
// The general parser builds a large tree slowly: a document of ours is a few hundred bytes, and one far
// larger is refused like any document its reader does not take.
constexpr size_t maximumDocumentSize = 1024 * 1024;

std::unique_ptr<juce::XmlElement> parseMember(const Bytes& bytes)
{
    if (bytes.size > maximumDocumentSize)
        return nullptr;
    return data::parseDocumentBytes(bytes.data, bytes.size);
}

// The general parser's tree and the plain tree answer alike.
bool nameIs(const juce::XmlElement& element, const char* name) { return data::tagNameIs(element, name); }
bool nameIs(const PlainXmlNode& node, const char* name) { return node.nameIs(name); }
const juce::XmlElement* childNamed(const juce::XmlElement& parent, const char* name)
{
    return data::firstChildNamed(parent, name);
}
const PlainXmlNode* childNamed(const PlainXmlNode& parent, const char* name) { return parent.firstChildNamed(name); }

template <class Fn>
void forEachChildElement(const juce::XmlElement& parent, Fn&& fn)
{
    for (const auto* child : parent.getChildIterator())
        fn(*child);
}

template <class Fn>
void forEachChildElement(const PlainXmlNode& parent, Fn&& fn)
{
    parent.forEachChildElement(fn);
}

// The text of the first child of that name (letter case ignored); false when there is none.
template <class Node>
bool childText(const Node& parent, const char* name, juce::String& text)
{
    if (const auto* child = childNamed(parent, name))
    {
        text = child->getAllSubText();
        return true;
    }
    return false;
}

template <class Entry, class Node>
void gatherPair(const Node& element, const char* binaryTag, std::vector<Entry>& list)
{
    // Made in place: an entry holds a whole record, and records are copied, not moved.
    auto& entry = list.emplace_back();
    if (!childText(element, "Information", entry.informationName) || !childText(element, binaryTag, entry.binaryName))
        list.pop_back();
}

template <class Record>
bool readInformation(const Bytes& bytes, Record& record, PlainXmlDocument&)
{
    const auto root = parseMember(bytes);
    return root != nullptr && record.loadInformationFromXml(*root);
}

using ProgramEntry = ZipLibraryFileReader::ProgramFileInformation;

// Hundreds of program information documents: those in our writer's plain form are read without the
// general parser, to the same texts. A reader that defers the texts keeps the bytes of each that is one
// plain text (or none) instead.
bool readInformation(const Bytes& bytes, ProgramEntry& entry, PlainXmlDocument& document, bool deferTexts)
{
    const auto* root = document.parse(bytes.data, bytes.size);
    if (root == nullptr)
        return readInformation<x47390_data::ProgramData>(bytes, entry.program, document);
    if (!root->nameIs("sonavire_ProgramInformation"))
        return false;
    const auto* programmer = root->firstChildNamed("Programmer");
    const auto* comment = root->firstChildNamed("Comment");
    if (deferTexts && programmer != nullptr && comment != nullptr && programmer->getPlainText(entry.programmerBytes) &&
        comment->getPlainText(entry.commentBytes))
    {
        entry.textsDeferred = true;
        return true;
    }
    childText(*root, "Programmer", entry.program.information.programmer);
    childText(*root, "Comment", entry.program.information.comment);
    return true;
}

template <class Record>
bool readInformation(const Bytes& bytes, Record& record, PlainXmlDocument& document, bool)
{
    return readInformation(bytes, record, document);
}

// The records of one member take the texts the first of them read.
template <class Record>
void copyInformation(Record& target, const Record& source)
{
    target.information = source.information;
}

void copyInformation(ProgramEntry& target, const ProgramEntry& source)
{
    target.program.information = source.program.information;
    target.textsDeferred = source.textsDeferred;
    target.programmerBytes = source.programmerBytes;
    target.commentBytes = source.commentBytes;
}

// The records whose information was read, by the member it came from: an index may name one member for
// many records, and each member is parsed once.
template <class Record>
using ReadInformation = std::unordered_map<const Bytes*, const Record*>;

// Note bytes go to the instrument as they are, each one a 7-bit data byte of a message: a byte of 0x80 or
// above would reach it masked, as another pitch than the file holds.
bool holdsOnlyDataBytes(const Bytes& binary, size_t size)
{
    return std::all_of(binary.data, binary.data + size, [](juce::uint8 byte) { return byte < 0x80; });
}

enum class BinaryBytes
{
    any,
    dataBytesOnly
};

// Checks the binary and information members of one program or tuning and reads them into the record,
// all but its hash. A binary that is short, or that holds a byte its kind cannot carry, is damaged.
template <class Record, size_t size>
int checkPair(const Bytes* binary, const Bytes* information, Record& record, std::array<juce::uint8, size>& target,
              BinaryBytes allowed, int missing, int damagedBinary, int badInformation, PlainXmlDocument& document,
              ReadInformation<Record>& alreadyRead, bool deferTexts = false)
{
    if (binary == nullptr || information == nullptr)
        return missing;
    if (binary->size < size || (allowed == BinaryBytes::dataBytesOnly && !holdsOnlyDataBytes(*binary, size)))
        return damagedBinary;
    std::memcpy(target.data(), binary->data, size);
    if (const auto found = alreadyRead.find(information); found != alreadyRead.end())
    {
        copyInformation(record, *found->second);
        return ReadError::noError;
    }
    if (!readInformation(*information, record, document, deferTexts))
        return badInformation;
    alreadyRead.emplace(information, &record);
    return ReadError::noError;
}
} // namespace

ZipLibraryFileReader::PresetInformationFileInformation::PresetInformationFileInformation()
{
    information.version = 0;
    information.numOfProg = 500;
}

// The program entries take a few hundred kilobytes: their room goes on to the next reader on this thread.
ZipLibraryFileReader::ZipLibraryFileReader(const juce::File& file)
    : programEntries(reusedStorage::takeVector<ProgramFileInformation>()), archive(file)
{
}

ZipLibraryFileReader::ZipLibraryFileReader(const juce::MemoryBlock& archiveBytes)
    : programEntries(reusedStorage::takeVector<ProgramFileInformation>()), archive(archiveBytes)
{
}

ZipLibraryFileReader::~ZipLibraryFileReader() { reusedStorage::giveBackVector(programEntries); }

const MemoryBasedZipUncompressor::MemberBytes* ZipLibraryFileReader::member(const juce::String& name) const
{
    return archive.findMember(std::string_view(name.toRawUTF8(), name.getNumBytesAsUTF8()));
}

int ZipLibraryFileReader::parse()
{
    try
    {
        return parseArchive();
    }
    catch (const std::bad_alloc&)
    {
        return ReadError::failedToUncompressZipFile;
    }
}

int ZipLibraryFileReader::parseArchive()
{
    // A file that is there but cannot be read is no damaged file.
    if (archive.wasRefused())
        return ReadError::openFile;
    if (archive.getNumEntries() == 0 || archive.inflateAllEntries().failed())
        return ReadError::failedToUncompressZipFile;

    // An archive without an index is no library-type file.
    const auto* indexBytes = member(ZipLibraryFileWriter::indexMemberName);
    if (indexBytes == nullptr)
        return ReadError::failedToParseXmlDocument;
    if (indexBytes->size > maximumIndexSize)
        return ReadError::invalidXmlDocument;
    // The index of a file we wrote is read without the general parser; any other through it.
    PlainXmlDocument document;
    if (const auto* plain = document.parse(indexBytes->data, indexBytes->size))
        return readIndex(*plain);
    const auto index = parseMember(*indexBytes);
    if (index == nullptr)
        return ReadError::failedToParseXmlDocument;
    return readIndex(*index);
}

template <class Node>
int ZipLibraryFileReader::readIndex(const Node& index)
{
    const auto* product = childNamed(index, "Product");
    const auto* contents = childNamed(index, "Contents");
    if (!nameIs(index, "VexoMSLibrarian_Data") || product == nullptr || contents == nullptr)
        return ReadError::invalidXmlDocument;

    // Sibling instruments' files share the format but carry no live set of ours.
    const auto productText = product->getAllSubText();
    bool withLiveset = true;
    if (productText.contains("sonavire"))
        withLiveset = true;
    else if (productText.contains("dorvantin") || productText.contains("quintaval"))
        withLiveset = false;
    else
        return ReadError::differentTargetDevice;

    // No file holds more than a library: 500 programs, one live set and the user tunings (and one preset
    // information). An index that names more is damaged, and its entries are not gathered.
    using x47390_data::LibraryData;
    const auto tooMany = [this]
    {
        return livesetEntries.size() > 1 || presetInformationEntries.size() > 1 ||
               programEntries.size() > (size_t) LibraryData::numPrograms ||
               tuneScaleEntries.size() > (size_t) LibraryData::numTuneScales ||
               tuneOctEntries.size() > (size_t) LibraryData::numTuneOcts;
    };
    programEntries.reserve((size_t) LibraryData::numPrograms + 1);
    forEachChildElement(*contents,
                        [&](const auto& element)
                        {
                            if (tooMany())
                                return;
                            if (nameIs(element, "LivesetData"))
                            {
                                FavoriteFileInformation entry;
                                if (withLiveset && childText(element, "File", entry.name))
                                    livesetEntries.push_back(std::move(entry));
                            }
                            else if (nameIs(element, "PresetInformation"))
                            {
                                PresetInformationFileInformation entry;
                                if (childText(element, "File", entry.name))
                                    presetInformationEntries.push_back(std::move(entry));
                            }
                            else if (nameIs(element, "ProgramData"))
                            {
                                gatherPair(element, "ProgramBinary", programEntries);
                            }
                            else if (nameIs(element, "TuneScaleData"))
                            {
                                gatherPair(element, "TuneScaleBinary", tuneScaleEntries);
                            }
                            else if (nameIs(element, "TuneOctData"))
                            {
                                gatherPair(element, "TuneOctBinary", tuneOctEntries);
                            }
                        });
    if (tooMany())
        return ReadError::invalidXmlDocument;
    return checkEntries();
}

int ZipLibraryFileReader::checkEntries()
{
    for (auto& entry : livesetEntries)
    {
        const auto* bytes = member(entry.name);
        if (bytes == nullptr)
            return ReadError::livesetDataMissing;
        const auto root = parseMember(*bytes);
        if (root == nullptr || !entry.liveset.loadFromXml(*root))
            return ReadError::failedToReadLivesetData;
    }

    for (auto& entry : presetInformationEntries)
    {
        const auto* bytes = member(entry.name);
        if (bytes == nullptr)
            return ReadError::presetInformationMissing;
        const auto root = parseMember(*bytes);
        if (root == nullptr || !data::tagNameIs(*root, "sonavire_Preset"))
            return ReadError::failedToReadPresetInformation;
        auto& info = entry.information;
        juce::String text;
        childText(*root, "DataID", info.dataID);
        childText(*root, "Name", info.name);
        childText(*root, "Author", info.author);
        childText(*root, "Copyright", info.copyright);
        childText(*root, "Date", info.date);
        childText(*root, "Prefix", info.prefix);
        if (childText(*root, "Version", text))
            info.version = x47390_data::FavoriteData::parseEntry(text);
        if (childText(*root, "NumOfProg", text))
            info.numOfProg = x47390_data::FavoriteData::parseEntry(text);
    }

    // One plain tree's storage serves every information document in turn.
    PlainXmlDocument document;
    ReadInformation<ProgramFileInformation> programInformation;
    for (auto& entry : programEntries)
        if (const int code = checkPair(member(entry.binaryName), member(entry.informationName), entry,
                                       entry.program.binary, BinaryBytes::any, ReadError::programDataMissing,
                                       ReadError::failedToReadProgramBinary, ReadError::failedToReadProgramInformation,
                                       document, programInformation, deferProgramTexts))
            return code;
    // Hundreds of programs are hashed together.
    std::vector<x47390_data::ProgramData*> programs;
    programs.reserve(programEntries.size());
    for (auto& entry : programEntries)
        programs.push_back(&entry.program);
    x47390_data::ProgramData::updateHashes(programs.data(), programs.size());

    ReadInformation<x47390_data::TuneScaleData> scaleInformation;
    for (auto& entry : tuneScaleEntries)
    {
        if (const int code =
                checkPair(member(entry.binaryName), member(entry.informationName), entry.scale, entry.scale.notes,
                          BinaryBytes::dataBytesOnly, ReadError::tuneScaleDataMissing,
                          ReadError::failedToReadTuneScaleBinary, ReadError::failedToReadTuneScaleInformation, document,
                          scaleInformation))
            return code;
        entry.scale.updateHash();
    }

    ReadInformation<x47390_data::TuneOctData> octaveInformation;
    for (auto& entry : tuneOctEntries)
    {
        if (const int code = checkPair(member(entry.binaryName), member(entry.informationName), entry.octave,
                                       entry.octave.notes, BinaryBytes::dataBytesOnly, ReadError::tuneOctDataMissing,
                                       ReadError::failedToReadTuneOctBinary, ReadError::failedToReadTuneOctInformation,
                                       document, octaveInformation))
            return code;
        entry.octave.updateHash();
    }

    return ReadError::noError;
}
} // namespace x47390_file
