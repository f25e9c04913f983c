/*
 * Checks the chord models that prepare builds: per-chord log profiles over the twelve pitch
 * classes for chord tones and bass, the lists of strict supersets of each chord, and the note
 * templates with their Gram matrix. Each test gets its engine from preparedEngine, which applies
 * the settings before prepare, so prepare builds the templates for the instrument asked for. The
 * templates and Gram matrix are compared bit for bit with plainTemplates, a loop-by-loop
 * recomputation. Further tests check unit-norm columns, a symmetric Gram matrix bounded by one,
 * and where the partials sit with and without stiffness.
 */
#include "ChordEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Number of templates: 53 notes times 3 decay variants, as the loops in plainTemplates lay them
// out (template t = 3 n + v).
constexpr int T = ChordEngine::kTemplateCount;

// Settings go in before prepare so that prepare builds the templates for this instrument; the
// engine is heap-allocated and returned as a unique_ptr.
std::unique_ptr<ChordEngine> preparedEngine (double rate, int instrument = 0)
{
    auto engine = std::make_unique<ChordEngine>();
    EngineSettings s;
    s.instrument = instrument;
    engine->applySettings (s);
    engine->prepare (rate);
    return engine;
}

// One expected entry per row: a chord index, a pitch class, and the expected natural-log
// probability of that pitch class in the chord profile and in the bass profile.
struct ProfileCase
{
    int chord, pitchClass;
    float chordLog, bassLog;
};

// C major, C power chord and C single note at chord tones and at one pitch class outside.
const ProfileCase kProfileCases[] = {
    { 0, 0, -1.0897f, -0.4155f },  { 0, 4, -1.2294f, -2.0025f },  { 0, 7, -1.3348f, -2.0025f },
    { 0, 2, -4.4228f, -4.8565f },  { 2, 0, -0.7059f, -0.4155f },  { 2, 7, -0.9510f, -1.3093f },
    { 2, 4, -4.4228f, -4.9618f },  { 3, 0, -0.1416f, -0.0834f },  { 3, 9, -4.4228f, -4.9236f },
};
} // namespace

TEST (ChordModels, ProfilesMatchTheExamplesAndAreDistributions)
{
    auto e = preparedEngine (48000);
    for (const auto& c : kProfileCases)
    {
        EXPECT_NEAR (e->logChordProfiles[c.chord][c.pitchClass], c.chordLog, 5e-5f) << c.chord << " " << c.pitchClass;
        EXPECT_NEAR (e->logBassProfiles[c.chord][c.pitchClass], c.bassLog, 5e-5f) << c.chord << " " << c.pitchClass;
    }

    // Every pitch class outside a chord's mask must hold exactly log(0.012), rounded to float, in
    // the chord profile.
    const auto offChord = static_cast<float> (std::log (0.012));
    for (int c = 0; c < kChordTypeCount; ++c)
    {
        double chordSum = 0.0, bassSum = 0.0;
        const int mask = chordPitchClassMask (c);
        for (int p = 0; p < 12; ++p)
        {
            // Probabilities are rebuilt with exp in double so that the sums checked below reflect
            // float rounding only in the stored logs.
            chordSum += std::exp (static_cast<double> (e->logChordProfiles[c][p]));
            bassSum += std::exp (static_cast<double> (e->logBassProfiles[c][p]));
            if ((mask & (1 << p)) == 0)
            {
                EXPECT_EQ (e->logChordProfiles[c][p], offChord) << c << " " << p;
            }

            // Every root's profile is the C profile of its type, rotated.
            const int root = c / 22, type = c % 22;
            EXPECT_EQ (e->logChordProfiles[c][(root + p) % 12], e->logChordProfiles[type][p]) << c;
            EXPECT_EQ (e->logBassProfiles[c][(root + p) % 12], e->logBassProfiles[type][p]) << c;
        }
        // Both profiles of every chord must be probability distributions over the 12 pitch
        // classes, summing to 1 within 1e-6.
        EXPECT_NEAR (chordSum, 1.0, 1e-6) << c;
        EXPECT_NEAR (bassSum, 1.0, 1e-6) << c;
    }
}

TEST (ChordModels, SupersetListsHoldTheStrictSupersetsOnce)
{
    auto e = preparedEngine (48000);
    // The second pass runs after a prepare at 44100, so it shows that preparing again rebuilds the
    // lists instead of appending to them.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE (pass);
        // Chord 0 is C major; its strict supersets are listed in ascending index order.
        EXPECT_EQ (e->supersets[0], (std::vector<int16_t> { 4, 5, 11, 13, 14, 15, 125, 204, 214 }));
        EXPECT_EQ (e->supersets[4], (std::vector<int16_t> { 14 }));
        EXPECT_TRUE (e->supersets[18].empty());

        size_t total = 0, longest = 0;
        for (int c = 0; c < kChordTypeCount; ++c)
        {
            total += e->supersets[c].size();
            longest = std::max (longest, e->supersets[c].size());
            // For these six type indices, no chord of any root has a strict superset.
            for (int type : { 14, 15, 16, 18, 19, 20 })
                if (c % 22 == type)
                {
                    EXPECT_TRUE (e->supersets[c].empty()) << c;
                }
        }
        // Totals over all chords pin the whole relation, and the single note (index 3) has the
        // longest list, 79 entries.
        EXPECT_EQ (total, 2004u);
        EXPECT_EQ (longest, 79u);
        EXPECT_EQ (e->supersets[3].size(), 79u); // the single note

        // Equal pitch-class sets (C6 and Am7) are not supersets of each other.
        for (auto o : e->supersets[11])
            EXPECT_NE (o, 9 * 22 + 6);

        // Preparing again at another rate must leave the superset lists exactly as they were.
        e->prepare (44100);
    }
}

namespace
{
// The note templates and Gram matrix computed the plain way, loop by loop.
void plainTemplates (const ChordEngine& e, int instrument, std::vector<float>& templates, std::vector<float>& gram)
{
    // One decay factor per template variant v: each further partial's amplitude is multiplied by
    // decay[v], and instrument 2 uses the slower-decaying set.
    const float decayPlain[3] = { 0.65f, 0.78f, 0.88f };
    const float decayDistorted[3] = { 0.78f, 0.86f, 0.92f };
    const float* decay = instrument == 2 ? decayDistorted : decayPlain;
    // Inharmonicity coefficient: zero for instrument 3 and the float 1e-4 widened to double
    // otherwise, so the reference rounds like the engine.
    const double b = instrument == 3 ? 0.0 : static_cast<double> (1e-4f);
    const int bins = e.binCount;

    templates.assign (static_cast<size_t> (bins) * T, 0.0f);
    for (int n = 0; n < 53; ++n)
    {
        // MIDI note n + 36, tuned to A4 = 440 Hz.
        const double f0 = 440.0 * std::pow (2.0, (n + 36 - 69) / 12.0);
        for (int v = 0; v < 3; ++v)
        {
            const int t = 3 * n + v;
            double a = 1.0;
            for (int h = 1; h <= 18; ++h)
            {
                // Partial h of a stiff string sits at h f0 sqrt(1 + b h²); partials above 0.45 of
                // the analysis rate are dropped, and since they only rise with h the loop stops
                // there.
                const double f = std::sqrt (1.0 + b * (h * h)) * h * f0;
                if (f > 0.45 * e.analysisRate)
                    break;
                // Position in log bins: three bins per semitone, with bin 1 at lowestMidi. For
                // MIDI 36 with lowestMidi 35 and b = 0, the fundamental lands at (36 − 35) × 3 + 1
                // = 4.
                const double u = (12.0 * std::log2 (f / 440.0) + 69.0 - e.lowestMidi) * 3.0 + 1.0;
                // Each partial adds a Gaussian bump of width 0.6 bins over the integer bins from
                // floor(u − 2) to ceil(u + 2), clipped to the spectrum.
                for (int j = static_cast<int> (std::floor (u - 2)); j <= static_cast<int> (std::ceil (u + 2)); ++j)
                    if (j >= 0 && j < bins)
                        templates[static_cast<size_t> (j * T + t)] += static_cast<float> (std::exp (-0.5 * std::pow ((j - u) / 0.6, 2.0)) * a);
                a = a * decay[v];
            }

            double sum = 0.0;
            for (int j = 0; j < bins; ++j)
                sum += static_cast<double> (templates[static_cast<size_t> (j * T + t)]) * templates[static_cast<size_t> (j * T + t)];
            // Each template column is scaled to unit L2 norm; an empty column, one with no partial
            // in range, stays zero instead of dividing by zero.
            const float scale = sum > 0.0 ? static_cast<float> (1.0 / std::sqrt (sum)) : 0.0f;
            for (int j = 0; j < bins; ++j)
                templates[static_cast<size_t> (j * T + t)] *= scale;
        }
    }

    // gram[i T + j] is the dot product of template columns i and j, summed in double over bins in
    // ascending order and then rounded to float.
    gram.assign (static_cast<size_t> (T * T), 0.0f);
    for (int i = 0; i < T; ++i)
        for (int j = 0; j < T; ++j)
        {
            double sum = 0.0;
            for (int k = 0; k < bins; ++k)
                sum += static_cast<double> (templates[static_cast<size_t> (k * T + j)]) * templates[static_cast<size_t> (k * T + i)];
            gram[static_cast<size_t> (i * T + j)] = static_cast<float> (sum);
        }
}
} // namespace

// The engine's faster build (shared partial bumps, half the Gram matrix, zero bins skipped)
// gives bit for bit the numbers of the plain loops.
TEST (ChordModels, TemplatesAndGramEqualThePlainComputation)
{
    // Three analysis rates, including 8000 where fewer partials fit under 0.45 of the rate, times
    // three instruments: the two decay sets and the unstiffened one.
    for (double rate : { 48000.0, 44100.0, 8000.0 })
        for (int instrument : { 0, 2, 3 })
        {
            SCOPED_TRACE (rate);
            SCOPED_TRACE (instrument);
            auto e = preparedEngine (rate, instrument);
            std::vector<float> templates, gram;
            plainTemplates (*e, instrument, templates, gram);
            EXPECT_EQ (e->templates, templates);
            EXPECT_EQ (e->gram, gram);
        }
}

// Every template column has norm 1, the Gram diagonal is 1, and each off-diagonal entry is exactly
// symmetric and lies in [0, 1], since all template values are non-negative.
TEST (ChordModels, TemplateColumnsAreUnitVectorsAndGramIsSymmetric)
{
    for (int instrument : { 0, 2, 3 })
    {
        SCOPED_TRACE (instrument);
        auto e = preparedEngine (44100, instrument);
        for (int t = 0; t < T; ++t)
        {
            double sum = 0.0;
            for (int j = 0; j < e->binCount; ++j)
                sum += static_cast<double> (e->templates[static_cast<size_t> (j * T + t)]) * e->templates[static_cast<size_t> (j * T + t)];
            EXPECT_NEAR (sum, 1.0, 2e-6) << t;
            // The diagonal equals the squared norm computed above, held as a float.
            EXPECT_NEAR (e->gram[static_cast<size_t> (t * T + t)], 1.0f, 2e-6f) << t;
            for (int u = 0; u < T; ++u)
            {
                ASSERT_EQ (e->gram[static_cast<size_t> (t * T + u)], e->gram[static_cast<size_t> (u * T + t)]) << t << " " << u;
                ASSERT_GE (e->gram[static_cast<size_t> (t * T + u)], 0.0f);
                ASSERT_LE (e->gram[static_cast<size_t> (t * T + u)], 1.0f + 2e-6f);
            }
        }
    }
}

// MIDI 36 has its fundamental at bin 4 and its octaves at bins 40, 76 and 112. Without stiffness
// each is a bump centred exactly on its bin; with it the partials lie slightly higher.
TEST (ChordModels, OnlyTheOtherInstrumentHasExactHarmonics)
{
    // Instrument 1 is included to show that it behaves like 0 and 2 and is stiffened as well.
    for (int instrument : { 0, 1, 2, 3 })
    {
        SCOPED_TRACE (instrument);
        auto e = preparedEngine (48000, instrument);
        for (int v = 0; v < 3; ++v)
            for (int bin : { 4, 40, 76, 112 })
            {
                // Only the three variants of note 0 (MIDI 36) are read, at the bins either side of
                // each expected partial centre.
                const float below = e->templates[static_cast<size_t> ((bin - 1) * T + v)];
                const float above = e->templates[static_cast<size_t> ((bin + 1) * T + v)];
                EXPECT_GT (below, 0.0f);
                if (instrument == 3)
                {
                    // With b = 0 the bump is centred exactly on the bin, so its two neighbours are
                    // equal bit for bit.
                    EXPECT_EQ (below, above) << v << " " << bin;
                }
                else
                {
                    // Stiffness moves each partial above its bin, so the bump is larger on the
                    // upper side.
                    EXPECT_GT (above, below) << v << " " << bin;
                }
            }
    }
}
