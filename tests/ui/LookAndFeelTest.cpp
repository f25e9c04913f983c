/*
 * Checks the custom look-and-feel in two ways. Pure helpers (knobGeometry, knobLook,
 * comboBoxOutlineColour) get numbers and their results are compared. Real juce::Slider and
 * juce::ComboBox components are rendered through uitest::render and sampled at chosen pixels
 * within colour tolerances. Knob holds a slider set up like an editor knob and detaches the
 * look-and-feel in its destructor. strip joins rendered images side by side so that uitest::save
 * writes one picture per test. The pixel sample points and kArcMid all assume the 72 x 68 knob
 * area that getSliderLayout leaves above a 20-row value box.
 */
#include "UiTestSupport.h"
#include "MoravelLookAndFeel.h"
#include "ViewHelpers.h"

namespace
{
// The knob sweeps from kStart to kEnd, 1.5 pi or 270 degrees; a position p maps to kStart + p *
// 1.5 pi, so position 0.5 lands on 2 pi, straight up.
constexpr float kStart = 1.25f * juce::MathConstants<float>::pi;
constexpr float kEnd = 2.75f * juce::MathConstants<float>::pi;

// An editor knob: 72 x 88, value box below, 270 degrees from lower left to lower right.
struct Knob
{
    // Every knob shares the caller's look-and-feel, so lf must outlive the Knob; in the layout
    // test getSliderLayout gives the value box the full width and the bottom 20 rows, whatever
    // size is asked for here.
    explicit Knob (MoravelLookAndFeel& lf, double value, bool enabled = true)
    {
        slider.setLookAndFeel (&lf);
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 92, 18);
        slider.setRotaryParameters (kStart, kEnd, true);
        slider.setRange (0.0, 1.0);
        // With the range 0 to 1 the value equals the position passed on to knobGeometry;
        // dontSendNotification sets it without calling listeners.
        slider.setValue (value, juce::dontSendNotification);
        slider.setEnabled (enabled);
        slider.setBounds (0, 0, 72, 88);
    }
    // Clears the pointer so the slider no longer refers to lf when the two are destroyed.
    ~Knob() { slider.setLookAndFeel (nullptr); }

    juce::Slider slider;
};

// Lays images left to right on a bgMid ground, each followed by an 8-pixel gap, with the height of
// the tallest; four 72 x 88 knobs give a 320 x 88 image.
juce::Image strip (std::initializer_list<juce::Image> images)
{
    int width = 0, height = 0;
    for (const auto& i : images)
    {
        width += i.getWidth() + 8;
        height = juce::jmax (height, i.getHeight());
    }
    juce::Image out (juce::Image::ARGB, width, height, true);
    juce::Graphics g (out);
    g.fillAll (Palette::bgMid);
    int x = 0;
    for (const auto& i : images)
    {
        g.drawImageAt (i, x, 0);
        x += i.getWidth() + 8;
    }
    return out;
}

// Sample points on the arc's centre line (radius 28.5 around (36, 34) of a 72 x 68 knob area).
const juce::Point<int> kStartPoint { 15, 54 };     // lower left, where the track begins
const juce::Point<int> kUpperLeft { 15, 13 };      // a quarter of the travel
const juce::Point<int> kUpperRight { 56, 13 };     // three quarters
const juce::Point<int> kPointerAtTop { 36, 21 };   // pointer of a knob at half travel
const juce::Point<int> kOutlineTop { 36, 11 };     // just above the body's top edge at y 12
// amber and orange halfway between (5, 65) and (67, 3): the value arc at a quarter of the travel.
const juce::Colour kArcMid { (juce::uint8) 0xff, (juce::uint8) 0xa4, (juce::uint8) 0x34 };
} // namespace

TEST (Look, TwentyFourColourOverrides)
{
    MoravelLookAndFeel lf;
    const std::pair<int, juce::uint32> expected[] = {
        { juce::Slider::textBoxTextColourId, 0xffcfe3ff },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxBackgroundColourId, 0x00000000 },
        { juce::Slider::textBoxHighlightColourId, 0x662aa7ff },
        { juce::Label::textColourId, 0xff8fd0ff },
        { juce::Label::textWhenEditingColourId, 0xffffffff },
        { juce::TextEditor::focusedOutlineColourId, 0xff2aa7ff },
        { juce::TextEditor::backgroundColourId, 0xff061430 },
        { juce::CaretComponent::caretColourId, 0xffffffff },
        { juce::TextButton::buttonColourId, 0x14ffffff },
        { juce::TextButton::buttonOnColourId, 0xff2aa7ff },
        { juce::TextButton::textColourOffId, 0xffcfe3ff },
        { juce::TextButton::textColourOnId, 0xffffffff },
        { juce::ComboBox::outlineColourId, 0xff2f5f9e },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::arrowColourId, 0xff8fd0ff },
        { juce::PopupMenu::backgroundColourId, 0xff061430 },
        { juce::PopupMenu::textColourId, 0xffcfe3ff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff2aa7ff },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { juce::PopupMenu::headerTextColourId, 0xff8fd0ff },
        { juce::TooltipWindow::backgroundColourId, 0xff061430 },
        { juce::TooltipWindow::textColourId, 0xffcfe3ff },
        { juce::TooltipWindow::outlineColourId, 0xff2f5f9e },
    };
    // ASSERT stops the test before the loop can index past the end of kMoravelColours when the
    // counts differ.
    ASSERT_EQ (std::size (expected), std::size (kMoravelColours));
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        // The exported table must list the ids in the same order as expected, not just contain
        // them.
        EXPECT_EQ (kMoravelColours[i].first, expected[i].first) << "override #" << i + 1 << " out of order";
        EXPECT_EQ (lf.findColour (expected[i].first).getARGB(), expected[i].second)
            << "colour id 0x" << juce::String::toHexString (expected[i].first);
    }
    // Colours left to the dark base scheme stay as they were.
    EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId),
               juce::LookAndFeel_V4().findColour (juce::ResizableWindow::backgroundColourId));
}

TEST (Look, FontsComeFromUiFontWhateverTheArguments)
{
    MoravelLookAndFeel lf;
    juce::Label label ({}, "x");
    // The label asks for 11-point bold, yet getLabelFont is expected to return 12.75 plain, so the
    // label's own font must be ignored; the button font likewise stays the same for heights 32 and
    // 10.
    label.setFont (uiFont (11.0f, juce::Font::bold));
    juce::TextButton button;
    juce::ComboBox box;
    struct Case { juce::Font font; float height; bool bold; };
    const Case cases[] = {
        { lf.getLabelFont (label), 12.75f, false },
        { lf.getTextButtonFont (button, 32), 12.75f, true },
        { lf.getTextButtonFont (button, 10), 12.75f, true },
        { lf.getComboBoxFont (box), 13.26f, true },
        { lf.getPopupMenuFont(), 14.28f, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ (c.font.getHeight(), c.height);
        EXPECT_EQ (c.font.isBold(), c.bold) << c.height;
        EXPECT_FALSE (c.font.isItalic());
        // Every font must use the same typeface, whichever getter produced it.
        EXPECT_EQ (c.font.getTypefaceName(), juce::String ("Segoe UI"));
    }
}

TEST (Look, KnobGeometryOfAnEditorKnob)
{
    // The expectations fit bounds inset by 3 on each side: 72 x 68 becomes 66 x 62 at (3, 3), so
    // the centre is (36, 34) and the radius half of 62, 31. The arc runs 2.5 inside that, at 28.5,
    // and the body radius is 22. Position 0.5 gives kStart + 0.5 * 1.5 pi = 2 pi.
    const auto k = knobGeometry (0, 0, 72, 68, 0.5f, kStart, kEnd);
    EXPECT_FLOAT_EQ (k.cx, 36.0f);
    EXPECT_FLOAT_EQ (k.cy, 34.0f);
    EXPECT_FLOAT_EQ (k.radius, 31.0f);
    EXPECT_FLOAT_EQ (k.arcRadius, 28.5f);
    EXPECT_FLOAT_EQ (k.knobRadius, 22.0f);
    EXPECT_FLOAT_EQ (k.angle, 2.0f * juce::MathConstants<float>::pi);

    // A 4 x 4 box at (10, 20) collapses to zero size at (13, 23), so the radius is 0 rather than
    // negative; position 1 still maps exactly to kEnd.
    const auto offset = knobGeometry (10, 20, 4, 4, 1.0f, kStart, kEnd); // smaller than the inset
    EXPECT_FLOAT_EQ (offset.cx, 13.0f);
    EXPECT_FLOAT_EQ (offset.cy, 23.0f);
    EXPECT_FLOAT_EQ (offset.radius, 0.0f);
    EXPECT_FLOAT_EQ (offset.angle, kEnd);
}

TEST (Look, KnobStateDecidesArcOutlineAndPointer)
{
    struct Case { float pos; bool enabled, hovered, arc; juce::Colour outline, pointer; };
    // Positions whose angle is 0.0101 and 0.0099 radians past kStart bracket the threshold at
    // which the value arc starts to be drawn.
    const float justOver = 0.0101f / (kEnd - kStart); // 0.0101 rad past the start
    const float justUnder = 0.0099f / (kEnd - kStart);
    // Across the cases, hover alone decides the outline (accent even on a disabled knob), while
    // disabling removes the arc and dims the pointer at any position.
    const Case cases[] = {
        { 0.0f, true, false, false, Palette::outline, Palette::white },
        { justUnder, true, false, false, Palette::outline, Palette::white },
        { justOver, true, false, true, Palette::outline, Palette::white },
        { 0.5f, true, true, true, Palette::accent, Palette::white },
        { 0.5f, false, false, false, Palette::outline, Palette::textDim },
        { 1.0f, false, true, false, Palette::accent, Palette::textDim },
    };
    for (const auto& c : cases)
    {
        const auto look = knobLook (knobGeometry (0, 0, 72, 68, c.pos, kStart, kEnd), c.enabled, c.hovered);
        EXPECT_EQ (look.valueArc, c.arc) << c.pos << " " << c.enabled << " " << c.hovered;
        EXPECT_EQ (look.outline, c.outline) << c.pos << " " << c.enabled << " " << c.hovered;
        EXPECT_EQ (look.pointer, c.pointer) << c.pos << " " << c.enabled << " " << c.hovered;
    }
}

TEST (Look, SliderLayoutPutsAFullWidthValueBoxAtTheBottom)
{
    MoravelLookAndFeel lf;
    struct Case { int w, h; juce::Rectangle<int> knob, box; };
    // The value box takes the full width and the bottom min(20, height) rows; the knob gets the
    // rest, which has zero height at 100 x 20.
    const Case cases[] = {
        { 72, 88, { 0, 0, 72, 68 }, { 0, 68, 72, 20 } },
        { 100, 20, { 0, 0, 100, 0 }, { 0, 0, 100, 20 } },
        { 50, 12, { 0, 0, 50, 0 }, { 0, 0, 50, 12 } }, // lower than 20: all value box
    };
    for (const auto& c : cases)
    {
        juce::Slider slider;
        slider.setTextBoxStyle (juce::Slider::TextBoxLeft, true, 30, 10); // ignored by the layout
        slider.setSize (c.w, c.h);
        const auto layout = lf.getSliderLayout (slider);
        EXPECT_EQ (layout.sliderBounds, c.knob) << c.w << " x " << c.h;
        EXPECT_EQ (layout.textBoxBounds, c.box) << c.w << " x " << c.h;
    }
}

TEST (Look, ComboBoxOutlineShowsFocusOnlyWhenEnabled)
{
    // Only the pair (true, true) yields accent; the other three combinations give the normal
    // outline.
    EXPECT_EQ (comboBoxOutlineColour (true, true), Palette::accent);
    EXPECT_EQ (comboBoxOutlineColour (true, false), Palette::outline);
    EXPECT_EQ (comboBoxOutlineColour (false, true), Palette::outline);
    EXPECT_EQ (comboBoxOutlineColour (false, false), Palette::outline);
}

TEST (Look, KnobsPaintTrackValueArcBodyAndPointer)
{
    MoravelLookAndFeel lf;
    // Three real sliders, at 0, at 0.5 and at 0.5 disabled, go through the full component paint;
    // lf is declared first so it outlives them.
    Knob atStart (lf, 0.0), middle (lf, 0.5), disabled (lf, 0.5, false);
    const auto start = uitest::render (atStart.slider);
    const auto mid = uitest::render (middle.slider);
    const auto off = uitest::render (disabled.slider);

    const auto geometry = knobGeometry (0, 0, 72, 68, 0.5f, kStart, kEnd);
    // The hovered case calls drawKnob directly with knobLook's hovered flag, so no mouse state has
    // to be simulated on a component.
    const auto hovered = uitest::render (72, 88, [&] (juce::Graphics& g) {
        drawKnob (g, geometry, knobLook (geometry, true, true));
    });
    // The saved strip is for inspection by eye; the assertions below read the individual renders.
    uitest::save (strip ({ start, mid, off, hovered }), "look-knobs-start-middle-disabled-hovered");

    // Start: the track all round, no amber dot at the start, the pointer down at the lower left.
    EXPECT_TRUE (uitest::colourNear (start, kStartPoint.x, kStartPoint.y, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (start, kUpperLeft.x, kUpperLeft.y, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (start, kUpperRight.x, kUpperRight.y, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (start, 26, 43, Palette::white, 8)); // pointer, 13 towards 225 degrees

    // Middle: the value arc up to twelve o'clock in the amber-orange gradient, track beyond it.
    EXPECT_TRUE (uitest::colourNear (mid, kUpperLeft.x, kUpperLeft.y, kArcMid, 6));
    EXPECT_TRUE (uitest::colourNear (mid, kUpperRight.x, kUpperRight.y, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (mid, kPointerAtTop.x, kPointerAtTop.y, Palette::white, 3));
    // The body: bgTop brightened by 0.25 (0xff415f8b) at its top to bgDeep at its bottom.
    EXPECT_TRUE (uitest::colourNear (mid, 36, 34, juce::Colour (0xff415f8b).interpolatedWith (Palette::bgDeep, 0.51f), 3));
    // y 34 is 22 rows below the body's top at 12 and halfway to its bottom at 56, hence the 0.51
    // mix above; y 54 is near the bottom and so close to bgDeep.
    EXPECT_TRUE (uitest::colourNear (mid, 36, 54, Palette::bgDeep, 6));
    EXPECT_TRUE (uitest::rgbNear (mid, kOutlineTop.x, kOutlineTop.y, Palette::outline, 8));
    // The value box spans the bottom 20 rows and shows the value in textLight.
    EXPECT_GT (uitest::countColour (mid, { 0, 68, 72, 20 }, Palette::textLight, 30), 5);

    // Disabled: track and body as usual, no value arc, a dim pointer.
    EXPECT_TRUE (uitest::colourNear (off, kUpperLeft.x, kUpperLeft.y, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (off, kPointerAtTop.x, kPointerAtTop.y, Palette::textDim, 3));
    // The disabled body must match the enabled one within 1 at its centre, so disabling leaves the
    // body as it is.
    EXPECT_TRUE (uitest::colourNear (off, 36, 34, mid.getPixelAt (36, 34), 1));

    // Under the mouse: the body outline turns accent.
    EXPECT_TRUE (uitest::rgbNear (hovered, kOutlineTop.x, kOutlineTop.y, Palette::accent, 8));
    EXPECT_TRUE (uitest::colourNear (hovered, kUpperLeft.x, kUpperLeft.y, kArcMid, 6));
}

TEST (Look, ComboBoxPaintsGradientBodyOutlineArrowAndWhiteText)
{
    MoravelLookAndFeel lf;
    juce::ComboBox box;
    box.setLookAndFeel (&lf);
    box.addItemList ({ "Akustik", "E-Gitarre" }, 1);
    box.setSelectedId (1, juce::dontSendNotification);
    box.setBounds (0, 0, 166, 28);
    const auto image = uitest::render (box);
    uitest::save (image, "look-combobox");

    // x 120 is clear of text and arrow: row 2 samples the top of the bgTop-to-bgMid gradient and
    // row 25 its bottom, while row 0 and column 0 sample the outline.
    EXPECT_TRUE (uitest::colourNear (image, 120, 2, Palette::bgTop, 4));
    EXPECT_TRUE (uitest::colourNear (image, 120, 25, Palette::bgMid, 4));
    EXPECT_TRUE (uitest::colourNear (image, 120, 0, Palette::outline, 4));
    EXPECT_TRUE (uitest::colourNear (image, 0, 14, Palette::outline, 4));
    EXPECT_TRUE (uitest::colourNear (image, 150, 13, Palette::label, 4));  // arrow, 16 from the right
    EXPECT_TRUE (uitest::colourNear (image, 150, 19, Palette::bgMid, 12)); // below the arrow's tip
    EXPECT_GT (uitest::countColour (image, { 2, 4, 80, 20 }, Palette::white, 30), 10);

    // No pressed look: a box held down paints the same body.
    const auto pressed = uitest::render (166, 28, [&] (juce::Graphics& g) {
        lf.drawComboBox (g, 166, 28, true, 0, 0, 166, 28, box);
    });
    const auto released = uitest::render (166, 28, [&] (juce::Graphics& g) {
        lf.drawComboBox (g, 166, 28, false, 0, 0, 166, 28, box);
    });
    // Sampling every fifth column and third row, the pressed and released renders must agree
    // exactly.
    for (int x = 0; x < 166; x += 5)
        for (int y = 0; y < 28; y += 3)
            EXPECT_EQ (pressed.getPixelAt (x, y), released.getPixelAt (x, y));
    // Detaches the look-and-feel before box and lf are destroyed.
    box.setLookAndFeel (nullptr);
}
