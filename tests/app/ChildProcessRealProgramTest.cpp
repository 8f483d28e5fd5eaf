// The start of the real program runs no other program. On a display without an XSETTINGS manager the toolkit
// asked /usr/bin/gsettings at start whether the desktop's look is dark, and waited for its answer before the first
// window mapped; the program draws its own look and never asks. (Under a window manager the toolkit still asks
// gsettings for the display scale, which it needs before the first window.)
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Minor page faults of the children the process has waited for: every program it ran and reaped added some.
long long reapedChildrenFaults(pid_t pid)
{
    // "<id> (<name>) <state> <ppid> <pgrp> <session> <tty> <tpgid> <flags> <minflt> <cminflt> ...": the name may
    // hold anything, parentheses too.
    const auto stat = juce::File("/proc/" + juce::String(pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false).trim(), " ", "");
    return fields.size() > 8 ? fields[8].getLargeIntValue() : -1;
}

// The children that have not been waited for, running or ended.
juce::String childrenOf(pid_t pid)
{
    juce::String children;
    for (const auto& task :
         juce::File("/proc/" + juce::String(pid) + "/task").findChildFiles(juce::File::findDirectories, false))
        children << task.getChildFile("children").loadFileAsString();
    return children.trim();
}
} // namespace

TEST(ChildProcessRealProgram, OnABareServerTheStartRunsNoOtherProgram)
{
    testsupport::RealProgram program;
    ASSERT_TRUE(program.isStarted());
    ASSERT_NE(program.waitForMainWindow(), 0u) << program.getOutput();
    ASSERT_TRUE(program.waitUntilAtRest()) << program.getOutput();

    EXPECT_EQ(reapedChildrenFaults(program.getPid()), 0);
    EXPECT_EQ(childrenOf(program.getPid()), "");
}
