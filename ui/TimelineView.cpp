/*
 * Draws the chord history as bars on a 16-second time axis that ends at the latest result time.
 * timelinePlot fixes the plot rectangle, and timelineGrid and timelineBars turn a time and the
 * ViewState into drawable records. paint draws those records, and the editor's tick only sets
 * state and repaints. The same result time anchors both grid and bars, so they line up.
 */
#include "TimelineView.h"

namespace
{
constexpr double kWindowSeconds = 16.0;
constexpr double kShortEntrySeconds = 0.3;
constexpr int kGridStepSeconds = 2;
constexpr float kPlotLeft = 16.0f;
constexpr float kPlotTop = 34.0f;
constexpr float kBarCorner = 5.0f;
constexpr float kMinLabelledWidth = 24.0f;
constexpr float kShortAlpha = 0.6f;
constexpr float kOddAlpha = 0.75f;
constexpr float kEvenAlpha = 0.55f;
} // namespace

juce::Rectangle<float> timelinePlot (float w, float h) noexcept
{
    // Margins are 16 left and right, 34 on top for the title and 24 below for the grid labels; at
    // 1068 x 96 the plot is 1036 x 38.
    return { kPlotLeft, kPlotTop, w - 32.0f, h - 58.0f };
}

std::vector<TimelineGridLine> timelineGrid (double now, float w, float h)
{
    const auto plot = timelinePlot (w, h);
    const double t0 = now - kWindowSeconds;
    std::vector<TimelineGridLine> lines;
    // Steps of 2 from 0 to 16 give nine lines, the first at now.
    for (int i = 0; i <= (int) kWindowSeconds; i += kGridStepSeconds)
    {
        const float x = timeToX (plot, t0, now - i);
        TimelineGridLine line;
        line.line = { x, kPlotTop, 1.0f, plot.getHeight() };
        // i = 4 gives "-4 s".
        line.text = i == 0 ? juce::String ("jetzt") : juce::String (-i) + " s";
        // The label sits 3 pixels under the plot, 60 wide and centred on the line.
        line.textArea = { x - 30.0f, kPlotTop + plot.getHeight() + 3.0f, 60.0f, 14.0f };
        lines.push_back (line);
    }
    return lines;
}

std::vector<TimelineBar> timelineBars (const ViewState& state, float w, float h)
{
    const auto plot = timelinePlot (w, h);
    const float ph = plot.getHeight();
    const double t0 = state.snapshot.resultTime - kWindowSeconds;
    const bool international = state.international != 0;
    const int n = (int) state.history.size();

    std::vector<TimelineBar> bars;
    for (int k = 0; k < n; ++k)
    {
        const auto& entry = state.history[(size_t) k];
        // Entries without a chord and entries that ended before the window are skipped, but their
        // index k still counts for newest and for the alternating colour.
        if (entry.chord >= kNoChord || entry.end < t0)
            continue;

        TimelineBar bar;
        bar.historyIndex = k;
        // Only the last history entry counts as newest, and it is never marked short even if it
        // has just begun.
        bar.newest = k == n - 1;
        bar.shortEntry = ! bar.newest && entry.end - entry.start < kShortEntrySeconds;

        const float xs = timeToX (plot, t0, entry.start);
        const float xe = timeToX (plot, t0, entry.end);
        // The bar keeps a 1-pixel gap at each end and is at least 1 pixel wide. xs = 100, xe = 150
        // gives a bar 48 wide at 101, while xe = 100.5 gives max(100.5, 103) - 102 = 1.
        const float width = juce::jmax (xe, xs + 3.0f) - xs - 2.0f;
        // y 36 and height ph - 4 inset the bar 2 pixels inside the plot top and bottom.
        bar.bounds = { xs + 1.0f, 36.0f, width, ph - 4.0f };

        if (bar.newest)
        {
            // The gradient runs from the bar's top-left corner to its bottom-right corner, 32 + ph
            // being the bar's lower edge.
            bar.fill = juce::FillType (juce::ColourGradient (Palette::amber, xs + 1.0f, 36.0f,
                                                             Palette::orange, xs + 1.0f + width, 32.0f + ph, false));
            bar.textColour = Palette::bgDeep;
        }
        else if (bar.shortEntry)
        {
            bar.fill = juce::FillType (Palette::outline.withAlpha (kShortAlpha));
        }
        else
        {
            // The colour alternates by history index rather than by visible position, so a bar
            // does not change colour when older entries leave the window.
            bar.fill = juce::FillType ((k % 2) != 0 ? Palette::rule.withAlpha (kOddAlpha)
                                                    : Palette::accent.withAlpha (kEvenAlpha));
            bar.textColour = Palette::white;
        }

        // Short entries and bars of 24 pixels or less stay unlabelled; short entries never get a
        // text colour either.
        bar.labelled = width > kMinLabelledWidth && ! bar.shortEntry;
        if (bar.labelled)
        {
            bar.text = toJuceString (chordName (entry.chord, entry.bass, international, state.slash));
            bar.textArea = { xs + 5.0f, 36.0f, juce::jmax (width - 8.0f, 0.0f), juce::jmax (ph - 4.0f, 0.0f) };
        }
        bars.push_back (bar);
    }
    return bars;
}

void TimelineView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    drawCard (g, getLocalBounds().toFloat());
    drawSectionTitle (g, "VERLAUF", sectionTitleArea (w, h));
    // Without a state only the card and title are drawn.
    if (state == nullptr)
        return;

    g.setFont (uiFont (10.5f, juce::Font::plain));
    // The grid is drawn before the clip so its labels below the plot stay visible.
    for (const auto& line : timelineGrid (state->snapshot.resultTime, w, h))
    {
        g.setColour (Palette::panelOutline);
        g.fillRect (line.line);
        g.setColour (Palette::textDim);
        g.drawText (line.text, line.textArea, juce::Justification::centred, true);
    }

    const auto plot = timelinePlot (w, h);
    // The saved state restores the clip when paint returns; bars that reach past the plot edges
    // are cut off at them.
    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (juce::Rectangle<int> ((int) kPlotLeft, (int) kPlotTop,
                                              juce::jmax (0, juce::roundToInt (plot.getWidth())),
                                              juce::jmax (0, juce::roundToInt (plot.getHeight()))));
    g.setFont (uiFont (14.0f, juce::Font::bold));
    for (const auto& bar : timelineBars (*state, w, h))
    {
        g.setFillType (bar.fill);
        g.fillRoundedRectangle (bar.bounds, kBarCorner);
        if (bar.labelled)
        {
            g.setColour (bar.textColour);
            g.drawText (bar.text, bar.textArea, juce::Justification::centred, true);
        }
    }
}
