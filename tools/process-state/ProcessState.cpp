#include "tools/process-state/ProcessState.h"

#include <cstdint>

#include <sys/syscall.h>
#include <unistd.h>

namespace processstate
{
namespace
{
// "<number> <arguments...> <stack> <pc>", or "running".
juce::StringArray systemCallFields(const juce::File& thread)
{
    auto fields = juce::StringArray::fromTokens(thread.getChildFile("syscall").loadFileAsString(), " ", "");
    if (fields.size() < 4 || !fields[0].containsOnly("0123456789"))
        fields.clear();
    return fields;
}
} // namespace

bool isAsleep(const juce::File& thread)
{
    // "<id> (<name>) <state> ...": the name may hold anything, parentheses too.
    const auto stat = thread.getChildFile("stat").loadFileAsString();
    return stat.fromLastOccurrenceOf(")", false, false).trimStart().startsWithChar('S');
}

long currentSystemCall(const juce::File& thread)
{
    const auto fields = systemCallFields(thread);
    return fields.isEmpty() ? -1 : fields[0].getLargeIntValue();
}

bool sleepsInPollWithoutDeadline(const juce::File& thread)
{
    const auto fields = systemCallFields(thread);
    if (fields.isEmpty())
        return false;
    const auto call = fields[0].getIntValue();
    const auto third = (std::uint64_t) fields[3].fromFirstOccurrenceOf("0x", false, true).getHexValue64();
#ifdef SYS_poll
    if (call == SYS_poll) // poll(fds, count, timeout): a timeout of -1 waits for ever
        return (std::int32_t) third == -1 && isAsleep(thread);
#endif
    if (call == SYS_ppoll) // ppoll(fds, count, timeout, mask): no timeout waits for ever
        return third == 0 && isAsleep(thread);
    return false;
}

bool sleepsInFutexWithoutDeadline(const juce::File& thread)
{
    // futex(address, operation, value, timeout, ...): no timeout waits until another thread wakes it.
    const auto fields = systemCallFields(thread);
    return fields.size() > 4 && fields[0].getIntValue() == SYS_futex &&
           fields[4].fromFirstOccurrenceOf("0x", false, true).getHexValue64() == 0 && isAsleep(thread);
}

juce::File findThread(int pid, const juce::String& name)
{
    for (const auto& task : juce::File("/proc/" + juce::String(pid) + "/task")
                                .findChildFiles(juce::File::findDirectories, false))
        if (task.getChildFile("comm").loadFileAsString().trim() == name)
            return task;
    return {};
}

bool hasNoTimerArmed(int pid)
{
    int timers = 0;
    const juce::File descriptors("/proc/" + juce::String(pid) + "/fd");
    for (const auto& descriptor : descriptors.findChildFiles(juce::File::findFiles, false))
    {
        char target[64] = {};
        const auto length = readlink(descriptor.getFullPathName().toRawUTF8(), target, sizeof target - 1);
        if (length <= 0 || juce::String(target, (size_t) length) != "anon_inode:[timerfd]")
            continue;
        ++timers;
        const auto state = juce::File("/proc/" + juce::String(pid) + "/fdinfo/" + descriptor.getFileName())
                               .loadFileAsString();
        // A one-shot timer that has fired shows no time left but an expiry not yet read: it is still due.
        if (!state.contains("it_value: (0, 0)") || !state.contains("ticks: 0\n"))
            return false;
    }
    return timers > 0;
}

} // namespace processstate
