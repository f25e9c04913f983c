#pragma once

#include "ChordTable.h"
#include "Palette.h"
#include "ViewState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

// The chord every view shows: the stable chord, else the last valid one (held, drawn faded).
struct DisplayedChord
{
    int32_t chord = kNoChord;
    int32_t bass = -1;
    bool held = false;
};

DisplayedChord displayedChord (const DisplaySnapshot& s) noexcept;

// Every view's frame: translucent rounded card, and its small capital title.
void drawCard (juce::Graphics& g, juce::Rectangle<float> bounds);
void drawSectionTitle (juce::Graphics& g, const juce::String& title, juce::Rectangle<float> area);
// The title area every view passes to drawSectionTitle: bounds reduced by 16 x 10.
juce::Rectangle<float> sectionTitleArea (float w, float h) noexcept;

// Caption over value, used by the chord card's footer.
void drawCaptionValue (juce::Graphics& g, float y, float x, float width, const juce::String& caption,
                       const juce::String& value, juce::Colour valueColour);

// Chord and note names are UTF-8 std::strings; this is the one way they become juce::Strings.
juce::String toJuceString (const std::string& s);

// x of time t in a 16-second window starting at t0 across plot p.
float timeToX (juce::Rectangle<float> p, double t0, double t) noexcept;

// amber at level 1 to orange at level 0.
juce::Colour heatColour (float level) noexcept;

// A note strip's level of a MIDI note, clamped to 0..1 (levels holds MIDI 36..88).
float levelAt (const float* levels, int midi) noexcept;

bool isBlackKey (int midi) noexcept;

// Point of pitch class pc on the circle of fifths (C on top, clockwise in fifths).
juce::Point<float> circlePoint (float cx, float cy, float r, int pc) noexcept;
