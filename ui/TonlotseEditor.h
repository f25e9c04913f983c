#pragma once

#include "ChordCard.h"
#include "CircleView.h"
#include "EditorContent.h"
#include "GripView.h"
#include "MoravelLookAndFeel.h"
#include "NoteStrip.h"
#include "TimelineView.h"
#include "ViewState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class TonlotseProcessor;

// One combo box bound to a choice parameter; the attachment goes first on destruction.
struct ChoiceControl
{
    juce::ComboBox combo { juce::String() };
    juce::Label caption { juce::String(), juce::String() };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;
};

// One knob bound to a float parameter.
struct SliderControl
{
    juce::Slider slider;
    juce::Label caption { juce::String(), juce::String() };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

// The status line under the header of the left panel, from the capo and the latest analysis.
juce::String statusLineText (int capo, const AnalysisSnapshot& analysis);

// Design-space bounds of the editor's children (the window shows this space scaled by width / 1100).
struct EditorLayout
{
    static constexpr int kDesignWidth = 1100;
    static constexpr int kDesignHeight = 780;

    static juce::Rectangle<int> choiceCaption (int index) noexcept;
    static juce::Rectangle<int> choiceCombo (int index) noexcept;
    static juce::Rectangle<int> knobCaption (juce::Rectangle<int> fineTuningArea, int index) noexcept;
    static juce::Rectangle<int> knobSlider (juce::Rectangle<int> fineTuningArea, int index) noexcept;
};

class TonlotseEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    using Content = EditorContent;

    static constexpr int kDesignWidth = EditorLayout::kDesignWidth;
    static constexpr int kDesignHeight = EditorLayout::kDesignHeight;
    static constexpr int kTimerIntervalMs = 33;
    static constexpr int kCopyFeedbackTicks = 45;
    static constexpr int kTooltipDelayMs = 600;

    explicit TonlotseEditor (TonlotseProcessor& p);
    ~TonlotseEditor() override;

    void paint (juce::Graphics&) override {}
    void resized() override;

    // The tick: copies what the processor publishes and refreshes every view.
    void timerCallback() override;

private:
    friend struct TonlotseEditorTestAccess;

    void setupChoice (ChoiceControl& row, const juce::String& identifier, const juce::String& captionText,
                      const juce::String& tooltip);
    void setupSlider (SliderControl& row, const juce::String& identifier, const juce::String& captionText,
                      const juce::String& tooltip);
    void onCopyClicked();
    void onClearClicked();

    TonlotseProcessor& processor;
    MoravelLookAndFeel lookAndFeel;
    Content content;
    juce::TooltipWindow tooltipWindow { this, kTooltipDelayMs };
    juce::HyperlinkButton linkButton;
    juce::TextButton copyButton;
    juce::TextButton clearButton;
    ViewState viewState;
    ChordCard chordCard;
    GripView gripView;
    CircleView circleView;
    NoteStrip noteStrip;
    TimelineView timelineView;
    std::array<ChoiceControl, 7> choiceRows;
    std::array<SliderControl, 4> sliderRows;
    int copyFeedbackTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonlotseEditor)
};
