/*
 * Tests the live-set favorites table, a grid of four banks by eight integer slots that starts with
 * every slot at 500, as an XML document and as binary data. A fresh table must produce an exact
 * byte layout. Loading changes only the slots a document names: element names match in any case,
 * unrelated elements are skipped, and a document of another kind is refused. Slot texts are read
 * by a lenient parser, and only a plain program number from 0 to 499 is accepted. The XML and
 * binary forms must both read back to the same grid.
 */
#include "data/FavoriteData.h"

#include <gtest/gtest.h>

#include <limits>

using x47390_data::FavoriteData;

namespace
{
// Records a non-fatal failure showing the text when it does not parse, then returns whatever the
// parser gave, which may be null.
std::unique_ptr<juce::XmlElement> parse(const std::string& text)
{
    auto root = juce::XmlDocument::parse(text);
    EXPECT_NE(root, nullptr) << text;
    return root;
}

// Builds bankCount Bank elements, each with dataCount Data elements holding the same text. For
// example, banks(2, 3) gives two banks of three "<Data>7</Data>" each.
std::string banks(int bankCount, int dataCount, const std::string& text = "7")
{
    std::string out;
    for (int b = 0; b < bankCount; ++b)
    {
        out += "<Bank>";
        for (int d = 0; d < dataCount; ++d)
            out += "<Data>" + text + "</Data>";
        out += "</Bank>";
    }
    return out;
}
} // namespace

// The exact bytes for a fresh table: the XML declaration, CRLF line ends, two spaces of indent per
// level, and 4 × 8 slots of 500.
TEST(FavoriteData, NewLiveSetDocument)
{
    FavoriteData favorites;
    std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<sonavire_Liveset>\r\n";
    for (int b = 0; b < 4; ++b)
    {
        expected += "  <Bank>\r\n";
        for (int d = 0; d < 8; ++d)
            expected += "    <Data>500</Data>\r\n";
        expected += "  </Bank>\r\n";
    }
    expected += "</sonavire_Liveset>\r\n";
    EXPECT_EQ(favorites.createDocumentText().toStdString(), expected);

    // Bank 3, slot 7 is the last slot written, so its Data element comes just before the closing
    // tags, and a negative value keeps its sign.
    favorites.entries[3][7] = -2;
    EXPECT_TRUE(favorites.createDocumentText().contains("<Data>-2</Data>\r\n  </Bank>\r\n</sonavire_Liveset>"));
}

TEST(FavoriteData, PartialDocumentChangesOnlyNamedEntries)
{
    FavoriteData favorites;
    // The Other element before the banks is not counted as a bank. So banks(2, 3) sets slots
    // [0..1][0..2] to 7, and the other 26 slots keep 500.
    ASSERT_TRUE(favorites.loadFromXml(*parse("<sonavire_Liveset><Other/>" + banks(2, 3) + "</sonavire_Liveset>")));
    for (int b = 0; b < 4; ++b)
        for (int d = 0; d < 8; ++d)
            EXPECT_EQ(favorites.entries[(size_t) b][(size_t) d], (b < 2 && d < 3) ? 7 : 500) << b << "," << d;
}

TEST(FavoriteData, OtherElementsDoNotCountAndCaseIsIgnored)
{
    FavoriteData favorites;
    // The root, Bank and Data names match in any case. The <x> child is not a slot, so 11 and 12
    // land in slots 0 and 1 while slot 2 keeps 500. <nobank/> is not a bank, so the second BANK
    // fills bank 1.
    ASSERT_TRUE(favorites.loadFromXml(*parse(
        "<SONAVIRE_LIVESET><bank><x>1</x><data>11</data><DATA>12</DATA></bank><nobank/><BANK><Data>21</Data></BANK>"
        "</SONAVIRE_LIVESET>")));
    EXPECT_EQ(favorites.entries[0][0], 11);
    EXPECT_EQ(favorites.entries[0][1], 12);
    EXPECT_EQ(favorites.entries[0][2], 500);
    EXPECT_EQ(favorites.entries[1][0], 21);
}

TEST(FavoriteData, ExtraBanksAndSlotsAreIgnored)
{
    FavoriteData favorites;
    // Six banks of twelve slots: only the first four banks and their first eight slots are read,
    // the load still succeeds, and all 32 slots become 7.
    ASSERT_TRUE(favorites.loadFromXml(*parse("<sonavire_Liveset>" + banks(6, 12) + "</sonavire_Liveset>")));
    for (auto& bank : favorites.entries)
        for (int value : bank)
            EXPECT_EQ(value, 7);
}

TEST(FavoriteData, RefusedOrEmptyDocumentsChangeNothing)
{
    FavoriteData favorites;
    // A root of another document kind makes the load return false. An empty live-set root returns
    // true but changes no slot.
    EXPECT_FALSE(favorites.loadFromXml(
        *parse("<sonavire_ProgramInformation>" + banks(1, 1) + "</sonavire_ProgramInformation>")));
    EXPECT_TRUE(favorites.loadFromXml(*parse("<sonavire_Liveset/>")));
    for (auto& bank : favorites.entries)
        for (int value : bank)
            EXPECT_EQ(value, 500);
}

// The text of a slot as the lenient number reader takes it, and the slot it loads as: only a plain
// decimal program number (0 to 499), white space around it aside, names a program; every other text loads
// as the empty slot, never as a program guessed from its first digits.
TEST(FavoriteData, EntryTexts)
{
    // value is what parseEntry gives. It skips leading white space, takes one sign and leading
    // digits, stops at the first other character, and clamps to the int range, so "2147483648"
    // gives INT_MAX. loaded is what readEntry and a load give: the value only when the whole text
    // is one unsigned number from 0 to 499.
    struct Case
    {
        const char* text;
        int value;
        int loaded;
    };
    constexpr int empty = FavoriteData::emptyEntry;
    const Case cases[] = {
        {"0", 0, 0},
        {"42", 42, 42},
        {" 42 ", 42, 42},
        {"\t\r\n 7\n", 7, 7},
        {"007", 7, 7},
        {"499", 499, 499},
        {"0000000000000000000000499", 499, 499},
        {" 42abc", 42, empty},
        {"", 0, empty},
        {"   ", 0, empty},
        {"abc", 0, empty},
        {"1e3", 1, empty},
        {"0x10", 0, empty},
        {"3.5", 3, empty},
        {"+4", 4, empty},
        {"+17", 17, empty},
        {"-0", 0, empty},
        {"-5", -5, empty},
        {"-1", -1, empty},
        {"\t\n 8 9", 8, empty},
        {"x12", 0, empty},
        {"-", 0, empty},
        {"4\xef\xbc\x92", 4, empty}, // a full-width digit
        {"500", 500, empty},
        {"501", 501, empty},
        {"65535", 65535, empty},
        {"2147483647", std::numeric_limits<int>::max(), empty},
        {"2147483648", std::numeric_limits<int>::max(), empty},
        {"99999999999999999999999", std::numeric_limits<int>::max(), empty},
        {"-2147483648", std::numeric_limits<int>::min(), empty},
        {"-99999999999999999999999", std::numeric_limits<int>::min(), empty},
    };
    for (auto& c : cases)
    {
        const auto text = juce::String::fromUTF8(c.text);
        EXPECT_EQ(FavoriteData::parseEntry(text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(FavoriteData::readEntry(text), c.loaded) << '"' << c.text << '"';

        FavoriteData favorites;
        // The slot is set to 7 before loading, so a refused text visibly becomes the empty value
        // instead of leaving the slot as it was.
        favorites.entries[0][0] = 7;
        ASSERT_TRUE(favorites.loadFromXml(
            *parse(std::string("<sonavire_Liveset><Bank><Data>") + c.text + "</Data></Bank></sonavire_Liveset>")));
        EXPECT_EQ(favorites.entries[0][0], c.loaded) << '"' << c.text << '"';
    }
}

TEST(FavoriteData, WrittenDocumentReadsBack)
{
    FavoriteData source;
    // Slot n gets n × 16, so the 32 slots run from 0 to 496. Every value stays within 0 to 499, so
    // the XML read keeps them all.
    int n = 0;
    for (auto& bank : source.entries)
        for (auto& value : bank)
            value = n++ * 16;
    FavoriteData target;
    ASSERT_TRUE(target.loadFromXml(*parse(source.createDocumentText().toStdString())));
    EXPECT_EQ(target.entries, source.entries);

    FavoriteData fromBinary;
    // The binary form is checked on the same grid, separately from the XML form.
    ASSERT_TRUE(fromBinary.deserialize(source.serialize()));
    EXPECT_EQ(fromBinary.entries, source.entries);
}
