/*
 * Builds the plug-in window as a fixed 1100 x 780 design-space content component, holding the
 * cards, views and parameter controls and scaled to the window width. The constructor binds each
 * combo box and knob to a processor parameter through an attachment. A 33 ms timer copies the
 * processor's snapshot, history and notation settings into one ViewState that every view reads.
 * The copy and clear buttons act on the processor directly, and their visible results come back on
 * later ticks. EditorLayout and the Bounds constants hold all positions in design coordinates.
 */
#include "TonlotseEditor.h"

#include "TonlotseProcessor.h"

namespace
{
// The text tables hold UTF-8 byte sequences, so they are decoded explicitly rather than taken as
// plain char strings.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

struct RowText
{
    const char* identifier;
    const char* caption;
    const char* tooltip;
};

// Order matters: entry i sets up choiceRows[i], and EditorLayout places indices 0..3 on the first
// line and 4..6 on the second. Each identifier must name a parameter of the processor's value tree
// state.
const RowText kChoiceRowTexts[7] = {
    { "instrument", "INSTRUMENT",
      "Passt die Obertonmodelle an. Bei Verzerrung werden Powerchords bevorzugt, weil Terzen dort kaum noch eindeutig zu h\xc3\xb6ren sind." },
    { "vocab", "AKKORDVORRAT",
      "Welche Akkorde erkannt werden d\xc3\xbcrfen. Je kleiner der Vorrat, desto sicherer die Erkennung." },
    { "speed", "REAKTION",
      "Pr\xc3\xa4zise: Fenster 0,34 s, beste Tonaufl\xc3\xb6sung im Bass. Schnell: halbes Fenster, schnellerer Wechsel, etwas unsicherer." },
    { "tuning", "STIMMUNG",
      "Automatisch: erkennt, wie die Gitarre gegen 440 Hz verstimmt ist. Fest: der Kammerton-Regler gilt." },
    { "notation", "NOTATION", "Deutsch: H und B. International: B und Bb." },
    { "slash", "UMKEHRUNGEN",
      "Liegt ein anderer Akkordton als der Grundton im Bass, wird er angezeigt (C/E)." },
    { "midiout", "MIDI-AUSGABE",
      "Gibt den erkannten Akkord als MIDI-Noten aus (VST3), z. B. f\xc3\xbcr einen Synthesizer oder zum Mitschreiben." },
};

// Entry 2 is the knob that timerCallback enables only while the tuning choice is past its first
// entry.
const RowText kSliderRowTexts[4] = {
    { "smooth", "Gl\xc3\xa4ttung",
      "Wie z\xc3\xb6gerlich der Akkord wechselt. H\xc3\xb6her: ruhiger, niedriger: folgt jeder \xc3\x84nderung. Ein Anschlag erlaubt immer einen schnellen Wechsel." },
    { "gate", "Schwelle", "Unter diesem Pegel wird kein Akkord erkannt (Rauschen, Brummen, Pausen)." },
    { "refhz", "Kammerton", "Stimmton A4, gilt nur bei Stimmung \"Kammerton fest\"." },
    { "capo", "Kapodaster",
      "Mit Kapodaster zeigt das Griffbild die Griffform, die du tats\xc3\xa4" "chlich greifst. Der Akkordname bleibt der klingende Akkord." },
};

// This text is pure ASCII, so it is passed to the button without decoding, also when the feedback
// countdown restores it.
constexpr const char* kCopyText = "AKKORDFOLGE KOPIEREN";
constexpr const char* kCopiedText = "KOPIERT \xe2\x9c\x93";
constexpr const char* kNothingToCopyText = "NOCH KEINE AKKORDE";
constexpr const char* kClearText = "VERLAUF L\xc3\x96SCHEN";
constexpr const char* kCopyTooltip =
    "Kopiert die erkannten Akkorde als Text, z. B. \"| G | D | Em | C |\", in die Zwischenablage.";
constexpr const char* kClearTooltip = "Leert den Akkordverlauf, z. B. vor einem neuen Song.";

// Choice rows: two lines of up to four columns.
constexpr int kChoiceColumnX[4] = { 32, 210, 448, 568 };
// Columns 32..198, 210..436, 448..556 and 568..692 leave 12-pixel gaps and stay inside the
// analysis area, which ends at x 706.
constexpr int kChoiceColumnWidth[4] = { 166, 226, 108, 124 };
// Each combo starts one pixel below its 16-high caption: 658 + 16 = 674, so the combo sits at 675
// and is 28 high.
constexpr int kChoiceCaptionY[2] = { 658, 712 };
constexpr int kChoiceComboY[2] = { 675, 729 };

struct Bounds
{
    int x, y, w, h;
    juce::Rectangle<int> rect() const noexcept { return { x, y, w, h }; }
};

// These are design-space rectangles. The card row spans y 112..412, then strip, timeline and the
// two control areas follow with 8-pixel gaps. The cards, strip, timeline and fine-tuning area end
// at x 1084, 16 short of the width.
constexpr Bounds kLinkBounds { 18, 8, 330, 92 };
constexpr Bounds kCopyBounds { 852, 20, 230, 32 };
constexpr Bounds kClearBounds { 852, 58, 230, 32 };
constexpr Bounds kChordCardBounds { 16, 112, 470, 300 };
constexpr Bounds kGripBounds { 494, 112, 250, 300 };
constexpr Bounds kCircleBounds { 752, 112, 332, 300 };
constexpr Bounds kNoteStripBounds { 16, 420, 1068, 96 };
constexpr Bounds kTimelineBounds { 16, 524, 1068, 96 };
constexpr Bounds kAnalysisArea { 16, 628, 690, 140 };
constexpr Bounds kFineTuningArea { 714, 628, 370, 140 };
} // namespace

// The capo message takes precedence over the level warning. With no capo, the warning shows for a
// signal under the gate whose level is above -119 dB; otherwise the text is empty. For example,
// capo 3 gives "Kapodaster im 3. Bund: ...".
juce::String statusLineText (int capo, const AnalysisSnapshot& analysis)
{
    if (capo > 0)
        return "Kapodaster im " + juce::String (capo) + ". Bund: Griffbild zeigt die gegriffene Form";
    if (! analysis.aboveGate && analysis.levelDb > -119.0f)
        return utf8 ("Signal unter der Schwelle \xe2\x80\x93 lauter spielen oder Schwelle senken");
    return {};
}

juce::Rectangle<int> EditorLayout::choiceCaption (int index) noexcept
{
    const int line = index < 4 ? 0 : 1;
    const int column = index < 4 ? index : index - 4;
    return { kChoiceColumnX[column] - 4, kChoiceCaptionY[line], kChoiceColumnWidth[column] + 8, 16 };
}

juce::Rectangle<int> EditorLayout::choiceCombo (int index) noexcept
{
    const int line = index < 4 ? 0 : 1;
    const int column = index < 4 ? index : index - 4;
    return { kChoiceColumnX[column], kChoiceComboY[line], kChoiceColumnWidth[column], 28 };
}

juce::Rectangle<int> EditorLayout::knobCaption (juce::Rectangle<int> area, int index) noexcept
{
    // The area minus 8 pixels on each side is split into four equal columns. For the 370-wide
    // fine-tuning area the step is 354 / 4 = 88 with integer division, so knob 1's caption starts
    // at 714 + 88 + 8 = 810. The y values are fixed and ignore the area's own y.
    const int step = (area.getWidth() - 16) / 4;
    return { area.getX() + index * step + 8, 656, step, 18 };
}

juce::Rectangle<int> EditorLayout::knobSlider (juce::Rectangle<int> area, int index) noexcept
{
    const int step = (area.getWidth() - 16) / 4;
    // Each knob is inset 8 more than its caption and 16 narrower: 72 wide, from y 674 to 762, just
    // under the caption.
    return { area.getX() + index * step + 16, 674, step - 16, 88 };
}

TonlotseEditor::TonlotseEditor (TonlotseProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setLookAndFeel (&lookAndFeel);
    // All other children go into content rather than the editor, so the single scale transform in
    // resized applies to them.
    addAndMakeVisible (content);

    const juce::URL makerPage (TONLOTSE_VENDOR_URL);
    linkButton.setURL (makerPage);
    // The tooltip shows only the link's domain.
    linkButton.setTooltip (makerPage.getDomain());
    linkButton.setTitle ("Moravel Zari Website");
    content.addAndMakeVisible (linkButton);

    copyButton.setButtonText (kCopyText);
    copyButton.setTooltip (utf8 (kCopyTooltip));
    copyButton.onClick = [this] { onCopyClicked(); };
    content.addAndMakeVisible (copyButton);

    clearButton.setButtonText (utf8 (kClearText));
    clearButton.setTooltip (utf8 (kClearTooltip));
    clearButton.onClick = [this] { onClearClicked(); };
    content.addAndMakeVisible (clearButton);

    content.addAndMakeVisible (chordCard);
    content.addAndMakeVisible (gripView);
    content.addAndMakeVisible (circleView);
    content.addAndMakeVisible (noteStrip);
    content.addAndMakeVisible (timelineView);

    // Both loops index the text tables by row, so each array and its table must have the same
    // length and order.
    for (size_t i = 0; i < choiceRows.size(); ++i)
        setupChoice (choiceRows[i], kChoiceRowTexts[i].identifier, utf8 (kChoiceRowTexts[i].caption),
                     utf8 (kChoiceRowTexts[i].tooltip));
    for (size_t i = 0; i < sliderRows.size(); ++i)
        setupSlider (sliderRows[i], kSliderRowTexts[i].identifier, utf8 (kSliderRowTexts[i].caption),
                     utf8 (kSliderRowTexts[i].tooltip));

    // Once all children exist, this re-applies the look-and-feel to content and each child added
    // above.
    content.sendLookAndFeelChange();

    setResizable (true, true);
    // The limits are 0.75 and 2 times the design size. The fixed 1100 / 780 ratio keeps width and
    // height scaling together, which resized relies on because it scales by width alone.
    setResizeLimits (825, 585, 2200, 1560);
    getConstrainer()->setFixedAspectRatio (1100.0 / 780.0);
    // setSize triggers resized, which places every child.
    setSize (kDesignWidth, kDesignHeight);

    // One tick runs before the timer starts, so the views already hold a state at their first
    // paint; TimelineView draws nothing without one.
    timerCallback();
    startTimer (kTimerIntervalMs);
}

TonlotseEditor::~TonlotseEditor()
{
    // The look-and-feel is detached before the members are destroyed, because JUCE asserts when a
    // look-and-feel is deleted while still in use.
    setLookAndFeel (nullptr);
}

void TonlotseEditor::setupChoice (ChoiceControl& row, const juce::String& identifier, const juce::String& captionText,
                                  const juce::String& tooltip)
{
    auto& params = processor.parameters;
    // Items come from the parameter's own value strings, so their positions match its choices. IDs
    // start at 1 because 0 means no selection in a ComboBox.
    row.combo.addItemList (params.getParameter (identifier)->getAllValueStrings(), 1);
    row.combo.setTooltip (tooltip);
    content.addAndMakeVisible (row.combo);

    row.caption.setText (captionText, juce::dontSendNotification);
    row.caption.setColour (juce::Label::textColourId, Palette::textDim);
    content.addAndMakeVisible (row.caption);

    // The attachment is made last, after the items exist, so it can show the parameter's current
    // choice at once.
    row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (params, identifier, row.combo);
}

void TonlotseEditor::setupSlider (SliderControl& row, const juce::String& identifier, const juce::String& captionText,
                                  const juce::String& tooltip)
{
    row.slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    row.slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 92, 18);
    row.slider.setTooltip (tooltip);
    // The knob sweeps from 1.25π to 2.75π, three quarters of a turn with the gap at the bottom,
    // and stops at both ends instead of wrapping.
    row.slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    content.addAndMakeVisible (row.slider);

    row.caption.setText (captionText, juce::dontSendNotification);
    row.caption.setJustificationType (juce::Justification::centred);
    content.addAndMakeVisible (row.caption);

    // As with the combo boxes, the attachment comes after the slider is fully configured.
    row.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, identifier, row.slider);
}

void TonlotseEditor::resized()
{
    // content always keeps the design size and the transform scales it; a window 825 wide gives
    // scale 0.75. Because of the fixed aspect ratio, the height scales by the same factor.
    content.setBounds (0, 0, kDesignWidth, kDesignHeight);
    const float scale = static_cast<float> (getWidth()) / static_cast<float> (kDesignWidth);
    content.setTransform (juce::AffineTransform::scale (scale));

    linkButton.setBounds (kLinkBounds.rect());
    copyButton.setBounds (kCopyBounds.rect());
    clearButton.setBounds (kClearBounds.rect());
    chordCard.setBounds (kChordCardBounds.rect());
    gripView.setBounds (kGripBounds.rect());
    circleView.setBounds (kCircleBounds.rect());
    noteStrip.setBounds (kNoteStripBounds.rect());
    timelineView.setBounds (kTimelineBounds.rect());
    content.analysisArea = kAnalysisArea.rect();
    // fineTuningArea must be stored before the knob loop below, which lays the knobs out inside
    // it.
    content.fineTuningArea = kFineTuningArea.rect();

    for (int i = 0; i < static_cast<int> (choiceRows.size()); ++i)
    {
        choiceRows[(size_t) i].caption.setBounds (EditorLayout::choiceCaption (i));
        choiceRows[(size_t) i].combo.setBounds (EditorLayout::choiceCombo (i));
    }
    for (int i = 0; i < static_cast<int> (sliderRows.size()); ++i)
    {
        sliderRows[(size_t) i].caption.setBounds (EditorLayout::knobCaption (content.fineTuningArea, i));
        sliderRows[(size_t) i].slider.setBounds (EditorLayout::knobSlider (content.fineTuningArea, i));
    }
}

void TonlotseEditor::timerCallback()
{
    // Each tick copies the snapshot and the whole history into viewState, so the views read one
    // copy per tick rather than the processor.
    viewState.snapshot = processor.getDisplaySnapshot();
    viewState.history = processor.getHistory();
    viewState.international = processor.isInternationalNotation() ? 1 : 0;
    viewState.slash = processor.slashParam->load() > 0.5f;
    viewState.capo = juce::roundToInt (processor.capoParam->load());

    // viewState is a member, so the pointers handed to the views stay valid for the editor's
    // lifetime.
    chordCard.state = &viewState;
    chordCard.repaint();
    gripView.update (viewState);
    circleView.state = &viewState;
    circleView.repaint();
    noteStrip.update (viewState);
    timelineView.state = &viewState;
    timelineView.repaint();

    // The countdown only runs after a copy: 45 ticks of 33 ms restore the label after about 1.5 s.
    if (copyFeedbackTicks > 0 && --copyFeedbackTicks == 0)
        copyButton.setButtonText (kCopyText);

    // The raw value of a choice parameter is its index, so the knob is enabled for any tuning
    // choice after the first.
    sliderRows[2].slider.setEnabled (processor.parameters.getRawParameterValue ("tuning")->load() > 0.5f);

    const auto status = statusLineText (viewState.capo, viewState.snapshot.analysis);
    // Content is repainted only when the text changes, not on every tick.
    if (status != content.statusText)
    {
        content.statusText = status;
        content.repaint();
    }
}

void TonlotseEditor::onCopyClicked()
{
    // The clipboard receives the text even when it is empty; the button then says nothing was
    // copied instead.
    const auto text = processor.getProgressionText();
    juce::SystemClipboard::copyTextToClipboard (text);
    copyButton.setButtonText (text.isNotEmpty() ? utf8 (kCopiedText) : juce::String (kNothingToCopyText));
    // A second click restarts the countdown at 45.
    copyFeedbackTicks = kCopyFeedbackTicks;
}

void TonlotseEditor::onClearClicked()
{
    // The timeline shows the cleared history only once a later tick reads it back through
    // getHistory.
    processor.requestClearHistory();
}
