#pragma once

#include "ViewHelpers.h"

#include <array>
#include <vector>

// Centre and radius of the circle inside a view of size w x h (below a 24-pixel title band).
struct CircleGeometry
{
    float cx = 0.0f;
    float cy = 0.0f;
    float r = 0.0f;
};

CircleGeometry circleGeometry (float w, float h) noexcept;

// One pitch-class node as it is drawn.
struct CircleNode
{
    int pitchClass = 0;
    float level = 0.0f;                 // smoothed chroma relative to the peak, 0..1
    juce::Rectangle<float> bounds;      // the filled ellipse
    bool chordTone = false;
    juce::FillType fill;                // gradient for chord tones, accent otherwise
    bool ringed = false;                // root of the displayed chord
    juce::Rectangle<float> ringBounds;
    juce::Colour ringColour;
    juce::String text;
    juce::Colour textColour;
    juce::Rectangle<float> textArea;
};

// The chord's pitch classes in fifths order from C, as the polygon visits them.
std::vector<int> polygonPitchClasses (int32_t mask);
juce::Path chordPolygon (int32_t mask, const CircleGeometry& geometry);

// Everything CircleView::paint draws after the frame.
struct CircleDrawing
{
    CircleGeometry geometry;
    int32_t mask = 0;                   // pitch classes of the displayed chord (0: none)
    juce::Colour polygonFill;
    juce::Colour polygonOutline;
    std::array<CircleNode, 12> nodes;   // chromatic order, which is the drawing order
    juce::String centreText;            // empty when no chord is displayed
    juce::Colour centreColour;
    juce::Rectangle<float> centreArea;
};

CircleDrawing circleDrawing (const ViewState& state, const float (&smoothedChroma)[12], float w, float h);

// One-pole smoothing of the chroma, one step per paint.
void smoothChroma (float (&smoothedChroma)[12], const float (&chroma)[12]) noexcept;

// The circle of fifths: pitch-class strengths as nodes, the displayed chord as a polygon.
class CircleView : public juce::Component
{
public:
    CircleView() = default;

    void paint (juce::Graphics& g) override;

    const ViewState* state = nullptr;    // set by the editor's tick; not owned
    float smoothedChroma[12] {};

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CircleView)
};
