#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace processor_test;
using Access = TonlotseProcessorTestAccess;

namespace
{
struct Pair
{
    int chord;
    int bass;
};

constexpr Pair G { kG, -1 }, GoverB { kG, kBassB }, D { kD, -1 }, Em { kEm, -1 }, NC { kNoChord, -1 };

std::vector<Pair> repeat (Pair p, int n) { return std::vector<Pair> ((size_t) n, p); }

std::vector<Pair> concat (std::initializer_list<std::vector<Pair>> parts)
{
    std::vector<Pair> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

// Feeds the engine's decisions (chord, sustained bass) hop by hop.
void runHops (TonlotseProcessor& p, const std::vector<Pair>& hops, juce::MidiBuffer& midi)
{
    for (const auto& h : hops)
        Access::publishHop (p, analysisOf (h.chord, h.bass), midi, 0);
}
} // namespace

// The stable chord after a run of hops, from a fresh processor (no chord stable).
TEST (Hysteresis, SwitchTable)
{
    struct Case
    {
        const char* name;
        bool slash;
        std::vector<Pair> hops;
        Pair stable;
        int candidateCount;
    };
    const Case cases[] = {
        { "first chord switches at once", true, { G }, G, 1 },
        { "no chord on a fresh processor stays none", true, repeat (NC, 3), NC, 0 },
        { "five agreeing hops switch", true, concat ({ { G }, repeat (D, 5) }), D, 5 },
        { "four do not", true, concat ({ { G }, repeat (D, 4) }), G, 4 },
        { "the old chord again resets the count", true, concat ({ { G }, repeat (D, 4), { G } }), G, 0 },
        { "a different chord restarts the count", true, concat ({ { G }, repeat (D, 4), repeat (Em, 4) }), G, 4 },
        { "alternating never switches", true, concat ({ { G }, { D, Em, D, Em, D, Em, D, Em, D, Em, D, Em } }), G, 1 },
        { "five hops of no chord switch to none", true, concat ({ { G }, repeat (NC, 5) }), NC, 5 },
        { "four hops of no chord do not", true, concat ({ { G }, repeat (NC, 4) }), G, 4 },
        { "a bass-only change needs ten", true, concat ({ { G }, repeat (GoverB, 10) }), GoverB, 10 },
        { "nine are not enough", true, concat ({ { G }, repeat (GoverB, 9) }), G, 9 },
        { "back from G/B to G needs ten as well", true, concat ({ { G }, repeat (GoverB, 10), repeat (G, 9) }), GoverB, 9 },
        { "back from G/B to G after ten", true, concat ({ { G }, repeat (GoverB, 10), repeat (G, 10) }), G, 10 },
        { "slash off: a bass is never taken", false, concat ({ { G }, repeat (GoverB, 20) }), G, 0 },
        { "slash off: a first chord with bass comes without it", false, { GoverB }, G, 1 },
        { "a bass that is not a chord tone is ignored", true, { { kG, 0 } }, G, 1 },
        { "a bass equal to the root is ignored", true, { { kG, 7 } }, G, 1 },
        { "a single note never gets a bass", true, { { kSingleE, 11 } }, { kSingleE, -1 }, 1 },
        { "no chord never gets a bass", true, concat ({ { G }, repeat ({ kNoChord, 11 }, 5) }), NC, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonlotseProcessor p;
        setParameter (p, "slash", c.slash ? 1.0f : 0.0f);
        juce::MidiBuffer midi;
        runHops (p, c.hops, midi);
        EXPECT_EQ (Access::stableChord (p), c.stable.chord);
        EXPECT_EQ (Access::stableBass (p), c.stable.bass);
        EXPECT_EQ (Access::candidateCount (p), c.candidateCount);
    }
}

TEST (Hysteresis, TurningSlashOffWhileASlashChordIsStableIsABassOnlyChange)
{
    TonlotseProcessor p;
    juce::MidiBuffer midi;
    runHops (p, concat ({ { G }, repeat (GoverB, 10) }), midi);
    ASSERT_EQ (Access::stableBass (p), kBassB);

    setParameter (p, "slash", 0.0f);
    runHops (p, repeat (GoverB, 9), midi);
    EXPECT_EQ (Access::stableBass (p), kBassB);
    runHops (p, { GoverB }, midi);
    EXPECT_EQ (Access::stableChord (p), kG);
    EXPECT_EQ (Access::stableBass (p), -1);
}

TEST (Hysteresis, LastValidChordOutlivesTheStableChord)
{
    TonlotseProcessor p;
    juce::MidiBuffer midi;
    runHops (p, concat ({ { G }, repeat (GoverB, 10), repeat (NC, 5) }), midi);
    EXPECT_EQ (Access::stableChord (p), kNoChord);
    const auto snap = p.getDisplaySnapshot();
    EXPECT_EQ (snap.stableChord, kNoChord);
    EXPECT_EQ (snap.lastValidChord, kG);
    EXPECT_EQ (snap.lastValidBass, kBassB);
}

// The notes sent on a switch from no chord, per mode.
TEST (ChordMidi, NotesPerModeAndChord)
{
    struct Case
    {
        const char* name;
        int mode;
        Pair chord;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { "C major, Akkord", 1, { kC, -1 }, { 36, 60, 64, 67 } },
        { "G/B, Akkord", 1, GoverB, { 47, 67, 71, 74 } },
        { "G/B, Nur Basston", 2, GoverB, { 47 } },
        { "G, Nur Basston", 2, G, { 43 } },
        { "single E, Akkord", 1, { kSingleE, -1 }, { 64 } },
        { "single E, Nur Basston", 2, { kSingleE, -1 }, { 64 } },
        { "Cmaj7, Akkord", 1, { kCmaj7, -1 }, { 36, 60, 64, 67, 71 } },
        { "Bb major (top of the range), Akkord", 1, { kBb, -1 }, { 46, 70, 74, 77 } },
        { "Bb9 (five tones, six notes), Akkord", 1, { kBb + 14, -1 }, { 46, 70, 72, 74, 77, 80 } },
        { "G, Aus", 0, G, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonlotseProcessor p;
        setParameter (p, "midiout", (float) c.mode);
        juce::MidiBuffer midi;
        Access::publishHop (p, analysisOf (c.chord.chord, c.chord.bass), midi, 17);
        ASSERT_EQ (Access::stableChord (p), c.chord.chord);

        std::vector<NoteEvent> expected;
        for (int n : c.notes)
            expected.push_back ({ true, n, 1, 96, 17 });
        EXPECT_EQ (noteEvents (midi), expected);
        EXPECT_EQ (midi.getNumEvents(), (int) c.notes.size());
        for (int n : c.notes)
            EXPECT_TRUE (Access::noteHeld (p, n));
    }
}

// A switch first turns off everything sounding (ascending, velocity 0), then turns on the new chord,
// all at the same position; a shared note goes off and on again.
TEST (ChordMidi, SwitchTurnsOffThenOn)
{
    TonlotseProcessor p;
    setParameter (p, "midiout", 1.0f);
    juce::MidiBuffer midi;
    Access::publishHop (p, analysisOf (kC), midi, 0);

    for (int i = 0; i < 4; ++i)
    {
        midi.clear();
        Access::publishHop (p, analysisOf (kEm), midi, 40 + i);
        EXPECT_TRUE (midi.isEmpty());
    }
    midi.clear();
    Access::publishHop (p, analysisOf (kEm), midi, 63);

    const std::vector<NoteEvent> expected = {
        { false, 36, 1, 0, 63 }, { false, 60, 1, 0, 63 }, { false, 64, 1, 0, 63 }, { false, 67, 1, 0, 63 },
        { true, 40, 1, 96, 63 }, { true, 64, 1, 96, 63 }, { true, 67, 1, 96, 63 }, { true, 71, 1, 96, 63 },
    };
    EXPECT_EQ (noteEvents (midi), expected);
    EXPECT_FALSE (Access::noteHeld (p, 36));
    EXPECT_TRUE (Access::noteHeld (p, 64));
}

TEST (ChordMidi, ModeChangesTakeEffectAtTheNextSwitch)
{
    TonlotseProcessor p;
    setParameter (p, "midiout", 1.0f);
    juce::MidiBuffer midi;
    Access::publishHop (p, analysisOf (kC), midi, 0);

    // "Aus" silences nothing by itself ...
    setParameter (p, "midiout", 0.0f);
    midi.clear();
    Access::publishHop (p, analysisOf (kC), midi, 0);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_TRUE (Access::noteHeld (p, 60));

    // ... the next switch sends only the note-offs.
    for (int i = 0; i < 5; ++i)
        Access::publishHop (p, analysisOf (kG), midi, 5);
    EXPECT_EQ (noteOffs (midi), (std::vector<int> { 36, 60, 64, 67 }));
    EXPECT_TRUE (noteOns (midi).empty());

    // A switch to no chord in "Akkord" also sends only note-offs.
    setParameter (p, "midiout", 1.0f);
    midi.clear();
    for (int i = 0; i < 5; ++i)
        Access::publishHop (p, analysisOf (kD), midi, 5);
    EXPECT_EQ (noteOns (midi), (std::vector<int> { 38, 62, 66, 69 }));
    midi.clear();
    for (int i = 0; i < 5; ++i)
        Access::publishHop (p, analysisOf (kNoChord), midi, 5);
    EXPECT_EQ (noteOffs (midi), (std::vector<int> { 38, 62, 66, 69 }));
    EXPECT_TRUE (noteOns (midi).empty());
    for (int n = 0; n < 128; ++n)
        EXPECT_FALSE (Access::noteHeld (p, n));
}

namespace
{
// One block of silence through processBlock or, bypassed, through processBlockBypassed.
juce::MidiBuffer processSilence (TonlotseProcessor& p, bool bypassed, int samples = 64)
{
    juce::AudioBuffer<float> buffer (2, samples);
    buffer.clear();
    juce::MidiBuffer midi;
    if (bypassed)
        p.processBlockBypassed (buffer, midi);
    else
        p.processBlock (buffer, midi);
    return midi;
}

std::vector<NoteEvent> offsAtZero (std::initializer_list<int> notes)
{
    std::vector<NoteEvent> events;
    for (int n : notes)
        events.push_back ({ false, n, 1, 0, 0 });
    return events;
}
} // namespace

// A new prepare while a chord sounds: the held notes are forgotten, and the next processed block
// switches them off at its first sample before anything else, so the next switch sends only
// note-ons. A second prepare before that block keeps them owed; an empty block does not pay them.
TEST (ChordMidi, PrepareReleasesHeldNotesInTheNextBlock)
{
    TonlotseProcessor p;
    setParameter (p, "midiout", 1.0f);
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    Access::publishHop (p, analysisOf (kC), midi, 0);

    p.prepareToPlay (48000.0, 512);
    p.prepareToPlay (44100.0, 256);
    for (int n = 0; n < 128; ++n)
        EXPECT_FALSE (Access::noteHeld (p, n));
    EXPECT_TRUE (processSilence (p, false, 0).isEmpty());

    EXPECT_EQ (noteEvents (processSilence (p, false)), offsAtZero ({ 36, 60, 64, 67 }));
    EXPECT_TRUE (processSilence (p, false).isEmpty());

    midi.clear();
    Access::publishHop (p, analysisOf (kG), midi, 9); // no chord is stable after a prepare: at once
    EXPECT_TRUE (noteOffs (midi).empty());
    EXPECT_EQ (noteOns (midi), (std::vector<int> { 43, 67, 71, 74 }));
}

// Bypassed, the plug-in switches the sounding chord off in its first bypassed block and then sends
// nothing; the audio passes through. The first hop after the bypass plays the stable chord again,
// unless that hop switches to another chord, which then sounds instead.
TEST (ChordMidi, BypassSilencesTheChordUntilItEnds)
{
    for (bool switchAfterBypass : { false, true })
    {
        SCOPED_TRACE (switchAfterBypass);
        TonlotseProcessor p;
        setParameter (p, "midiout", 1.0f);
        p.prepareToPlay (48000.0, 512);
        juce::MidiBuffer midi;
        Access::publishHop (p, analysisOf (kC), midi, 0);
        for (int i = 0; i < 4; ++i)
            Access::publishHop (p, analysisOf (kG), midi, 0); // a switch to G is on its way

        juce::AudioBuffer<float> buffer (2, 64);
        for (int i = 0; i < 64; ++i)
        {
            buffer.setSample (0, i, 0.01f * (float) i);
            buffer.setSample (1, i, -0.5f);
        }
        midi.clear();
        p.processBlockBypassed (buffer, midi);
        EXPECT_EQ (noteEvents (midi), offsAtZero ({ 36, 60, 64, 67 }));
        EXPECT_EQ (buffer.getSample (0, 63), 0.63f);
        EXPECT_EQ (buffer.getSample (1, 63), -0.5f);
        EXPECT_TRUE (processSilence (p, true).isEmpty());
        EXPECT_EQ (Access::stableChord (p), kC);

        midi.clear();
        Access::publishHop (p, analysisOf (switchAfterBypass ? kG : kC), midi, 20);
        const std::vector<int> expected = switchAfterBypass ? std::vector<int> { 43, 67, 71, 74 }
                                                            : std::vector<int> { 36, 60, 64, 67 };
        EXPECT_EQ (noteOns (midi), expected);
        EXPECT_TRUE (noteOffs (midi).empty());

        // Announced once: the next hops send nothing.
        midi.clear();
        Access::publishHop (p, analysisOf (switchAfterBypass ? kG : kC), midi, 20);
        EXPECT_TRUE (midi.isEmpty());
    }
}

// A bypass that silenced nothing announces nothing afterwards, and a prepare during the bypass
// leaves the next chord to switch in as after any prepare.
TEST (ChordMidi, BypassWithoutSoundingNotesAnnouncesNothing)
{
    TonlotseProcessor p;
    p.prepareToPlay (48000.0, 512);
    juce::MidiBuffer midi;
    Access::publishHop (p, analysisOf (kC), midi, 0); // "Aus": stable, but nothing sounds
    setParameter (p, "midiout", 1.0f);
    EXPECT_TRUE (processSilence (p, true).isEmpty());
    Access::publishHop (p, analysisOf (kC), midi, 0);
    EXPECT_TRUE (midi.isEmpty());

    for (int i = 0; i < 5; ++i)
        Access::publishHop (p, analysisOf (kG), midi, 0);
    EXPECT_EQ (noteOns (midi), (std::vector<int> { 43, 67, 71, 74 }));
    EXPECT_EQ (noteEvents (processSilence (p, true)), offsAtZero ({ 43, 67, 71, 74 }));
    p.prepareToPlay (48000.0, 512);
    EXPECT_TRUE (processSilence (p, false).isEmpty());
    midi.clear();
    Access::publishHop (p, analysisOf (kD), midi, 0);
    EXPECT_EQ (noteOns (midi), (std::vector<int> { 38, 62, 66, 69 }));
    EXPECT_TRUE (noteOffs (midi).empty());
}

// A hop that finds the lock busy still switches and sends its MIDI; only the publish waits.
TEST (Hysteresis, BusyLockSkipsOnlyThePublish)
{
    TonlotseProcessor p;
    setParameter (p, "midiout", 1.0f);
    juce::MidiBuffer midi;
    Access::publishHop (p, analysisOf (kC, -1, 1.0), midi, 0);

    {
        const juce::SpinLock::ScopedLockType held (Access::snapshotLock (p));
        midi.clear();
        for (int i = 0; i < 5; ++i)
            Access::publishHop (p, analysisOf (kG, -1, 2.0 + i), midi, 0);
        EXPECT_EQ (Access::stableChord (p), kG);
        EXPECT_EQ (noteOns (midi), (std::vector<int> { 43, 67, 71, 74 }));
        // Not published: the display and the history still show C.
        EXPECT_EQ (Access::historyCount (p), 1);
        EXPECT_EQ (Access::historyAt (p, 1).chord, kC);
    }
    EXPECT_EQ (p.getDisplaySnapshot().stableChord, kC);

    Access::publishHop (p, analysisOf (kG, -1, 7.0), midi, 0);
    const auto snap = p.getDisplaySnapshot();
    EXPECT_EQ (snap.stableChord, kG);
    EXPECT_EQ (snap.resultTime, 7.0);
    const auto h = p.getHistory();
    ASSERT_EQ (h.size(), 2u);
    EXPECT_EQ (h[0].chord, kC);
    EXPECT_EQ (h[0].end, 1.0);
    EXPECT_EQ (h[1].chord, kG);
    EXPECT_EQ (h[1].start, 7.0); // the entry starts at the first publish that got the lock
}
