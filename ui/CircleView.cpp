/*
 * Computes and paints the circle-of-fifths view. Each paint first moves the view's stored smoothed
 * chroma one step toward the snapshot's chroma. circleDrawing then turns the view state and that
 * chroma into a CircleDrawing value: geometry, polygon colours, twelve nodes and the centre label.
 * paint only renders that value, in order: outline, chord polygon, nodes with ring and label, and
 * the centre name. The smoothed chroma persists between paints, so the speed of the smoothing
 * follows the repaint rate.
 */
#include "CircleView.h"

#include <cmath>

namespace
{
// Height of the title strip at the top that the circle must stay clear of.
constexpr float kTitleBand = 24.0f;
constexpr float kRadiusFactor = 0.36f;
constexpr float kSmoothing = 0.35f;
constexpr float kHeldAlpha = 0.4f;
constexpr float kPolygonFillAlpha = 0.18f;
constexpr float kPolygonOutlineAlpha = 0.7f;
constexpr float kPolygonOutlineWidth = 1.5f;
constexpr float kRingWidth = 2.0f;
constexpr float kLabelAlpha = 0.85f;
} // namespace

CircleGeometry circleGeometry (float w, float h) noexcept
{
    // The centre is placed midway across and midway down the area below the band, and the radius
    // is 0.36 of the smaller side. For 400 × 324: cy = 24 + 150 = 174 and r = 0.36 · 300 = 108.
    return { w / 2.0f, kTitleBand + (h - kTitleBand) / 2.0f, kRadiusFactor * juce::jmin (h - kTitleBand, w) };
}

std::vector<int> polygonPitchClasses (int32_t mask)
{
    std::vector<int> result;
    for (int k = 0; k < 12; ++k)
    {
        // As k steps by one, pc = 7k mod 12 runs 0, 7, 2, 9, … around the fifths, which is the
        // clockwise order of circlePoint. So the polygon never crosses itself. A mask holding 0, 4
        // and 7 yields 0, 7, 4.
        const int pc = (7 * k) % 12;
        if ((mask & (1 << pc)) != 0)
            result.push_back (pc);
    }
    return result;
}

juce::Path chordPolygon (int32_t mask, const CircleGeometry& geometry)
{
    juce::Path path;
    // An empty mask leaves the path empty, and it is closed only when at least one point was
    // added.
    bool first = true;
    for (const int pc : polygonPitchClasses (mask))
    {
        const auto p = circlePoint (geometry.cx, geometry.cy, geometry.r, pc);
        if (first)
            path.startNewSubPath (p);
        else
            path.lineTo (p);
        first = false;
    }
    if (! first)
        path.closeSubPath();
    return path;
}

CircleDrawing circleDrawing (const ViewState& state, const float (&smoothedChroma)[12], float w, float h)
{
    CircleDrawing d;
    const auto shown = displayedChord (state.snapshot);
    const bool international = state.international != 0;

    // Levels are relative to the strongest pitch class. With an all-zero chroma every level is 0,
    // and no division happens.
    float peak = 0.0f;
    for (const float v : smoothedChroma)
        peak = juce::jmax (peak, v);

    d.geometry = circleGeometry (w, h);
    // An index outside the chord table (never published, but a snapshot is plain data) shows no
    // chord, as on the chord card, rather than a ring on C and "N.C." in the middle.
    const bool hasChord = shown.chord >= 0 && shown.chord < kNoChord;
    // A root of −1 matches no pitch class, so no node gets a ring.
    const int root = hasChord ? shown.chord / kChordTypesPerRoot : -1;
    d.mask = hasChord ? chordPitchClassMask (shown.chord) : 0;
    // A held chord's polygon, chord tones, ring and name are all drawn at 0.4 opacity.
    const float a = shown.held ? kHeldAlpha : 1.0f;

    d.polygonFill = Palette::orange.withAlpha (kPolygonFillAlpha * a);
    d.polygonOutline = Palette::amber.withAlpha (kPolygonOutlineAlpha * a);

    for (int pc = 0; pc < 12; ++pc)
    {
        auto& node = d.nodes[(size_t) pc];
        node.pitchClass = pc;
        node.level = peak > 0.0f ? smoothedChroma[pc] / peak : 0.0f;
        // The diameter grows from 18 at level 0 to 36 at level 1. The square root favours weak
        // classes: level 0.25 already gives 27.
        const float diameter = (9.0f * std::sqrt (node.level) + 9.0f) * 2.0f;
        const auto p = circlePoint (d.geometry.cx, d.geometry.cy, d.geometry.r, pc);
        node.bounds = { p.x - diameter / 2.0f, p.y - diameter / 2.0f, diameter, diameter };

        node.chordTone = (d.mask & (1 << pc)) != 0;
        if (node.chordTone)
            node.fill = juce::FillType (juce::ColourGradient (Palette::amber.withAlpha (a), node.bounds.getTopLeft(),
                                                              Palette::orange.withAlpha (a), node.bounds.getBottomRight(),
                                                              false));
        else
            node.fill = juce::FillType (Palette::accent.withAlpha (0.6f * node.level + 0.15f));

        // The ring sits 3 pixels outside the node, and the label area extends 6 pixels beyond it.
        node.ringed = pc == root;
        node.ringBounds = node.bounds.expanded (3.0f);
        node.ringColour = Palette::white.withAlpha (a);

        node.text = toJuceString (noteName (pc, international));
        // Chord tones have a bright gradient fill, so their labels use the dark background colour.
        node.textColour = node.chordTone ? Palette::bgDeep : Palette::white.withAlpha (kLabelAlpha);
        node.textArea = node.bounds.expanded (6.0f);
    }

    if (hasChord)
    {
        d.centreText = toJuceString (chordName (shown.chord, state.slash ? shown.bass : -1, international, state.slash));
        d.centreColour = Palette::white.withAlpha (a);
        // A 120 × 30 box centred on the circle's centre.
        d.centreArea = { d.geometry.cx - 60.0f, d.geometry.cy - 15.0f, 120.0f, 30.0f };
    }
    return d;
}

void smoothChroma (float (&smoothedChroma)[12], const float (&chroma)[12]) noexcept
{
    // A one-pole step that moves each value 35 % of the way to its target. Starting at 0 with a
    // constant target of 1, it gives 0.35, then 0.5775, and so on.
    for (int pc = 0; pc < 12; ++pc)
        smoothedChroma[pc] += (chroma[pc] - smoothedChroma[pc]) * kSmoothing;
}

void CircleView::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    drawCard (g, getLocalBounds().toFloat());
    drawSectionTitle (g, "QUINTENZIRKEL", sectionTitleArea (w, h));
    if (state == nullptr)
        return;

    // The smoothing advances once per paint, so extra repaints make it settle faster.
    smoothChroma (smoothedChroma, state->snapshot.analysis.chroma);
    const auto d = circleDrawing (*state, smoothedChroma, w, h);
    const auto& c = d.geometry;

    g.setColour (Palette::panelOutline);
    g.drawEllipse (c.cx - c.r, c.cy - c.r, 2.0f * c.r, 2.0f * c.r, 1.0f);

    // The polygon is drawn only when a chord is shown, since mask 0 means no chord.
    if (d.mask != 0)
    {
        const auto polygon = chordPolygon (d.mask, c);
        g.setColour (d.polygonFill);
        g.fillPath (polygon);
        g.setColour (d.polygonOutline);
        g.strokePath (polygon, juce::PathStrokeType (kPolygonOutlineWidth));
    }

    const auto labelFont = uiFont (12.0f, juce::Font::bold);
    for (const auto& node : d.nodes)
    {
        g.setFillType (node.fill);
        g.fillEllipse (node.bounds);
        if (node.ringed)
        {
            g.setColour (node.ringColour);
            g.drawEllipse (node.ringBounds, kRingWidth);
        }
        g.setColour (node.textColour);
        g.setFont (labelFont);
        g.drawText (node.text, node.textArea, juce::Justification::centred, true);
    }

    if (d.centreText.isNotEmpty())
    {
        g.setColour (d.centreColour);
        g.setFont (uiFont (24.0f, juce::Font::bold));
        g.drawText (d.centreText, d.centreArea, juce::Justification::centred, true);
    }
}
