/*
 * Lets a preset library's programs keep their Programmer and Comment texts as raw UTF-8 bytes
 * until first reached. operator[] turns one waiting program's bytes into strings, and begin does
 * this for all of them. A reader marks programs with takeWithoutTexts, startTexts and
 * setWaitingTexts. PresetData gives each record a process-wide identity, renewed on copy and
 * assignment, and a spare program for bad numbers. PresetLibrary owns its records through
 * unique_ptr, returns a fallback record for bad indices, and finds records by identity.
 */
#include "data/PresetData.h"

#include <atomic>
#include <cstdio>

namespace x47390_data
{
ProgramData& PresetPrograms::operator[](size_t index)
{
    makeTexts(index);
    // The texts are made before the reference is returned, so the caller always sees them filled.
    return programs[index];
}

const ProgramData& PresetPrograms::operator[](size_t index) const
{
    makeTexts(index);
    return programs[index];
}

ProgramData* PresetPrograms::begin()
{
    makeAllTexts();
    return programs.data();
}

// end makes no texts, because an iteration has already made them all through begin.
ProgramData* PresetPrograms::end() { return programs.data() + count; }

const ProgramData* PresetPrograms::begin() const
{
    makeAllTexts();
    return programs.data();
}

const ProgramData* PresetPrograms::end() const { return programs.data() + count; }

ProgramData& PresetPrograms::takeWithoutTexts(size_t index)
{
    // The reader writes this program's own texts, so dropping the wait keeps old bytes from
    // overwriting them later.
    waiting.reset(index);
    return programs[index];
}

void PresetPrograms::startTexts(size_t size)
{
    // Waiting texts point into textBytes by offset, so they must become strings before the bytes
    // are cleared.
    makeAllTexts();
    textBytes.clear();
    // Shrinking frees the previous library's capacity before reserving room for the new one.
    textBytes.shrink_to_fit();
    textBytes.reserve(size);
}

void PresetPrograms::setWaitingTexts(size_t index, std::string_view programmer, std::string_view comment)
{
    // where is sized to all 500 entries only when the first waiting program appears.
    if (where.empty())
        where.resize(count);
    where[index] = {(std::uint32_t) textBytes.size(), (std::uint32_t) programmer.size(),
                    (std::uint32_t) comment.size()};
    // The offset is the size before appending. For example, with 10 bytes already stored,
    // programmer "ab" and comment "xyz" get offset 10 and sizes 2 and 3, covering bytes 10 to 14.
    textBytes.append(programmer).append(comment);
    waiting.set(index);
}

void PresetPrograms::makeTexts(size_t index) const
{
    // Out-of-range indices and programs already made return at once, so repeated access costs only
    // one bit test.
    if (index >= count || !waiting.test(index))
        return;
    waiting.reset(index);
    const auto& texts = where[index];
    const char* bytes = textBytes.data() + texts.offset;
    auto& information = programs[index].information;
    information.programmer = juce::String::fromUTF8(bytes, (int) texts.programmerSize);
    information.comment = juce::String::fromUTF8(bytes + texts.programmerSize, (int) texts.commentSize);
}

void PresetPrograms::makeAllTexts() const
{
    // The loop stops early once no program is waiting.
    for (size_t index = 0; waiting.any() && index < count; ++index)
        makeTexts(index);
}

void PresetInformation::copyFrom(const PresetInformation& source)
{
    dataID = source.dataID;
    name = source.name;
    author = source.author;
    copyright = source.copyright;
    date = source.date;
    prefix = source.prefix;
    version = source.version;
    numOfProg = source.numOfProg;
}

PresetData::PresetData(const PresetData& source) : data::Data(), programs(source.programs)
{
    information.copyFrom(source.information);
}

PresetData& PresetData::operator=(const PresetData& source)
{
    if (this != &source)
    {
        programs = source.programs;
        information.copyFrom(source.information);
        // The record now holds another library, so it gets a fresh identity; the copy constructor
        // gets one from the member initializer.
        identity = makeIdentity();
    }
    return *this;
}

std::uint64_t PresetData::makeIdentity() noexcept
{
    // Records are made on the reading thread as well; 64 bits never run out.
    static std::atomic<std::uint64_t> next{1};
    // Relaxed order is enough because only uniqueness matters, not ordering with other memory.
    return next.fetch_add(1, std::memory_order_relaxed);
}

ProgramData& PresetData::getProgramData(int programNumber)
{
    // The unsigned cast folds negatives into huge values, so one comparison checks both ends; for
    // example, -1 becomes 4294967295.
    if ((unsigned) programNumber < (unsigned) numPrograms)
        return programs[(size_t) programNumber];
    std::printf("Preset Program Number Error: %d\n", programNumber);
    // All bad numbers share this one writable record.
    return spareProgram;
}

const ProgramData& PresetData::getProgramData(int programNumber) const
{
    return const_cast<PresetData*>(this)->getProgramData(programNumber);
}

PresetData& PresetLibrary::getPresetData(int index)
{
    if (index >= 0 && index < getNumPresetData())
        return *presets[(size_t) index];
    // Any out-of-range index, including every index when the list is empty, yields the same
    // fallback record.
    return fallback;
}

const PresetData& PresetLibrary::getPresetData(int index) const
{
    return const_cast<PresetLibrary*>(this)->getPresetData(index);
}

void PresetLibrary::addPresetData(const PresetData& source)
{
    presets.push_back(std::make_unique<PresetData>(source));
}

void PresetLibrary::addPresetData(std::unique_ptr<PresetData> preset)
{
    jassert(preset != nullptr);
    presets.push_back(std::move(preset));
}

int PresetLibrary::indexOf(std::uint64_t identity) const noexcept
{
    // A linear search; identities are unique, so the first match is the only one.
    for (size_t i = 0; i < presets.size(); ++i)
        if (presets[i]->getIdentity() == identity)
            return (int) i;
    return -1;
}
} // namespace x47390_data
