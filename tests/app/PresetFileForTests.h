#pragma once

#include "data/PresetData.h"
#include "files/PresetFileWriter.h"
#include "files/PresetIndex.h"
#include "platform/system/FileNameBytes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// The preset folder's lock, taken through a descriptor of its own, as another program takes it.
class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere(const juce::File& presetFolder)
        : fd(::open(platform::fileNameBytes(presetFolder.getChildFile(x47390_file::presetIndex::lockFileName)).c_str(),
                    O_RDWR | O_CREAT | O_CLOEXEC, 0644))
    {
        take();
    }
    ~LockHeldElsewhere()
    {
        if (fd >= 0)
            ::close(fd);
    }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    // Takes the lock unless the program holds it; whether it is held here now.
    bool take()
    {
        held = held || (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
        return held;
    }
    bool isHeld() const { return held; }
    void release()
    {
        ::flock(fd, LOCK_UN);
        held = false;
    }

private:
    const int fd;
    bool held = false;
};
} // namespace testsupport
