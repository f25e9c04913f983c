/*
 * Tests the chord timeline. timelineGrid and timelineBars turn a time and a ViewState history into
 * grid lines and bar records whose geometry, fills and labels are checked numerically.
 * TimelineView, pointed at a ViewState, is rendered on a backdrop for pixel checks. historyState
 * builds a state whose snapshot time is now, and each HistoryEntry lists start, end, chord index
 * and a bass value. The plot is the width less 16 on each side and shows the last 16 seconds, so
 * at kW one second is 1036 / 16, about 64.75 pixels.
 */
#include "TimelineView.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
constexpr int kW = 1068;
constexpr int kH = 96;
const juce::Colour kBackdrop { 0xff0a2147 };

// Chord indices pack root and type as root * kChordTypesPerRoot + type; the root counts semitones
// from C, as the labels for 0 (C) and 7 (G) show.
int chordOf (int root, int type) { return root * kChordTypesPerRoot + type; }

ViewState historyState (double now, std::vector<HistoryEntry> history)
{
    ViewState s;
    s.snapshot.resultTime = now;
    s.history = std::move (history);
    return s;
}

juce::Image render (TimelineView& view)
{
    view.setBounds (0, 0, kW, kH);
    return uitest::renderOn (view, kBackdrop);
}


// The view's background card over kBackdrop; pixels without a bar or grid line are compared
// against it.
juce::Colour cardColour() { return kBackdrop.overlaidWith (Palette::bgDeep.withAlpha (0.55f)); }


// Returns nullptr for entries that produced no bar, such as no-chord entries or entries outside
// the window.
const TimelineBar* barOf (const std::vector<TimelineBar>& bars, int historyIndex)
{
    for (const auto& bar : bars)
        if (bar.historyIndex == historyIndex)
            return &bar;
    return nullptr;
}
} // namespace

TEST (TimelineView, GridRunsFromNowBackSixteenSeconds)
{
    // Nine lines at 2-second steps: line i sits at 16 + 1036 * (1 - i / 8), so now is at x 1052
    // and -16 s at x 16; the lines run from y 34 to 72, with text from y 75.
    const auto lines = timelineGrid (100.0, (float) kW, (float) kH);
    ASSERT_EQ (lines.size(), 9u);
    const char* texts[] = { "jetzt", "-2 s", "-4 s", "-6 s", "-8 s", "-10 s", "-12 s", "-14 s", "-16 s" };
    for (size_t i = 0; i < lines.size(); ++i)
    {
        SCOPED_TRACE (texts[i]);
        EXPECT_EQ (lines[i].text, juce::String (texts[i]));
        EXPECT_NEAR (lines[i].line.getX(), 16.0f + 1036.0f * (1.0f - (float) i / 8.0f), 1e-3f);
        EXPECT_EQ (lines[i].line.getY(), 34.0f);
        EXPECT_EQ (lines[i].line.getHeight(), 38.0f);
        EXPECT_EQ (lines[i].textArea.getY(), 75.0f);
    }
}

TEST (TimelineView, OnlyEntriesReachingIntoTheWindowAreDrawn)
{
    // now = 40, window from 24: entry 0 ended at 23.9, entry 1 ends exactly at the window start,
    // entry 2 begins before the window and ends inside it.
    const auto state = historyState (40.0, { { 20.0, 23.9, chordOf (0, 0), -1 },
                                             { 22.0, 24.0, chordOf (7, 0), -1 },
                                             { 21.0, 27.0, chordOf (2, 0), -1 },
                                             { 27.0, 40.0, chordOf (9, 1), -1 } });
    // Entry 0 is dropped and entry 1, ending exactly at 24, is kept, so the window includes its
    // start.
    const auto bars = timelineBars (state, (float) kW, (float) kH);
    ASSERT_EQ (bars.size(), 3u);
    EXPECT_EQ (barOf (bars, 0), nullptr);
    ASSERT_NE (barOf (bars, 1), nullptr);

    const auto& left = *barOf (bars, 2);
    EXPECT_LT (left.bounds.getX(), 16.0f);
    // Entry 2 ends 3 s into the window: 16 + 3 / 16 * 1036, less a 1-pixel gap; its left edge lies
    // left of the plot before clipping.
    EXPECT_NEAR (left.bounds.getRight(), 16.0f + 3.0f / 16.0f * 1036.0f - 1.0f, 1e-3f);
    // Bars run from y 36 to 70, inside the grid lines' 34 to 72.
    EXPECT_EQ (left.bounds.getY(), 36.0f);
    EXPECT_EQ (left.bounds.getHeight(), 34.0f);

    TimelineView view;
    view.state = &state;
    const auto image = render (view);
    uitest::save (image, "timeline_left_edge");
    // The bar is cut at the plot's left edge: inside it is the bar's colour, left of it the card.
    const auto barColour = cardColour().overlaidWith (Palette::accent.withAlpha (0.55f));
    EXPECT_TRUE (uitest::near (image.getPixelAt (40, 40), barColour));
    EXPECT_TRUE (uitest::near (image.getPixelAt (14, 40), cardColour()));
}

TEST (TimelineView, NewestEntryGetsTheGradientEvenWhenShort)
{
    struct Case { double length; bool labelled; };
    // 0.1 s and 0.25 s span about 6.5 and 16.2 pixels, too narrow for a label; 1 s spans about
    // 64.75.
    const Case cases[] = { { 0.1, false }, { 0.25, false }, { 1.0, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.length);
        const auto state = historyState (30.0, { { 20.0, 29.0, chordOf (0, 0), -1 },
                                                 { 30.0 - c.length, 30.0, chordOf (7, 0), -1 } });
        const auto bars = timelineBars (state, (float) kW, (float) kH);
        ASSERT_EQ (bars.size(), 2u);
        const auto& newest = bars[1];
        EXPECT_TRUE (newest.newest);
        // None of these lengths marks the newest bar short, so it keeps the amber-to-orange
        // gradient along its diagonal.
        EXPECT_FALSE (newest.shortEntry);
        ASSERT_TRUE (newest.fill.isGradient());
        EXPECT_EQ (newest.fill.gradient->getColour (0), Palette::amber);
        EXPECT_EQ (newest.fill.gradient->getColour (1), Palette::orange);
        EXPECT_EQ (newest.fill.gradient->point1, newest.bounds.getTopLeft());
        EXPECT_EQ (newest.fill.gradient->point2, newest.bounds.getBottomRight());
        EXPECT_EQ (newest.labelled, c.labelled);
        if (c.labelled)
        {
            EXPECT_EQ (newest.text, "G");
            EXPECT_EQ (newest.textColour, Palette::bgDeep);
        }
        EXPECT_FALSE (bars[0].fill.isGradient());
    }

    // A newest no-chord entry: nothing gets the gradient, and older short entries stay short.
    const auto state = historyState (30.0, { { 20.0, 29.8, chordOf (0, 0), -1 },
                                             { 29.8, 29.8, chordOf (5, 0), -1 },
                                             { 29.8, 29.9, chordOf (2, 0), -1 },
                                             { 29.9, 30.0, kNoChord, -1 } });
    const auto bars = timelineBars (state, (float) kW, (float) kH);
    ASSERT_EQ (bars.size(), 3u);
    for (const auto& bar : bars)
        EXPECT_FALSE (bar.fill.isGradient());
    // Entries 1 and 2 become short bars: outline colour at alpha 0x99 and no label.
    for (size_t i : { 1u, 2u })
    {
        EXPECT_TRUE (bars[i].shortEntry);
        EXPECT_EQ (bars[i].fill.colour.getARGB(), Palette::outline.withAlpha ((juce::uint8) 0x99).getARGB());
        EXPECT_FALSE (bars[i].labelled);
    }
    EXPECT_FLOAT_EQ (bars[1].bounds.getWidth(), 1.0f);            // an empty entry: 3 wide less the gaps
    EXPECT_NEAR (bars[2].bounds.getWidth(), 0.1f / 16.0f * 1036.0f - 2.0f, 1e-3f);
}

TEST (TimelineView, ColoursAlternateByHistoryPositionCountingNoChordEntries)
{
    const auto state = historyState (30.0, { { 15.0, 18.0, chordOf (0, 0), -1 },   // 0 even
                                             { 18.0, 19.0, kNoChord, -1 },        // 1 skipped
                                             { 19.0, 22.0, chordOf (5, 0), -1 },  // 2 even
                                             { 22.0, 25.0, chordOf (7, 0), -1 },  // 3 odd
                                             { 25.0, 26.0, kNoChord, -1 },        // 4 skipped
                                             { 26.0, 28.0, chordOf (9, 1), -1 },  // 5 odd
                                             { 28.0, 30.0, chordOf (0, 0), -1 } }); // 6 newest
    // Parity follows the history index, so the no-chord entries at 1 and 4 still shift the
    // alternation even though they draw no bar.
    const auto even = Palette::accent.withAlpha ((juce::uint8) 0x8c);
    const auto odd = Palette::rule.withAlpha ((juce::uint8) 0xbf);
    const auto bars = timelineBars (state, (float) kW, (float) kH);
    ASSERT_EQ (bars.size(), 5u);
    // The newest entry, index 6, takes the gradient instead of a parity colour and is checked
    // separately.
    const std::pair<int, juce::Colour> expected[] = { { 0, even }, { 2, even }, { 3, odd }, { 5, odd } };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (bars[i].historyIndex, expected[i].first);
        ASSERT_TRUE (bars[i].fill.isColour());
        EXPECT_EQ (bars[i].fill.colour.getARGB(), expected[i].second.getARGB());
        EXPECT_EQ (bars[i].textColour, Palette::white);
        EXPECT_TRUE (bars[i].labelled);
    }
    EXPECT_TRUE (bars[4].fill.isGradient());

    TimelineView view;
    view.state = &state;
    const auto image = render (view);
    uitest::save (image, "timeline_alternating");
    // Sampling 3 pixels in from each bar's left edge keeps clear of the 1-pixel gap.
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) bars[1].bounds.getX() + 3, 40), cardColour().overlaidWith (even)));
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) bars[2].bounds.getX() + 3, 40), cardColour().overlaidWith (odd)));
    const auto newestTopLeft = image.getPixelAt ((int) bars[4].bounds.getX() + 3, 40);
    // The gradient starts at amber in the top-left, so that corner is strongly red and green.
    EXPECT_GT (newestTopLeft.getRed(), 240);
    EXPECT_GT (newestTopLeft.getGreen(), 170); // near amber at the top-left
}

TEST (TimelineView, LabelOnlyOnBarsWiderThanTwentyFour)
{
    // A plot 1024 wide: one second is 64 pixels; window from 0 to 16.
    const float w = 1056.0f;
    struct Case { double length; float width; bool labelled; };
    // Widths follow 64 pixels per second less 2 gap pixels: 26 / 64 s gives 24 and 27 / 64 s gives
    // 25, and only the wider bar is labelled.
    const Case cases[] = { { 26.0 / 64.0, 24.0f, false }, { 27.0 / 64.0, 25.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        const auto state = historyState (16.0, { { 8.0, 8.0 + c.length, chordOf (0, 0), -1 },
                                                 { 12.0, 16.0, chordOf (7, 0), -1 } });
        const auto bars = timelineBars (state, w, (float) kH);
        ASSERT_EQ (bars.size(), 2u);
        // x 529 is the margin of 16, plus 8 s * 64, plus the 1-pixel gap.
        EXPECT_FLOAT_EQ (bars[0].bounds.getX(), 529.0f);
        EXPECT_FLOAT_EQ (bars[0].bounds.getWidth(), c.width);
        EXPECT_EQ (bars[0].labelled, c.labelled);
        if (c.labelled)
        {
            // The text area is inset 4 on each side, x 533 and width 25 - 8 = 17, over the bar's
            // full height.
            EXPECT_EQ (bars[0].textArea, juce::Rectangle<float> (533.0f, 36.0f, 17.0f, 34.0f));
        }
    }
}

TEST (TimelineView, LabelsFollowTheCurrentNotationAndSlashSetting)
{
    struct Case { int chord, bass, international; bool slash; const char* text; };
    // Bass values count semitones from C like the root, so 4 gives /E and 9 gives /A; with slash
    // off the bass is dropped, and the international setting changes how root 10 is spelled.
    const Case cases[] = {
        { chordOf (0, 0), 4, 0, true, "C/E" },
        { chordOf (0, 0), 4, 0, false, "C" },
        { chordOf (10, 0), -1, 0, true, "B" },
        { chordOf (10, 0), -1, 1, true, "Bb" },
        { chordOf (11, 6), 9, 0, true, "Hm7/A" },
        { chordOf (4, kSingleNoteType), -1, 0, true, "E (Ton)" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // A second, newest entry keeps bars[0] a plain older bar rather than the gradient one.
        auto state = historyState (30.0, { { 20.0, 25.0, c.chord, c.bass }, { 25.0, 30.0, chordOf (2, 0), -1 } });
        state.international = c.international;
        state.slash = c.slash;
        const auto bars = timelineBars (state, (float) kW, (float) kH);
        ASSERT_EQ (bars.size(), 2u);
        EXPECT_EQ (bars[0].text, juce::String (c.text));
    }
}

TEST (TimelineView, WithoutStateOrHistory)
{
    TimelineView view;
    // Without a state the view still paints its card.
    const auto bare = render (view);
    EXPECT_TRUE (uitest::near (bare.getPixelAt (16 + 1036, 50), cardColour())); // no grid line before the first tick

    const auto state = historyState (5.0, {});
    view.state = &state;
    const auto empty = render (view);
    uitest::save (empty, "timeline_empty");
    EXPECT_TRUE (timelineBars (state, (float) kW, (float) kH).empty());
    // With a state, grid lines appear at now (x 1052) and at -8 s (x 534), even with an empty
    // history.
    EXPECT_TRUE (uitest::near (empty.getPixelAt (16 + 1036, 50), Palette::panelOutline));
    EXPECT_TRUE (uitest::near (empty.getPixelAt (16 + 518, 50), Palette::panelOutline));
}
