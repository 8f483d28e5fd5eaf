/*
 * Reads a preset file, from disk or from bytes in memory, into the PresetData record given at
 * construction. Both overloads of read hand a ZipLibraryFileReader to readFrom, which parses with
 * program texts deferred, resets the record, then copies the first preset-information entry and as
 * many programs as both file and record hold.
 */
#include "files/PresetFileReader.h"

#include "data/PresetData.h"
#include "files/ZipLibraryFileReader.h"

#include <algorithm>

namespace x47390_file
{
PresetFileReader::PresetFileReader(x47390_data::PresetData* target) : record(target) {}

PresetFileReader::~PresetFileReader() = default;

int PresetFileReader::read(const juce::File& file)
{
    ZipLibraryFileReader reader(file);
    return readFrom(reader);
}

int PresetFileReader::read(const juce::MemoryBlock& archiveBytes)
{
    ZipLibraryFileReader reader(archiveBytes);
    return readFrom(reader);
}

int PresetFileReader::readFrom(ZipLibraryFileReader& reader)
{
    // Set before parse, so that program texts come back as bytes that the record takes later
    // through setWaitingTexts.
    reader.deferProgramTexts = true;
    if (const int code = reader.parse())
        return code;

    auto& preset = *record;
    // Slots the file does not fill hold the initial program data; its hash is known already.
    const auto& initial = x47390_data::getDefaultProgramData();
    for (auto& program : preset.programs)
    {
        program.binary = initial.binary;
        program.md5 = initial.md5;
    }
    preset.information.copyFrom(x47390_data::PresetInformation());
    preset.information.version = 0;
    preset.information.numOfProg = x47390_data::PresetData::numPrograms;

    if (reader.presetInformationEntries.empty())
        return file::ReadError::presetInformationMissing;
    preset.information.copyFrom(reader.presetInformationEntries.front().information);

    // Extra entries are ignored, and slots past the file's last program keep the initial data:
    // with 3 entries, only slots 0 to 2 are filled.
    const size_t count = std::min(reader.programEntries.size(), preset.programs.size());
    size_t textBytes = 0;
    // The total lets startTexts size the text storage once, before any slot takes its texts.
    for (size_t i = 0; i < count; ++i)
        textBytes += reader.programEntries[i].programmerBytes.size() + reader.programEntries[i].commentBytes.size();
    preset.programs.startTexts(textBytes);
    for (size_t i = 0; i < count; ++i)
    {
        const auto& entry = reader.programEntries[i];
        preset.programs.takeWithoutTexts(i) = entry.program; // hashed as it was read
        if (entry.textsDeferred)
            preset.programs.setWaitingTexts(i, entry.programmerBytes, entry.commentBytes);
    }
    return file::ReadError::noError;
}
} // namespace x47390_file
