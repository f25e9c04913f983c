#pragma once

#include "ViewHelpers.h"

#include <vector>

// Plot area of the timeline inside a view of size w x h.
juce::Rectangle<float> timelinePlot (float w, float h) noexcept;

// One grid line with its label ("jetzt", "-2 s" ... "-16 s"), newest first.
struct TimelineGridLine
{
    juce::Rectangle<float> line;
    juce::String text;
    juce::Rectangle<float> textArea;
};

std::vector<TimelineGridLine> timelineGrid (double now, float w, float h);

// One history entry as it is drawn.
struct TimelineBar
{
    int historyIndex = 0;               // position in the history, oldest first
    bool newest = false;
    bool shortEntry = false;            // shorter than 0.3 s and not the newest
    juce::Rectangle<float> bounds;
    juce::FillType fill;
    bool labelled = false;
    juce::String text;
    juce::Colour textColour;
    juce::Rectangle<float> textArea;
};

// The bars of the entries that reach into the 16 seconds before the result time, in history order.
std::vector<TimelineBar> timelineBars (const ViewState& state, float w, float h);

// The chords of the last 16 seconds as bars on a time axis ending at the latest result.
class TimelineView : public juce::Component
{
public:
    TimelineView() = default;

    void paint (juce::Graphics& g) override;

    const ViewState* state = nullptr;   // set by the editor's tick; not owned

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimelineView)
};
