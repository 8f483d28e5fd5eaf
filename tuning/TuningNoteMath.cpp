/*
 * Converts between 3-byte tuning entries and what the note and cents sliders show, and between
 * note numbers and their typed or displayed names. showEntry reads an entry for display.
 * storeCents and storeNote write edited values back into the same entry. storeNote takes a
 * negative-cents flag of the kind storeCents returns, and uses it to decide whether to borrow from
 * the semitone below. noteText and noteValueFromText are inverse text forms, and
 * isAcceptedTypedText filters typed text before it is parsed.
 */
#include "tuning/TuningNoteMath.h"

#include "data/ParameterValueFormat.h"

namespace TuningEditor
{
namespace
{
// Reads a 7-bit byte as signed: 0x7F gives -1 and 64 gives -64, the inverse of the & 0x7F in
// storeNote.
int signExtend7(int byte)
{
    byte &= 0x7F;
    return byte >= 64 ? byte - 128 : byte;
}

int fractionOf(const std::uint8_t* entry)
{
    return (entry[1] & 0x7F) * 128 + (entry[2] & 0x7F);
}

bool isNoteLetter(juce::juce_wchar c)
{
    return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
}

// Semitones of the natural notes A..G above C.
int naturalOf(juce::juce_wchar letter)
{
    // Indexed by the upper-case letter minus 'A', so A gives 9, C gives 0 and G gives 7.
    static constexpr int byLetter[7] = {9, 11, 0, 2, 4, 5, 7};
    return byLetter[juce::CharacterFunctions::toUpperCase(letter) - 'A'];
}

bool containsChar(const char* set, juce::juce_wchar c)
{
    for (const char* p = set; *p != 0; ++p)
        if ((juce::juce_wchar) *p == c)
            return true;
    return false;
}
} // namespace

int lowestShownNote(TuningKind kind)
{
    return kind == TuningKind::octave ? -12 : 0;
}

int highestShownNote(TuningKind kind)
{
    return kind == TuningKind::octave ? 23 : 127;
}

ShownNote showEntry(const std::uint8_t* entry, TuningKind kind)
{
    ShownNote shown;
    // Adding 8192, half of 16384, before the shift rounds half up. Fraction 8192, half a semitone,
    // gives t = 827392 and rounded 50; t exceeds 819199, so the entry shows as the next semitone
    // with -50 cents. Fraction 16383 rounds to 100 and shows as the next semitone with 0 cents.
    const int t = fractionOf(entry) * 100 + 8192;
    const int rounded = t >> 14; // cents rounded half up, 0..100
    shown.negativeCents = t > 819199;
    shown.cents = shown.negativeCents ? rounded - 100 : rounded;

    const int semitone = kind == TuningKind::octave ? signExtend7(entry[0]) : (entry[0] & 0x7F);
    shown.note = semitone + (shown.negativeCents ? 1 : 0);

    if (shown.note > highestShownNote(kind))
    {
        shown = {highestShownNote(kind), 49, false, true};
    }
    else if (shown.note < lowestShownNote(kind))
    {
        shown = {lowestShownNote(kind), 0, false, true};
    }
    return shown;
}

int fractionForCents(int cents)
{
    const bool negative = cents < 0;
    // Scales cents to 16384ths of a semitone. -30 cents becomes 70 above the semitone below: 16384
    // * 70 = 1146880, and (1146880 + 50) / 100 = 11469.
    const int c = 16384 * (negative ? cents + 100 : cents);
    if (c < 0)
        return 0;
    if (c >= 1638400)
        return 16383;
    return (c + 50) / 100;
}

bool storeCents(std::uint8_t* entry, int cents)
{
    // Far outside the sliders' range the product below would not fit; such values store as the limits.
    cents = juce::jlimit(-1000, 1000, cents);
    const int f = fractionForCents(cents);
    entry[1] = (std::uint8_t)((f >> 7) & 0x7F);
    entry[2] = (std::uint8_t)(f & 0x7F);
    return cents < 0;
}

void storeNote(std::uint8_t* entry, int note, bool negativeCents, TuningKind kind)
{
    if (kind == TuningKind::octave)
    {
        // Octave notes are stored as 7-bit two's complement, so -12 stores 116. At the lowest note
        // there is no semitone below to borrow from.
        const int borrow = (note > lowestShownNote(kind) && negativeCents) ? 1 : 0;
        entry[0] = (std::uint8_t)((note - borrow) & 0x7F);
        return;
    }
    const int m = note & 0x7F;
    // Scale notes are masked to 0..127 first, and note 0 with negative cents stores 0 rather than
    // -1.
    const int borrow = (m != 0 && negativeCents) ? 1 : 0;
    entry[0] = (std::uint8_t)(m - borrow);
}

int foldIntoOctaveRange(int offset)
{
    while (offset > 23)
        offset -= 12;
    while (offset < -12)
        offset += 12;
    return offset;
}

juce::String noteText(double value, bool relativeOctave)
{
    const double truncated = value < -1.0e6 ? -1.0e6 : (value > 1.0e6 ? 1.0e6 : value);
    const int n = (int) truncated;
    if (relativeOctave)
    {
        const int r = juce::jlimit(-12, 23, n);
        if (r < 0)
            return juce::String("-") + noteNames[r + 12];
        if (r >= 12)
            return juce::String("+") + noteNames[r - 12];
        return juce::String(" ") + noteNames[r];
    }
    const int a = juce::jlimit(0, 127, n);
    return juce::String(noteNames[a % 12]) + juce::String(a / 12 - 1);
}

int noteValueFromText(const juce::String& text, bool relativeOctave)
{
    bool sharp = false, minus = false, plus = false, haveLetter = false;
    int note = 0;
    int octave = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == '#')
            sharp = true;
        else if (c == '-')
            minus = minus || !plus;
        else if (c == '+')
            plus = plus || !minus;
        else if (isNoteLetter(c))
        {
            if (!haveLetter)
                note = naturalOf(c);
            haveLetter = true;
        }
        else if (!relativeOctave && c >= '0' && c <= '9')
            // Saturates: no octave number that long means anything, and it must not overflow.
            octave = juce::jmin(100000, octave * 10 + (int) (c - '0'));
    }
    if (!haveLetter)
        return 0;
    // E and B take no sharp here, so "E#" reads as E. For "C#4", note 1 and octave 4 give 1 + (4 +
    // 1) * 12 = 61.
    if (sharp && note != 4 && note != 11)
        ++note;

    if (relativeOctave)
        return juce::jlimit(-12, 23, minus ? note - 12 : (plus ? note + 12 : note));
    const int signedOctave = minus ? -octave : octave;
    return juce::jlimit(0, 127, note + (signedOctave + 1) * 12);
}

bool isAcceptedTypedText(const juce::String& text, bool noteSlider, bool relativeOctave)
{
    static constexpr const char* letters = "ABCDEFGabcdefg#";
    if (relativeOctave && text.length() >= 4)
        return false;
    if (!noteSlider)
    {
        // A whole number, or nothing: "--14" or "#5" must not read as 0.
        const auto digits = text.startsWithChar('-') ? text.substring(1) : text;
        return text.isEmpty() || (digits.isNotEmpty() && digits.containsOnly("0123456789"));
    }

    int index = 0;
    // Absolute names take a letter or '#' first, then only digits, '-' and '#'. Relative names
    // take letters and '#' anywhere, with a sign only as the first character.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p, ++index)
    {
        const auto c = *p;
        const bool accepted = relativeOctave
                                  ? containsChar(letters, c) || (index == 0 && (c == '+' || c == '-'))
                                  : (index == 0 ? containsChar(letters, c) : containsChar("0123456789-#", c));
        if (!accepted)
            return false;
    }
    return true;
}
} // namespace TuningEditor
