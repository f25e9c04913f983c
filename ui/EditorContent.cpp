/*
 * Paints the editor window behind the views: the gradient background, the top bar, the badge, the
 * wordmark, the centred title with rules, the subtitle, two panels and the status line. Everything
 * except the status text goes into a cached opaque image. The image is keyed by size, panel areas,
 * physical pixel scale and badge, and paint reuses it until that key changes. The status text is
 * then drawn on top each time. The constructor without arguments parses the embedded badge SVG; if
 * the parse fails there is no badge, and drawing skips it.
 */
#include "EditorContent.h"

#include "BinaryData.h"
#include "ViewHelpers.h"

namespace
{
const juce::String kTitle = "TONLOTSE";
const juce::String kSubtitle = juce::String::fromUTF8 (
    "Akkorderkennung f\xc3\xbcr Akustik- und E-Gitarre \xe2\x80\x93 mit Griffbild und Verlauf");

// The band around the title is never narrower than this, however short the title is.
constexpr float kMinBandWidth = 208.0f;
constexpr float kBandPadding = 64.0f; // 32 on each side of the title
constexpr float kRuleGap = 8.0f;
constexpr float kRuleY = 68.0f;
constexpr float kTitleBaseline = 73.0f;
constexpr float kPanelCorner = 12.0f;

juce::Font titleFont() { return uiFont (13.5f, juce::Font::bold).withExtraKerningFactor (0.3f); }
juce::Font panelTitleFont() { return uiFont (11.5f, juce::Font::bold).withExtraKerningFactor (0.3f); }

void drawPanel (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto r = area.toFloat();
    // The panel uses the same translucent fill as the view cards.
    g.setColour (Palette::bgDeep.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (r, kPanelCorner);
    // The outline is inset by half a pixel so that the 1-pixel stroke lies on whole pixels inside
    // the area. The size is held at zero or more for tiny areas.
    const juce::Rectangle<float> outline (r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
                                          juce::jmax (0.0f, r.getHeight() - 1.0f));
    g.setColour (Palette::panelOutline);
    g.drawRoundedRectangle (outline, kPanelCorner, 1.0f);
}
} // namespace

TitleBand titleBand (float tw) noexcept
{
    const float x0 = EditorContent::kHeaderX;
    TitleBand t;
    // For a title width of 100, the band is 164, which is raised to 208, and titleX = x0 + 54. The
    // left rule then runs 46 wide from x0, and the right rule runs 46 wide from x0 + 162, so the
    // title stays centred.
    t.bandWidth = juce::jmax (tw + kBandPadding, kMinBandWidth);
    t.titleX = x0 + (t.bandWidth - tw) / 2.0f;
    // drawSingleLineText takes an integer x, so the start is rounded.
    t.textX = juce::roundToInt (t.titleX);
    t.leftRule = { x0, kRuleY, t.titleX - x0 - kRuleGap, 1.0f };
    const float rightStart = t.titleX + tw + kRuleGap;
    t.rightRule = { rightStart, kRuleY, x0 + t.bandWidth - rightStart, 1.0f };
    return t;
}

float singleLineTextWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // Whitespace is included in the bounding box, so the width covers the whole laid-out line.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::ColourGradient windowBackgroundGradient (float width, float height)
{
    // A radial gradient from the top centre that reaches the deep colour at 0.8 of the height,
    // passing the mid colour at 0.55.
    juce::ColourGradient gradient (Palette::bgTop, width / 2.0f, 0.0f, Palette::bgDeep, width / 2.0f, 0.8f * height, true);
    gradient.addColour (0.55, Palette::bgMid);
    return gradient;
}

juce::ColourGradient topBarGradient (float width)
{
    // Runs horizontally over the full width, from amber through orange to the accent colour.
    juce::ColourGradient gradient (Palette::amber, 0.0f, 0.0f, Palette::accent, width, 0.0f, false);
    gradient.addColour (0.5, Palette::orange);
    return gradient;
}

juce::Rectangle<float> panelTitleBounds (juce::Rectangle<int> panel) noexcept
{
    return { (float) panel.getX() + 16.0f, (float) panel.getY() + 8.0f, 300.0f, 16.0f };
}

juce::Rectangle<float> statusTextBounds (juce::Rectangle<int> a) noexcept
{
    // The status text starts 200 pixels into the panel and keeps a 16-pixel right margin. Its
    // width is held at zero or more for narrow panels.
    return { (float) a.getX() + 200.0f, (float) a.getY() + 8.0f, juce::jmax (0.0f, (float) a.getWidth() - 216.0f), 16.0f };
}

std::unique_ptr<juce::Drawable> parseBadge (const juce::String& svgText)
{
    // Text that is not valid XML gives a null pointer, and paintBackground then draws no badge.
    if (auto xml = juce::parseXML (svgText))
        return juce::Drawable::createFromSVG (*xml);
    return {};
}

// The framework's drawable bounds are the union of the shapes, and the clipped wave lines reach
// past the view box; fitting by those would shrink and shift the badge.
juce::Rectangle<float> badgeViewBox (const juce::Drawable& badge)
{
    // A composite's own view box is used when it is non-empty. Otherwise the union bounds are
    // used.
    if (auto* composite = dynamic_cast<const juce::DrawableComposite*> (&badge))
        if (! composite->getContentArea().isEmpty())
            return composite->getContentArea();
    return badge.getDrawableBounds();
}

// Delegates with the embedded SVG data, so both constructors go through the same parsing.
EditorContent::EditorContent()
    : EditorContent (juce::String::fromUTF8 (BinaryData::moravelbadge_svg, BinaryData::moravelbadge_svgSize))
{
}

EditorContent::EditorContent (const juce::String& badgeSvgText) : badge (parseBadge (badgeSvgText))
{
}

EditorContent::~EditorContent() = default;

void EditorContent::paint (juce::Graphics& g)
{
    // Everything but the status line is static and the radial gradient is costly in the software
    // renderer, while the views above repaint 30 times a second: draw it once per size and scale.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The pixel scale is part of the key, so moving to a display with a different scale renders
    // the image again at the new resolution.
    const BackgroundKey key { getWidth(), getHeight(), analysisArea, fineTuningArea, scale, badge.get() };
    if (! background.isValid() || ! (key == backgroundKey))
    {
        // The image size is in physical pixels and never below 1 × 1.
        const int pw = juce::jmax (1, juce::roundToInt ((float) getWidth() * scale));
        const int ph = juce::jmax (1, juce::roundToInt ((float) getHeight() * scale));
        background = juce::Image (juce::Image::RGB, pw, ph, true, juce::SoftwareImageType()); // opaque: a plain copy
        juce::Graphics bg (background);
        // Maps logical coordinates onto the physical image; jmax avoids dividing by a zero size.
        bg.addTransform (juce::AffineTransform::scale ((float) pw / (float) juce::jmax (1, getWidth()),
                                                       (float) ph / (float) juce::jmax (1, getHeight())));
        paintBackground (bg);
        backgroundKey = key;
    }
    // At scale 1 the image is copied directly. Otherwise it is scaled back to logical size: at
    // scale 2, a 900 × 600 editor has an 1800 × 1200 image drawn at 0.5.
    if (background.getWidth() == getWidth() && background.getHeight() == getHeight())
        g.drawImageAt (background, 0, 0);
    else
        g.drawImageTransformed (background, juce::AffineTransform::scale ((float) getWidth() / (float) background.getWidth(),
                                                                          (float) getHeight() / (float) background.getHeight()));

    // The status line is drawn after the cached image, so changing it never invalidates the cache.
    if (statusText.isNotEmpty())
    {
        g.setColour (Palette::textDim);
        g.setFont (uiFont (11.5f, juce::Font::italic));
        g.drawText (statusText, statusTextBounds (analysisArea), juce::Justification::centredRight, true);
    }
}

void EditorContent::paintBackground (juce::Graphics& g) const
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float x0 = kHeaderX;

    g.setGradientFill (windowBackgroundGradient (W, H));
    g.fillAll();

    g.setGradientFill (topBarGradient (W));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, W, 3.0f));

    // The badge is fitted and centred in kBadgeBox by its view box, not by its drawn bounds.
    if (badge != nullptr)
        badge->draw (g, 1.0f, juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                  .getTransformToFit (badgeViewBox (*badge), kBadgeBox));

    {
        juce::AttributedString wordmark;
        wordmark.setWordWrap (juce::AttributedString::none);
        const auto font = uiFont (38.0f, juce::Font::bold).withExtraKerningFactor (-0.01f);
        // Two runs in one attributed string, white then accent, on a single unwrapped line.
        wordmark.append ("Moravel ", font, Palette::white);
        wordmark.append ("Zari", font, Palette::accent);
        wordmark.draw (g, { x0, 12.0f, 260.0f, 48.0f });
    }

    const auto font = titleFont();
    // The band and its rules are derived from the title's measured width, so they follow the font.
    const auto band = titleBand (singleLineTextWidth (font, kTitle));
    g.setColour (Palette::rule);
    g.fillRect (band.leftRule);
    g.fillRect (band.rightRule);
    g.setColour (Palette::label);
    g.setFont (font);
    g.drawSingleLineText (kTitle, band.textX, juce::roundToInt (kTitleBaseline), juce::Justification::left);

    g.setColour (Palette::textDim);
    g.setFont (uiFont (12.0f, juce::Font::italic));
    g.drawText (kSubtitle, juce::Rectangle<float> (x0, 78.0f, 480.0f, 18.0f), juce::Justification::centredLeft, true);

    // The panels are drawn after the header, and their titles are drawn over their fills.
    drawPanel (g, analysisArea);
    drawPanel (g, fineTuningArea);

    g.setColour (Palette::label);
    g.setFont (panelTitleFont());
    g.drawText ("ANALYSE & ANZEIGE", panelTitleBounds (analysisArea), juce::Justification::centredLeft, true);
    g.drawText ("FEINEINSTELLUNG", panelTitleBounds (fineTuningArea), juce::Justification::centredLeft, true);
}
