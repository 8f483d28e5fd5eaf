// The images of the application shell: the window icon and the about picture.
#include "ui/kit/FontLibrary.h"
#include "ui/kit/ImagePainters.h"

namespace ui::painters
{
namespace
{
// Colours shared by the icon and the about picture, so both pictures' waves and panels match.
const juce::Colour accent(0xffe0a040);
const juce::Colour accentLight(0xfff3d27a);
const juce::Colour panelTop(0xff3a3f46);
const juce::Colour panelBottom(0xff15171a);

// The wave the pictures show: a sine that gains harmonics from left to right until it is a saw.
juce::Path makeWave(juce::Rectangle<float> area, int periods, int harmonics)
{
    juce::Path wave;
    // The wave is sampled at 601 evenly spaced points, from the left edge to the right edge
    // inclusive, and joined with straight lines.
    const int steps = 600;
    for (int i = 0; i <= steps; ++i)
    {
        const float t = (float) i / (float) steps;
        // Across the area's width the phase runs through the given number of full cycles, so
        // periods 2 draws two cycles edge to edge.
        const float phase = t * (float) periods * juce::MathConstants<float>::twoPi;
        float value = 0.0f;
        for (int k = 1; k <= harmonics; ++k)
        {
            // Harmonic k fades in once t * harmonics * 1.2 passes k - 1. With 3 harmonics at t =
            // 0.5 the ramp is 1.8, which gives weights 1, 0.8 and 0. Every weight is 1 from t =
            // 1/1.2 onward, so the last sixth is the full sum of sin(k·phase)/k.
            const float weight = juce::jlimit(0.0f, 1.0f, t * (float) harmonics * 1.2f - (float) (k - 1));
            value += weight * std::sin((float) k * phase) / (float) k;
        }
        // The value is measured in half-heights of the area: 1 reaches the top edge, so the sum is
        // scaled down to sit within about the area's height.
        value *= 0.62f;
        // The value is subtracted from the centre line because screen y grows downward, so
        // positive values rise.
        const juce::Point<float> point(area.getX() + t * area.getWidth(),
                                       area.getCentreY() - value * area.getHeight() * 0.5f);
        if (i == 0)
            wave.startNewSubPath(point);
        else
            wave.lineTo(point);
    }
    return wave;
}

// A row of piano keys, white keys with the black keys of each octave over them.
void drawKeys(juce::Graphics& g, juce::Rectangle<float> area, int whiteKeys, juce::Colour white, juce::Colour black)
{
    // The white keys share the area's width equally, and each keeps 6% of its width free on both
    // sides as a gap.
    const float keyWidth = area.getWidth() / (float) whiteKeys;
    for (int i = 0; i < whiteKeys; ++i)
    {
        auto key = juce::Rectangle<float>(area.getX() + (float) i * keyWidth, area.getY(), keyWidth, area.getHeight())
                       .reduced(keyWidth * 0.06f, 0.0f);
        g.setColour(white);
        g.fillRoundedRectangle(key, keyWidth * 0.12f);
    }
    // A black key sits on the boundary between white keys i and i + 1, so none is drawn past the
    // last white key.
    for (int i = 0; i < whiteKeys - 1; ++i)
    {
        // White keys are counted from C. With 7 keys, boundaries 0 to 5 less boundary 2 give five
        // black keys; with 21 keys, 15 black keys.
        const int inOctave = i % 7;
        if (inOctave == 2 || inOctave == 6)
            continue; // no black key between E and F, B and C
        const float centre = area.getX() + (float) (i + 1) * keyWidth;
        g.setColour(black);
        // Each black key is 60% of a white key's width, centred on the boundary, and covers the
        // top 60% of the height.
        g.fillRoundedRectangle(centre - keyWidth * 0.3f, area.getY(), keyWidth * 0.6f, area.getHeight() * 0.6f,
                               keyWidth * 0.1f);
    }
}

// Every text in both pictures uses the font library's default typeface at the requested height and
// style.
juce::Font shellFont(float height, int style = juce::Font::plain)
{
    auto* fonts = FontLibrary::getInstance();
    return fonts->makeFont(fonts->defaultTypefaceName, height, style);
}
} // namespace

void paintApplicationIcon(juce::Graphics& g, int width, int height)
{
    const auto bounds = juce::Rectangle<float>(0.0f, 0.0f, (float) width, (float) height);
    // The icon is laid out on a 64-unit grid scaled by the width alone, and the tile is inset 2
    // units.
    const float unit = bounds.getWidth() / 64.0f;
    const auto tile = bounds.reduced(unit * 2.0f);
    const float corner = unit * 12.0f;

    g.setGradientFill(juce::ColourGradient(panelTop, tile.getX(), tile.getY(), panelBottom, tile.getX(),
                                           tile.getBottom(), false));
    g.fillRoundedRectangle(tile, corner);
    g.setColour(juce::Colours::white.withAlpha(0.12f));
    // The rim is inset half a unit so its 1-unit stroke stays inside the filled tile.
    g.drawRoundedRectangle(tile.reduced(unit * 0.5f), corner, unit);

    // The wave over the upper part, with a glow under it.
    const auto waveArea = juce::Rectangle<float>(tile.getX() + unit * 8.0f, tile.getY() + unit * 10.0f,
                                                 tile.getWidth() - unit * 16.0f, unit * 20.0f);
    const auto wave = makeWave(waveArea, 2, 3);
    // A wide faint stroke is drawn first as the glow; the narrow gradient stroke is then drawn
    // over it, so this order matters.
    g.setColour(accent.withAlpha(0.25f));
    g.strokePath(wave, juce::PathStrokeType(unit * 5.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill(juce::ColourGradient(accentLight, waveArea.getX(), waveArea.getY(), accent, waveArea.getRight(),
                                           waveArea.getBottom(), false));
    g.strokePath(wave, juce::PathStrokeType(unit * 2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The keys along the bottom.
    drawKeys(g, {tile.getX() + unit * 8.0f, tile.getBottom() - unit * 24.0f, tile.getWidth() - unit * 16.0f, unit * 16.0f},
             7, juce::Colour(0xffe8e8e8), juce::Colour(0xff1c1c1c));
}

void paintAboutPicture(juce::Graphics& g, int width, int height)
{
    const auto bounds = juce::Rectangle<float>(0.0f, 0.0f, (float) width, (float) height);
    // Every coordinate below is given in the 600-wide layout and multiplied by unit, so the
    // picture scales with its width.
    const float unit = bounds.getWidth() / 600.0f; // the picture is laid out in the 600 x 400 of the about box

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff23272d), 0.0f, 0.0f, juce::Colour(0xff050506), 0.0f,
                                           bounds.getBottom(), false));
    g.fillAll();

    // Faint grid lines, as on a scope.
    g.setColour(juce::Colours::white.withAlpha(0.04f));
    // Grid lines fall every 30 units: 21 vertical lines from 0 to 600 and 14 horizontal lines from
    // 0 to 390.
    for (int x = 0; x <= 600; x += 30)
        g.fillRect((float) x * unit, 0.0f, unit, bounds.getHeight());
    for (int y = 0; y <= 400; y += 30)
        g.fillRect(0.0f, (float) y * unit, bounds.getWidth(), unit);

    const auto waveArea = juce::Rectangle<float>(40.0f * unit, 150.0f * unit, 520.0f * unit, 90.0f * unit);
    // The wave here has more periods and harmonics than in the icon: 4 cycles growing to 8
    // harmonics.
    const auto wave = makeWave(waveArea, 4, 8);
    g.setColour(accent.withAlpha(0.18f));
    g.strokePath(wave, juce::PathStrokeType(12.0f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setGradientFill(juce::ColourGradient(accentLight, waveArea.getX(), 0.0f, accent, waveArea.getRight(), 0.0f, false));
    g.strokePath(wave, juce::PathStrokeType(3.0f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    g.setColour(juce::Colours::white);
    g.setFont(shellFont(64.0f * unit, juce::Font::bold));
    // The text rectangles are scaled along with the font, so the title keeps its place at any
    // size.
    g.drawText("sonavire", juce::Rectangle<float>(40.0f, 36.0f, 520.0f, 72.0f) * unit,
               juce::Justification::centredLeft, false);
    g.setColour(juce::Colour(0xffd3d3d3));
    g.setFont(shellFont(28.0f * unit));
    g.drawText("Sound Librarian", juce::Rectangle<float>(44.0f, 100.0f, 520.0f, 36.0f) * unit,
               juce::Justification::centredLeft, false);

    // The keys along the bottom, beside the version line the about box writes at the right.
    drawKeys(g, juce::Rectangle<float>(40.0f, 270.0f, 520.0f, 70.0f) * unit, 21, juce::Colour(0xffcfd2d6),
             juce::Colour(0xff141414));

    // The accent colour is used for the bold caption at the bottom left.
    g.setColour(accent);
    g.setFont(shellFont(18.0f * unit, juce::Font::bold));
    g.drawText("VEXO", juce::Rectangle<float>(40.0f, 362.0f, 200.0f, 30.0f) * unit, juce::Justification::centredLeft,
               false);
}
} // namespace ui::painters
