#include "platform/system/UsableCores.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include <sched.h>

namespace platform
{
namespace
{
// The kernel's tables report no size: they are read to their end.
juce::String textOf(const juce::File& file)
{
    std::ifstream in(file.getFullPathName().toStdString());
    std::ostringstream text;
    text << in.rdbuf();
    return juce::String::fromUTF8(text.str().c_str());
}

// "max 100000" sets no quota; "150000 100000" grants 1.5 periods, so 2 cores are busy at times.
int coresOfQuota(const juce::String& cpuMax)
{
    const auto fields = juce::StringArray::fromTokens(cpuMax.trim(), " ", "");
    if (fields.size() != 2 || !fields[0].containsOnly("0123456789") || !fields[1].containsOnly("0123456789"))
        return 0;
    const auto quota = fields[0].getLargeIntValue();
    const auto period = fields[1].getLargeIntValue();
    if (quota <= 0 || period <= 0)
        return 0;
    return (int) std::min<juce::int64>((quota + period - 1) / period, 1 << 20);
}

int cpuAffinityCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return (int) std::thread::hardware_concurrency();
    return CPU_COUNT(&set);
}

// The cgroup version 2 hierarchy's mount point and this process's group in it, from the kernel's tables.
juce::File ownCgroup(juce::File& hierarchyRoot)
{
    juce::String mountPoint;
    for (const auto& line : juce::StringArray::fromLines(textOf(juce::File("/proc/self/mountinfo"))))
    {
        // "36 25 0:31 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw": the type follows the separator.
        const auto fields = juce::StringArray::fromTokens(line, " ", "");
        const int separator = fields.indexOf("-");
        if (separator > 4 && separator + 1 < fields.size() && fields[separator + 1] == "cgroup2" && fields[3] == "/")
        {
            mountPoint = fields[4];
            break;
        }
    }
    if (!mountPoint.startsWithChar('/'))
        return {};
    for (const auto& line : juce::StringArray::fromLines(textOf(juce::File("/proc/self/cgroup"))))
        if (line.startsWith("0::/"))
        {
            hierarchyRoot = juce::File(mountPoint);
            return hierarchyRoot.getChildFile(line.fromFirstOccurrenceOf("0::/", false, false));
        }
    return {};
}

int cgroupLimitOfThisProcess()
{
    juce::File root;
    const auto group = ownCgroup(root);
    return group == juce::File() ? 0 : cgroupCoreLimit(group, root);
}
} // namespace

int cgroupCoreLimit(const juce::File& group, const juce::File& hierarchyRoot)
{
    int limit = 0;
    for (auto folder = group; folder == hierarchyRoot || folder.isAChildOf(hierarchyRoot);
         folder = folder.getParentDirectory())
    {
        if (const int cores = coresOfQuota(textOf(folder.getChildFile("cpu.max"))); cores > 0)
            limit = limit == 0 ? cores : std::min(limit, cores);
        if (folder == hierarchyRoot)
            break;
    }
    return limit;
}

int usableCoreCount()
{
    // The group's quota is read once; the affinity, which a user may change while the program runs, each time.
    static const int cgroupLimit = cgroupLimitOfThisProcess();
    const int cores = std::max(1, cpuAffinityCount());
    return cgroupLimit > 0 ? std::min(cores, cgroupLimit) : cores;
}
} // namespace platform
