/*
 * Shared drawing helpers for the views: the font, the card frame and its title, caption-value
 * rows, and mappings from time, note level and pitch class to positions and colours.
 */
#include "ViewHelpers.h"

juce::Font uiFont (float size, int styleFlags)
{
    return juce::Font ("Segoe UI", size * 1.02f, styleFlags);
}

DisplayedChord displayedChord (const DisplaySnapshot& s) noexcept
{
    // Values below kNoChord are real chords, so the stable chord wins; otherwise the last valid
    // chord is returned with held set.
    if (s.stableChord < kNoChord)
        return { s.stableChord, s.stableBass, false };
    if (s.lastValidChord < kNoChord)
        return { s.lastValidChord, s.lastValidBass, true };
    return { kNoChord, -1, false };
}

void drawCard (juce::Graphics& g, juce::Rectangle<float> bounds)
{
    g.setColour (Palette::bgDeep.withAlpha (0.55f));
    g.fillRoundedRectangle (bounds, 12.0f);
    g.setColour (Palette::panelOutline);
    // Reducing the bounds by half of the 1-unit stroke keeps the centred outline inside them.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 12.0f, 1.0f);
}

juce::Rectangle<float> sectionTitleArea (float w, float h) noexcept
{
    // Sizes floor at zero, so a view 20 wide gets a title area 0 wide.
    return { 16.0f, 10.0f, juce::jmax (0.0f, w - 32.0f), juce::jmax (0.0f, h - 20.0f) };
}

void drawSectionTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area)
{
    g.setColour (Palette::label);
    g.setFont (uiFont (11.5f, juce::Font::bold).withExtraKerningFactor (0.3f));
    g.drawText (title, area, juce::Justification::topLeft, true);
}

void drawCaptionValue (juce::Graphics& g, float y, float x, float width, const juce::String& caption,
                       const juce::String& value, juce::Colour valueColour)
{
    g.setColour (Palette::textDim);
    g.setFont (uiFont (11.0f, juce::Font::bold).withExtraKerningFactor (0.2f));
    g.drawText (caption, juce::Rectangle<float> (x, y, width, 14.0f), juce::Justification::centredLeft, true);
    g.setColour (valueColour);
    g.setFont (uiFont (14.0f, juce::Font::bold));
    // The value row starts 14 below the caption and is 18 tall, so the pair spans 32 units from y.
    g.drawText (value, juce::Rectangle<float> (x, y + 14.0f, width, 18.0f), juce::Justification::centredLeft, true);
}

juce::String toJuceString (const std::string& s)
{
    if (s.empty())
        return {};
    return juce::String::fromUTF8 (s.data(), static_cast<int> (s.size()));
}

float timeToX (juce::Rectangle<float> p, double t0, double t) noexcept
{
    // The factor 0.0625 is 1/16 of the width per second, so t - t0 = 8 lands in the middle of the
    // plot.
    return p.getX() + static_cast<float> ((t - t0) * 0.0625) * p.getWidth();
}

juce::Colour heatColour (float level) noexcept
{
    return Palette::amber.interpolatedWith (Palette::orange, 1.0f - level);
}

float levelAt (const float* levels, int midi) noexcept
{
    // levels[0] is MIDI 36, so midi must stay within the range the array holds.
    const float level = levels[midi - 36];
    if (level < 0.0f)
        return 0.0f;
    return juce::jmin (1.0f, level);
}

bool isBlackKey (int midi) noexcept
{
    switch (midi % 12)
    {
        case 1: case 3: case 6: case 8: case 10: return true;
        default: return false;
    }
}

juce::Point<float> circlePoint (float cx, float cy, float r, int pc) noexcept
{
    // Multiplying by 7 modulo 12 gives the step along the fifths: G (7) gives 49 % 12 = 1, one 30°
    // step. Sine for x and negative cosine for y put step 0 on top and run clockwise.
    const float a = static_cast<float> ((7 * pc) % 12) * 6.2831855f / 12.0f;
    return { cx + r * std::sin (a), cy - r * std::cos (a) };
}
