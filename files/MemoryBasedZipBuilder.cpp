/*
 * Turns entries held in memory into a ZIP archive with no ZIP64 extensions. addEntry copies each
 * entry's bytes. writeToStream computes each CRC, compresses through one shared RawDeflater, and
 * writes the local header, name and body. It records the compressed size and offset in the entry,
 * then writes the central directory from those recorded values and ends with the end record.
 * Sizes, offsets and counts must fit the format's 32-bit and 16-bit fields, otherwise writing
 * fails.
 */
#include "files/MemoryBasedZipBuilder.h"
#include "files/ZipCrc32.h"

#include <zlib.h>

#include <array>
#include <cstring>
#include <limits>

namespace
{
constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr juce::uint32 centralHeaderSignature = 0x02014b50;
constexpr juce::uint32 endRecordSignature = 0x06054b50;
constexpr juce::uint16 versionNeeded = 10;
constexpr juce::uint16 versionMadeBy = 20;
constexpr juce::uint16 methodStored = 0;
constexpr juce::uint16 methodDeflated = 8;

// The fixed part of a header in little-endian bytes (at most 46, the central record's), gathered and
// written in one go; the name follows it.
class HeaderBytes
{
public:
    void clear() { used = 0; }

    // The 46 bytes are the central record's fixed part (4 + 2 + 26 common + 14). The local header
    // takes 30 and the end record 22.
    void u16(juce::uint32 v)
    {
        jassert(used + 2 <= bytes.size());
        bytes[used++] = (char) (v & 0xff);
        bytes[used++] = (char) ((v >> 8) & 0xff);
    }

    void u32(juce::uint32 v)
    {
        // The low half comes first, which gives little-endian order.
        u16(v & 0xffff);
        u16(v >> 16);
    }

    void writeTo(juce::OutputStream& out) const { out.write(bytes.data(), used); }

private:
    std::array<char, 46> bytes{};
    size_t used = 0;
};

// One raw deflate stream (no zlib header or trailer), reset between members. zlib's state points back at
// the stream, so the stream never moves: a copy or a move would leave the state pointing at the old place.
class RawDeflater
{
public:
    RawDeflater() = default;
    ~RawDeflater()
    {
        if (initialised)
            deflateEnd(&stream);
    }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;

    // Deflates into out, which only grows, and sets outSize.
    bool compress(const juce::MemoryBlock& in, int level, juce::MemoryBlock& out, size_t& outSize)
    {
        // The stream is set up again only when the level changes; otherwise deflateReset reuses
        // its allocated state.
        if (!initialised || level != currentLevel)
        {
            if (initialised)
                deflateEnd(&stream);
            stream = {};
            initialised = deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
            currentLevel = level;
            if (!initialised)
                return false;
        }
        else if (deflateReset(&stream) != Z_OK)
        {
            return false;
        }

        // Keeps the input size, and the bound derived from it, within zlib's uInt counters.
        if (in.getSize() > std::numeric_limits<uInt>::max() / 2)
            return false;

        // deflateBound is the worst case, so one deflate call with Z_FINISH must reach the stream
        // end. Anything else is treated as failure.
        const auto bound = deflateBound(&stream, (uLong) in.getSize()) + 16;
        out.ensureSize(bound, false);
        stream.next_in = static_cast<Bytef*>(const_cast<void*>(in.getData()));
        stream.avail_in = (uInt) in.getSize();
        stream.next_out = static_cast<Bytef*>(out.getData());
        stream.avail_out = (uInt) bound;
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            return false;
        // total_out counts from the last reset, so it is this member's size alone.
        outSize = stream.total_out;
        return true;
    }

private:
    z_stream stream{};
    bool initialised = false;
    int currentLevel = 0;
};
} // namespace

void MemoryBasedZipBuilder::addEntry(const juce::String& name, const juce::MemoryBlock& data,
                                     const juce::String& storedName)
{
    // The one-call form sets both names alike, so name is restored afterwards. addEntry("a", d,
    // "b") writes "b" into the archive and keeps "a" as name; an empty storedName writes "a".
    addEntry(storedName.isNotEmpty() ? storedName : name, data.getData(), data.getSize());
    entries.back().name = name;
}

void MemoryBasedZipBuilder::addEntry(const juce::String& name, const void* data, size_t size)
{
    auto& entry = entries.emplace_back();
    entry.name = name;
    entry.data.replaceAll(data, size);
    entry.storedName = name;
}

size_t MemoryBasedZipBuilder::getMaximumArchiveSize() const
{
    // 22 is the end record. Each entry adds n + n/16384*5 + 64 as room for deflate, plus 76 fixed
    // header bytes and its name twice. A 32768-byte entry with a 10-byte name adds 32768 + 10 + 64
    // + 76 + 20 = 32938.
    size_t size = 22;
    for (const auto& e : entries)
    {
        // Deflate adds at most 5 bytes per 16 KiB block and a few bytes at the end; headers take 76 + 2 names.
        const auto n = e.data.getSize();
        size += n + n / 16384 * 5 + 64 + 76 + 2 * (size_t) e.storedName.getNumBytesAsUTF8();
    }
    return size;
}

bool MemoryBasedZipBuilder::writeToStream(juce::OutputStream& target)
{
    constexpr juce::int64 limit32 = std::numeric_limits<juce::uint32>::max();
    // The end record holds the count in 16 bits.
    if (entries.size() > 0xffff)
        return false;

    const auto start = target.getPosition();

    auto writeCommonFields = [](HeaderBytes& h, const DataEntry& e, size_t nameSize)
    {
        h.u16(versionNeeded);
        h.u16(0); // no flags: names go out as their UTF-8 bytes without the UTF-8 flag
        // A level of zero or less stores the bytes unchanged.
        h.u16(e.compressionLevel > 0 ? methodDeflated : methodStored);
        h.u16(fixedDosTime);
        h.u16(fixedDosDate);
        h.u32(e.crc32);
        // The local-header loop sets compressedSize just before this lambda runs, and the central
        // record reuses the same value.
        h.u32(e.compressedSize);
        h.u32((juce::uint32) e.data.getSize());
        h.u16((juce::uint32) nameSize);
        h.u16(0);
    };

    // These checks run before any byte is written, so failing them leaves the stream untouched.
    for (auto& e : entries)
        if (e.storedName.getNumBytesAsUTF8() > 0xffff || (juce::int64) e.data.getSize() > limit32)
            return false;

    // One stream and one output block serve every member.
    RawDeflater deflater;
    juce::MemoryBlock compressed;
    HeaderBytes h;
    for (auto& e : entries)
    {
        // The CRC is always taken over the uncompressed bytes.
        e.crc32 = zipCrc32Of(e.data);

        const void* body = e.data.getData();
        size_t bodySize = e.data.getSize();
        if (e.compressionLevel > 0)
        {
            // The level is clamped, so 12 becomes 9. bodySize is overwritten with the compressed
            // size.
            if (!deflater.compress(e.data, juce::jlimit(1, 9, e.compressionLevel), compressed, bodySize))
                return false;
            body = compressed.getData();
        }

        // Offsets are counted from where the archive starts in the stream, not from the stream's
        // beginning.
        const auto offset = target.getPosition() - start;
        if ((juce::int64) bodySize > limit32 || offset > limit32)
            return false;
        e.compressedSize = (juce::uint32) bodySize;
        e.localHeaderOffset = (juce::uint32) offset;

        const auto nameSize = e.storedName.getNumBytesAsUTF8();
        h.clear();
        h.u32(localHeaderSignature);
        writeCommonFields(h, e, nameSize);
        h.writeTo(target);
        target.write(e.storedName.toRawUTF8(), nameSize);
        target.write(body, bodySize);
    }

    const auto directoryStart = target.getPosition();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        const auto nameSize = e.storedName.getNumBytesAsUTF8();
        h.clear();
        h.u32(centralHeaderSignature);
        h.u16(versionMadeBy);
        writeCommonFields(h, e, nameSize);
        h.u16(0); // comment length
        h.u16(0); // disk number start
        h.u16(0); // internal attributes
        h.u32(0); // external attributes
        h.u32(e.localHeaderOffset);
        h.writeTo(target);
        target.write(e.storedName.toRawUTF8(), nameSize);
    }
    const auto directoryEnd = target.getPosition();
    // The directory's size and start offset must both fit the end record's 32-bit fields.
    if (directoryEnd - start > limit32)
        return false;

    HeaderBytes end;
    end.u32(endRecordSignature);
    end.u16(0);
    end.u16(0);
    end.u16((juce::uint32) entries.size() & 0xffff);
    end.u16((juce::uint32) entries.size() & 0xffff);
    end.u32((juce::uint32)(directoryEnd - directoryStart));
    end.u32((juce::uint32)(directoryStart - start));
    end.u16(0);
    end.writeTo(target);
    return true;
}
