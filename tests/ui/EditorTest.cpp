/*
 * Tests the editor against a real processor: child layout and scaling, controls set from parameter
 * values, the status line, the copy button and the timer tick that copies processor state into the
 * view state. Audio comes from GuitarSynth strumming chord shapes and is fed through processBlock
 * in 512-sample blocks at 48 kHz. One tick() then calls the editor's timerCallback directly, so no
 * message loop is needed. The order is: SetUp prepares the processor, open() builds the editor,
 * and parameters or audio change before tick() is called. TonlotseEditorTestAccess reads editor
 * members by reference.
 */
#include "GuitarSynth.h"
#include "TonlotseEditor.h"
#include "TonlotseProcessor.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Reaches into the editor's members, as the tick and the layout see them.
struct TonlotseEditorTestAccess
{
    // Valid only while the fixture's editor exists; open() hands one out right after creating it.
    TonlotseEditor& e;
    TonlotseEditor::Content& content() { return e.content; }
    ViewState& viewState() { return e.viewState; }
    juce::TextButton& copyButton() { return e.copyButton; }
    juce::TextButton& clearButton() { return e.clearButton; }
    juce::HyperlinkButton& linkButton() { return e.linkButton; }
    ChoiceControl& choice (int i) { return e.choiceRows[(size_t) i]; }
    SliderControl& knob (int i) { return e.sliderRows[(size_t) i]; }
    juce::Component& view (int i)
    {
        // Index order 0 to 4 matches the bounds list in ChildrenSitAtTheirDesignBounds.
        juce::Component* views[] = { &e.chordCard, &e.gripView, &e.circleView, &e.noteStrip, &e.timelineView };
        return *views[i];
    }
    NoteStrip& noteStrip() { return e.noteStrip; }
    int copyFeedbackTicks() const { return e.copyFeedbackTicks; }
    void tick() { e.timerCallback(); }
    // What a mouse click on the button runs (triggerClick would post it to the message loop).
    void click (juce::Button& b) { b.onClick(); }
};

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

void setParameter (TonlotseProcessor& p, const char* id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    // The plain value is converted to the parameter's normalised 0..1 range; the notifying call is
    // used so the processor's parameter state reflects the new value.
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

// Feeds mono guitar audio (duplicated to stereo) through processBlock.
void play (TonlotseProcessor& p, const std::vector<float>& mono)
{
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < mono.size(); start += kBlock)
    {
        // The last block may be shorter: 2 s at 48 kHz is 96000 samples, 187 full blocks and one
        // of 256.
        const int n = (int) std::min<size_t> (kBlock, mono.size() - start);
        // Resizes without reallocating and without keeping or clearing old samples, since both
        // channels are overwritten next.
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, mono.data() + start, n);
        p.processBlock (buffer, midi);
    }
}

std::vector<float> strummed (const std::vector<std::string>& shapes, double secondsEach, float level = 0.5f)
{
    GuitarOptions options;
    options.sampleRate = kRate;
    options.level = level;
    GuitarSynth guitar (options);
    guitar.progression (shapes, secondsEach);
    // Total length is one slot per shape, for example four shapes at 2 s give 8 s.
    return guitar.render (secondsEach * (double) shapes.size());
}

struct EditorFixture : ::testing::Test
{
    TonlotseProcessor processor;
    std::unique_ptr<TonlotseEditor> editor;

    // The processor is prepared before any editor is created from it.
    void SetUp() override { processor.prepareToPlay (kRate, kBlock); }
    // Destroys the editor first, while the processor it was built on still exists.
    void TearDown() override { editor.reset(); }

    TonlotseEditorTestAccess open()
    {
        editor = std::make_unique<TonlotseEditor> (processor);
        return { *editor };
    }
};
} // namespace

TEST_F (EditorFixture, ChildrenSitAtTheirDesignBounds)
{
    auto a = open();
    EXPECT_EQ (editor->getWidth(), 1100);
    EXPECT_EQ (editor->getHeight(), 780);
    EXPECT_EQ (a.content().getBounds(), juce::Rectangle<int> (0, 0, 1100, 780));

    // Chord card, grip view, circle, note strip and timeline, in the order view() returns them.
    const juce::Rectangle<int> fixed[] = { { 16, 112, 470, 300 }, { 494, 112, 250, 300 }, { 752, 112, 332, 300 },
                                           { 16, 420, 1068, 96 }, { 16, 524, 1068, 96 } };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (a.view (i).getBounds(), fixed[i]) << "view " << i;
    EXPECT_EQ (a.linkButton().getBounds(), juce::Rectangle<int> (18, 8, 330, 92));
    EXPECT_EQ (a.copyButton().getBounds(), juce::Rectangle<int> (852, 20, 230, 32));
    EXPECT_EQ (a.clearButton().getBounds(), juce::Rectangle<int> (852, 58, 230, 32));
    EXPECT_EQ (a.content().analysisArea, juce::Rectangle<int> (16, 628, 690, 140));
    EXPECT_EQ (a.content().fineTuningArea, juce::Rectangle<int> (714, 628, 370, 140));

    const juce::Rectangle<int> captions[] = { { 28, 658, 174, 16 }, { 206, 658, 234, 16 }, { 444, 658, 116, 16 },
                                              { 564, 658, 132, 16 }, { 28, 712, 174, 16 }, { 206, 712, 234, 16 },
                                              { 444, 712, 116, 16 } };
    const juce::Rectangle<int> combos[] = { { 32, 675, 166, 28 }, { 210, 675, 226, 28 }, { 448, 675, 108, 28 },
                                            { 568, 675, 124, 28 }, { 32, 729, 166, 28 }, { 210, 729, 226, 28 },
                                            { 448, 729, 108, 28 } };
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ (a.choice (i).caption.getBounds(), captions[i]) << "choice " << i;
        EXPECT_EQ (a.choice (i).combo.getBounds(), combos[i]) << "choice " << i;
        EXPECT_EQ (a.choice (i).caption.getParentComponent(), &a.content());
    }
    for (int i = 0; i < 4; ++i)
    {
        // Knob columns are 88 wide from x 722; each slider is inset 8 and sits below an 18-pixel
        // caption.
        EXPECT_EQ (a.knob (i).caption.getBounds(), juce::Rectangle<int> (722 + 88 * i, 656, 88, 18)) << "knob " << i;
        EXPECT_EQ (a.knob (i).slider.getBounds(), juce::Rectangle<int> (730 + 88 * i, 674, 72, 88)) << "knob " << i;
    }
}

// The content keeps its 1100×780 bounds and is scaled by width/1100 instead: 825 gives 0.75 and
// 2200 gives 2.
TEST_F (EditorFixture, ContentScalesByWidthWithinTheLimits)
{
    open();
    const std::pair<juce::Point<int>, float> cases[] = { { { 825, 585 }, 0.75f }, { { 2200, 1560 }, 2.0f },
                                                         { { 1100, 780 }, 1.0f } };
    for (auto [size, scale] : cases)
    {
        editor->setSize (size.x, size.y);
        TonlotseEditorTestAccess a { *editor };
        EXPECT_TRUE (a.content().getTransform() == juce::AffineTransform::scale (scale)) << size.x;
        EXPECT_EQ (a.content().getBounds(), juce::Rectangle<int> (0, 0, 1100, 780));
    }
    // Smaller than the limits: the constrainer keeps the ratio and the minimum.
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 825);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1560);
    // The constrainer locks the 1100:780 ratio between 825 wide and 1560 tall.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1100.0 / 780.0);
}

TEST_F (EditorFixture, ControlsShowTheCurrentParameterValuesWhenOpened)
{
    // Set before open(), so the controls must pick these values up when they are built.
    setParameter (processor, "instrument", 2.0f);
    setParameter (processor, "midiout", 1.0f);
    setParameter (processor, "gate", -40.0f);
    setParameter (processor, "capo", 3.0f);
    auto a = open();

    // Combo ids are the choice index plus one: instrument 2 gives id 3 and midiout 1 gives id 2.
    const int expectedIds[7] = { 3, 2, 1, 1, 1, 2, 2 }; // instrument, vocab, speed, tuning, notation, slash, midiout
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (a.choice (i).combo.getSelectedId(), expectedIds[i]) << "choice " << i;
    EXPECT_EQ (a.choice (1).combo.getNumItems(), 3);
    EXPECT_EQ (a.choice (1).combo.getItemText (2), juce::String::fromUTF8 ("Erweitert (+ 9, m7b5, dim7 \xe2\x80\xa6)"));

    // Knobs left unset show defaults: smoothing 50 and reference pitch 440.
    EXPECT_DOUBLE_EQ (a.knob (0).slider.getValue(), 50.0);
    EXPECT_DOUBLE_EQ (a.knob (1).slider.getValue(), -40.0);
    EXPECT_DOUBLE_EQ (a.knob (2).slider.getValue(), 440.0);
    EXPECT_DOUBLE_EQ (a.knob (3).slider.getValue(), 3.0);
    EXPECT_EQ (a.knob (3).slider.getTextFromValue (3.0), "3. Bund");
    EXPECT_EQ (a.knob (0).caption.getText(), juce::String::fromUTF8 ("Gl\xc3\xa4ttung"));
    EXPECT_EQ (a.choice (6).caption.getText(), "MIDI-AUSGABE");
}

TEST (EditorStatusLine, ThreeStates)
{
    struct Case
    {
        int capo;
        bool aboveGate;
        float level;
        const char* text;
    };
    // A nonzero capo wins whatever the level. With capo 0 the hint appears at -60 dB below the
    // gate, but at -119 and -120 dB the line stays empty, as it does above the gate.
    const Case cases[] = {
        { 3, true, -20.0f, "Kapodaster im 3. Bund: Griffbild zeigt die gegriffene Form" },
        { 3, false, -60.0f, "Kapodaster im 3. Bund: Griffbild zeigt die gegriffene Form" },
        { 0, false, -60.0f, "Signal unter der Schwelle \xe2\x80\x93 lauter spielen oder Schwelle senken" },
        { 0, false, -119.0f, "" },
        { 0, false, -120.0f, "" },
        { 0, true, -30.0f, "" },
    };
    for (const auto& c : cases)
    {
        AnalysisSnapshot analysis;
        analysis.aboveGate = c.aboveGate;
        analysis.levelDb = c.level;
        EXPECT_EQ (statusLineText (c.capo, analysis), juce::String::fromUTF8 (c.text)) << c.capo << " " << c.level;
    }
}

TEST_F (EditorFixture, TickFollowsTheProcessor)
{
    auto a = open();
    // Fresh: no chord, no history, German notation, slash on, capo 0, empty status.
    EXPECT_EQ (a.viewState().snapshot.stableChord, kNoChord);
    EXPECT_TRUE (a.viewState().history.empty());
    EXPECT_EQ (a.viewState().international, 0);
    EXPECT_TRUE (a.viewState().slash);
    EXPECT_EQ (a.viewState().capo, 0);
    EXPECT_TRUE (a.content().statusText.isEmpty());

    // Two seconds of x32010 must settle on C major (index 0) and add it to the history.
    play (processor, strummed ({ "x32010" }, 2.0));
    a.tick();
    EXPECT_EQ (a.viewState().snapshot.stableChord, 0); // C major
    ASSERT_FALSE (a.viewState().history.empty());
    EXPECT_EQ (a.viewState().history.back().chord, 0);
    // Note strip levels start at MIDI 36, so C3 (48) sits at index 12.
    EXPECT_GT (a.noteStrip().getLevels()[48 - 36], 0.0f); // C3 sounds in x32010

    // Notation, slash and capo reach the view state at the next tick; the status line follows the capo.
    setParameter (processor, "notation", 1.0f);
    setParameter (processor, "slash", 0.0f);
    setParameter (processor, "capo", 3.0f);
    a.tick();
    EXPECT_EQ (a.viewState().international, 1);
    EXPECT_FALSE (a.viewState().slash);
    EXPECT_EQ (a.viewState().capo, 3);
    EXPECT_EQ (a.content().statusText, "Kapodaster im 3. Bund: Griffbild zeigt die gegriffene Form");

    // A pending clear request empties the history copy although the chord is still shown.
    processor.requestClearHistory();
    a.tick();
    EXPECT_TRUE (a.viewState().history.empty());
    EXPECT_EQ (a.viewState().snapshot.stableChord, 0);
}

TEST_F (EditorFixture, SignalUnderTheGateShowsTheHint)
{
    auto a = open();
    play (processor, strummed ({ "x32010" }, 1.0, 0.0005f)); // about -66 dBFS peak: under the -55 dB gate
    a.tick();
    EXPECT_FALSE (a.viewState().snapshot.analysis.aboveGate);
    EXPECT_EQ (a.content().statusText,
               juce::String::fromUTF8 ("Signal unter der Schwelle \xe2\x80\x93 lauter spielen oder Schwelle senken"));
}

TEST_F (EditorFixture, ReferencePitchKnobFollowsTheTuningMode)
{
    auto a = open();
    // The reference-pitch knob is enabled only while tuning is 1, and each tick re-reads it.
    EXPECT_FALSE (a.knob (2).slider.isEnabled());
    setParameter (processor, "tuning", 1.0f);
    a.tick();
    EXPECT_TRUE (a.knob (2).slider.isEnabled());
    setParameter (processor, "tuning", 0.0f);
    a.tick();
    EXPECT_FALSE (a.knob (2).slider.isEnabled());
}

TEST_F (EditorFixture, CopyFeedbackLastsFortyFiveTicksAndRestarts)
{
    auto a = open();
    const auto normal = juce::String ("AKKORDFOLGE KOPIEREN");
    EXPECT_EQ (a.copyButton().getButtonText(), normal);

    // With no chords yet, the feedback text says so and the countdown starts at 45.
    a.click (a.copyButton());
    EXPECT_EQ (a.copyButton().getButtonText(), "NOCH KEINE AKKORDE");
    EXPECT_EQ (a.copyFeedbackTicks(), 45);
    // After 44 ticks the feedback is still shown; the 45th tick restores the normal text.
    for (int i = 0; i < 44; ++i)
        a.tick();
    EXPECT_EQ (a.copyButton().getButtonText(), "NOCH KEINE AKKORDE");
    a.tick();
    EXPECT_EQ (a.copyButton().getButtonText(), normal);

    // A progression, then two clicks: the second restarts the count and the clipboard holds the text.
    play (processor, strummed ({ "320003", "xx0232", "022000", "x32010" }, 2.0));
    a.click (a.copyButton());
    for (int i = 0; i < 30; ++i)
        a.tick();
    // The second click, 30 ticks in, resets the count to 45, so the feedback lasts 44 further
    // ticks rather than 15.
    a.click (a.copyButton());
    EXPECT_EQ (a.copyButton().getButtonText(), juce::String::fromUTF8 ("KOPIERT \xe2\x9c\x93"));
    for (int i = 0; i < 44; ++i)
        a.tick();
    EXPECT_EQ (a.copyButton().getButtonText(), juce::String::fromUTF8 ("KOPIERT \xe2\x9c\x93"));
    a.tick();
    EXPECT_EQ (a.copyButton().getButtonText(), normal);

    // The shapes G, D, Em and C come out in play order, one bar each.
    EXPECT_EQ (processor.getProgressionText(), "| G | D | Em | C |");
    // The X11 clipboard needs a display (the test script starts Xvfb for the whole run).
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no display: clipboard not checked";
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), "| G | D | Em | C |");
}

// The whole window after a progression, saved for a look: card, diagram, circle, timeline and strip show C.
TEST_F (EditorFixture, RendersTheWholeWindowAfterAProgression)
{
    auto a = open();
    play (processor, strummed ({ "320003", "xx0232", "022000", "x32010" }, 2.0));
    a.tick();
    EXPECT_EQ (a.viewState().snapshot.stableChord, 0);

    // Whole editor painted at scale 1 and saved; only two coarse pixel checks follow.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getWidth(), 1100);
    EXPECT_EQ (image.getHeight(), 780);
    uitest::save (image, "editor-progression");

    // Top bar starts amber at the left edge; the background below it is navy, not black.
    const auto top = image.getPixelAt (1, 1);
    EXPECT_GT (top.getRed(), 200);
    const auto bg = image.getPixelAt (550, 105);
    // Below the three-row top bar the background must be more blue than red.
    EXPECT_GT (bg.getBlue(), bg.getRed());
}
