/*
 * Checks the conversions behind the tuning sliders and the keyboard-map export, with no user
 * interface involved. storeCents writes an entry's 14-bit fraction and reports whether the cents
 * were negative; storeNote then writes the semitone byte, borrowing one semitone for negative
 * cents, so they must run in that order, as storeShown does. showEntry reverses both, rounding to
 * whole cents and holding pitches the sliders cannot show at the nearest limit. Note-name
 * formatting, parsing and the typed-text filter are tested on their own, and so is
 * composeKeyboardMapText, which derives a reference key and frequency from an offset in cents.
 */
#include "tuning/ScalaKeyboardMapText.h"
#include "tuning/TuningNoteMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <array>

using namespace TuningEditor;

namespace
{
using Entry = std::array<std::uint8_t, 3>;

int fraction(const Entry& e)
{
    // The fraction of a semitone in 14 bits: the high seven bits are in byte 1 and the low seven
    // in byte 2.
    return e[1] * 128 + e[2];
}

// What the editor stores when the user sets both sliders of a note, starting from a given entry.
Entry storeShown(Entry e, int note, int cents, TuningKind kind)
{
    // storeCents must run first: its result tells storeNote whether to borrow a semitone.
    const bool negative = storeCents(e.data(), cents);
    storeNote(e.data(), note, negative, kind);
    return e;
}
} // namespace

TEST(TuningNoteMath, EveryCentsValueSurvivesStoreAndShowOnEveryNote)
{
    for (auto kind : {TuningKind::octave, TuningKind::scale})
    {
        for (int note = lowestShownNote(kind); note <= highestShownNote(kind); ++note)
        {
            for (int cents = -50; cents <= 49; ++cents)
            {
                // At the lowest note negative cents cannot borrow; the editor stores 0 there instead.
                if (note == lowestShownNote(kind) && cents < 0)
                    continue;
                // The result starts from zero bytes, so it depends only on the note and the cents.
                const auto stored = storeShown({0, 0, 0}, note, cents, kind);
                const auto shown = showEntry(stored.data(), kind);
                ASSERT_EQ(shown.note, note) << "cents " << cents;
                ASSERT_EQ(shown.cents, cents) << "note " << note;
                ASSERT_FALSE(shown.heldAtLimit);
                ASSERT_EQ(shown.negativeCents, cents < 0);
            }
        }
    }
}

TEST(TuningNoteMath, WorkedStoreValues)
{
    struct Case
    {
        int cents, fraction, semitoneShift;
    };
    // The fraction is round(cents / 100 x 16384): 49 gives 8028.16, so 8028, and 1 gives 163.84,
    // so 164. Negative cents add 100 and borrow a semitone: -1 gives 0.99 x 16384 = 16220 on
    // semitone 63.
    const Case cases[] = {{0, 0, 0}, {49, 8028, 0}, {-1, 16220, -1}, {-50, 8192, -1}, {1, 164, 0}};
    for (const auto& c : cases)
    {
        const auto e = storeShown({0, 0, 0}, 64, c.cents, TuningKind::scale);
        EXPECT_EQ(fraction(e), c.fraction) << c.cents;
        EXPECT_EQ(e[0], 64 + c.semitoneShift) << c.cents;
    }
    const auto fortyNine = storeShown({0, 0, 0}, 64, 49, TuningKind::scale);
    // 8028 = 0x3E x 128 + 0x5C.
    EXPECT_EQ(fortyNine[1], 0x3E);
    EXPECT_EQ(fortyNine[2], 0x5C);
    const auto minusFifty = storeShown({0, 0, 0}, 64, -50, TuningKind::scale);
    EXPECT_EQ(minusFifty[1], 0x40);
    EXPECT_EQ(minusFifty[2], 0x00);
}

TEST(TuningNoteMath, WorkedShowValues)
{
    struct Case
    {
        int fraction, note, cents;
    };
    // Cents are rounded to the nearest whole. 8110 is 49.50 cents, shown as 49, and 8111 is
    // 49.505, which rounds to 50 and shows as the next note at -50. 16383 rounds to 100, the next
    // note at 0; 81 gives 0 and 82 gives 1.
    const Case cases[] = {{0, 64, 0},     {8028, 64, 49}, {8110, 64, 49},   {8111, 65, -50},
                          {8192, 65, -50}, {16220, 65, -1}, {16383, 65, 0}, {81, 64, 0}, {82, 64, 1}};
    for (const auto& c : cases)
    {
        // Splits the fraction into its two 7-bit bytes.
        const Entry e{64, (std::uint8_t) (c.fraction >> 7), (std::uint8_t) (c.fraction & 0x7F)};
        const auto shown = showEntry(e.data(), TuningKind::scale);
        EXPECT_EQ(shown.note, c.note) << c.fraction;
        EXPECT_EQ(shown.cents, c.cents) << c.fraction;
    }
}

TEST(TuningNoteMath, OctaveSemitonesAreSevenBitTwosComplement)
{
    // 0x74 = 116 = 128 - 12.
    const Entry minusTwelve{0x74, 0, 0};
    EXPECT_EQ(showEntry(minusTwelve.data(), TuningKind::octave).note, -12);
    EXPECT_EQ(storeShown({0, 0, 0}, -12, 0, TuningKind::octave)[0], 0x74);
    // -1 semitone with -30 cents borrows: the stored semitone is -2 (0x7E), plus 70 cents.
    EXPECT_EQ(storeShown({0, 0, 0}, -1, -30, TuningKind::octave)[0], 0x7E); // -2 plus 70 cents
    EXPECT_EQ(showEntry(Entry{0x7E, 0x45, 0x66}.data(), TuningKind::octave).note, -1);
}

TEST(TuningNoteMath, PitchesTheSlidersCannotShowAreHeldAtTheNearestShownNote)
{
    struct Case
    {
        Entry entry;
        TuningKind kind;
        int note, cents;
    };
    // Scale notes show up to 127 with 49 cents, and octave offsets from -12 to 23 with 49 cents.
    // Beyond them the top limit shows 49 cents and the bottom limit 0, with heldAtLimit set and no
    // negative cents.
    const Case cases[] = {
        {{127, 0x7F, 0x7F}, TuningKind::scale, 127, 49},  // reserved entry
        {{127, 0x40, 0x00}, TuningKind::scale, 127, 49},  // 127 and a half
        {{0x30, 0, 0}, TuningKind::octave, 23, 49},       // 48 semitones up
        {{23, 0x7F, 0x00}, TuningKind::octave, 23, 49},   // just below 24
        {{0x40, 0, 0}, TuningKind::octave, -12, 0},       // -64
        {{0x73, 0, 0}, TuningKind::octave, -12, 0},       // -13
    };
    for (const auto& c : cases)
    {
        const auto shown = showEntry(c.entry.data(), c.kind);
        EXPECT_TRUE(shown.heldAtLimit);
        EXPECT_EQ(shown.note, c.note);
        EXPECT_EQ(shown.cents, c.cents);
        EXPECT_FALSE(shown.negativeCents);
    }
    // 0x3F x 128 + 0x2E = 8110, which rounds to 49 cents, so 127 with 49 cents is still shown
    // exactly.
    EXPECT_FALSE(showEntry(Entry{127, 0x3F, 0x2E}.data(), TuningKind::scale).heldAtLimit); // 127 + 49 cents
}

TEST(TuningNoteMath, NoBorrowAtTheLowestNote)
{
    // A note shown as 0 with negative cents keeps semitone 0 in a scale; -12 keeps 0x74 in an octave.
    EXPECT_EQ(storeShown({5, 0, 0}, 0, -20, TuningKind::scale)[0], 0);
    EXPECT_EQ(storeShown({5, 0, 0}, -12, -20, TuningKind::octave)[0], 0x74);
    // Note 1 with -20 cents borrows as usual, down to semitone 0.
    EXPECT_EQ(storeShown({5, 0, 0}, 1, -20, TuningKind::scale)[0], 0);
}

TEST(TuningNoteMath, CentsOutsideTheSliderRangeStoreAsTheFractionLimits)
{
    // Out-of-range cents are clamped to 0..16383 instead of wrapping, even for values near the int
    // limits.
    EXPECT_EQ(fractionForCents(-101), 0);
    EXPECT_EQ(fractionForCents(100), 16383);
    EXPECT_EQ(fractionForCents(5000), 16383);
    Entry e{60, 0, 0};
    storeCents(e.data(), 2000000000);
    EXPECT_EQ(fraction(e), 16383);
    storeCents(e.data(), -2000000000);
    EXPECT_EQ(fraction(e), 0);
}

TEST(TuningNoteMath, FoldingIntoTheOctaveRange)
{
    // The offset is moved by 12 until it lies in -12..23: 41 needs two steps to 17, and -60 needs
    // four to -12; 24 becomes 12, not 0.
    const std::pair<int, int> cases[] = {{-24, -12}, {28, 16}, {41, 17}, {-30, -6}, {35, 23}, {24, 12},
                                         {26, 14},   {-12, -12}, {23, 23}, {-13, -1}, {-60, -12}};
    for (const auto& [offset, folded] : cases)
        EXPECT_EQ(foldIntoOctaveRange(offset), folded) << offset;
}

TEST(TuningNoteText, AbsoluteAndRelativeNames)
{
    // Absolute names clamp to 0..127 (128 gives G 9, -5 gives C -1) and drop any fraction (60.9
    // gives C 4).
    const std::pair<double, const char*> absolute[] = {{0, "C -1"}, {59, "B 3"}, {60, "C 4"}, {61, "C#4"},
                                                       {127, "G 9"}, {128, "G 9"}, {-5, "C -1"}, {60.9, "C 4"}};
    for (const auto& [value, text] : absolute)
        EXPECT_EQ(noteText(value, false), juce::String(text)) << value;
    // Relative names are a sign, a letter, then # or a blank: '-' for -12..-1, a blank for 0..11,
    // '+' from 12 up, held at 23.
    const std::pair<double, const char*> relative[] = {{-12, "-C "}, {-1, "-B "}, {0, " C "}, {11, " B "},
                                                       {12, "+C "},  {13, "+C#"}, {23, "+B "}, {40, "+B "}};
    for (const auto& [value, text] : relative)
        EXPECT_EQ(noteText(value, true), juce::String(text)) << value;
}

TEST(TuningNoteText, ParsingNoteNames)
{
    // The parser is lenient. The octave may come first; a # after B or E and a flat sign do not
    // move the note, and neither does a second #. Digits without a letter give 0, and huge octaves
    // clamp to 0..127.
    const std::pair<const char*, int> absolute[] = {
        {"C4", 60},  {"c#4", 61}, {"C-1", 0},  {"A", 21},   {"4C", 60},   {"B#3", 59},     {"E#4", 64},
        {"G#9", 127}, {"C-2", 0}, {"C##4", 61}, {"123", 0}, {"C#4", 61},  {"", 0},         {"Db4", 62},
        {"C99999999999999999999", 127}, {"C-99999999999999999999", 0}};
    for (const auto& [text, value] : absolute)
        EXPECT_EQ(noteValueFromText(text, false), value) << text;
    // For relative names the first sign decides (-+C is -12, +-C is 12), and octave digits are
    // ignored.
    const std::pair<const char*, int> relative[] = {{"+B", 23}, {"-C", -12}, {"C#", 1}, {"-+C", -12},
                                                    {"+-C", 12}, {"B3", 11}, {"", 0},   {"-", 0}};
    for (const auto& [text, value] : relative)
        EXPECT_EQ(noteValueFromText(text, true), value) << text;
}

TEST(TuningNoteText, TypedTextFilter)
{
    struct Case
    {
        const char* text;
        bool noteSlider, relative, accepted;
    };
    // The filter is stricter than the parser: 4C parses but is refused, and a relative name may
    // not hold blanks, digits or a trailing sign. Cents accept only an optional leading minus
    // followed by digits, and the empty text.
    const Case cases[] = {
        {"C#4", true, false, true},    {"c-1", true, false, true},    {"C 4", true, false, false},
        {"4C", true, false, false},    {"C4.", true, false, false},   {"#", true, false, true},
        {"+C#", true, true, true},     {"+C#1", true, true, false},   {"C1", true, true, false},
        {" C ", true, true, false},    {"-b", true, true, true},      {"C+", true, true, false},
        {"-50", false, false, true},   {"12.5", false, false, false}, {"#5", false, false, false},
        {"+5", false, false, false},   {"", false, false, true},      {"-50", false, true, true},
        {"--14", false, false, false}, {"-", false, false, false},    {"1-4", false, false, false},
        {"007", false, false, true},   {" 5", false, false, false},   {"5#", false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isAcceptedTypedText(c.text, c.noteSlider, c.relative), c.accepted) << c.text;
}

TEST(ScalaKeyboardMapText, ReferenceFromTheFirstNotesOffset)
{
    struct Case
    {
        int offset, note;
        double frequency;
    };
    // The reference key is 69 minus the offset's semitones truncated toward zero, and the
    // remainder goes into the frequency. 150 gives key 68 at 440 x 2^(50/1200) = 452.893; -1250
    // gives key 81 at 440 x 2^(-50/1200) = 427.474.
    const Case cases[] = {{0, 69, 440.0},     {100, 68, 440.0},    {150, 68, 452.893},
                          {-50, 69, 427.474}, {-1250, 81, 427.474}, {6900, 0, 440.0}};
    for (const auto& c : cases)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE(composeKeyboardMapText(12, c.offset, block)) << c.offset;
        const auto lines = juce::StringArray::fromLines(block.toString());
        // In the output, index 10 holds the reference key and index 12 its frequency, both after a
        // leading blank.
        EXPECT_EQ(lines[10], " " + juce::String(c.note)) << c.offset;
        // Six decimals after a blank.
        EXPECT_TRUE(lines[12].startsWith(" ")) << c.offset;
        EXPECT_EQ(lines[12].fromFirstOccurrenceOf(".", false, false).length(), 6) << lines[12];
        EXPECT_NEAR(lines[12].getDoubleValue(), c.frequency, 0.0005) << c.offset;
    }
}

TEST(ScalaKeyboardMapText, WholeTextOfAnOctaveAndTheDegreesOfAScale)
{
    juce::MemoryBlock block;
    ASSERT_TRUE(composeKeyboardMapText(12, 0, block));
    // Lines end in CRLF; the reference key and the frequency carry a leading blank.
    juce::String expected = "! Export quintaval Librarian File\r\n! Size of map:\r\n12\r\n"
                            "! First MIDI note number to retune:\r\n0\r\n! Last MIDI note number to retune:\r\n127\r\n"
                            "! Middle note where scale degree 0 is mapped to:\r\n60\r\n"
                            "! Reference note for which frequency is given:\r\n 69\r\n"
                            "! Frequency to tune the above note to (floating point e,g 440.0):\r\n 440.000000\r\n"
                            "! Scale degree to consider as formal octave:\r\n12\r\n! Mapping.\r\n";
    for (int d = 0; d < 12; ++d)
        expected << " " << d << "\r\n";
    EXPECT_EQ(block.toString(), expected);

    // A map of size 128 has 16 header lines plus one mapping line per degree, and both its size
    // and its formal octave read 128.
    ASSERT_TRUE(composeKeyboardMapText(128, 0, block));
    const auto lines = juce::StringArray::fromLines(block.toString().trimEnd());
    EXPECT_EQ(lines.size(), 16 + 128);
    EXPECT_EQ(lines[2], "128");
    EXPECT_EQ(lines[14], "128");
    EXPECT_EQ(lines[16], " 0");
    EXPECT_EQ(lines[16 + 127], " 127");
}

// Where key 69 - whole semitones would lie below key 0, key 0 carries the same pitch: a reader of the map
// (offset = 69 - reference + 12 x log2(frequency / 440)) gets the same offset. Only offsets that no key can
// carry give no map.
TEST(ScalaKeyboardMapText, AReferenceBelowKeyZeroMovesToKeyZeroWithTheSamePitch)
{
    struct Case
    {
        int offset, note;
        double frequency;
    };
    // 7000 would put the reference on key -1, so key 0 carries the extra semitone instead: 440 x
    // 2^(100/1200) = 466.164. 8050 puts 11.5 semitones on key 0: 440 x 2^(11.5/12) = 854.948.
    const Case cases[] = {{6999, 0, 465.895}, {7000, 0, 466.164}, {8050, 0, 854.948}, {12799, 0, 13282.08}};
    for (const auto& c : cases)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE(composeKeyboardMapText(128, c.offset, block)) << c.offset;
        const auto lines = juce::StringArray::fromLines(block.toString());
        EXPECT_EQ(lines[8], "60") << c.offset; // the middle note stays
        EXPECT_EQ(lines[10], " " + juce::String(c.note)) << c.offset;
        const double frequency = lines[12].getDoubleValue();
        EXPECT_NEAR(frequency, c.frequency, c.frequency * 1.0e-5) << c.offset;
        // The offset read back from the written key and frequency must match the requested one.
        const double offset = 69 - c.note + 12.0 * std::log2(frequency / 440.0);
        EXPECT_NEAR(offset, c.offset / 100.0, 1.0e-4) << c.offset;
    }

    // A block with known contents shows that a refused offset leaves it as it was.
    juce::MemoryBlock untouched("kept", 4);
    for (int offset : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
    {
        EXPECT_FALSE(composeKeyboardMapText(128, offset, untouched)) << offset;
        EXPECT_EQ(untouched, juce::MemoryBlock("kept", 4));
        EXPECT_FALSE(keyboardMapReference(offset).isValid()) << offset;
    }
}
