// Chord scoring and smoothing on a prepared engine, driven through chroma vectors and states set
// by hand.

#include "ChordEngine.h"
#include "EngineRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int32_t chordIndex (int32_t root, int32_t type) { return root * kChordTypesPerRoot + type; }

// Chroma of a set of pitch classes, equal shares.
std::array<float, 12> chromaOf (std::initializer_list<int> pitchClasses)
{
    std::array<float, 12> c {};
    for (int p : pitchClasses)
        c[(size_t) p] = 1.0f / (float) pitchClasses.size();
    return c;
}

struct ScoringFixture : ::testing::Test
{
    ChordEngine engine;
    void SetUp() override { prepareEngine (engine, 48000.0); }

    void setPosteriorOn (int32_t state)
    {
        std::fill (std::begin (engine.posterior), std::end (engine.posterior), 0.0f);
        engine.posterior[state] = 1.0f;
    }
};
} // namespace

TEST_F (ScoringFixture, InvalidFrameGoesToNoChordAtOnce)
{
    for (float smoothing : { 0.0f, 1.0f })
    {
        EngineSettings s;
        s.smoothing = smoothing;
        engine.applySettings (s);
        setPosteriorOn (chordIndex (7, 0));
        const float silence[12] = {};
        engine.scoreChords (silence, -1, false);
        engine.smoothChords();
        EXPECT_FALSE (engine.noChordWins);
        EXPECT_EQ (engine.snapshot.candidates[0].chord, kNoChord);
        for (int i = 1; i < 5; ++i)
        {
            EXPECT_EQ (engine.snapshot.candidates[i].chord, i - 1); // equal probabilities: lower index first
            EXPECT_NEAR (engine.snapshot.candidates[i].probability / std::exp (-60.0), 1.0, 1e-5);
        }
        EXPECT_EQ (engine.snapshot.bestChord, kNoChord);
        EXPECT_NEAR (engine.snapshot.bestProbability, 1.0f, 1e-6f);
    }
}

TEST_F (ScoringFixture, NoChordWinningHoldsThePreviousDecision)
{
    // A flat chroma fits no chord better than the no-chord state.
    std::array<float, 12> flat;
    flat.fill (1.0f / 12.0f);
    setPosteriorOn (chordIndex (0, 0));
    engine.snapshot.bestChord = chordIndex (0, 0);
    engine.snapshot.bestProbability = 0.9f;
    engine.scoreChords (flat.data(), 48, true);
    EXPECT_NEAR (engine.scores[kNoChord], 5.5 * std::log (1.0 / 12.0) - 3.0, 1e-4);
    engine.smoothChords();
    EXPECT_TRUE (engine.noChordWins);
    EXPECT_EQ (engine.snapshot.candidates[0].chord, kNoChord);
    EXPECT_EQ (engine.snapshot.bestChord, chordIndex (0, 0));
    EXPECT_EQ (engine.snapshot.bestProbability, 0.9f);
    EXPECT_EQ (engine.posterior[chordIndex (0, 0)], 1.0f);
    EXPECT_EQ (engine.previousPosterior[chordIndex (0, 0)], 1.0f);
}

TEST_F (ScoringFixture, VocabularyAndInstrumentShapeTheScores)
{
    // C7 tones: with the simple vocabulary no seventh chord may appear anywhere.
    const auto c7 = chromaOf ({ 0, 4, 7, 10 });
    EngineSettings s;
    s.vocabulary = 0;
    engine.applySettings (s);
    engine.scoreChords (c7.data(), 48, true);
    engine.smoothChords();
    for (int32_t c = 0; c < kChordTypeCount; ++c)
        if (kChordTypes[c % kChordTypesPerRoot].vocabularyLevel > 1)
        {
            ASSERT_EQ (engine.likelihoods[c], 0.0f) << c;
            ASSERT_EQ (engine.posterior[c], 0.0f) << c;
        }
    for (const auto& candidate : engine.snapshot.candidates)
        EXPECT_TRUE (candidate.chord == kNoChord || kChordTypes[candidate.chord % kChordTypesPerRoot].vocabularyLevel == 1);
    s.vocabulary = 1;
    engine.applySettings (s);
    engine.scoreChords (c7.data(), 48, true);
    EXPECT_EQ (engine.snapshot.candidates[0].chord, chordIndex (0, 4));

    // The distorted guitar favours power chords by 3.5 and single notes by 1 against the others.
    const auto e5 = chromaOf ({ 4, 11 });
    float clean[kChordTypeCount];
    for (int32_t instrument : { 0, 1, 3, 2 })
    {
        s.instrument = instrument;
        engine.applySettings (s);
        engine.scoreChords (e5.data(), 40, true);
        if (instrument != 2)
        {
            if (instrument == 0)
                std::copy (engine.scores, engine.scores + kChordTypeCount, clean);
            else
                for (int32_t c = 0; c < kChordTypeCount; ++c)
                    ASSERT_EQ (engine.scores[c], clean[c]);
            EXPECT_NE (engine.snapshot.candidates[0].chord, chordIndex (4, kPowerChordType));
            continue;
        }
        EXPECT_EQ (engine.snapshot.candidates[0].chord, chordIndex (4, kPowerChordType));
        for (int32_t c = 0; c < kChordTypeCount; ++c)
        {
            const int32_t type = c % kChordTypesPerRoot;
            const float expected = type == kPowerChordType ? 3.5f : type == kSingleNoteType ? 1.0f : 0.0f;
            ASSERT_NEAR (engine.scores[c] - clean[c], expected, 1e-5f) << c;
        }
    }
}

TEST_F (ScoringFixture, FewerThanFivePositiveStatesLeaveEmptySlots)
{
    // An unnormalised chroma far on one pitch class: only the single note keeps a probability.
    std::array<float, 12> c {};
    c[0] = 100.0f;
    engine.scoreChords (c.data(), 36, true);
    EXPECT_EQ (engine.snapshot.candidates[0].chord, chordIndex (0, kSingleNoteType));
    EXPECT_FLOAT_EQ (engine.snapshot.candidates[0].probability, 1.0f);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_EQ (engine.snapshot.candidates[i].chord, kNoChord);
        EXPECT_EQ (engine.snapshot.candidates[i].probability, 0.0f);
    }
}

TEST_F (ScoringFixture, EqualSmoothedProbabilitiesGoToTheLowerIndex)
{
    // C# major and D major, equally likely and equally probable before.
    const int32_t a = chordIndex (1, 0), b = chordIndex (2, 0);
    std::fill (std::begin (engine.posterior), std::end (engine.posterior), 0.0f);
    engine.posterior[a] = engine.posterior[b] = 0.5f;
    std::fill (std::begin (engine.likelihoods), std::end (engine.likelihoods), 0.0f);
    engine.likelihoods[a] = engine.likelihoods[b] = 1.0f;
    engine.noChordWins = false;
    engine.smoothChords();
    EXPECT_EQ (engine.snapshot.bestChord, a);
    EXPECT_EQ (engine.snapshot.bestProbability, 0.5f);
    EXPECT_EQ (engine.posterior[b], 0.5f);
}

// With every state equally likely and all probability on no chord before, each chord receives
// exactly the switch share s / n: the switch probability can be read back.
TEST_F (ScoringFixture, SwitchProbabilityFollowsSmoothingAndOnsets)
{
    const struct { float smoothing; int32_t onsetHold; double s; } cases[] = {
        { 0.0f, 0, 0.3 }, { 1.0f, 0, 0.0005 }, { 0.5f, 0, std::sqrt (0.3 * 0.0005) }, { 1.0f, 3, 0.25 }, { 0.0f, 3, 0.3 },
    };
    for (const auto& c : cases)
    {
        EngineSettings s;
        s.vocabulary = 2; // all 265 states take part
        s.smoothing = c.smoothing;
        engine.applySettings (s);
        engine.onsetHold = c.onsetHold;
        setPosteriorOn (kNoChord);
        std::fill (std::begin (engine.likelihoods), std::end (engine.likelihoods), 1.0f);
        engine.noChordWins = false;
        engine.smoothChords();
        EXPECT_NEAR (engine.posterior[chordIndex (5, 1)] * 265.0, c.s, c.s * 1e-5) << c.smoothing << " " << c.onsetHold;
        EXPECT_NEAR (engine.posterior[kNoChord], 1.0 - c.s + c.s / 265.0, 1e-6);
    }
}

// After a sure C7, C major gets a tenth of its switch share; chords not contained in C7 do not.
TEST_F (ScoringFixture, ContainedChordsSwitchInSlowly)
{
    EngineSettings s;
    s.vocabulary = 2;
    s.smoothing = 0.0f;
    engine.applySettings (s);
    engine.onsetHold = 0;
    setPosteriorOn (chordIndex (0, 4));
    std::fill (std::begin (engine.likelihoods), std::end (engine.likelihoods), 0.0f);
    engine.likelihoods[chordIndex (0, 0)] = 1.0f;
    engine.likelihoods[chordIndex (2, 0)] = 1.0f;
    engine.noChordWins = false;
    engine.smoothChords();
    EXPECT_NEAR (engine.posterior[chordIndex (0, 0)] / engine.posterior[chordIndex (2, 0)], 0.1, 1e-5);
    EXPECT_EQ (engine.snapshot.bestChord, chordIndex (2, 0));
}
