#pragma once

// What another process is doing, read from /proc: whether a thread sleeps and in which system call, and whether
// the toolkit's timers are armed. The tests and the benchmarks of the real program look at it this way.
#include <juce_core/juce_core.h>

namespace processstate
{
// True while the thread sleeps. A thread that was woken still shows the system call it slept in until it runs
// again, which on a busy machine may take a while: only this tells that it has not been woken.
bool isAsleep(const juce::File& thread);

// The system call the thread waits in (SYS_...), -1 while it runs. The thread is its folder below /proc
// ("/proc/<pid>" for a process's main thread, "/proc/self/task/<tid>" for one of this process).
long currentSystemCall(const juce::File& thread);

// True when the thread sleeps in poll() with no deadline, not woken yet: it waits for something to happen, not
// for time to pass.
bool sleepsInPollWithoutDeadline(const juce::File& thread);
// The same for a wait on a futex (a lock or condition variable), until another thread wakes it.
bool sleepsInFutexWithoutDeadline(const juce::File& thread);
// The folder below /proc of the process's thread with that name, or a null file.
juce::File findThread(int pid, const juce::String& name);
// True when the process has a timer descriptor and none of them is armed: the toolkit's timers are called
// from the message loop when its descriptor fires, and it is disarmed while no timer runs.
bool hasNoTimerArmed(int pid);
} // namespace processstate
