#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace data
{
// Every container and section header is 32 bytes: 8 tag bytes, then little-endian numbers, then FF fill.
constexpr int serializedHeaderSize = 32;
constexpr int serializedTagSize = 8;

// The numbers that follow the tag, in their order in the header: the reader and the writer both go through this
// list. Header is a SerializedDataHeaderReader or SerializedDataHeaderWriter; headerSize stands for the header size
// field, which only the reader keeps.
template <class Header, class HeaderSize, class Visit>
void visitSerializedHeaderNumbers(Header& header, HeaderSize& headerSize, Visit&& visit)
{
    visit(headerSize);
    visit(header.dataSize);
    visit(header.reserved1);
    visit(header.reserved2);
    visit(header.reserved3);
    visit(header.count);
    visit(header.reserved4);
}

class SerializedDataHeaderWriter
{
public:
    explicit SerializedDataHeaderWriter(juce::OutputStream& output) : stream(output) {}
    virtual ~SerializedDataHeaderWriter() = default;

    // Writes the header at the stream's current position.
    void write();

    std::string tag;
    juce::int32 count = 0;
    juce::int32 dataSize = 0;
    juce::int32 reserved4 = 0;
    juce::int16 reserved1 = 0;
    juce::int16 reserved2 = 0;
    juce::int16 reserved3 = 0;

private:
    juce::OutputStream& stream;
};

class SerializedDataHeaderReader
{
public:
    explicit SerializedDataHeaderReader(juce::InputStream& input) : stream(input) {}
    virtual ~SerializedDataHeaderReader() = default;

    // Returns 0 on success, 1 on failure. The header must lie whole inside the stream and its
    // header size must be at least 32 and stay inside the stream; afterwards the stream stands
    // at the header's start plus its header size.
    int read();

    std::string tag;
    juce::uint16 headerSize = 0;
    juce::int32 count = 0;
    juce::int32 dataSize = 0;
    juce::int32 reserved4 = 0;
    juce::int16 reserved1 = 0;
    juce::int16 reserved2 = 0;
    juce::int16 reserved3 = 0;

private:
    juce::InputStream& stream;
};
} // namespace data
