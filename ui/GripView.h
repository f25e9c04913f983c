#pragma once

#include "GripSearch.h"
#include "ViewState.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// Everything the chord diagram draws, decided up front so that paint only draws it.
struct GripDiagram
{
    enum class StringMark
    {
        muted,
        open,
        fretted
    };

    struct StringDrawing
    {
        StringMark mark = StringMark::muted;
        juce::Rectangle<float> line;   // the string itself
        juce::Rectangle<float> dot;    // fretted: the dot; open: the ring above the nut
        bool filledDot = false;        // false under the barre (the barre is the dot there)
        bool rootRing = false;
        juce::Rectangle<float> ring;   // the root ring, inside the dot
        juce::Line<float> cross[2];    // muted: the two strokes of the x
        juce::String noteName;         // sounding note, empty for a muted string
        juce::Rectangle<float> noteBox;
    };

    float alpha = 1.0f;      // 0.4 for a held chord
    float gridWidth = 0.0f;  // c
    float stringGap = 0.0f;  // g
    float dotSize = 0.0f;    // m
    int baseFret = 1;        // fret drawn in the first row

    std::array<juce::Rectangle<float>, 6> fretLines;
    std::array<StringDrawing, kGuitarStrings> strings;

    bool nut = true;         // else the base-fret label
    juce::String baseFretLabel;
    juce::Rectangle<float> nutBounds, baseFretLabelBox;

    bool fingering = false;  // a valid Grip: dots, markers, names and the bottom line follow
    juce::String emptyText;  // "Einzelton" or "kein Griff" when there is no fingering
    juce::Rectangle<float> emptyTextBox;

    bool barre = false;
    juce::Rectangle<float> barreBounds;
    float barreCorner = 0.0f;
    juce::Point<float> barreFrom, barreTo; // gradient ends

    juce::String bottomLine;
    juce::Rectangle<float> bottomLineBox;

    // Colours with the fade applied.
    juce::Colour gridColour, nutColour, labelColour, emptyTextColour, amber, orange, ringColour,
        openColour, mutedColour, noteColour, bottomLineColour;
};

// Fret text of a fingering: "x" muted, the digit for 0..9, "(n)" from fret 10 on (C major: x32010).
juce::String gripFretText (const Grip& grip);

// The line under the diagram: the fret text, with the capo "Kapo n: <shape>-Griff  <frets>".
juce::String gripBottomLine (const Grip& grip, int shapeChord, int shapeBass, int capo, bool international);

// Fret drawn in the first row: 1, or the lowest fret when the fingering reaches fret 5 or higher.
int gripBaseFret (const Grip& grip) noexcept;

// The whole diagram of a view of size w x h. displayedChord decides "Einzelton" versus "kein Griff".
GripDiagram makeGripDiagram (const Grip& grip, int displayedChord, int shapeChord, int shapeBass, int capo,
                             bool international, bool held, float w, float h);

// The card "GRIFF": the fingering of the displayed chord, transposed down by the capo.
class GripView : public juce::Component
{
public:
    GripView();
    ~GripView() override;

    // Once per editor tick: takes the displayed chord, bass and capo, looks the fingering up only
    // when one of them changed, and repaints.
    void update (const ViewState& state);

    void paint (juce::Graphics& g) override;

    // The diagram at the view's current size.
    GripDiagram diagram() const;

    const Grip& getGrip() const noexcept { return grip; }
    int getShapeChord() const noexcept { return shapeChord; }
    int getShapeBass() const noexcept { return shapeBass; }
    const GripCache& getCache() const noexcept { return cache; }

private:
    GripCache cache;
    Grip grip;
    int32_t lastChord = -2;
    int32_t lastBass = -2;
    int32_t lastCapo = -1;
    int32_t shapeChord = kNoChord;
    int32_t shapeBass = -1;
    bool held = false;
    int32_t international = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GripView)
};
