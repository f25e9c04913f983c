/*
 * Checks the pure view helpers one at a time: each test feeds fixed inputs to a helper and
 * compares the result with values worked out by hand, mostly from a table of cases looped over,
 * with the inputs streamed into the failure message. The last test renders a card and its section
 * title into an image with the shared rendering support, then probes single pixels and counts
 * title-coloured pixels. The tests share no state and can run in any order.
 */
#include "UiTestSupport.h"
#include "ViewHelpers.h"

#include <cmath>

namespace
{
// Sets only the four fields that displayedChord is tested on; all other snapshot fields keep their
// defaults, so the cases differ in just these inputs.
DisplaySnapshot snapshotWith (int32_t stable, int32_t stableBass, int32_t lastValid, int32_t lastValidBass)
{
    DisplaySnapshot s;
    s.stableChord = stable;
    s.stableBass = stableBass;
    s.lastValidChord = lastValid;
    s.lastValidBass = lastValidBass;
    return s;
}
} // namespace

TEST (ViewHelpers, DisplayedChordPrefersStableThenLastValid)
{
    // The four snapshot inputs come first, followed by the expected chord, bass and held flag.
    struct Case { int32_t stable, stableBass, lastValid, lastValidBass; int32_t chord, bass; bool held; };
    const Case cases[] = {
        { 0, 4, 22, -1, 0, 4, false },                 // stable chord wins
        { kNoChord, -1, 199, 0, 199, 0, true },         // none stable: the last valid one, held
        { kNoChord, -1, kNoChord, -1, kNoChord, -1, false },
        { 263, -1, 0, 7, 263, -1, false },              // highest index is still a chord
        { -5, 3, 0, 7, -5, 3, false },                  // signed comparison: below 264 counts as stable
        { 300, 2, kNoChord, 5, kNoChord, -1, false },   // out of range on both: nothing shown
    };
    for (const auto& c : cases)
    {
        const auto d = displayedChord (snapshotWith (c.stable, c.stableBass, c.lastValid, c.lastValidBass));
        EXPECT_EQ (d.chord, c.chord) << c.stable << " / " << c.lastValid;
        EXPECT_EQ (d.bass, c.bass) << c.stable << " / " << c.lastValid;
        EXPECT_EQ (d.held, c.held) << c.stable << " / " << c.lastValid;
    }
}

TEST (ViewHelpers, CirclePointWalksFifthsClockwiseFromTheTop)
{
    const float cx = 100.0f, cy = 50.0f, r = 40.0f;
    struct Case { int pc; float x, y; };
    // The offset of a point 30 or 60 degrees around the circle: G sits 30 degrees clockwise, so it
    // lies r / 2 = 20 to the right of the centre and s ≈ 34.64 above it.
    const float s = r * std::sqrt (3.0f) / 2.0f; // 40 * sin 60 degrees
    // The expected places show the angle as (7 · pc mod 12) · 30 degrees clockwise from the top.
    // For example, D gives 14 mod 12 = 2, which is 60 degrees, so the point is s to the right and
    // r / 2 above the centre.
    const Case cases[] = {
        { 0, cx, cy - r },              // C on top
        { 7, cx + r / 2.0f, cy - s },   // G one twelfth clockwise
        { 2, cx + s, cy - r / 2.0f },   // D
        { 6, cx, cy + r },              // F# at the bottom
        { 5, cx - r / 2.0f, cy - s },   // F one twelfth anticlockwise
        { 12, cx, cy - r },             // wraps like C
        { -1, cx + r / 2.0f, cy + s },  // (7 * -1) % 12 = -7: a negative angle, B's place
    };
    for (const auto& c : cases)
    {
        const auto p = circlePoint (cx, cy, r, c.pc);
        EXPECT_NEAR (p.x, c.x, 1e-3f) << "pc " << c.pc;
        EXPECT_NEAR (p.y, c.y, 1e-3f) << "pc " << c.pc;
    }
}

TEST (ViewHelpers, TimeToXSpansSixteenSecondsAcrossThePlot)
{
    // The 800-pixel plot covers 16 seconds, which is 50 pixels per second from x = 20. So 108 −
    // 100 = 8 s gives 20 + 400 = 420, 96 gives 20 − 200 = −180, and 0.0005 s gives 20 + 0.025.
    const juce::Rectangle<float> plot (20.0f, 0.0f, 800.0f, 50.0f);
    EXPECT_FLOAT_EQ (timeToX (plot, 100.0, 100.0), 20.0f);
    EXPECT_FLOAT_EQ (timeToX (plot, 100.0, 116.0), 820.0f);
    EXPECT_FLOAT_EQ (timeToX (plot, 100.0, 108.0), 420.0f);
    EXPECT_FLOAT_EQ (timeToX (plot, 100.0, 96.0), -180.0f); // before the window: left of the plot
    // The difference is taken in double: a late clock keeps sub-millisecond resolution.
    EXPECT_NEAR (timeToX (plot, 86400.0, 86400.0005), 20.025f, 1e-4f);
}

TEST (ViewHelpers, HeatColourRunsFromAmberToOrange)
{
    // At 0.5, each channel lies halfway between the orange and amber palette values, with ±1
    // allowed for rounding.
    EXPECT_EQ (heatColour (1.0f), Palette::amber);
    EXPECT_EQ (heatColour (0.0f), Palette::orange);
    const auto mid = heatColour (0.5f);
    EXPECT_EQ (mid.getRed(), 0xff);
    EXPECT_NEAR (mid.getGreen(), (0xcf + 0x7a) / 2, 1);
    EXPECT_NEAR (mid.getBlue(), (0x3f + 0x2a) / 2, 1);
}

TEST (ViewHelpers, LevelAtClampsToZeroOne)
{
    // The cases show index = midi − 36. At 36, levels[0] = −0.5 is raised to 0. At 40, levels[4] =
    // 0.25 passes unchanged. At 88, levels[52] = 3.0 is cut to 1.
    float levels[53] = {};
    levels[0] = -0.5f;
    levels[4] = 0.25f;
    levels[52] = 3.0f;
    EXPECT_EQ (levelAt (levels, 36), 0.0f);
    EXPECT_EQ (levelAt (levels, 40), 0.25f);
    EXPECT_EQ (levelAt (levels, 88), 1.0f);
}

TEST (ViewHelpers, BlackKeysByTruncatingRemainder)
{
    // The black-key pattern by pitch class, starting at C.
    const bool black[12] = { false, true, false, true, false, false, true, false, true, false, true, false };
    for (int midi = 0; midi < 128; ++midi)
        EXPECT_EQ (isBlackKey (midi), black[midi % 12]) << midi;
    for (int midi = -24; midi < 0; ++midi) // negative remainders are never 1, 3, 6, 8 or 10
        EXPECT_FALSE (isBlackKey (midi)) << midi;
}

TEST (ViewHelpers, ToJuceStringDecodesUtf8)
{
    // The last two bytes form one UTF-8 sequence, so the result has four characters and the last
    // one is the single code point 0xdf.
    EXPECT_TRUE (toJuceString ({}).isEmpty());
    EXPECT_EQ (toJuceString ("Fis"), juce::String ("Fis"));
    const auto s = toJuceString ("gro\xc3\x9f");
    EXPECT_EQ (s.length(), 4);
    EXPECT_EQ (s[3], (juce::juce_wchar) 0xdf);
}

TEST (ViewHelpers, UiFontScalesHeightAndKeepsStyle)
{
    // The height is scaled by 1.02, so 12 gives 12.24, 12.5 gives 12.75 and 38 gives 38.76. The
    // style flag is kept.
    EXPECT_FLOAT_EQ (uiFont (12.0f, juce::Font::italic).getHeight(), 12.24f);
    EXPECT_TRUE (uiFont (12.0f, juce::Font::italic).isItalic());
    EXPECT_FLOAT_EQ (uiFont (12.5f, juce::Font::plain).getHeight(), 12.75f);
    EXPECT_FLOAT_EQ (uiFont (38.0f, juce::Font::bold).getHeight(), 38.76f);
    EXPECT_TRUE (uiFont (38.0f, juce::Font::bold).isBold());
    EXPECT_EQ (uiFont (13.0f, juce::Font::bold).getTypefaceName(), juce::String ("Segoe UI"));
}

TEST (ViewHelpers, SectionTitleAreaInsetsAndNeverGoesNegative)
{
    // The area is inset by 16 on the left and right and by 10 at the top and bottom: 470 − 32 =
    // 438 and 300 − 20 = 280. For 20 × 10 the size would be negative, and it is held at 0.
    EXPECT_EQ (sectionTitleArea (470.0f, 300.0f), juce::Rectangle<float> (16.0f, 10.0f, 438.0f, 280.0f));
    EXPECT_EQ (sectionTitleArea (20.0f, 10.0f), juce::Rectangle<float> (16.0f, 10.0f, 0.0f, 0.0f));
}

TEST (ViewHelpers, CardIsTranslucentNavyWithOnePixelOutline)
{
    // The image starts transparent. The probes check the interior fill at alpha 0x8c, the outline
    // on the left and bottom edges, and the clear corner left by the rounding. More than five
    // label-coloured pixels in the title region show that glyphs were drawn.
    const auto image = uitest::render (200, 100, [] (juce::Graphics& g) {
        drawCard (g, { 0.0f, 0.0f, 200.0f, 100.0f });
        drawSectionTitle (g, "GRIFF", sectionTitleArea (200.0f, 100.0f));
    });
    EXPECT_TRUE (uitest::colourNear (image, 100, 80, Palette::bgDeep.withAlpha ((juce::uint8) 0x8c)));
    EXPECT_TRUE (uitest::colourNear (image, 0, 50, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (image, 100, 99, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (image, 0, 0, juce::Colours::transparentBlack)); // rounded corner
    EXPECT_GT (uitest::countColour (image, { 16, 10, 60, 16 }, Palette::label, 40), 5); // the title's glyphs
}
