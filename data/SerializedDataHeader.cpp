/*
 * Writes and reads the fixed 32-byte header that opens containers and sections. The writer puts an
 * 8-byte zero-padded tag, then the numbers in visitNumbers order, then FF fill. It always writes
 * 32 as the header size. The reader takes the same layout from the bytes, checks the header size
 * against the stream, and skips to the end of the header.
 */
#include "data/SerializedDataHeader.h"

namespace data
{
void SerializedDataHeaderWriter::write()
{
    const auto start = stream.getPosition();

    char tagBytes[serializedTagSize] = {};
    // Longer tags are cut to 8 bytes; a 4-character tag is followed by 4 zero bytes.
    std::memcpy(tagBytes, tag.data(), std::min(tag.size(), (size_t) serializedTagSize));
    stream.write(tagBytes, serializedTagSize);
    juce::uint16 headerSize = serializedHeaderSize;
    visitNumbers(headerSize,
                 [this](auto value)
                 {
                     // headerSize and the three int16 fields take 2 bytes; the int32 fields take
                     // 4, written little-endian by JUCE's stream.
                     if constexpr (sizeof(value) == 2)
                         stream.writeShort((short) value);
                     else
                         stream.writeInt((int) value);
                 });

    // 8 tag bytes plus 2+4+2+2+2+4+4 = 20 number bytes make 28, so 4 bytes of FF fill complete the
    // 32.
    while (stream.getPosition() < start + serializedHeaderSize)
        stream.writeByte((char) 0xFF);
}

int SerializedDataHeaderReader::read()
{
    const auto start = stream.getPosition();
    const auto total = stream.getTotalLength();

    // Foreign bytes: a header cut short is refused rather than read as zeros.
    if (start < 0 || total - start < serializedHeaderSize)
        return 1;

    juce::uint8 raw[serializedHeaderSize];
    if (stream.read(raw, serializedHeaderSize) != serializedHeaderSize)
        return 1;

    size_t tagLength = 0;
    // The tag ends at its first zero byte, or after 8 bytes when none is found.
    while (tagLength < (size_t) serializedTagSize && raw[tagLength] != 0)
        ++tagLength;
    tag.assign(reinterpret_cast<const char*>(raw), tagLength);

    const juce::uint8* number = raw + serializedTagSize;
    visitNumbers(headerSize,
                 [&number](auto& field)
                 {
                     using Field = std::remove_reference_t<decltype(field)>;
                     if constexpr (sizeof(Field) == 2)
                         field = (Field) juce::ByteOrder::littleEndianShort(number);
                     else
                         field = (Field) juce::ByteOrder::littleEndianInt(number);
                     // Each field is read from the buffer in the writer's order, moving the
                     // pointer on by that field's size.
                     number += sizeof(Field);
                 });

    // A header size under 32, or one that runs past the stream's end, fails; a larger valid size
    // skips its extra bytes.
    if (headerSize < serializedHeaderSize || start + headerSize > total)
        return 1;

    stream.setPosition(start + headerSize);
    return 0;
}
} // namespace data
