#pragma once

// The installed preset libraries of the benchmarks: copies of a real preset file under other identities, so they
// have the size and content of real ones.
#include "data/PresetData.h"
#include "files/PresetFileManager.h"
#include "files/PresetFileReader.h"
#include "files/PresetFileWriter.h"

#include <memory>

namespace bench
{
// Installs the copies numbered first to end - 1 ("BENCH-<n>", named "Bench <n>") of the preset file, written
// through a file in the scratch folder. False when one of them did not install.
inline bool installCopies(x47390_file::PresetFileManager& manager, const juce::File& presetFile, int first, int end,
                          const juce::File& scratch)
{
    auto preset = std::make_unique<x47390_data::PresetData>();
    if (x47390_file::PresetFileReader(preset.get()).read(presetFile) != 0)
        return false;
    const auto source = scratch.getChildFile("source.snvrpreset");
    for (int i = first; i < end; ++i)
    {
        preset->information.dataID = "BENCH-" + juce::String(i);
        preset->information.name = "Bench " + juce::String(i);
        if (x47390_file::PresetFileWriter(preset.get()).write(source) != 0 || !manager.importPresetFile(source))
            return false;
    }
    return true;
}
} // namespace bench
