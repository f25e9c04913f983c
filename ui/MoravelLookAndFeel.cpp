/*
 * Styles sliders, combo boxes, buttons, labels, popup menus and tooltips for the editor. The
 * constructor copies the 24 id–colour pairs of kMoravelColours into the look-and-feel. Rotary
 * sliders pass through knobGeometry (centre, radii, angle), knobLook (state-dependent colours) and
 * drawKnob. Combo boxes pass through comboBoxOutlineColour and drawComboBoxBody. These free
 * functions take plain values, so their results can be computed without a slider or combo box.
 */
#include "MoravelLookAndFeel.h"

#include "ViewHelpers.h"

#include <cmath>

// The slider text box's outline and background have alpha zero, so only its text shows. Button
// fill is white at a low alpha.
const std::pair<int, juce::Colour> kMoravelColours[24] = {
    { juce::Slider::textBoxTextColourId, Palette::textLight },
    { juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000) },
    { juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000) },
    { juce::Slider::textBoxHighlightColourId, Palette::accent.withAlpha ((juce::uint8) 0x66) },
    { juce::Label::textColourId, Palette::label },
    { juce::Label::textWhenEditingColourId, Palette::white },
    { juce::TextEditor::focusedOutlineColourId, Palette::accent },
    { juce::TextEditor::backgroundColourId, Palette::bgDeep },
    { juce::CaretComponent::caretColourId, Palette::white },
    { juce::TextButton::buttonColourId, juce::Colour (0x14ffffff) },
    { juce::TextButton::buttonOnColourId, Palette::accent },
    { juce::TextButton::textColourOffId, Palette::textLight },
    { juce::TextButton::textColourOnId, Palette::white },
    { juce::ComboBox::outlineColourId, Palette::outline },
    { juce::ComboBox::textColourId, Palette::white },
    { juce::ComboBox::arrowColourId, Palette::label },
    { juce::PopupMenu::backgroundColourId, Palette::bgDeep },
    { juce::PopupMenu::textColourId, Palette::textLight },
    { juce::PopupMenu::highlightedBackgroundColourId, Palette::accent },
    { juce::PopupMenu::highlightedTextColourId, Palette::white },
    { juce::PopupMenu::headerTextColourId, Palette::label },
    { juce::TooltipWindow::backgroundColourId, Palette::bgDeep },
    { juce::TooltipWindow::textColourId, Palette::textLight },
    { juce::TooltipWindow::outlineColourId, Palette::outline },
};

namespace
{
// The body sits inside the track: its radius is the knob radius less 5 + 4 = 9.
constexpr float kTrackThickness = 5.0f;
constexpr float kTrackToBodyGap = 4.0f;
constexpr float kComboCorner = 6.0f;

// bgTop brightened by 0.25: the lit top of the knob body.
const juce::Colour kKnobBodyTop = Palette::bgTop.brighter (0.25f);

// An arc around the knob centre at arcRadius, from startAngle to toAngle. The final argument
// starts a new subpath.
juce::Path knobArc (const KnobGeometry& k, float toAngle)
{
    juce::Path arc;
    arc.addCentredArc (k.cx, k.cy, k.arcRadius, k.arcRadius, 0.0f, k.startAngle, toAngle, true);
    return arc;
}

// Rounded caps give both ends of the track and of the value arc round tips.
const juce::PathStrokeType kTrackStroke { kTrackThickness, juce::PathStrokeType::curved,
                                          juce::PathStrokeType::rounded };
} // namespace

// A 3 px margin on every side, clamped at zero. Width 100 and height 80 give w 94 and h 74, a
// radius of 37, an arc radius of 34.5 and a knob radius of 28, centred 50 and 40 from x and y. The
// angle is linear in sliderPos: 0.5 lies halfway between the two angles.
KnobGeometry knobGeometry (int x, int y, int width, int height,
                           float sliderPos, float startAngle, float endAngle) noexcept
{
    KnobGeometry k;
    const float w = juce::jmax (0.0f, (float) width - 6.0f);
    const float h = juce::jmax (0.0f, (float) height - 6.0f);
    k.cx = (float) x + 3.0f + w / 2.0f;
    k.cy = (float) y + 3.0f + h / 2.0f;
    k.radius = juce::jmin (w, h) / 2.0f;
    k.arcRadius = k.radius - 2.5f;
    k.knobRadius = k.radius - (kTrackThickness + kTrackToBodyGap);
    k.startAngle = startAngle;
    k.endAngle = endAngle;
    k.angle = startAngle + sliderPos * (endAngle - startAngle);
    return k;
}

KnobLook knobLook (const KnobGeometry& geometry, bool enabled, bool mouseOverOrDragging) noexcept
{
    KnobLook look;
    // There is no value arc when the slider is disabled, or when its angle is within 0.01 rad of
    // the start, that is, at the minimum.
    look.valueArc = enabled && std::abs (geometry.angle - geometry.startAngle) > 0.01f;
    look.outline = mouseOverOrDragging ? Palette::accent : Palette::outline;
    look.pointer = enabled ? Palette::white : Palette::textDim;
    return look;
}

// The full track is drawn first and the value arc over it, with amber at bottom-left blending to
// orange at top-right. Then come the body with its vertical gradient and the outline.
void drawKnob (juce::Graphics& g, const KnobGeometry& k, const KnobLook& look)
{
    g.setColour (Palette::panelOutline);
    g.strokePath (knobArc (k, k.endAngle), kTrackStroke);

    if (look.valueArc)
    {
        g.setGradientFill (juce::ColourGradient (Palette::amber, k.cx - k.radius, k.cy + k.radius,
                                                 Palette::orange, k.cx + k.radius, k.cy - k.radius, false));
        g.strokePath (knobArc (k, k.angle), kTrackStroke);
    }

    const float r = k.knobRadius;
    const juce::Rectangle<float> body (k.cx - r, k.cy - r, 2.0f * r, 2.0f * r);
    g.setGradientFill (juce::ColourGradient (kKnobBodyTop, k.cx, k.cy - r, Palette::bgDeep, k.cx, k.cy + r, false));
    g.fillEllipse (body);

    g.setColour (look.outline);
    g.drawEllipse (body, 1.0f);

    juce::Path pointer;
    // The pointer is built at the origin pointing up, from 3 - r to 3 - 0.45r. It is then rotated
    // by the knob angle and moved to the centre, so angle 0 points straight up.
    pointer.addRoundedRectangle (-1.5f, 3.0f - r, 3.0f, 0.55f * r, 1.5f);
    g.setColour (look.pointer);
    g.fillPath (pointer, juce::AffineTransform::rotation (k.angle).translated (k.cx, k.cy));
}

// The accent outline needs both focus and the enabled state. A disabled box with focus keeps the
// plain outline.
juce::Colour comboBoxOutlineColour (bool hasKeyboardFocus, bool enabled) noexcept
{
    return hasKeyboardFocus && enabled ? Palette::accent : Palette::outline;
}

void drawComboBoxBody (juce::Graphics& g, int width, int height, juce::Colour outlineColour)
{
    // Inset by 0.5, so the 1 px outline is centred on pixel centres. jmax keeps a box smaller than
    // 1 px from getting a negative size.
    const juce::Rectangle<float> r (0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f),
                                    juce::jmax (0.0f, (float) height - 1.0f));
    g.setGradientFill (juce::ColourGradient (Palette::bgTop, 0.0f, 0.0f, Palette::bgMid, 0.0f, (float) height, false));
    g.fillRoundedRectangle (r, kComboCorner);
    g.setColour (outlineColour);
    g.drawRoundedRectangle (r, kComboCorner, 1.0f);

    const float w = (float) width, mid = (float) height / 2.0f;
    juce::Path arrow;
    // A downward triangle 9 wide and 5 tall, its centre 16 px from the right edge, just above and
    // below mid-height.
    arrow.addTriangle (w - 20.5f, mid - 2.0f, w - 11.5f, mid - 2.0f, w - 16.0f, mid + 3.0f);
    g.setColour (Palette::label);
    g.fillPath (arrow);
}

juce::Slider::SliderLayout knobLayout (int width, int height) noexcept
{
    // The text box takes the bottom 20 px, or all of a shorter slider, which then leaves the knob
    // a height of 0. A height of 100 gives an 80 px knob and a 20 px text box.
    const int tb = juce::jmin (height, 20);
    juce::Slider::SliderLayout layout;
    layout.textBoxBounds = { 0, height - tb, width, tb };
    layout.sliderBounds = { 0, 0, width, height - tb };
    return layout;
}

MoravelLookAndFeel::MoravelLookAndFeel()
{
    for (const auto& [id, colour] : kMoravelColours)
        setColour (id, colour);
}

juce::Font MoravelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return uiFont (12.5f, juce::Font::bold);
}

juce::Font MoravelLookAndFeel::getPopupMenuFont()
{
    return uiFont (14.0f, juce::Font::plain);
}

// The button-position arguments are ignored. hasKeyboardFocus (true) also counts focus held by a
// child, such as the box's text label.
void MoravelLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                       juce::ComboBox& box)
{
    drawComboBoxBody (g, width, height, comboBoxOutlineColour (box.hasKeyboardFocus (true), box.isEnabled()));
}

juce::Font MoravelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (13.0f, juce::Font::bold);
}

// One font for every label (captions, value boxes, combo-box texts), whatever font the label holds.
juce::Font MoravelLookAndFeel::getLabelFont (juce::Label&)
{
    return uiFont (12.5f, juce::Font::plain);
}

// sliderPos is the slider's value as a proportion from 0 to 1, which knobGeometry maps onto the
// angle range.
void MoravelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    const auto geometry = knobGeometry (x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle);
    drawKnob (g, geometry, knobLook (geometry, slider.isEnabled(), slider.isMouseOverOrDragging()));
}

juce::Slider::SliderLayout MoravelLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return knobLayout (slider.getWidth(), slider.getHeight());
}
