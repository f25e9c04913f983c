// The analysis hop on synthesised guitar: chords, bass, level, gate, tuning, onsets.

#include "ChordEngine.h"
#include "EngineRun.h"
#include "GuitarSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace
{
constexpr int32_t chordIndex (int32_t root, int32_t type) { return root * kChordTypesPerRoot + type; }

struct GuitarCase
{
    const char* name;
    const char* shape;   // fingering, or nullptr for the single note below
    int midiNote;        // single note, when shape is nullptr
    int32_t instrument;
    double drive;        // distortion of the synthesised guitar
    int32_t expectedChord;
    int32_t expectedLowestNote;
};

const GuitarCase kGuitarCases[] = {
    { "C", "x32010", 0, 0, 0.0, chordIndex (0, 0), 48 },
    { "G", "320003", 0, 0, 0.0, chordIndex (7, 0), 43 },
    { "D", "xx0232", 0, 0, 0.0, chordIndex (2, 0), 50 },
    { "Am", "x02210", 0, 0, 0.0, chordIndex (9, 1), 45 },
    { "Em", "022000", 0, 0, 0.0, chordIndex (4, 1), 40 },
    { "F barre", "133211", 0, 0, 0.0, chordIndex (5, 0), 41 },
    { "E7", "020100", 0, 0, 0.0, chordIndex (4, 4), 40 },
    { "Cmaj7", "x32000", 0, 0, 0.0, chordIndex (0, 5), 48 },
    { "Dsus4", "xx0233", 0, 0, 0.0, chordIndex (2, 7), 50 },
    { "E5 distorted", "022xxx", 0, 2, 3.0, chordIndex (4, 2), 40 },
    { "C/E", "032010", 0, 0, 0.0, chordIndex (0, 0), 40 },
    { "single A3", nullptr, 57, 0, 0.0, chordIndex (9, kSingleNoteType), 57 },
};

constexpr double kSilenceBefore = 0.2;
constexpr double kSoundSeconds = 0.5;

std::vector<float> renderCase (const GuitarCase& c, double rate)
{
    GuitarOptions options;
    options.sampleRate = rate;
    options.drive = c.drive;
    GuitarSynth guitar (options);
    if (c.shape != nullptr)
        guitar.strum (c.shape, kSilenceBefore, 2.0);
    else
        guitar.note (c.midiNote, kSilenceBefore, 2.0);
    return guitar.render (kSilenceBefore + kSoundSeconds);
}

float sumOf (const float* x, int n)
{
    float s = 0.0f;
    for (int i = 0; i < n; ++i)
        s += x[i];
    return s;
}

float maxOf (const float* x, int n)
{
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        m = std::max (m, x[i]);
    return m;
}
} // namespace

// Standard vocabulary; judged on the last hop after half a second of sound.
TEST (AnalysisGuitar, RecognisesChordsAndTheirBass)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        for (const auto& c : kGuitarCases)
        {
            SCOPED_TRACE (std::string (c.name) + " at " + std::to_string ((int) rate) + " Hz");
            EngineSettings settings;
            settings.instrument = c.instrument;
            ChordEngine engine;
            prepareEngine (engine, rate, settings);
            const auto hops = feed (engine, renderCase (c, rate));
            ASSERT_GT (hops.size(), 20u);
            const AnalysisSnapshot& last = hops.back();

            EXPECT_EQ (last.bestChord, c.expectedChord) << chordName (last.bestChord, -1, true, false);
            EXPECT_GT (last.bestProbability, 0.5f);
            EXPECT_EQ (last.lowestNote, c.expectedLowestNote);
            EXPECT_EQ (last.bassPitchClass, c.expectedLowestNote % 12);
            EXPECT_TRUE (last.aboveGate);
            EXPECT_EQ (maxOf (last.notes, 53), 1.0f);
            EXPECT_NEAR (sumOf (last.chroma, 12), 1.0f, 1e-5f);
            EXPECT_NEAR (last.frameTime, (256.0 * (double) hops.size() - 2048.0) / engine.analysisRate, 1e-12);
        }
    }
}

TEST (AnalysisGuitar, DigitalSilenceIsBelowTheGateAndNoChord)
{
    ChordEngine engine;
    prepareEngine (engine, 48000.0);
    const auto hops = feed (engine, std::vector<float> (48000, 0.0f));
    ASSERT_EQ (hops.size(), 46u);
    EXPECT_NEAR (hops.front().frameTime, (256.0 - 2048.0) / 12000.0, 1e-12);
    for (const auto& h : hops)
    {
        EXPECT_EQ (h.levelDb, -120.0f);
        EXPECT_FALSE (h.aboveGate);
        EXPECT_FALSE (h.onset);
        EXPECT_EQ (maxOf (h.notes, 53), 0.0f);
        EXPECT_EQ (maxOf (h.chroma, 12), 0.0f);
        EXPECT_EQ (h.lowestNote, -1);
        EXPECT_EQ (h.bassPitchClass, -1);
        EXPECT_EQ (h.tuningCents, 0.0f); // automatic tuning without evidence
        EXPECT_EQ (h.bestChord, kNoChord);
        EXPECT_NEAR (h.bestProbability, 1.0f, 1e-6f);
        // Invalid frame: no chord first, then the lowest chord indices at exp(-60) each.
        EXPECT_EQ (h.candidates[0].chord, kNoChord);
        EXPECT_NEAR (h.candidates[0].probability, 1.0f, 1e-6f);
        for (int i = 1; i < 5; ++i)
        {
            EXPECT_EQ (h.candidates[i].chord, i - 1);
            EXPECT_NEAR (h.candidates[i].probability / std::exp (-60.0), 1.0, 1e-5);
        }
    }
}

TEST (AnalysisGuitar, GateKeepsQuietSignalsOutAndIsStrict)
{
    GuitarOptions options;
    options.level = 0.0003f; // about -70 dBFS peak
    GuitarSynth guitar (options);
    guitar.strum ("x32010", 0.0, 2.0);
    const auto audio = guitar.render (1.0);

    ChordEngine engine;
    prepareEngine (engine, 48000.0);
    const auto hops = feed (engine, audio);
    const auto& h = hops.back();
    EXPECT_GT (h.levelDb, -120.0f);
    EXPECT_LT (h.levelDb, -55.0f);
    EXPECT_FALSE (h.aboveGate);
    EXPECT_EQ (maxOf (h.notes, 53), 0.0f);
    EXPECT_EQ (h.bestChord, kNoChord);

    // A gate exactly at the level of a hop keeps that hop closed; just below it, it opens.
    EngineSettings settings;
    settings.gateDb = h.levelDb;
    ChordEngine atLevel;
    prepareEngine (atLevel, 48000.0, settings);
    EXPECT_FALSE (feed (atLevel, audio).back().aboveGate);
    settings.gateDb = std::nextafter (h.levelDb, -200.0f);
    ChordEngine below;
    prepareEngine (below, 48000.0, settings);
    EXPECT_TRUE (feed (below, audio).back().aboveGate);
}

TEST (AnalysisGuitar, TuningFollowsTheGuitarOrTheReference)
{
    // A guitar tuned to A = 446 Hz is about 23.45 cents sharp.
    for (double rate : { 44100.0, 48000.0 })
    {
        GuitarOptions options;
        options.sampleRate = rate;
        options.referenceHz = 446.0;
        GuitarSynth guitar (options);
        guitar.progression ({ "320003", "x32010" }, 1.0);
        ChordEngine engine;
        prepareEngine (engine, rate);
        const auto hops = feed (engine, guitar.render());
        EXPECT_NEAR (hops.back().tuningCents, 23.45f, 5.0f) << rate;
        EXPECT_EQ (hops.back().bestChord, chordIndex (0, 0));
    }

    // A fixed reference applies in every hop, clamped to half a semitone.
    const struct { float referenceHz; float cents; float tolerance; } manual[] = {
        { 440.0f, 0.0f, 0.0f }, { 446.0f, 23.4482f, 0.001f }, { 415.0f, -50.0f, 0.0f }, { 466.0f, 50.0f, 0.0f },
        // References no control offers: zero clamps like any low one, NaN and negative ones shift nothing.
        { 0.0f, -50.0f, 0.0f }, { -440.0f, 0.0f, 0.0f }, { std::nanf (""), 0.0f, 0.0f },
    };
    for (const auto& m : manual)
    {
        EngineSettings settings;
        settings.autoTuning = false;
        settings.referenceHz = m.referenceHz;
        ChordEngine engine;
        prepareEngine (engine, 48000.0, settings);
        const auto hops = feed (engine, std::vector<float> (4096, 0.0f));
        ASSERT_FALSE (hops.empty());
        EXPECT_NEAR (hops.back().tuningCents, m.cents, m.tolerance) << m.referenceHz;
    }
}

// Samples the float range barely holds, or an infinite one, make a spectrum that overflows: such a
// frame is treated as below the gate, so the tuning evidence stays finite and follows the guitar
// again once the burst has left the frame. A longer burst of smaller samples overflows only some
// bins, to NaN, while the spectrum's maximum stays finite.
TEST (AnalysisGuitar, OverflowingBurstLeavesTheTuningEvidenceIntact)
{
    const struct { double rate; float value; double seconds = 0.01; } bursts[] = {
        { 11025.0, HUGE_VALF }, { 11025.0, 3.4e38f }, { 48000.0, 3.4e38f }, { 48000.0, -3.4e38f },
        { 48000.0, 1e36f, 0.3 },
    };
    for (const auto& b : bursts)
    {
        SCOPED_TRACE (testing::Message() << b.rate << " Hz, " << b.value);
        GuitarOptions options;
        options.sampleRate = b.rate;
        options.referenceHz = 446.0;
        GuitarSynth guitar (options);
        guitar.progression ({ "320003", "x32010", "320003", "x32010" }, 1.0);
        auto audio = guitar.render();
        const auto burstStart = (size_t) b.rate;
        std::fill (audio.begin() + (ptrdiff_t) burstStart, audio.begin() + (ptrdiff_t) (burstStart + (size_t) (b.seconds * b.rate)), b.value);

        ChordEngine engine;
        prepareEngine (engine, b.rate);
        const auto hops = feed (engine, audio);
        for (double a : engine.tuningAccumulators)
            EXPECT_TRUE (std::isfinite (a));
        for (const auto& hop : hops)
            for (float n : hop.notes)
            {
                ASSERT_TRUE (std::isfinite (n));
            }
        EXPECT_NEAR (hops.back().tuningCents, 23.45f, 5.0f);
        EXPECT_EQ (hops.back().bestChord, chordIndex (0, 0));
    }
}

// An attack after silence is an onset; it holds the switch floor for 10 hops, or 5 once the engine
// has switched to fast mode between two hops.
TEST (AnalysisGuitar, OnsetAfterSilenceAndItsHold)
{
    for (bool fast : { false, true })
    {
        SCOPED_TRACE (fast ? "switched to fast mode" : "precise mode");
        GuitarSynth guitar;
        guitar.strum ("320003", 0.5, 1.5);
        const auto audio = guitar.render();

        ChordEngine engine;
        EngineSettings settings;
        prepareEngine (engine, 48000.0, settings);

        std::vector<int32_t> holdAfterHop;
        std::vector<bool> onsets;
        std::vector<double> frameTimes;
        for (size_t i = 0; i < audio.size(); ++i)
        {
            if (fast && i == 12000) // 0.25 s: a few hops in precise mode have run
            {
                settings.fastMode = true;
                engine.applySettings (settings);
            }
            if (engine.pushSample (audio[i]))
            {
                holdAfterHop.push_back (engine.onsetHold);
                onsets.push_back (engine.snapshot.onset);
                frameTimes.push_back (engine.snapshot.frameTime);
            }
        }

        if (fast) // the frame centre moves forward by half the difference of the frame sizes
        {
            const size_t switched = 12000 / 1024;
            EXPECT_NEAR (frameTimes[switched] - frameTimes[switched - 1], (256.0 + 1024.0) / 12000.0, 1e-12);
        }

        size_t first = onsets.size();
        int count = 0;
        for (size_t i = 0; i < onsets.size(); ++i)
            if (onsets[i])
            {
                first = std::min (first, i);
                ++count;
            }
        ASSERT_LT (first, onsets.size());
        EXPECT_EQ (count, 1);
        // Within the first two hops that hear the strum (the newest samples get little window).
        const double hopEnd = (double) (first + 1) * 1024.0 / 48000.0;
        EXPECT_GE (hopEnd, 0.5);
        EXPECT_LT (hopEnd, 0.5 + 2.0 * 1024.0 / 48000.0 + 0.001);

        const int32_t hold = fast ? 5 : 10;
        for (int32_t k = 0; k < hold; ++k)
            EXPECT_EQ (holdAfterHop[first + (size_t) k], hold - 1 - k);
        EXPECT_EQ (holdAfterHop[first + (size_t) hold], 0);
    }
}

// The count of hops since the last onset stops at its largest value (years of hops) instead of
// overflowing, and an attack is still an onset after it.
TEST (AnalysisGuitar, HopsSinceOnsetSaturate)
{
    GuitarSynth guitar;
    guitar.strum ("320003", 0.2, 1.0);
    ChordEngine engine;
    prepareEngine (engine, 48000.0);
    engine.framesSinceOnset = std::numeric_limits<int32_t>::max() - 1;
    const auto hops = feed (engine, guitar.render (0.1));
    ASSERT_GE (hops.size(), 2u);
    EXPECT_EQ (engine.framesSinceOnset, std::numeric_limits<int32_t>::max());

    bool onset = false;
    for (const auto& hop : feed (engine, guitar.render (0.5)))
        onset = onset || hop.onset;
    EXPECT_TRUE (onset);
}

// Bass evidence: a lowest note that sets in after silence (no evidence) becomes the sustained bass
// on its third hop; once the frames fall below the gate the steady bass lasts six more hops.
TEST (AnalysisGuitar, BassEvidenceBuildsAndDecays)
{
    GuitarSynth guitar;
    guitar.note (45, 0.0, 4.0);
    const auto audio = guitar.render();
    const size_t second = 48000;

    ChordEngine engine;
    prepareEngine (engine, 48000.0);
    auto hops = feed (engine, { audio.begin(), audio.begin() + (long) second });
    ASSERT_EQ (hops.back().lowestNote, 45);
    ASSERT_EQ (hops.back().bassPitchClass, 9);

    std::fill (std::begin (engine.bassHistory), std::end (engine.bassHistory), 0.0f);
    hops = feed (engine, { audio.begin() + (long) second, audio.begin() + (long) (2 * second) });
    ASSERT_GT (hops.size(), 40u);
    const int32_t expectedBass[] = { -1, -1, 9 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (hops[i].lowestNote, 45);
        EXPECT_EQ (hops[i].bassPitchClass, expectedBass[i]) << "hop " << i;
    }
    EXPECT_NEAR (engine.bassHistory[9], 1.0f, 0.001f); // steady again after a second

    EngineSettings closed;
    closed.gateDb = 0.0f;
    engine.applySettings (closed);
    hops = feed (engine, { audio.begin() + (long) (2 * second), audio.begin() + (long) (3 * second) });
    // A closed gate also forgets the decomposition's warm start.
    EXPECT_EQ (maxOf (engine.templateActivations, ChordEngine::kTemplateCount), 0.0f);
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_FALSE (hops[i].aboveGate);
        EXPECT_EQ (hops[i].lowestNote, -1);
        EXPECT_EQ (hops[i].bassPitchClass, i < 6 ? 9 : -1) << "hop " << i;
    }
}
