#pragma once

#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The header's title between two rules, for a title of measured width tw.
struct TitleBand
{
    float bandWidth = 0.0f;
    float titleX = 0.0f;  // where the title starts
    int textX = 0;        // titleX rounded: where the text is drawn
    juce::Rectangle<float> leftRule, rightRule;
};

TitleBand titleBand (float titleWidth) noexcept;

// Width of a text laid out on one line: the bounding box of its glyphs, spaces included.
float singleLineTextWidth (const juce::Font& font, const juce::String& text);

juce::ColourGradient windowBackgroundGradient (float width, float height);
juce::ColourGradient topBarGradient (float width);

juce::Rectangle<float> panelTitleBounds (juce::Rectangle<int> panel) noexcept;
juce::Rectangle<float> statusTextBounds (juce::Rectangle<int> analysisPanel) noexcept;

// The badge from SVG text; null when the text does not parse.
std::unique_ptr<juce::Drawable> parseBadge (const juce::String& svgText);

// The box the badge is fitted by: its SVG view box.
juce::Rectangle<float> badgeViewBox (const juce::Drawable& badge);

// The window-filling component: background, header with badge and wordmark, settings panels and
// the status line. The editor places every control and view on it.
class EditorContent : public juce::Component
{
public:
    EditorContent();                                  // the compiled-in badge
    explicit EditorContent (const juce::String& badgeSvgText);
    ~EditorContent() override;

    void paint (juce::Graphics& g) override;

    std::unique_ptr<juce::Drawable> badge;
    juce::Rectangle<int> analysisArea;
    juce::Rectangle<int> fineTuningArea;
    juce::String statusText;

    static constexpr float kHeaderX = 122.0f; // text column right of the badge
    static inline const juce::Rectangle<float> kBadgeBox { 18.0f, 12.0f, 88.0f, 88.0f };

private:
    // Background, header and panels: everything of paint but the status line.
    void paintBackground (juce::Graphics& g) const;

    struct BackgroundKey
    {
        int width = 0, height = 0;
        juce::Rectangle<int> analysis, fineTuning;
        float scale = 0.0f;
        const juce::Drawable* badge = nullptr;
        bool operator== (const BackgroundKey& o) const noexcept
        {
            return width == o.width && height == o.height && analysis == o.analysis && fineTuning == o.fineTuning
                && scale == o.scale && badge == o.badge;
        }
    };
    juce::Image background; // paintBackground's result at the last size and pixel scale
    BackgroundKey backgroundKey;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorContent)
};
