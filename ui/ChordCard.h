#pragma once

#include "ViewHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Everything the chord card shows for one view state: texts, their colours and the bar's fill.
struct ChordCardTexts
{
    juce::String mainName;     // large chord name ("–" for none)
    juce::String slashName;    // "/E" or empty
    float nameAlpha = 1.0f;    // 0.35 for a held (faded) chord
    juce::String subtitle;
    juce::Colour subtitleColour;
    float confidence = 0.0f;   // 0..1; 0 hides the bar
    juce::String confidenceText;
    juce::String alternatives; // "–" when there is none
    juce::String lowestNote;
    juce::String tuning;
    juce::String level;
    juce::Colour levelColour;
};

ChordCardTexts chordCardTexts (const ViewState& state);

// The German or international description of a chord, with bass and held suffixes; chord < 264.
juce::String chordSubtitle (int chord, int bass, bool held, bool international, bool slash);

// The large name: main part at 112 in white, slash part at 64 in accent, never wrapped.
juce::AttributedString chordNameText (const ChordCardTexts& texts);

// Filled part of the confidence bar in a card of width w.
juce::Rectangle<float> confidenceBarBounds (float w, float confidence) noexcept;

// The first view: the displayed chord, its confidence, the alternatives and a footer.
class ChordCard : public juce::Component
{
public:
    ChordCard() = default;

    void paint (juce::Graphics& g) override;

    const ViewState* state = nullptr; // the editor's view state, set by its first tick

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordCard)
};
