/*
 * Tests the ring of twelve pitch-class nodes at the 332×300 design size in two ways. Pure calls to
 * circleGeometry, circleDrawing and polygonPitchClasses check the computed drawing: node sizes,
 * fills, labels, polygon colours and centre text. Full paints of a CircleView through
 * uitest::renderOn check pixels on the image. The ViewState helpers build snapshots whose chord is
 * either live (stable fields set) or held (only the last-valid fields set). Pixel probes are
 * placed with nodeCentre, which recomputes the same geometry the view uses at that size, and are
 * compared with cardColour.
 */
#include "CircleView.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Design width and height of the view; the expected geometry and every pixel probe assume exactly
// this size.
constexpr int kW = 332;
constexpr int kH = 300;
const juce::Colour kBackdrop { 0xff0a2147 };

// Flat chord index: each root owns kChordTypesPerRoot consecutive slots, so type 0 on root 0 is
// index 0, which these tests show as "C", and chordOf (9, 1) is shown as "Am".
int chordOf (int root, int type) { return root * kChordTypesPerRoot + type; }

// Fills both the stable and the last-valid fields, so the chord is drawn live at full strength.
ViewState stableState (int chord, int bass)
{
    ViewState s;
    s.snapshot.stableChord = chord;
    s.snapshot.stableBass = bass;
    s.snapshot.lastValidChord = chord;
    s.snapshot.lastValidBass = bass;
    return s;
}

// Leaves the stable fields at their defaults and sets only the last-valid ones; HeldChordFades
// shows that such a chord is drawn faded.
ViewState heldState (int chord, int bass)
{
    ViewState s;
    s.snapshot.lastValidChord = chord;
    s.snapshot.lastValidBass = bass;
    return s;
}

// Bounds are set before each paint so the view lays itself out at kW×kH, the same size nodeCentre
// assumes.
juce::Image render (CircleView& view)
{
    view.setBounds (0, 0, kW, kH);
    return uitest::renderOn (view, kBackdrop);
}


// The backdrop under the translucent card.
juce::Colour cardColour() { return kBackdrop.overlaidWith (Palette::bgDeep.withAlpha (0.55f)); }


// Centre of a node in view coordinates, taken from the same circleGeometry and circlePoint the
// drawing uses, so probes land on the node's middle.
juce::Point<float> nodeCentre (int pc)
{
    const auto c = circleGeometry ((float) kW, (float) kH);
    return circlePoint (c.cx, c.cy, c.r, pc);
}

// Shortest distance from p to the finite segment a–b; the closest point that JUCE writes out is
// not needed.
float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    juce::Point<float> closest;
    return juce::Line<float> (a, b).getDistanceFromPoint (p, closest);
}
// Pixels that differ from the no-chord picture, outside the given nodes and the centre text.
std::vector<juce::Point<int>> differencesOutsideNodes (const juce::Image& a, const juce::Image& b, std::vector<int> nodes)
{
    // A pixel is skipped when its centre lies in a 124×34 box around the circle centre (the name
    // text) or within 16 pixels of a listed node, which covers an 18-pixel node and its ring 12
    // pixels out.
    const auto c = circleGeometry ((float) kW, (float) kH);
    std::vector<juce::Point<int>> result;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            // Pixel centres sit half a pixel into each cell, matching how the distance tests treat
            // them.
            const juce::Point<float> p ((float) x + 0.5f, (float) y + 0.5f);
            bool excluded = std::abs (p.x - c.cx) < 62.0f && std::abs (p.y - c.cy) < 17.0f;
            for (const int pc : nodes)
                excluded = excluded || p.getDistanceFrom (nodeCentre (pc)) < 16.0f;
            if (! excluded && a.getPixelAt (x, y) != b.getPixelAt (x, y))
                result.push_back ({ x, y });
        }
    return result;
}
} // namespace

// cx is half of the 332-pixel width; cy and r follow from circleGeometry's own layout rule.
TEST (CircleView, GeometryAtDesignSize)
{
    const auto c = circleGeometry ((float) kW, (float) kH);
    EXPECT_FLOAT_EQ (c.cx, 166.0f);
    EXPECT_FLOAT_EQ (c.cy, 162.0f);
    EXPECT_NEAR (c.r, 99.36f, 1e-4f);
}

// Both states must give an empty mask and no centre text, so the out-of-range index -5 is treated
// like no chord at all.
TEST (CircleView, SilenceDrawsEighteenPixelAccentNodes)
{
    // Nothing displayed, and a damaged snapshot whose chord index lies below the table.
    for (const auto& state : { ViewState {}, stableState (-5, -1) })
    {
        // All-zero chroma, so every node stays at its minimum 18-pixel size.
        const float silent[12] {};
        const auto d = circleDrawing (state, silent, (float) kW, (float) kH);

        EXPECT_EQ (d.mask, 0);
        EXPECT_TRUE (d.centreText.isEmpty());
        for (const auto& node : d.nodes)
        {
            SCOPED_TRACE (node.pitchClass);
            EXPECT_FLOAT_EQ (node.bounds.getWidth(), 18.0f);
            EXPECT_FALSE (node.chordTone);
            EXPECT_FALSE (node.ringed);
            ASSERT_TRUE (node.fill.isColour());
            EXPECT_EQ (node.fill.colour.getARGB(), Palette::accent.withAlpha ((juce::uint8) 0x26).getARGB()); // 0.15
            // Unlit labels use white at alpha 0xd9.
            EXPECT_EQ (node.textColour.getARGB(), 0xd9ffffffu);
            EXPECT_TRUE (node.bounds.getCentre().getDistanceFrom (nodeCentre (node.pitchClass)) < 1e-4f);
        }
        // Nodes are indexed by pitch class, and the default notation labels 6 as "Fis" and 11 as
        // "H".
        EXPECT_EQ (d.nodes[0].text, "C");
        EXPECT_EQ (d.nodes[6].text, "Fis");
        EXPECT_EQ (d.nodes[11].text, "H");
    }
}

// Node width tracks the smoothed chroma relative to its peak, consistent with 18 + 18·sqrt(share):
// the peak gives 36, and 0.15 of a 0.6 peak (a quarter) gives 18 + 18·0.5 = 27.
TEST (CircleView, NodesApproachTheirRelativeStrengthPaintByPaint)
{
    // First a chroma peaking at C, then a constant one peaking at E with G sharp at a quarter of the peak.
    CircleView view;
    ViewState state;
    state.snapshot.analysis.chroma[0] = 1.0f;
    view.state = &state;
    // Five paints at a C peak leave smoothedChroma[0] near 1 − 0.65^5 ≈ 0.88, so the second phase
    // starts from a nonzero C that has to decay.
    for (int i = 0; i < 5; ++i)
        render (view);

    std::fill (std::begin (state.snapshot.analysis.chroma), std::end (state.snapshot.analysis.chroma), 0.0f);
    state.snapshot.analysis.chroma[4] = 0.6f;
    state.snapshot.analysis.chroma[8] = 0.15f;
    state.snapshot.analysis.chroma[11] = 0.25f;

    float previousQuarterError = 1e9f;
    juce::Image image;
    for (int paint = 1; paint <= 40; ++paint)
    {
        // Values are read before the paint so the expectation can recompute one exponential step
        // from them.
        const float before0 = view.smoothedChroma[0], before4 = view.smoothedChroma[4];
        image = render (view);
        // Each paint moves the smoothed value 35 % of the way to the chroma.
        EXPECT_FLOAT_EQ (view.smoothedChroma[0], before0 + (0.0f - before0) * 0.35f);
        EXPECT_FLOAT_EQ (view.smoothedChroma[4], before4 + (0.6f - before4) * 0.35f);
        // Widths are read from a drawing rebuilt from the view's smoothed chroma, not from pixels.
        const auto d = circleDrawing (state, view.smoothedChroma, (float) kW, (float) kH);
        const float quarterError = std::abs (d.nodes[8].bounds.getWidth() - 27.0f);
        // E's peak and G sharp both move toward their targets monotonically, so the error from 27
        // must never grow.
        EXPECT_LE (quarterError, previousQuarterError) << "paint " << paint;
        previousQuarterError = quarterError;
        if (paint == 40)
        {
            EXPECT_NEAR (d.nodes[4].bounds.getWidth(), 36.0f, 1e-3f);
            EXPECT_NEAR (d.nodes[8].bounds.getWidth(), 27.0f, 1e-3f);
            // After 40 more paints C keeps about 0.88·0.65^40 ≈ 3e-8, which is about 5e-8 of the
            // peak; its square root, times 18, adds roughly 0.004 pixels, so the tolerance here is
            // looser than for the other nodes.
            EXPECT_NEAR (d.nodes[0].bounds.getWidth(), 18.0f, 1e-2f); // sqrt of a small remainder
            EXPECT_EQ (d.nodes[4].fill.colour.getAlpha(), 0xbf);  // 0.75 at the peak
        }
    }
    uitest::save (image, "circle_e_peak");

    // E's node is a 36-pixel disc: a pixel 15 below its centre is inside, 15 below C's centre is not.
    const auto e = nodeCentre (4);
    // An 18-pixel radius reaches 15 below E's centre, but C's 9-pixel radius does not.
    EXPECT_NE (image.getPixelAt ((int) e.x, (int) (e.y + 15.0f)).getARGB(), cardColour().getARGB());
    const auto c = nodeCentre (0);
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) c.x, (int) (c.y + 15.0f)), cardColour()));
}

// Without a state pointer the paint must leave the smoothing untouched and draw no nodes.
TEST (CircleView, WithoutStateOnlyTheCardAndSmoothingUntouched)
{
    CircleView view;
    view.smoothedChroma[3] = 0.5f;
    const auto image = render (view);
    EXPECT_FLOAT_EQ (view.smoothedChroma[3], 0.5f);
    const auto c = nodeCentre (0);
    // Seven pixels below C's centre would lie inside an 18-pixel node, so showing the card there
    // proves no node was drawn.
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) c.x, (int) c.y + 7), cardColour()));
}

TEST (CircleView, CMajorPolygonRunsThroughCGAndE)
{
    // Vertices come back in fifths order: C, G, E for C major.
    EXPECT_EQ (polygonPitchClasses (chordPitchClassMask (chordOf (0, 0))), (std::vector<int> { 0, 7, 4 }));
    // A seventh chord on G (G B D F) in fifths order: G, D, B, F.
    EXPECT_EQ (polygonPitchClasses (chordPitchClassMask (chordOf (7, 4))), (std::vector<int> { 7, 2, 11, 5 }));

    const auto state = stableState (chordOf (0, 0), -1);
    const float silent[12] {};
    const auto d = circleDrawing (state, silent, (float) kW, (float) kH);
    // The live polygon fill has alpha 0x2e and the outline 0xb2.
    EXPECT_EQ (d.polygonFill.getARGB(), Palette::orange.withAlpha ((juce::uint8) 0x2e).getARGB());
    EXPECT_EQ (d.polygonOutline.getARGB(), Palette::amber.withAlpha ((juce::uint8) 0xb2).getARGB());
    EXPECT_EQ (d.centreText, "C");
    for (const auto& node : d.nodes)
    {
        SCOPED_TRACE (node.pitchClass);
        const bool tone = node.pitchClass == 0 || node.pitchClass == 4 || node.pitchClass == 7;
        EXPECT_EQ (node.chordTone, tone);
        // Only the root is ringed, and only chord tones get a gradient fill and dark bgDeep
        // labels.
        EXPECT_EQ (node.ringed, node.pitchClass == 0);
        EXPECT_EQ (node.fill.isGradient(), tone);
        EXPECT_EQ (node.textColour.getARGB(), tone ? Palette::bgDeep.getARGB() : 0xd9ffffffu);
    }

    CircleView view;
    view.state = &state;
    const auto image = render (view);
    uitest::save (image, "circle_c_major");

    // Inside the triangle: orange at 0.18 over the card.
    const auto centroid = (nodeCentre (0) + nodeCentre (7) + nodeCentre (4)) / 3.0f;
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) centroid.x, (int) centroid.y),
                       cardColour().overlaidWith (Palette::orange.withAlpha (0.18f))));
    // The white ring: 3 outside C's 18-pixel node, 2 thick.
    const auto c = nodeCentre (0);
    // Node radius 9 plus the 3-pixel gap puts the ring at 12 above the centre; floor keeps the
    // probe on the ring's row.
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) c.x, (int) std::floor (c.y - 12.0f)), Palette::white, 12));
    // Chord tones are lit between amber and orange; a non-chord node stays blue.
    const auto e = image.getPixelAt ((int) nodeCentre (4).x, (int) nodeCentre (4).y + 7);
    EXPECT_GT (e.getRed(), 240);
    EXPECT_LT (e.getBlue(), 90);
    const auto d5 = image.getPixelAt ((int) nodeCentre (2).x, (int) nodeCentre (2).y + 7);
    EXPECT_GT (d5.getBlue(), d5.getRed());
}

TEST (CircleView, HeldChordFades)
{
    const float silent[12] {};
    // A minor: its tones 9, 0 and 4 make nodes 0 and 4 chord tones beside the root 9.
    const auto live = circleDrawing (stableState (chordOf (9, 1), -1), silent, (float) kW, (float) kH);
    const auto held = circleDrawing (heldState (chordOf (9, 1), -1), silent, (float) kW, (float) kH);

    struct Case { const char* what; juce::Colour liveColour, heldColour; juce::uint8 liveAlpha, heldAlpha; };
    // Holding scales faded alphas by about 0.4: 0xff becomes 0x66, 0x2e (46) becomes 0x12 (18),
    // and 0xb2 (178) becomes 0x47 (71). Non-chord fills and all labels keep their alpha.
    const Case cases[] = {
        { "polygon fill", live.polygonFill, held.polygonFill, 0x2e, 0x12 },
        { "polygon outline", live.polygonOutline, held.polygonOutline, 0xb2, 0x47 },
        { "root ring", live.nodes[9].ringColour, held.nodes[9].ringColour, 0xff, 0x66 },
        { "chord tone start", live.nodes[0].fill.gradient->getColour (0), held.nodes[0].fill.gradient->getColour (0), 0xff, 0x66 },
        { "chord tone end", live.nodes[4].fill.gradient->getColour (1), held.nodes[4].fill.gradient->getColour (1), 0xff, 0x66 },
        { "centre name", live.centreColour, held.centreColour, 0xff, 0x66 },
        { "non-chord node", live.nodes[2].fill.colour, held.nodes[2].fill.colour, 0x26, 0x26 },
        { "chord-tone label", live.nodes[0].textColour, held.nodes[0].textColour, 0xff, 0xff },
        { "other label", live.nodes[2].textColour, held.nodes[2].textColour, 0xd9, 0xd9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (c.liveColour.getAlpha(), c.liveAlpha);
        EXPECT_EQ (c.heldColour.getAlpha(), c.heldAlpha);
    }
    EXPECT_EQ (held.centreText, "Am");
    EXPECT_TRUE (held.nodes[9].ringed);

    const auto state = heldState (chordOf (9, 1), -1);
    CircleView view;
    view.state = &state;
    const auto image = render (view);
    uitest::save (image, "circle_held_a_minor");
    // The centroid of A, C and E lies inside the held triangle, which uses fill alpha 0x12.
    const auto centroid = (nodeCentre (9) + nodeCentre (0) + nodeCentre (4)) / 3.0f;
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) centroid.x, (int) centroid.y),
                       cardColour().overlaidWith (Palette::orange.withAlpha ((juce::uint8) 0x12))));
    // The ring over A's 18-pixel node (A lies right of the centre, at three o'clock).
    const auto a = nodeCentre (9);
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) std::floor (a.x + 12.0f), (int) a.y),
                       cardColour().overlaidWith (Palette::white.withAlpha ((juce::uint8) 0x66)), 12));
}

// German notation (international 0) names pitch class 10 "B" and 11 "H"; international 1 gives
// "Bb". slash off drops the bass from the centre name.
TEST (CircleView, CentreNameFollowsNotationAndSlash)
{
    struct Case { int chord, bass, international; bool slash; const char* centre; const char* label10; };
    const Case cases[] = {
        { chordOf (0, 0), 4, 0, true, "C/E", "B" },
        { chordOf (0, 0), 4, 0, false, "C", "B" },
        { chordOf (10, 0), 2, 1, true, "Bb/D", "Bb" },
        { chordOf (11, 1), -1, 0, true, "Hm", "B" },
        { chordOf (4, kSingleNoteType), -1, 0, true, "E (Ton)", "B" },
    };
    const float silent[12] {};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.centre);
        // stableState is rebuilt for each case, so notation and slash start from its defaults
        // before being set.
        auto state = stableState (c.chord, c.bass);
        state.international = c.international;
        state.slash = c.slash;
        const auto d = circleDrawing (state, silent, (float) kW, (float) kH);
        EXPECT_EQ (d.centreText, juce::String (c.centre));
        EXPECT_EQ (d.nodes[10].text, juce::String (c.label10));
        // The polygon holds only the chord's own tones; the bass gets no mark of its own.
        EXPECT_EQ (d.mask, chordPitchClassMask (c.chord));
    }
}

TEST (CircleView, SingleNoteDrawsNoPolygonAndPowerChordALine)
{
    ViewState none;
    CircleView noneView;
    noneView.state = &none;
    // Reference picture with an empty state; the other renders are compared with it pixel by
    // pixel.
    const auto plain = render (noneView);

    const auto single = stableState (chordOf (4, kSingleNoteType), -1);
    EXPECT_EQ (polygonPitchClasses (chordPitchClassMask (single.snapshot.stableChord)), (std::vector<int> { 4 }));
    CircleView singleView;
    singleView.state = &single;
    const auto singleImage = render (singleView);
    uitest::save (singleImage, "circle_single_note");
    // A single tone has a one-entry polygon, so nothing may change outside E's node and the centre
    // text.
    EXPECT_TRUE (differencesOutsideNodes (singleImage, plain, { 4 }).empty());

    const auto power = stableState (chordOf (0, kPowerChordType), -1);
    CircleView powerView;
    powerView.state = &power;
    const auto powerImage = render (powerView);
    uitest::save (powerImage, "circle_power_chord");
    // A power chord changes pixels outside the C and G nodes, and every one of them must lie
    // within 2.5 pixels of the C–G segment.
    const auto changed = differencesOutsideNodes (powerImage, plain, { 0, 7 });
    EXPECT_FALSE (changed.empty());
    for (const auto& p : changed)
        ASSERT_LT (distanceToSegment (p.toFloat() + juce::Point<float> (0.5f, 0.5f), nodeCentre (0), nodeCentre (7)), 2.5f)
            << p.toString();
    // The line itself is amber at 0.7.
    const auto mid = (nodeCentre (0) + nodeCentre (7)) / 2.0f;
    // The segment's midpoint is far from both nodes, so its pixel shows only the line.
    const auto onLine = powerImage.getPixelAt ((int) mid.x, (int) mid.y);
    EXPECT_GT (onLine.getRed(), 150);
    EXPECT_GT (onLine.getGreen(), 110);
}
