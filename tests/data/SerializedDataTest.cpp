/*
 * Tests the tagged container format. A container is a 32-byte header followed by sections, and
 * each section is its own 32-byte header plus a payload. The helpers build headers byte by byte in
 * little-endian order, so tests can make containers the writer never would: larger header sizes,
 * wrong counts, negative or oversized sizes, cut-short data. The writer's output is checked at
 * fixed offsets. The reader must refuse any container whose sizes or counts do not fit the bytes
 * present, and must ignore bytes after the declared data.
 */
#include "data/SerializedDataHeader.h"
#include "data/SerializedSectionDataReader.h"
#include "data/SerializedSectionDataWriter.h"

#include <gtest/gtest.h>

#include <vector>

using data::SerializedData;
using data::SerializedSectionDataReader;
using data::SerializedSectionDataWriter;

namespace
{
using Bytes = std::vector<juce::uint8>;

// Copies the block's bytes into a vector so whole layouts can be compared with EXPECT_EQ.
Bytes bytesOf(const juce::MemoryBlock& block)
{
    auto* p = static_cast<const juce::uint8*>(block.getData());
    return Bytes(p, p + block.getSize());
}

// Appends the low size bytes of value, least significant first. For example, putLE(out, 0x1234, 2)
// appends 0x34 then 0x12.
void putLE(Bytes& out, juce::uint64 value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back((juce::uint8)(value >> (8 * i)));
}

// A header as a foreign writer might have made it.
Bytes header(const std::string& tag, juce::uint16 headerSize, juce::int32 dataSize, juce::int32 count)
{
    // Eight zero bytes first, so a shorter tag is padded with NULs and a longer one is cut to
    // eight characters.
    Bytes out(8, 0);
    std::copy(tag.begin(), tag.begin() + (long) std::min<size_t>(8, tag.size()), out.begin());
    // Layout after the tag: header size at offset 8, data size at 10, six reserved bytes at 14,
    // count at 20, four reserved bytes at 24, and four 0xFF bytes at 28, giving 32 bytes. A
    // negative data size is written as its two's-complement bytes.
    putLE(out, headerSize, 2);
    putLE(out, (juce::uint32) dataSize, 4);
    putLE(out, 0, 6);
    putLE(out, (juce::uint32) count, 4);
    putLE(out, 0, 4);
    putLE(out, 0xFFFFFFFFu, 4);
    return out;
}

// Joins the parts end to end into one block.
SerializedData blockOf(const std::vector<Bytes>& parts)
{
    SerializedData block;
    for (auto& part : parts)
        block.append(part.data(), part.size());
    return block;
}

// Reads the little-endian 32-bit value that starts at offset at.
juce::uint32 le32(const Bytes& b, size_t at)
{
    return (juce::uint32) b[at] | ((juce::uint32) b[at + 1] << 8) | ((juce::uint32) b[at + 2] << 16) |
           ((juce::uint32) b[at + 3] << 24);
}
} // namespace

TEST(SerializedContainer, EmptyContainerIsOneHeader)
{
    SerializedData block;
    SerializedSectionDataWriter writer(block);
    writer.finish("snvrProg");

    // Only the header: header size 32, data size 0, count 0, then the four 0xFF bytes.
    const Bytes expected = {'s', 'n', 'v', 'r', 'P', 'r', 'o', 'g', 32, 0, 0, 0, 0,    0,    0,    0,
                            0,   0,   0,   0,   0,   0,   0,   0,   0,  0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(bytesOf(block), expected);

    SerializedSectionDataReader reader(block);
    ASSERT_TRUE(reader.read());
    EXPECT_EQ(reader.getTag(), "snvrProg");
    EXPECT_TRUE(reader.getSections().empty());
}

TEST(SerializedContainer, OneSectionLayout)
{
    Bytes payload(336);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = (juce::uint8) i;

    SerializedData block;
    SerializedSectionDataWriter writer(block);
    writer.addSection("snvrPrgD", payload.data(), payload.size());
    writer.finish("snvrProg");

    const auto b = bytesOf(block);
    // The section header (32 bytes) plus its payload (336) makes 368, the container's data size,
    // so the total is 32 + 368 = 400. The section header starts at offset 32, so its size fields
    // fall at 40, 42 and 52, its marker at 60, and its payload at 64.
    ASSERT_EQ(b.size(), 400u);
    EXPECT_EQ(le32(b, 10), 368u); // container data size
    EXPECT_EQ(le32(b, 20), 1u);   // container count
    EXPECT_EQ(std::string(b.begin() + 32, b.begin() + 40), "snvrPrgD");
    EXPECT_EQ(b[40], 32);
    EXPECT_EQ(le32(b, 42), 336u); // section data size
    EXPECT_EQ(le32(b, 52), 1u);   // section count
    EXPECT_EQ(le32(b, 60), 0xFFFFFFFFu);
    EXPECT_EQ(Bytes(b.begin() + 64, b.end()), payload);
}

TEST(SerializedContainer, WriterAppendsAfterExistingBytes)
{
    SerializedData block;
    block.append("xyz", 3);
    SerializedSectionDataWriter writer(block);
    writer.addSection("a", "12", 2);
    writer.finish("c");
    const auto b = bytesOf(block);
    // The container starts after the three existing bytes, so every offset shifts by 3. Its data
    // size is one section header plus a 2-byte payload: 32 + 2 = 34.
    ASSERT_EQ(b.size(), 3u + 32 + 32 + 2);
    EXPECT_EQ(b[3], 'c');
    EXPECT_EQ(le32(b, 3 + 10), 34u);
}

TEST(SerializedContainer, RoundTripKeepsOrderTagsAndPayloads)
{
    struct Case
    {
        std::string written, read;
    };
    const Case cases[] = {
        {"a", "a"},
        {"snvrPrgI", "snvrPrgI"},  // eight characters: no NUL in the field
        {"snvrPrgIX", "snvrPrgI"}, // nine: cut to eight
        {"", ""},
    };

    SerializedData block;
    SerializedSectionDataWriter writer(block);
    int n = 0;
    for (auto& c : cases)
    {
        // Sections get payloads of 0, 5, 10 and 15 bytes, so the check below also confirms each
        // payload stays with its own tag.
        const std::string payload(static_cast<size_t>(n++ * 5), 'p');
        writer.addSection(c.written, payload.data(), payload.size());
    }
    writer.finish("container");

    SerializedSectionDataReader reader(block);
    ASSERT_TRUE(reader.read());
    // The container tag is cut to eight characters, just like section tags.
    EXPECT_EQ(reader.getTag(), "containe");
    ASSERT_EQ(reader.getSections().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(reader.getSections()[i].tag, cases[i].read);
        EXPECT_EQ(reader.getSections()[i].payload.getSize(), i * 5);
    }
    EXPECT_NE(reader.getSections()[2].tag, "snvrPrgIX");
}

TEST(SerializedContainer, LargerHeaderSizeMovesPayloadButNotNextSection)
{
    // Section 1 says its header is 40 bytes: its payload starts 8 bytes later, yet the
    // next header is still found at its start + 32 + data size.
    Bytes first = header("one", 40, 12, 1);
    // The first section's header starts at 32 and its payload at 32 + 40 = 72. The eight zero
    // filler bytes at 64..71 are skipped, and the next header is still read at 32 + 32 + 12 = 76.
    Bytes firstPayload = {0, 0, 0, 0, 0, 0, 0, 0, 'A', 'B', 'C', 'D'};
    Bytes second = header("two", 32, 2, 1);
    Bytes secondPayload = {'X', 'Y'};
    auto block = blockOf({header("box", 32, 32 + 12 + 32 + 2, 2), first, firstPayload, second, secondPayload});

    SerializedSectionDataReader reader(block);
    ASSERT_TRUE(reader.read());
    ASSERT_EQ(reader.getSections().size(), 2u);
    // The payload runs from the header's start + 40 into the next header's tag bytes.
    EXPECT_EQ(bytesOf(reader.getSections()[0].payload), (Bytes{'A', 'B', 'C', 'D', 't', 'w', 'o', 0, 0, 0, 0, 0}));
    EXPECT_EQ(reader.getSections()[1].tag, "two");
    EXPECT_EQ(bytesOf(reader.getSections()[1].payload), secondPayload);
}

TEST(SerializedContainer, BadContainersAreRefused)
{
    // One section header with a 4-byte payload makes 36 bytes, the container data size used by the
    // valid cases below.
    const Bytes okSection = header("s", 32, 4, 1);
    const Bytes full = header("box", 32, 0, 0);
    const Bytes four = {1, 2, 3, 4};
    struct Case
    {
        const char* what;
        SerializedData block;
    };
    // Each case breaks exactly one size or count against the bytes present. The header-size cases
    // cover a header claimed shorter than the 32 bytes the reader needs, and one claimed longer
    // than the data.
    const Case cases[] = {
        {"empty block", SerializedData()},
        {"header cut short", blockOf({Bytes(full.begin(), full.begin() + 31)})},
        {"header cut before its count", blockOf({Bytes(full.begin(), full.begin() + 20)})},
        {"more sections declared than present", blockOf({header("box", 32, 36, 2), okSection, four})},
        {"huge count", blockOf({header("box", 32, 36, 0x7FFFFFFF), okSection, four})},
        {"payload past the end", blockOf({header("box", 32, 36, 1), header("s", 32, 5, 1), four})},
        {"oversized payload", blockOf({header("box", 32, 36, 1), header("s", 32, 0x7FFFFFFF, 1), four})},
        {"negative payload size", blockOf({header("box", 32, 36, 1), header("s", 32, -4, 1), four})},
        {"container size past the end", blockOf({header("box", 32, 37, 1), okSection, four})},
        {"negative container size", blockOf({header("box", 32, -1, 1), okSection, four})},
        {"header size below 32", blockOf({header("box", 32, 36, 1), header("s", 8, 4, 1), four})},
        {"header size past the end", blockOf({header("box", 32, 36, 1), header("s", 200, 4, 1), four})},
    };
    for (auto& c : cases)
    {
        SerializedSectionDataReader reader(c.block);
        EXPECT_FALSE(reader.read()) << c.what;
    }

    // The same bytes with consistent sizes read.
    auto good = blockOf({header("box", 32, 36, 1), okSection, four});
    SerializedSectionDataReader reader(good);
    EXPECT_TRUE(reader.read());
}

TEST(SerializedContainer, BytesAfterTheLastSectionAreIgnored)
{
    // The container declares 36 bytes, so the 50 bytes after the one section are never looked at.
    auto block = blockOf({header("box", 32, 36, 1), header("s", 32, 4, 1), Bytes{1, 2, 3, 4}, Bytes(50, 0xEE)});
    SerializedSectionDataReader reader(block);
    ASSERT_TRUE(reader.read());
    ASSERT_EQ(reader.getSections().size(), 1u);
    EXPECT_EQ(bytesOf(reader.getSections()[0].payload), (Bytes{1, 2, 3, 4}));
}

TEST(SerializedContainer, HeaderReaderLeavesStreamAfterHeaderSize)
{
    // A header that says it is 36 bytes long, followed by four filler bytes. read() returns 0 on
    // success and must move past the filler.
    auto block = blockOf({header("abcdefgh", 36, 7, 3), Bytes(4, 0)});
    juce::MemoryInputStream in(block, false);
    data::SerializedDataHeaderReader h(in);
    ASSERT_EQ(h.read(), 0);
    EXPECT_EQ(h.tag, "abcdefgh");
    EXPECT_EQ(h.headerSize, 36);
    EXPECT_EQ(h.dataSize, 7);
    EXPECT_EQ(h.count, 3);
    EXPECT_EQ(in.getPosition(), 36);
}

// Each number of a header has its own place, and the reader takes each from the place the writer put it.
TEST(SerializedContainer, EveryHeaderNumberHasItsPlace)
{
    juce::MemoryOutputStream out;
    data::SerializedDataHeaderWriter writer(out);
    writer.tag = "abc";
    // Each field gets a distinct value, so a field written or read at another field's offset would
    // show up as a mismatch.
    writer.dataSize = -0x12345678;
    writer.reserved1 = 0x1112;
    writer.reserved2 = -0x2122;
    writer.reserved3 = 0x3132;
    writer.count = 0x41424344;
    writer.reserved4 = 0x51525354;
    writer.write();

    const Bytes written(static_cast<const juce::uint8*>(out.getData()),
                        static_cast<const juce::uint8*>(out.getData()) + out.getDataSize());
    Bytes expected = {'a', 'b', 'c', 0, 0, 0, 0, 0};
    // Header size is expected as 32 although it was never set, so the writer always writes 32
    // bytes. The negative reserved2 appears as its 16-bit two's-complement bytes.
    putLE(expected, 32, 2);
    putLE(expected, (juce::uint32) -0x12345678, 4);
    putLE(expected, 0x1112, 2);
    putLE(expected, (juce::uint16) -0x2122, 2);
    putLE(expected, 0x3132, 2);
    putLE(expected, 0x41424344, 4);
    putLE(expected, 0x51525354, 4);
    putLE(expected, 0xFFFFFFFFu, 4);
    EXPECT_EQ(written, expected);

    juce::MemoryInputStream in(out.getData(), out.getDataSize(), false);
    data::SerializedDataHeaderReader reader(in);
    ASSERT_EQ(reader.read(), 0);
    EXPECT_EQ(reader.tag, "abc");
    EXPECT_EQ(reader.headerSize, 32);
    EXPECT_EQ(reader.dataSize, writer.dataSize);
    EXPECT_EQ(reader.reserved1, writer.reserved1);
    EXPECT_EQ(reader.reserved2, writer.reserved2);
    EXPECT_EQ(reader.reserved3, writer.reserved3);
    EXPECT_EQ(reader.count, writer.count);
    EXPECT_EQ(reader.reserved4, writer.reserved4);
}
