#pragma once

#include <sys/types.h>

namespace testsupport
{
// In a child before exec: closes every descriptor from 3 on but the one to keep (-1: none).
void closeInheritedDescriptors(int keep);
// In a child before exec: standard output and standard error go to the file.
void redirectOutput(const char* path);
// Waits for a child; its exit code, 128 + n when a signal n ended it, -1 on time-out.
int waitForChild(pid_t child, int timeoutMs);
// Ends a child (its whole process group when asked): SIGTERM, then SIGKILL when it does not end within 5 s.
void stopChild(pid_t child, bool wholeGroup);
} // namespace testsupport
