/*
 * Checks the processor's setup apart from the analysis itself: which bus layouts it accepts, how
 * currentSettings turns parameters into engine settings, what prepareToPlay resets, and which
 * blocks are passed over without analysis. It also checks where the first history entry after a
 * prepare starts. Most tests reach private state through TonlotseProcessorTestAccess and drive
 * hops with publishHop, so switching and history need no audio. The last two tests run real blocks
 * through processBlock instead.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace processor_test;
using Access = TonlotseProcessorTestAccess;

TEST (ProcessorSetup, BusLayouts)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        const char* name;
        Set in, out;
        bool accepted;
    };
    // Only mono-to-mono or stereo-to-stereo is accepted. A disabled side, a channel-count mismatch
    // or more than two channels on both sides is refused.
    const Case cases[] = {
        { "mono to mono", Set::mono(), Set::mono(), true },
        { "stereo to stereo", Set::stereo(), Set::stereo(), true },
        { "stereo to mono", Set::stereo(), Set::mono(), false },
        { "mono to stereo", Set::mono(), Set::stereo(), false },
        { "disabled input", Set::disabled(), Set::stereo(), false },
        { "disabled output", Set::stereo(), Set::disabled(), false },
        { "surround", Set::create5point1(), Set::create5point1(), false },
        { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
    };

    TonlotseProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted);
    }

    // A layout with an input bus but no output bus at all is refused too.
    juce::AudioProcessor::BusesLayout noOutputBus;
    noOutputBus.inputBuses.add (Set::stereo());
    EXPECT_FALSE (p.isBusesLayoutSupported (noOutputBus));

    // The default layout: stereo "Input" and "Output", both enabled.
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorSetup, CurrentSettingsFromParameters)
{
    TonlotseProcessor p;
    const auto defaults = p.currentSettings();
    EXPECT_EQ (defaults.instrument, 0);
    EXPECT_EQ (defaults.vocabulary, 1);
    // smoothing is the 0–100 percent parameter divided by 100: the default 50 gives 0.5, and 73
    // below gives 0.73. tuning choice 0 ("Automatisch") means autoTuning, and speed choice 1 means
    // fastMode.
    EXPECT_FLOAT_EQ (defaults.smoothing, 0.5f);
    EXPECT_EQ (defaults.gateDb, -55.0f);
    EXPECT_TRUE (defaults.autoTuning);
    EXPECT_EQ (defaults.referenceHz, 440.0f);
    EXPECT_FALSE (defaults.fastMode);

    setParameter (p, "instrument", 3);
    setParameter (p, "vocab", 2);
    setParameter (p, "speed", 1);
    setParameter (p, "smooth", 73);
    setParameter (p, "gate", -80);
    setParameter (p, "tuning", 1);
    setParameter (p, "refhz", 432);
    const auto s = p.currentSettings();
    EXPECT_EQ (s.instrument, 3);
    EXPECT_EQ (s.vocabulary, 2);
    EXPECT_TRUE (s.fastMode);
    EXPECT_FLOAT_EQ (s.smoothing, 0.73f);
    EXPECT_EQ (s.gateDb, -80.0f);
    EXPECT_FALSE (s.autoTuning);
    // refhz lies on a 0.1 Hz grid in float, so 432 is compared with a tolerance.
    EXPECT_NEAR (s.referenceHz, 432.0f, 1e-3f);

    // Not engine settings: notation, slash, MIDI mode and capo change nothing here.
    setParameter (p, "notation", 1);
    setParameter (p, "slash", 0);
    setParameter (p, "midiout", 2);
    setParameter (p, "capo", 7);
    const auto same = p.currentSettings();
    EXPECT_EQ (same.instrument, 3);
    EXPECT_EQ (same.vocabulary, 2);
    EXPECT_TRUE (same.fastMode);
    EXPECT_FALSE (same.autoTuning);
}

TEST (ProcessorSetup, PrepareResetsRunTimeState)
{
    TonlotseProcessor p;
    EXPECT_EQ (Access::monoBufferSize (p), 0u);
    juce::MidiBuffer midi;
    // A published analysis with no field at its reset value.
    auto busy = analysisOf (kG, 11, 3.0);
    std::fill (std::begin (busy.chroma), std::end (busy.chroma), 1.0f / 12.0f);
    std::fill (std::begin (busy.notes), std::end (busy.notes), 0.5f);
    busy.lowestNote = 43;
    busy.bestProbability = 0.9f;
    for (auto& candidate : busy.candidates)
        candidate = { kG, 0.2f };
    busy.tuningCents = 12.0f;
    busy.levelDb = -20.0f;
    busy.aboveGate = true;
    busy.onset = true;
    // Publishing this hop fills the snapshot and history with values that differ from their reset
    // state, so each field checked after the prepare shows that the prepare overwrote it.
    Access::publishHop (p, busy, midi, 0);
    ASSERT_EQ (p.getHistory().size(), 1u);
    ASSERT_TRUE (p.getDisplaySnapshot().analysis.aboveGate);

    p.requestClearHistory(); // a pending request survives the prepare
    // A maximum block size of 0 still gives a one-sample mono buffer; the later prepare with 512
    // gives 512.
    p.prepareToPlay (44100.0, 0);
    EXPECT_EQ (Access::monoBufferSize (p), 1u);
    EXPECT_EQ (Access::stableChord (p), kNoChord);
    EXPECT_EQ (Access::lastValidChord (p), kNoChord);
    // The history is emptied while the clear request stays pending, so that request is consumed by
    // the next publish that gets the lock.
    EXPECT_EQ (Access::historyCount (p), 0);
    EXPECT_TRUE (Access::clearPending (p));
    const auto snap = p.getDisplaySnapshot();
    EXPECT_EQ (snap.stableChord, kNoChord);
    EXPECT_EQ (snap.lastValidChord, kNoChord);
    EXPECT_EQ (snap.resultTime, 0.0);
    // The whole analysis part is the reset snapshot.
    const auto& a = snap.analysis;
    EXPECT_EQ (a.bestChord, kNoChord);
    EXPECT_EQ (a.bestProbability, 0.0f);
    for (const auto& candidate : a.candidates)
    {
        EXPECT_EQ (candidate.chord, kNoChord);
        EXPECT_EQ (candidate.probability, 0.0f);
    }
    EXPECT_TRUE (std::all_of (std::begin (a.chroma), std::end (a.chroma), [] (float v) { return v == 0.0f; }));
    EXPECT_TRUE (std::all_of (std::begin (a.notes), std::end (a.notes), [] (float v) { return v == 0.0f; }));
    EXPECT_EQ (a.lowestNote, -1);
    EXPECT_EQ (a.bassPitchClass, -1);
    EXPECT_EQ (a.tuningCents, 0.0f);
    EXPECT_EQ (a.levelDb, -120.0f);
    EXPECT_FALSE (a.aboveGate);
    EXPECT_FALSE (a.onset);
    EXPECT_EQ (a.frameTime, 0.0);

    p.prepareToPlay (48000.0, 512);
    EXPECT_EQ (Access::monoBufferSize (p), 512u);
}

// Blocks that are not analysed still lose their incoming MIDI and their surplus channels.
TEST (ProcessorSetup, BlocksThatAreNotAnalysed)
{
    TonlotseProcessor p;
    juce::MidiBuffer midi;
    // Three channels against the two-channel buses: the third is surplus and must come out zeroed
    // from every block.
    juce::AudioBuffer<float> buffer (3, 256);

    auto fill = [&] {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.25f * (float) (ch + 1));
        midi.clear();
        // A note-on at sample 3 stands for incoming host MIDI, which each block must drop whether
        // it is analysed or not.
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 3);
    };
    // Input samples the engine has taken: whole decimated samples times the decimation factor,
    // plus the phase into the next one. It is zero when nothing was fed and 128 after one
    // 128-sample block.
    auto fedSamples = [&] { return Access::engine (p).decimatedCount * Access::engine (p).decimation + Access::engine (p).decimationPhase; };

    // Before the first prepare nothing is analysed.
    fill();
    p.processBlock (buffer, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (buffer.getSample (0, 10), 0.25f); // inputs pass through
    EXPECT_EQ (buffer.getSample (1, 10), 0.5f);
    EXPECT_EQ (buffer.getSample (2, 10), 0.0f);   // the surplus channel is cleared

    p.prepareToPlay (44100.0, 128);
    fill();
    p.processBlock (buffer, midi); // longer than the prepared maximum
    EXPECT_TRUE (midi.isEmpty());
    // A block longer than the prepared maximum is skipped whole, not analysed in part.
    EXPECT_EQ (fedSamples(), 0);
    EXPECT_EQ (buffer.getSample (2, 0), 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    fill();
    // A zero-sample block feeds nothing, but its MIDI is still cleared.
    p.processBlock (empty, midi);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (fedSamples(), 0);

    juce::AudioBuffer<float> fits (2, 128);
    fits.clear();
    // A block of exactly the prepared maximum is analysed, and all 128 samples reach the engine.
    p.processBlock (fits, midi);
    EXPECT_EQ (fedSamples(), 128);
}

// After a prepare the history is empty until the first hop; that hop starts one entry (no chord)
// whose start and end are its frame time, negative since the frame's centre lies before the first
// sample.
TEST (ProcessorSetup, FirstEntryAfterPrepareStartsAtANegativeTime)
{
    TonlotseProcessor p;
    p.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;

    p.processBlock (buffer, midi); // 512 inputs: no hop yet (one per 1024 at 44.1 kHz)
    EXPECT_TRUE (p.getHistory().empty());

    // The second 512 samples complete the 1024 needed, so this block gives the first hop.
    p.processBlock (buffer, midi);
    const auto h = p.getHistory();
    ASSERT_EQ (h.size(), 1u);
    EXPECT_EQ (h[0].chord, kNoChord);
    EXPECT_EQ (h[0].start, h[0].end);
    EXPECT_LT (h[0].start, 0.0);
    // The snapshot's result time equals the entry's start, which shows that the same hop filled
    // both.
    EXPECT_EQ (p.getDisplaySnapshot().resultTime, h[0].start);
}
