#pragma once

#include "data/Data.h"
#include "data/ProgramData.h"

#include <juce_core/juce_core.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace x47390_data
{
// The description of a preset library, as its preset-information document carries it.
class PresetInformation
{
public:
    virtual ~PresetInformation() = default;

    void copyFrom(const PresetInformation& source);

    juce::String dataID;
    juce::String name;
    juce::String author;
    juce::String copyright;
    juce::String date;
    juce::String prefix;
    int version = 0;
    int numOfProg = 0;
};

// The 500 programs of a preset library, used like an array of them. A reader may leave a program's
// Programmer and Comment texts as the UTF-8 bytes its file holds; they become the program's texts when the
// program is first reached through this list. A hundred libraries hold 50,000 programs whose texts are
// mostly never looked at. Not for two threads at once, as reaching a program may change the list.
class PresetPrograms
{
public:
    static constexpr size_t count = 500;

    ProgramData& operator[](size_t index);
    const ProgramData& operator[](size_t index) const;
    static constexpr size_t size() noexcept { return count; }
    ProgramData* begin();
    ProgramData* end();
    const ProgramData* begin() const;
    const ProgramData* end() const;

    // For a reader: program index without the texts it may be waiting for, which the program's own texts
    // replace.
    ProgramData& takeWithoutTexts(size_t index);
    // For a reader: makes every waiting text and drops the bytes; then room for textBytes of new ones.
    void startTexts(size_t textBytes);
    // For a reader: the program's texts are these bytes, made into its texts when it is first reached.
    void setWaitingTexts(size_t index, std::string_view programmer, std::string_view comment);

private:
    void makeTexts(size_t index) const;
    void makeAllTexts() const;

    struct WaitingTexts
    {
        std::uint32_t offset = 0;
        std::uint32_t programmerSize = 0;
        std::uint32_t commentSize = 0;
    };

    mutable std::array<ProgramData, count> programs;
    // The texts of the waiting programs, one after another.
    std::string textBytes;
    std::vector<WaitingTexts> where; // sized at the first waiting program
    mutable std::bitset<count> waiting;
};

// One read-only preset library: 500 programs, its description and a spare program for numbers out of range.
class PresetData : public data::Data
{
public:
    static constexpr int numPrograms = 500;

    PresetData() = default;
    // Copies the programs and the description; the copy's spare program is a new one.
    PresetData(const PresetData& source);
    PresetData& operator=(const PresetData& source);
    ~PresetData() override = default;

    // Out of range (taken as unsigned): prints "Preset Program Number Error: %d" and gives the spare program.
    ProgramData& getProgramData(int programNumber);
    const ProgramData& getProgramData(int programNumber) const;

    // Tells this record from every other one made while the program runs, also from one made later at the address
    // of a record that was freed. A copy, and a record that a copy is assigned to, get a new one: they hold
    // another library than the one a view may have kept apart by it.
    std::uint64_t getIdentity() const noexcept { return identity; }

    PresetPrograms programs;
    PresetInformation information;

private:
    static std::uint64_t makeIdentity() noexcept;

    ProgramData spareProgram;
    std::uint64_t identity = makeIdentity();
};

// The loaded preset libraries, in the order they were loaded.
class PresetLibrary : public data::Data
{
public:
    PresetLibrary() = default;
    ~PresetLibrary() override = default;

    // The preset library at that index, or the fallback (new programs, empty texts) when out of range.
    PresetData& getPresetData(int index);
    const PresetData& getPresetData(int index) const;

    int getNumPresetData() const noexcept { return (int) presets.size(); }
    void addPresetData(const PresetData& source); // stores a copy
    void addPresetData(std::unique_ptr<PresetData> preset); // takes the record over
    // Where the record of this identity stands in the list; -1 when the list does not hold it.
    int indexOf(std::uint64_t identity) const noexcept;
    void clear() { presets.clear(); }
    // Empties the list and hands its records to the caller.
    std::vector<std::unique_ptr<PresetData>> takeAll() noexcept { return std::exchange(presets, {}); }

    // How far a read of the installed libraries in the background has come: the index entries dealt with
    // (read, or passed over as unreadable) of all it will deal with; total is 0 when no read runs. During
    // such a read the libraries enter the list in index order, a few at a time, and the preset-data
    // observers are told after each step; a listed library keeps its record, so a view may keep what it
    // made for the records it has seen and add rows for the new ones only.
    struct ReadingProgress
    {
        int done = 0;
        int total = 0;
        bool isReading() const noexcept { return total > 0; }
    };
    ReadingProgress getReadingProgress() const noexcept { return readingProgress; }
    void setReadingProgress(ReadingProgress progress) noexcept { readingProgress = progress; }

private:
    std::vector<std::unique_ptr<PresetData>> presets;
    ReadingProgress readingProgress;
    PresetData fallback;

    JUCE_DECLARE_NON_COPYABLE(PresetLibrary)
};
} // namespace x47390_data
