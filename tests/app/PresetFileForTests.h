#pragma once

#include "data/PresetData.h"
#include "files/PresetFileWriter.h"

#include <gtest/gtest.h>

namespace testsupport
{
// A preset file of empty programs, with the DataID and name given, written to the file.
inline juce::File writePresetFile(const juce::File& file, const juce::String& dataID, const juce::String& name)
{
    x47390_data::PresetData preset;
    preset.information.dataID = dataID;
    preset.information.name = name;
    EXPECT_EQ(x47390_file::PresetFileWriter(&preset).write(file), 0);
    return file;
}
} // namespace testsupport
