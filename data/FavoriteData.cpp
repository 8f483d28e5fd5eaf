/*
 * Keeps the live set as a bank-major grid of program numbers and converts it to and from two
 * formats. The XML form is built either as an element tree or as text appended straight to a
 * string. It is read back element by element, with each slot's text checked by readEntry. The
 * binary form is a section container tagged "snvrLive" that holds one "snvrLivD" section of the 32
 * values as 32-bit integers.
 */
#include "data/FavoriteData.h"

#include "data/SerializedSectionDataReader.h"
#include "data/SerializedSectionDataWriter.h"
#include "data/XmlText.h"
#include "data/XmlTextWriter.h"

#include <limits>

namespace x47390_data
{
namespace
{
const char* const rootName = "sonavire_Liveset";
const char* const containerTag = "snvrLive";
const char* const entriesTag = "snvrLivD";
// 4 banks × 8 slots × 4 bytes per int gives 128 bytes, the only payload size deserialize accepts.
constexpr size_t entriesSize = FavoriteData::numBanks * FavoriteData::numSlots * 4;
} // namespace

FavoriteData::FavoriteData()
{
    // Every slot starts empty (500) until a document or serialized data fills it.
    for (auto& bank : entries)
        bank.fill(emptyEntry);
}

std::unique_ptr<juce::XmlElement> FavoriteData::createXml() const
{
    auto root = std::make_unique<juce::XmlElement>(rootName);
    for (auto& bank : entries)
    {
        auto* bankElement = root->createNewChildElement("Bank");
        for (int value : bank)
            data::addTextChild(*bankElement, "Data", juce::String(value));
    }
    return root;
}

void FavoriteData::appendDocument(std::string& out) const
{
    // Writes the same elements in the same order as createXml, without building an element tree.
    data::XmlTextWriter xml(out);
    xml.open(rootName);
    for (auto& bank : entries)
    {
        xml.open("Bank");
        for (int value : bank)
            xml.textElement("Data", std::to_string(value).c_str());
        xml.close();
    }
    xml.close();
}

juce::String FavoriteData::createDocumentText() const
{
    return data::toDocumentText(*createXml());
}

int FavoriteData::parseEntry(const juce::String& text)
{
    auto p = text.getCharPointer();
    // Leading white space is skipped before the optional sign.
    while (!p.isEmpty() && p.isWhitespace())
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulate towards the sign so that the most negative value is reachable; stop at the limit.
    constexpr juce::int64 maxMagnitude = (juce::int64) std::numeric_limits<int>::max() + 1;
    juce::int64 magnitude = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Clamping at 2^31 keeps the value from overflowing on long digit runs. For example,
        // "-2147483648" reaches 2147483648 and returns INT_MIN; "99999999999" clamps to 2147483648
        // and returns INT_MAX; "12ab" gives 12; empty text or a lone "-" gives 0.
        magnitude = std::min(maxMagnitude, magnitude * 10 + (juce::int64)(*p - '0'));
        ++p;
    }

    if (negative)
        return (int) -magnitude;
    return (int) std::min<juce::int64>(magnitude, std::numeric_limits<int>::max());
}

int FavoriteData::readEntry(const juce::String& text)
{
    const auto digits = text.trim();
    // A sign, inner spaces, or any other non-digit makes the slot empty.
    if (digits.isEmpty() || !digits.containsOnly("0123456789"))
        return emptyEntry;
    int value = 0;
    for (auto p = digits.getCharPointer(); !p.isEmpty(); ++p)
    {
        value = value * 10 + (int) (*p - '0');
        // Returning as soon as the value reaches 500 keeps long digit strings from overflowing.
        // For example, "0499" gives 499, while "12345" stops at 1234 and gives 500.
        if (value >= emptyEntry)
            return emptyEntry;
    }
    return value;
}

bool FavoriteData::loadFromXml(const juce::XmlElement& root)
{
    // A wrong root returns false and leaves every entry untouched.
    if (!data::tagNameIs(root, rootName))
        return false;

    int bank = 0;
    for (auto* bankElement : root.getChildIterator())
    {
        if (!data::tagNameIs(*bankElement, "Bank"))
            continue;
        // Banks and slots that the document does not reach keep their current values; they are not
        // reset to empty.
        if (bank >= numBanks)
            break;

        int slot = 0;
        for (auto* dataElement : bankElement->getChildIterator())
        {
            if (!data::tagNameIs(*dataElement, "Data"))
                continue;
            if (slot >= numSlots)
                break;
            // A text that names no program reads as an empty slot: the favourites page shows such a slot
            // empty, and a write must send the instrument and the file what the page shows, not a program
            // guessed from the text's first digits.
            entries[(size_t) bank][(size_t) slot++] = readEntry(dataElement->getAllSubText());
        }
        ++bank;
    }
    return true;
}

data::SerializedData FavoriteData::serialize() const
{
    // The 32 values are written bank by bank with writeInt, which JUCE writes little-endian, 4
    // bytes each.
    juce::MemoryOutputStream out;
    for (auto& bank : entries)
        for (int value : bank)
            out.writeInt(value);

    data::SerializedData result;
    data::SerializedSectionDataWriter writer(result);
    writer.addSection(entriesTag, out.getData(), out.getDataSize());
    writer.finish(containerTag);
    return result;
}

bool FavoriteData::deserialize(const data::SerializedData& source)
{
    data::SerializedSectionDataReader reader(source);
    if (!reader.read() || reader.getTag() != containerTag)
        return false;

    // Decoding goes into a copy, so a refused payload leaves this object unchanged. A container
    // without the entries section succeeds and keeps the current entries.
    FavoriteData decoded(*this);
    for (const auto& section : reader.getSections())
    {
        if (section.tag != entriesTag)
            continue;
        // Any payload other than exactly 128 bytes refuses the whole data.
        if (section.payload.getSize() != entriesSize)
            return false;
        juce::MemoryInputStream in(section.payload, false);
        for (auto& bank : decoded.entries)
            for (auto& value : bank)
                value = in.readInt();
    }
    *this = decoded;
    return true;
}
} // namespace x47390_data
