/*
 * Tests the editor's background content: pure layout and paint helpers are checked by their
 * numbers, and whole paints of EditorContent at 1100×780 are checked by sampling pixels. The
 * helpers are titleBand, panelTitleBounds, statusTextBounds, the two gradient builders and
 * parseBadge. Window gives a content component the bounds, panel areas and status text that the
 * editor sets before painting. backgroundAt recomputes the radial background at a point, so probes
 * can be compared with the gradient itself rather than with fixed colours.
 */
#include "BinaryData.h"
#include "EditorContent.h"
#include "UiTestSupport.h"
#include "ViewHelpers.h"

namespace
{
// The editor's layout of the two settings panels.
const juce::Rectangle<int> kAnalysis { 16, 628, 690, 140 };
// These equal the areas EditorTest reads from the real editor; between them lies an 8-pixel gap
// from x 706 to 714.
const juce::Rectangle<int> kFineTuning { 714, 628, 370, 140 };

struct Window
{
    // Bounds and panel areas must be set before painting, because the panels and the status text
    // are drawn from analysisArea and fineTuningArea.
    explicit Window (std::unique_ptr<EditorContent> c, const juce::String& status = {}) : content (std::move (c))
    {
        content->setBounds (0, 0, 1100, 780);
        content->analysisArea = kAnalysis;
        content->fineTuningArea = kFineTuning;
        content->statusText = status;
    }
    juce::Image paint() { return uitest::render (*content); }
    std::unique_ptr<EditorContent> content;
};

juce::Colour backgroundAt (float x, float y)
{
    const auto g = windowBackgroundGradient (1100.0f, 780.0f);
    // Position along the radial gradient is the distance from its centre divided by its radius,
    // clamped to 0..1; for example, (550, 343) lies 343/624 ≈ 0.55 out, where bgMid sits.
    const float d = juce::Point<float> (x, y).getDistanceFrom (g.point1) / g.point1.getDistanceFrom (g.point2);
    return g.getColourAtPosition (juce::jlimit (0.0, 1.0, (double) d));
}

// Fill expected inside both panels: bgDeep at alpha 0x8c, composited over the background.
const juce::Colour kPanelFill = Palette::bgDeep.withAlpha ((juce::uint8) 0x8c);
} // namespace

// The band is 208 wide or tw + 64, whichever is larger, and starts at x 122. Each rule is (band −
// tw)/2 − 8 wide with 8 pixels to the title. For tw 100: rules of 46, titleX 122 + 46 + 8 = 176,
// and centre 176 + 50 = 226. textX is titleX rounded, so 176.3 gives 176 and 176.7 gives 177.
TEST (Content, TitleBandCentresTheTitleBetweenTwoRules)
{
    struct Case { float tw, band, titleX; int textX; float rule; };
    const Case cases[] = {
        { 100.0f, 208.0f, 176.0f, 176, 46.0f }, // narrow: band of 208, centred at 226
        { 144.0f, 208.0f, 154.0f, 154, 24.0f }, // exactly at the limit
        { 150.0f, 214.0f, 154.0f, 154, 24.0f }, // wider: band tw + 64, rules of 24
        { 99.4f, 208.0f, 176.3f, 176, 46.3f },  // the text starts at the rounded position
        { 98.6f, 208.0f, 176.7f, 177, 46.7f },
    };
    for (const auto& c : cases)
    {
        const auto t = titleBand (c.tw);
        EXPECT_FLOAT_EQ (t.bandWidth, c.band) << c.tw;
        EXPECT_NEAR (t.titleX, c.titleX, 1e-4f) << c.tw;
        EXPECT_EQ (t.textX, c.textX) << c.tw;
        EXPECT_NEAR (t.leftRule.getX(), 122.0f, 1e-4f);
        EXPECT_NEAR (t.leftRule.getWidth(), c.rule, 1e-4f) << c.tw;
        EXPECT_NEAR (t.rightRule.getX(), t.titleX + c.tw + 8.0f, 1e-4f) << c.tw;
        EXPECT_NEAR (t.rightRule.getWidth(), c.rule, 1e-4f) << c.tw;
        EXPECT_NEAR (t.rightRule.getRight(), 122.0f + c.band, 1e-4f) << c.tw;
        EXPECT_EQ (t.leftRule.getY(), 68.0f);
        EXPECT_EQ (t.leftRule.getHeight(), 1.0f);
    }
    EXPECT_NEAR (titleBand (100.0f).titleX + 50.0f, 226.0f, 1e-4f);
}

TEST (Content, TitleWidthIsMeasuredWithSpaces)
{
    // Same font the content uses for the title; the paint test measures with it again to place its
    // probes.
    const auto font = uiFont (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f);
    const float tw = singleLineTextWidth (font, "TONLOTSE");
    EXPECT_GT (tw, 60.0f);
    EXPECT_LT (tw, 200.0f);
    EXPECT_GT (singleLineTextWidth (font, "TON LOTSE"), tw);
    EXPECT_GT (tw, singleLineTextWidth (uiFont (13.5f, juce::Font::bold), "TONLOTSE")); // kerning counts
    // An empty string measures zero.
    EXPECT_EQ (singleLineTextWidth (font, {}), 0.0f);
}

TEST (Content, GradientsAndTextBoxesOfTheWindow)
{
    const auto bg = windowBackgroundGradient (1100.0f, 780.0f);
    // The background is radial from the top centre; stops at 0.55 and 1 mean everything beyond its
    // radius is bgDeep.
    EXPECT_TRUE (bg.isRadial);
    EXPECT_EQ (bg.point1, juce::Point<float> (550.0f, 0.0f));
    EXPECT_NEAR (bg.point2.y, 624.0f, 1e-3f);
    ASSERT_EQ (bg.getNumColours(), 3);
    EXPECT_EQ (bg.getColour (0), Palette::bgTop);
    EXPECT_NEAR (bg.getColourPosition (1), 0.55, 1e-9);
    EXPECT_EQ (bg.getColour (1), Palette::bgMid);
    EXPECT_EQ (bg.getColour (2), Palette::bgDeep);

    const auto bar = topBarGradient (1100.0f);
    EXPECT_FALSE (bar.isRadial);
    ASSERT_EQ (bar.getNumColours(), 3);
    EXPECT_EQ (bar.getColour (0), Palette::amber);
    EXPECT_EQ (bar.getColour (1), Palette::orange);
    EXPECT_EQ (bar.getColour (2), Palette::accent);
    // The top bar's gradient runs across the full window width.
    EXPECT_EQ (bar.point2, juce::Point<float> (1100.0f, 0.0f));

    // Title boxes are inset 16 horizontally and 8 vertically, 300 wide and 16 tall. The status box
    // starts 200 further right and ends 16 before the panel's right edge: 216 to 690. For a
    // 100-wide area that would start at 200 and end at 84, so the width is 0.
    EXPECT_EQ (panelTitleBounds (kAnalysis), juce::Rectangle<float> (32.0f, 636.0f, 300.0f, 16.0f));
    EXPECT_EQ (panelTitleBounds (kFineTuning), juce::Rectangle<float> (730.0f, 636.0f, 300.0f, 16.0f));
    EXPECT_EQ (statusTextBounds (kAnalysis), juce::Rectangle<float> (216.0f, 636.0f, 474.0f, 16.0f));
    EXPECT_EQ (statusTextBounds ({ 0, 0, 100, 50 }).getWidth(), 0.0f);
}

TEST (Content, BadgeParsesFromTheCompiledInSvgAndNotFromJunk)
{
    // The badge compiled into the binary must parse and report a 120×120 view box.
    const auto badge = parseBadge (juce::String::fromUTF8 (BinaryData::moravelbadge_svg, BinaryData::moravelbadge_svgSize));
    ASSERT_NE (badge, nullptr);
    EXPECT_EQ (badgeViewBox (*badge), juce::Rectangle<float> (0.0f, 0.0f, 120.0f, 120.0f));
    // Rendered three times larger and saved only for a visual check.
    uitest::save (uitest::render (360, 360, [&] (juce::Graphics& g) {
                        g.fillAll (Palette::bgMid);
                        badge->draw (g, 1.0f, juce::AffineTransform::scale (3.0f));
                    }),
                    "content-badge-x3");

    // Truncated markup, text that is not SVG, other XML and an empty string all parse to null.
    EXPECT_EQ (parseBadge ("<svg viewBox=\"0 0 120 120\"><circle"), nullptr); // cut short
    EXPECT_EQ (parseBadge ("not svg at all"), nullptr);
    EXPECT_EQ (parseBadge ("<html><body/></html>"), nullptr);
    EXPECT_EQ (parseBadge ({}), nullptr);

    // The default constructor uses the compiled-in badge; passing markup replaces it, and broken
    // markup only leaves the badge null.
    EXPECT_NE (EditorContent().badge, nullptr);
    const EditorContent broken ("<svg viewBox=\"0 0 120 120\"><g>");
    EXPECT_EQ (broken.badge, nullptr);
    EXPECT_TRUE (broken.analysisArea.isEmpty());
    EXPECT_TRUE (broken.statusText.isEmpty());
}

TEST (Content, PaintsBackgroundTopBarHeaderAndPanels)
{
    Window window (std::make_unique<EditorContent>());
    const auto image = window.paint();
    uitest::save (image, "content-window");

    // Radial background: bgTop at the top centre, bgMid at 0.55 of 624, bgDeep beyond 624.
    EXPECT_TRUE (uitest::colourNear (image, 550, 5, Palette::bgTop, 3));
    EXPECT_TRUE (uitest::colourNear (image, 550, 343, Palette::bgMid, 3));
    EXPECT_TRUE (uitest::colourNear (image, 4, 779, Palette::bgDeep, 2));
    EXPECT_TRUE (uitest::colourNear (image, 1099, 600, Palette::bgDeep, 2));
    EXPECT_TRUE (uitest::colourNear (image, 900, 300, backgroundAt (900.5f, 300.5f), 3));

    // Top bar: three rows, amber at the left, orange in the middle, accent at the right.
    EXPECT_TRUE (uitest::colourNear (image, 0, 1, Palette::amber, 4));
    EXPECT_TRUE (uitest::colourNear (image, 550, 1, Palette::orange, 4));
    EXPECT_TRUE (uitest::colourNear (image, 1099, 1, Palette::accent, 4));
    EXPECT_TRUE (uitest::colourNear (image, 1099, 2, Palette::accent, 4));
    EXPECT_TRUE (uitest::colourNear (image, 1099, 3, backgroundAt (1099.5f, 3.5f), 3));

    // The badge inside (18, 12, 88, 88): white ring, sunset sky above, sea below.
    EXPECT_TRUE (uitest::colourNear (image, 62, 17, Palette::white, 12));
    const auto sky = image.getPixelAt (62, 30);
    EXPECT_GT (sky.getRed(), 240);
    EXPECT_LT (sky.getBlue(), 110);
    const auto sea = image.getPixelAt (47, 78);
    EXPECT_GT (sea.getBlue(), sea.getRed() + 100);

    // Wordmark: white "Moravel " then accent "Zari" in the header's text column.
    EXPECT_GT (uitest::countColour (image, { 122, 12, 160, 48 }, Palette::white, 10), 100);
    EXPECT_GT (uitest::countColour (image, { 200, 12, 182, 48 }, Palette::accent, 10), 50);
    // No accent colour left of x 122, where the badge area ends and the text column begins.
    EXPECT_EQ (uitest::countColour (image, { 0, 12, 122, 90 }, Palette::accent, 10), 0);

    // Title between two rules at y 68, in label colour.
    const auto band = titleBand (singleLineTextWidth (uiFont (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f),
                                                      "TONLOTSE"));
    EXPECT_TRUE (uitest::colourNear (image, 124, 68, Palette::rule, 2));
    EXPECT_TRUE (uitest::colourNear (image, (int) band.rightRule.getRight() - 2, 68, Palette::rule, 2));
    EXPECT_GT (uitest::countColour (image, { band.textX, 60, (int) (band.rightRule.getX() - band.titleX), 14 },
                                      Palette::label, 30), 20);
    // Nothing in label colour right of the band's right rule.
    EXPECT_EQ (uitest::countColour (image, { (int) band.rightRule.getRight() + 2, 60, 200, 14 }, Palette::label, 30), 0);

    // Subtitle in textDim below the title.
    EXPECT_GT (uitest::countColour (image, { 122, 78, 480, 18 }, Palette::textDim, 30), 50);

    // Panels: translucent navy over the background, a one-pixel panelOutline edge, titles in label.
    EXPECT_TRUE (uitest::colourNear (image, 400, 700, backgroundAt (400.5f, 700.5f).overlaidWith (kPanelFill), 3));
    EXPECT_TRUE (uitest::colourNear (image, 16, 700, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (image, 705, 700, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (image, 900, 767, Palette::panelOutline, 3));
    // x 710 lies in the gap between the two panels, so it must show the bare background.
    EXPECT_TRUE (uitest::colourNear (image, 710, 700, backgroundAt (710.5f, 700.5f), 3)); // the gap
    EXPECT_GT (uitest::countColour (image, { 32, 636, 150, 16 }, Palette::label, 30), 20);
    EXPECT_GT (uitest::countColour (image, { 730, 636, 150, 16 }, Palette::label, 30), 20);
}

TEST (Content, BadgeThatDoesNotParseLeavesEverythingElseInPlace)
{
    // The second content gets broken markup, so its badge is null while everything else is the
    // same.
    Window good (std::make_unique<EditorContent>()), bad (std::make_unique<EditorContent> ("<svg><circle"));
    ASSERT_EQ (bad.content->badge, nullptr);
    const auto withBadge = good.paint(), without = bad.paint();
    uitest::save (without, "content-window-without-badge");

    const juce::Rectangle<int> badgeBox { 18, 12, 88, 88 };
    int differentInside = 0;
    for (int y = 0; y < 780; ++y)
        for (int x = 0; x < 1100; ++x)
        {
            const bool same = withBadge.getPixelAt (x, y) == without.getPixelAt (x, y);
            if (badgeBox.contains (x, y))
                differentInside += same ? 0 : 1;
            else
                ASSERT_TRUE (same) << "(" << x << ", " << y << ") changed outside the badge box";
        }
    // The badge changes more than 4000 of the 88·88 = 7744 pixels in its box.
    EXPECT_GT (differentInside, 4000); // the badge covers most of its box
    // Without a badge, the ring position shows only the background.
    EXPECT_TRUE (uitest::colourNear (without, 62, 17, backgroundAt (62.5f, 17.5f), 3));
}

TEST (Content, StatusTextIsRightAlignedInThePanelTitleLine)
{
    // A status text long enough to need most of the 474-pixel status box.
    const auto longStatus = juce::String::fromUTF8 ("Signal unter der Schwelle \xe2\x80\x93 lauter spielen oder Schwelle senken");
    Window none (std::make_unique<EditorContent>()), shortOne (std::make_unique<EditorContent>(), longStatus),
        tooLong (std::make_unique<EditorContent>(), longStatus + " " + longStatus + " " + longStatus);
    const auto a = none.paint(), b = shortOne.paint(), c = tooLong.paint();
    uitest::save (b, "content-window-status");

    // The box statusTextBounds gives for kAnalysis.
    const juce::Rectangle<int> status { 216, 636, 474, 16 };
    EXPECT_EQ (uitest::countColour (a, status, Palette::textDim, 30), 0);
    EXPECT_GT (uitest::countColour (b, status, Palette::textDim, 30), 50);
    // Right-aligned: it ends near the box's right edge, and nothing is drawn right of the box.
    EXPECT_GT (uitest::countColour (b, { 670, 636, 20, 16 }, Palette::textDim, 30), 3);
    EXPECT_GT (uitest::countColour (c, { 670, 636, 20, 16 }, Palette::textDim, 30), 3);
    // x 691 to 705 lies between the status box and the panel's right edge; drawing there must
    // match the window without status.
    for (const auto* image : { &b, &c })
        for (int y = 630; y < 660; ++y)
            for (int x = 691; x < 706; ++x)
                ASSERT_EQ (image->getPixelAt (x, y), a.getPixelAt (x, y)) << x << ", " << y;
    // Too long for its box: shortened, so it never reaches into the panel title on the left.
    for (int y = 636; y < 652; ++y)
        for (int x = 150; x < 215; ++x)
            ASSERT_EQ (c.getPixelAt (x, y), a.getPixelAt (x, y)) << x << ", " << y;
}
