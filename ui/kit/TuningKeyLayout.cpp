/*
 * Places the twelve keys of one octave on seven equal white-key columns, using two tables indexed
 * by pitch class. Every pitch class is wrapped into 0 to 11 first, so values such as -1 or 13 land
 * on B and C#. keyFace builds on keyBounds, cutting overlapping black keys out of a white key.
 */
#include "ui/kit/TuningKeyLayout.h"

namespace TuningEditor::keyLayout
{
namespace
{
// White key index of each pitch class, and the centre of each black key in white-key widths.
constexpr int whiteIndex[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
// Entries for white keys are unused. A black key's centre is given in white-key widths from the
// octave's left edge, so C# at 0.9 sits just left of the C–D boundary.
constexpr float blackCentre[12] = {0, 0.9f, 0, 2.1f, 0, 0, 3.9f, 0, 5.0f, 0, 6.1f, 0};
constexpr float blackWidth = 0.6f;   // in white-key widths
constexpr float blackHeight = 0.58f; // of the octave's height
} // namespace

bool isBlackKey(int pitchClass)
{
    return whiteIndex[((pitchClass % 12) + 12) % 12] < 0;
}

juce::Rectangle<float> keyBounds(int pitchClass, juce::Rectangle<float> octave)
{
    pitchClass = ((pitchClass % 12) + 12) % 12;
    const float white = octave.getWidth() / 7.0f;
    if (isBlackKey(pitchClass))
    {
        const float centre = octave.getX() + blackCentre[pitchClass] * white;
        // For an octave 700 wide, a white key is 100 wide; C# is then 60 wide at x 60, which is
        // its centre of 90 less 30.
        return {centre - white * blackWidth * 0.5f, octave.getY(), white * blackWidth,
                octave.getHeight() * blackHeight};
    }
    return {octave.getX() + (float) whiteIndex[pitchClass] * white, octave.getY(), white, octave.getHeight()};
}

juce::Path keyFace(int pitchClass, juce::Rectangle<float> octave, int lastPitchClass)
{
    juce::Path face;
    const auto bounds = keyBounds(pitchClass, octave);
    face.addRectangle(bounds);
    if (isBlackKey(pitchClass))
        return face;

    // Even-odd filling makes the overlap rectangles added below punch holes out of the white key's
    // rectangle.
    face.setUsingNonZeroWinding(false);
    for (int neighbour : {pitchClass - 1, pitchClass + 1})
    {
        // A neighbour past lastPitchClass counts as absent, so its rectangle is not cut out.
        if (neighbour < 0 || neighbour > 11 || neighbour > lastPitchClass || !isBlackKey(neighbour))
            continue;
        const auto overlap = keyBounds(neighbour, octave).getIntersection(bounds);
        if (!overlap.isEmpty())
            face.addRectangle(overlap);
    }
    return face;
}
} // namespace TuningEditor::keyLayout
