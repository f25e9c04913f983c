#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

// The colour overrides of the look-and-feel, in the order in which the constructor applies them.
extern const std::pair<int, juce::Colour> kMoravelColours[24];

// Where a rotary knob is drawn inside the rectangle the slider hands to drawRotarySlider.
struct KnobGeometry
{
    float cx = 0.0f, cy = 0.0f;
    float radius = 0.0f;     // R: half the smaller side of the area reduced by 3
    float arcRadius = 0.0f;  // centre line of the track and of the value arc
    float knobRadius = 0.0f; // the body, inside the track with a gap of 4
    float startAngle = 0.0f, endAngle = 0.0f;
    float angle = 0.0f;      // current value's angle
};

KnobGeometry knobGeometry (int x, int y, int width, int height,
                           float sliderPos, float startAngle, float endAngle) noexcept;

// The state-dependent parts of a knob: whether the value arc shows, the body outline and the pointer.
struct KnobLook
{
    bool valueArc = false;
    juce::Colour outline;
    juce::Colour pointer;
};

KnobLook knobLook (const KnobGeometry& geometry, bool enabled, bool mouseOverOrDragging) noexcept;

void drawKnob (juce::Graphics& g, const KnobGeometry& geometry, const KnobLook& look);

// Combo box outline: accent only while the box (or a child) has the focus and the box is enabled.
juce::Colour comboBoxOutlineColour (bool hasKeyboardFocus, bool enabled) noexcept;

void drawComboBoxBody (juce::Graphics& g, int width, int height, juce::Colour outlineColour);

// A knob above a full-width value box of at most 20 pixels.
juce::Slider::SliderLayout knobLayout (int width, int height) noexcept;

class MoravelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MoravelLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};
