/*
 * Little-endian byte readers and writers plus offset finders for zip archives held in memory, and
 * shell helpers for tests that need outside tools. layoutOf finds the end record, and
 * centralRecordOf walks the central directory from there. Together they let tests read or
 * overwrite the fields of a chosen member with the u16At/u32At and putU16/putU32 pairs.
 */
#pragma once

#include "tests/support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <cstring>

namespace ziptest
{
inline juce::uint16 u16At(const juce::MemoryBlock& b, size_t at)
{
    const auto* p = static_cast<const juce::uint8*>(b.getData()) + at;
    // Low byte first, as zip stores its numbers.
    return (juce::uint16)(p[0] | (p[1] << 8));
}

inline juce::uint32 u32At(const juce::MemoryBlock& b, size_t at)
{
    return (juce::uint32) u16At(b, at) | ((juce::uint32) u16At(b, at + 2) << 16);
}

// Takes a 32-bit value but writes only its low 16 bits, which putU32 relies on for its two halves.
inline void putU16(juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    b[at] = (char) (v & 0xff);
    b[at + 1] = (char) ((v >> 8) & 0xff);
}

inline void putU32(juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    putU16(b, at, v & 0xffff);
    putU16(b, at + 2, v >> 16);
}

inline juce::MemoryBlock bytesOf(const juce::String& text)
{
    // Copies the UTF-8 bytes without the terminating null.
    return juce::MemoryBlock(text.toRawUTF8(), std::strlen(text.toRawUTF8()));
}

// Offsets inside an archive, found through its end record.
struct Layout
{
    size_t endRecord = 0;
    size_t directory = 0;
    int count = 0;
};

inline Layout layoutOf(const juce::MemoryBlock& zip)
{
    Layout l;
    // Scans backwards from the last offset where a 22-byte end record fits, so the last signature
    // found wins. When none is found, endRecord stays 0.
    for (size_t pos = zip.getSize() - 22 + 1; pos-- > 0;)
        if (u32At(zip, pos) == 0x06054b50)
        {
            l.endRecord = pos;
            break;
        }
    // At offset 10 is the total member count; at offset 16, the start of the central directory.
    l.count = u16At(zip, l.endRecord + 10);
    l.directory = u32At(zip, l.endRecord + 16);
    return l;
}

// Offset of the central record of member i (0-based).
inline size_t centralRecordOf(const juce::MemoryBlock& zip, int index)
{
    size_t at = layoutOf(zip).directory;
    for (int i = 0; i < index; ++i)
        at += 46 + u16At(zip, at + 28) + u16At(zip, at + 30) + u16At(zip, at + 32);
    return at;
}

// Runs a shell command; returns its exit code, or -1 when it could not start.
inline int runShell(const juce::String& command, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    // "2>&1" merges standard error into the captured output. The output is read to the end first,
    // then the wait is bounded by hangMs.
    if (!process.start(juce::StringArray{"sh", "-c", command + " 2>&1"}))
        return -1;
    const auto text = process.readAllProcessOutput();
    if (output != nullptr)
        *output = text;
    process.waitForProcessToFinish(testsupport::hangMs);
    return (int) process.getExitCode();
}

inline bool haveTool(const juce::String& name)
{
    // "command -v" exits with 0 only when the name is found.
    return runShell("command -v " + name + " >/dev/null") == 0;
}
} // namespace ziptest
