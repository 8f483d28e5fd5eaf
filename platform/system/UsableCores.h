#pragma once

#include <juce_core/juce_core.h>

namespace platform
{
// How many cores this process may run on at once: the cores of its CPU affinity, fewer when its cgroup
// (version 2) grants less CPU time than that. At least 1.
int usableCoreCount();

// The cores that the cpu.max quotas of a cgroup and of the groups above it up to the hierarchy's root
// grant (a quota of 1.5 periods grants 2 cores); 0 when none of them sets a quota.
int cgroupCoreLimit(const juce::File& group, const juce::File& hierarchyRoot);
} // namespace platform
