// Reading preset libraries: one preset file, in turn with nothing but zlib inflating the same archive members and
// checking their CRC-32, and the preset folder with 10, 100, 300 and 1,000 installed libraries, two ways:
//  - a reload into a list that holds the libraries already (the import's and the tests' path): every file read
//    again on the worker threads, the records reused; wall and process CPU time per library, the pages it
//    faulted in and the heap it holds per library;
//  - the start's read: away from the message thread into the data centre's empty list, new records, the
//    message loop run meanwhile with no window listening; wall and process CPU time per library, the longest
//    message-loop slice (the list's own part of a step: what a window does with it is bench_preset_window's),
//    and the time of one import of a library of 500 programs into the full list.
#include "BenchmarkHarness.h"
#include "bench/AgainstReference.h"
#include "bench/BenchPresets.h"
#include "data/DataCenter.h"
#include "data/PresetData.h"
#include "files/FactoryPresetLibrary.h"
#include "files/MemoryBasedZipUncompressor.h"
#include "files/PresetFileManager.h"
#include "files/PresetFileReader.h"
#include "files/PresetFileWriter.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

namespace
{
juce::File home;
juce::File sampleFile;

juce::uint16 u16(const juce::uint8* p) { return (juce::uint16) (p[0] | (p[1] << 8)); }
juce::uint32 u32(const juce::uint8* p)
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}

// The file read into memory and every member inflated with zlib into one reused buffer and its CRC-32 checked:
// the floor of any reader of the archive. No other checks.
bool inflateEveryMember(const juce::File& file)
{
    juce::MemoryBlock archive;
    file.loadFileAsData(archive);
    const auto* bytes = static_cast<const juce::uint8*>(archive.getData());
    const size_t size = archive.getSize();
    size_t end = size - 22;
    while (end > 0 && u32(bytes + end) != 0x06054b50)
        --end;
    const size_t count = u16(bytes + end + 10);
    size_t at = u32(bytes + end + 16);

    static std::vector<Bytef> buffer;
    z_stream stream{};
    inflateInit2(&stream, -15);
    bool ok = true;
    for (size_t i = 0; i < count; ++i)
    {
        const auto* record = bytes + at;
        const auto compressed = u32(record + 20);
        const auto uncompressed = u32(record + 24);
        const auto* local = bytes + u32(record + 42);
        const auto* data = local + 30 + u16(local + 26) + u16(local + 28);
        at += 46 + u16(record + 28) + u16(record + 30) + u16(record + 32);
        if (buffer.size() < uncompressed)
            buffer.resize(uncompressed);
        inflateReset(&stream);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = compressed;
        stream.next_out = buffer.data();
        stream.avail_out = uncompressed;
        ok = inflate(&stream, Z_FINISH) == Z_STREAM_END && ok;
        ok = crc32(0, buffer.data(), uncompressed) == u32(record + 16) && ok;
    }
    inflateEnd(&stream);
    return ok;
}

// The archive layer alone: the directory read and every member inflated and checked (sizes, CRC-32).
void inflateCheckedMembers(benchmark::State& state)
{
    for (auto _ : state)
    {
        MemoryBasedZipUncompressor archive(sampleFile);
        if (archive.inflateAllEntries().failed())
            state.SkipWithError("the archive does not inflate");
        benchmark::DoNotOptimize(archive.findMember("FileInformation.xml"));
    }
}

// Reading into a new record, as the preset folder's reload does for each file, in turn with zlib alone.
void readPresetFile(benchmark::State& state)
{
    bench::againstReference(
        state,
        [&]
        {
            auto preset = std::make_unique<x47390_data::PresetData>();
            if (x47390_file::PresetFileReader(preset.get()).read(sampleFile) != 0)
                state.SkipWithError("the preset file does not read");
            benchmark::DoNotOptimize(preset->programs[499].md5);
        },
        [&]
        {
            if (!inflateEveryMember(sampleFile))
                state.SkipWithError("zlib does not inflate the preset file");
        });
}

// The manager of a preferences folder holding that many preset libraries: the factory library's programs
// under other identities, the size and content of real preset files. Made on first use.
x47390_file::PresetFileManager* managerWith(int libraries)
{
    static std::map<int, juce::File> folders;
    auto& folder = folders[libraries];
    const bool made = folder != juce::File();
    if (!made)
        folder = home.getChildFile("presets-" + juce::String(libraries));
    setenv("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    delete x47390_file::PresetFileManager::getInstanceWithoutCreating();
    auto* manager = x47390_file::PresetFileManager::getInstance();
    if (made)
        return manager;

    if (!bench::installCopies(*manager, sampleFile, 0, libraries, home))
        return nullptr;
    return manager;
}

// Milliseconds of CPU the whole process used: all threads, the workers that read the files too.
double processCpuMs()
{
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return (double) time.tv_sec * 1000.0 + (double) time.tv_nsec / 1e6;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A reload of a list that holds the libraries already: every file is read again into the record it replaces.
void reloadPresetFolder(benchmark::State& state)
{
    const int libraries = (int) state.range(0);
    auto* manager = managerWith(libraries);
    if (manager == nullptr)
    {
        state.SkipWithError("the preset folder was not made");
        return;
    }
    x47390_data::PresetLibrary held;
    const auto heapBefore = mallinfo2().uordblks;
    manager->reloadPresetLibraries(held);
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuMs();
    for (auto _ : state)
    {
        if (manager->reloadPresetLibraries(held) != 0 || held.getNumPresetData() != libraries)
            state.SkipWithError("the preset folder does not reload");
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    const double perLibrary = (double) state.iterations() * libraries;
    state.counters["wall_ms_per_library"] = elapsed.count() / perLibrary;
    state.counters["cpu_ms_per_library"] = (processCpuMs() - cpuStart) / perLibrary;
    state.counters["faults_per_reload"] =
        benchmark::Counter((double) (minorFaults() - faultsBefore), benchmark::Counter::kAvgIterations);
    state.counters["heap_KB_per_library"] =
        (double) (mallinfo2().uordblks - heapBefore) / 1024.0 / (double) libraries;
}

// The start's read away from the message thread into the data centre's empty list, with the message loop run by
// slices of 1 ms: wall and CPU time per library from the start of the read to its end, and longest_dispatch_ms,
// the longest slice, so the longest step the read takes on the message thread (plus at most the slice) with no
// window listening. Then an import of one more library, a copy of the sample file's 500 programs, into the full
// list: import_ms.
void readPresetFolderInTheBackground(benchmark::State& state)
{
    const int libraries = (int) state.range(0);
    auto* manager = managerWith(libraries);
    if (manager == nullptr)
    {
        state.SkipWithError("the preset folder was not made");
        return;
    }
    auto& list = x47390_data::DataCenter::getInstance()->getPresetLibrary();
    auto* messages = juce::MessageManager::getInstance();
    double longest = 0, imports = 0, readWallMs = 0, readCpuMs = 0;
    for (auto _ : state)
    {
        list.clear();
        const auto readStart = std::chrono::steady_clock::now();
        const double cpuStart = processCpuMs();
        manager->startReadingPresetLibraries(nullptr);
        while (manager->isReadingPresetLibraries())
        {
            const auto started = std::chrono::steady_clock::now();
            messages->runDispatchLoopUntil(1);
            const std::chrono::duration<double, std::milli> slice = std::chrono::steady_clock::now() - started;
            longest = std::max(longest, slice.count());
        }
        readCpuMs += processCpuMs() - cpuStart;
        readWallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readStart).count();
        if (list.getNumPresetData() != libraries)
            state.SkipWithError("the preset folder was not read whole");

        state.PauseTiming();
        const auto extra = home.getChildFile("extra.snvrpreset");
        x47390_data::PresetData preset;
        x47390_file::PresetFileReader(&preset).read(sampleFile);
        preset.information.dataID = "BENCH-EXTRA";
        x47390_file::PresetFileWriter(&preset).write(extra);
        state.ResumeTiming();
        const auto started = std::chrono::steady_clock::now();
        if (!manager->importPresetFile(extra))
            state.SkipWithError("the import failed");
        imports += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        state.PauseTiming();
        // The next round starts from the folder as it was.
        auto* root = manager->getIndexRoot();
        root->removeChildElement(root->getChildElement(root->getNumChildElements() - 1), true);
        root->writeTo(x47390_file::PresetFileManager::getIndexFile());
        x47390_file::PresetFileManager::getPresetFolder().getChildFile("BENCH-EXTRA.isnvrpreset").deleteFile();
        state.ResumeTiming();
    }
    const double perLibrary = (double) state.iterations() * libraries;
    state.counters["wall_ms_per_library"] = readWallMs / perLibrary;
    state.counters["cpu_ms_per_library"] = readCpuMs / perLibrary;
    state.counters["longest_dispatch_ms"] = longest;
    state.counters["import_ms"] = imports / (double) state.iterations();
    list.clear();
}
} // namespace

BENCHMARK(readPresetFile)
    ->Name("PresetFile/ReadAgainstZlib")
    ->UseManualTime()
    ->MinTime(0.3)
    ->Apply([](benchmark::internal::Benchmark* b) { bench::withRange(b, 9); })
    ->Unit(benchmark::kMillisecond);
BENCHMARK(inflateCheckedMembers)->Name("PresetFile/InflateAndCheckMembers")->Unit(benchmark::kMillisecond);
BENCHMARK(reloadPresetFolder)
    ->Name("PresetFolder/Reload")
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

BENCHMARK(readPresetFolderInTheBackground)
    ->Name("PresetFolder/ReadInTheBackground")
    ->Arg(10)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv,
                                [](const juce::File& scratch)
                                {
                                    home = scratch;
                                    sampleFile = home.getChildFile("factory.snvrpreset");
                                    sampleFile.replaceWithData(x47390_file::getFactoryPresetLibraryData(),
                                                               x47390_file::getFactoryPresetLibrarySize());
                                    auto preset = std::make_unique<x47390_data::PresetData>();
                                    return x47390_file::PresetFileReader(preset.get()).read(sampleFile) == 0;
                                });
}
