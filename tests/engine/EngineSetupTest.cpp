/*
 * Checks what ChordEngine::prepare sets up for each sample rate and what the sample feed then
 * does. prepare picks a decimation factor, builds a symmetric FIR anti-alias filter, sets the
 * analysis rate, pitch range and log-bin count, and sizes the ring, FFT buffers, window, spectra,
 * kernels, templates and Gram matrix to match. pushSample filters and decimates into an 8192-entry
 * ring, accumulates onset energy, and reports a hop every 256 decimated samples. Other tests check
 * that a second prepare leaves nothing from the first, that settings rebuild only what they
 * affect, that feeding and settings changes allocate nothing, and that unusable rates still give a
 * working engine.
 */
#include "AllocationCounter.h"
#include "ChordEngine.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <vector>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Settings are applied before prepare so that prepare builds the templates and window for them.
std::unique_ptr<ChordEngine> preparedEngine (double rate, EngineSettings s = {})
{
    auto engine = std::make_unique<ChordEngine>();
    engine->applySettings (s);
    engine->prepare (rate);
    return engine;
}

// Expected setup for one host rate: decimation D, FIR tap count, analysis rate (rate / D), highest
// MIDI note kept and number of log bins.
struct RateCase
{
    double rate;
    int decimation, taps;
    double analysisRate;
    int highestMidi, binCount;
};

// Taps are 24 D + 1 whenever D > 1, for example 97 for D = 4, and a single tap without decimation.
// The bin count is 3 per semitone from MIDI 35 up: (110 − 34) × 3 = 228, and (105 − 34) × 3 = 213
// at 8000 Hz, where the range stops lower.
const RateCase kRates[] = {
    { 8000, 1, 1, 8000, 105, 213 },       { 11025, 1, 1, 11025, 110, 228 },
    { 16000, 1, 1, 16000, 110, 228 },     { 22050, 2, 49, 11025, 110, 228 },
    { 32000, 2, 49, 16000, 110, 228 },    { 44100, 4, 97, 11025, 110, 228 },
    { 48000, 4, 97, 12000, 110, 228 },    { 88200, 8, 193, 11025, 110, 228 },
    { 96000, 8, 193, 12000, 110, 228 },   { 176400, 16, 385, 11025, 110, 228 },
    { 192000, 17, 409, 11294.1, 110, 228 },
    { 44099.99, 4, 97, 11024.9975, 110, 228 }, // within 0.011 Hz below a multiple of 11025
    { 2822400, 256, 6145, 11025, 110, 228 },    // above 1 MHz: decimated as any other rate
};
} // namespace

// Every rate: the decimation, filter length, pitch range, and every buffer sized for it.
TEST (EngineSetup, PrepareSizesEverythingForTheRate)
{
    for (const auto& c : kRates)
    {
        SCOPED_TRACE (c.rate);
        auto e = preparedEngine (c.rate);
        const auto bins = static_cast<size_t> (c.binCount);

        EXPECT_EQ (e->sampleRate, c.rate);
        EXPECT_EQ (e->decimation, c.decimation);
        EXPECT_EQ (e->firCoefficients.size(), static_cast<size_t> (c.taps));
        // The history holds twice the taps, so that a full window starting at firWritePos can be
        // read contiguously, as the dot-product test does.
        EXPECT_EQ (e->firHistory.size(), 2u * static_cast<size_t> (c.taps));
        EXPECT_NEAR (e->analysisRate, c.analysisRate, 0.05);
        EXPECT_EQ (e->lowestMidi, 35);
        EXPECT_EQ (e->highestMidi, c.highestMidi);
        EXPECT_EQ (e->semitoneCount, c.highestMidi - 34);
        EXPECT_EQ (e->binCount, c.binCount);

        // Rate-independent sizes: the ring and FFT buffer hold 8192 floats, the window 4096, and
        // the Gram matrix 159 × 159 = 25281.
        EXPECT_EQ (e->ring.size(), 8192u);
        EXPECT_EQ (e->fftBuffer.size(), 8192u);
        EXPECT_EQ (e->window.size(), 4096u);
        for (auto* v : { &e->logSpectrum, &e->tunedSpectrum, &e->whitened })
            EXPECT_EQ (v->size(), bins);
        // The prefix sums have one more entry than there are bins, a leading entry before bin 0.
        EXPECT_EQ (e->prefixSum.size(), bins + 1);
        EXPECT_EQ (e->prefixSumSquares.size(), bins + 1);
        EXPECT_EQ (e->templates.size(), bins * 159);
        EXPECT_EQ (e->gram.size(), 25281u);
        for (auto& k : e->kernels)
        {
            EXPECT_EQ (k.firstBin.size(), bins);
            // Each kernel stores its weights flattened: offsets[j] to offsets[j + 1] index log bin
            // j's run, so the last offset equals the weight count.
            EXPECT_EQ (k.offsets.size(), bins + 1);
            EXPECT_EQ (static_cast<size_t> (k.offsets.back()), k.weights.size());
        }
        ASSERT_NE (e->fftLarge, nullptr);
        ASSERT_NE (e->fftSmall, nullptr);
        // Both FFT objects are created: 4096 points for the normal frame and 2048 for the fast
        // one.
        EXPECT_EQ (e->fftLarge->getSize(), 4096);
        EXPECT_EQ (e->fftSmall->getSize(), 2048);
    }
}

TEST (EngineSetup, AntiAliasFilterHasUnitDcGainAndIsSymmetric)
{
    for (double rate : { 22050.0, 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto e = preparedEngine (rate);
        const auto& c = e->firCoefficients;
        const size_t taps = c.size();

        // The coefficients sum to 1 for unit DC gain, mirror each other, and peak at the centre
        // tap, as a symmetric low-pass should.
        const double sum = std::accumulate (c.begin(), c.end(), 0.0);
        EXPECT_NEAR (sum, 1.0, 1e-6);
        for (size_t i = 0; i < taps / 2; ++i)
            EXPECT_NEAR (c[i], c[taps - 1 - i], 4e-8) << i;
        EXPECT_EQ (std::max_element (c.begin(), c.end()) - c.begin(), static_cast<long> (taps / 2));

        // A constant input comes out unchanged once the filter history is full.
        const float level = 0.37f;
        // Enough inputs to fill the history and then produce about 64 more decimated outputs.
        const int inputs = static_cast<int> (taps) + 64 * e->decimation;
        for (int i = 0; i < inputs; ++i)
            e->pushSample (level);
        for (int64_t r = 0; r < e->decimatedCount; ++r)
            if ((r + 1) * e->decimation >= static_cast<int64_t> (taps))
            {
                EXPECT_NEAR (e->ring[static_cast<size_t> (r)], level, 4e-6f) << r;
            }
    }
}

// The filter keeps the chord range and removes what would alias at the analysis rate.
TEST (EngineSetup, AntiAliasFilterPassesLowTonesAndRejectsAliases)
{
    struct Case
    {
        double rate, hz, minGain, maxGain;
    };
    // Passband tones (440 Hz and 3 kHz at 44100, 1 kHz at 96000) keep unit gain; tones above half
    // the analysis rate (5512.5 Hz at 11025, 6000 Hz at 12000) must fall below −60 dB.
    const Case cases[] = {
        { 44100, 440, 0.999, 1.001 }, { 44100, 3000, 0.99, 1.01 }, { 44100, 8000, 0, 1e-3 },
        { 44100, 15000, 0, 1e-3 },    { 96000, 1000, 0.999, 1.001 }, { 96000, 9000, 0, 1e-3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SCOPED_TRACE (c.hz);
        auto e = preparedEngine (c.rate);
        // 6000 decimated outputs per case; the first 200 are skipped so the filter's start-up does
        // not count.
        const int inputs = 6000 * e->decimation;
        for (int i = 0; i < inputs; ++i)
            e->pushSample (static_cast<float> (std::sin (kTwoPi * c.hz * i / c.rate)));

        double energy = 0.0;
        const int from = 200, to = static_cast<int> (e->decimatedCount);
        for (int r = from; r < to; ++r)
            energy += static_cast<double> (e->ring[static_cast<size_t> (r)]) * e->ring[static_cast<size_t> (r)];
        // For a unit sine the mean square is 1/2, so sqrt(2 × mean square) is the amplitude gain.
        const double gain = std::sqrt (2.0 * energy / (to - from));
        EXPECT_GE (gain, c.minGain);
        EXPECT_LE (gain, c.maxGain);
    }
}

// Every decimated output is, bit for bit, the T-tap dot product of the coefficients with the
// history as it stands (summed in tap order from 0), whatever the inputs: noise, exact and negative
// zeros, denormals, large values, an infinity and a NaN.
TEST (EngineSetup, DecimatedOutputsAreTheFilterDotProductBitForBit)
{
    for (double rate : { 8000.0, 22050.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto e = preparedEngine (rate);
        std::mt19937 random (11);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        // Zeros of both signs, subnormals and very large values, placed at every seventh input.
        const float specials[] = { 0.0f, -0.0f, 1e-40f, -3e-39f, 3e30f, -7e20f };
        const size_t taps = e->firCoefficients.size();
        int64_t checked = 0;
        for (int i = 0; i < 3000 * e->decimation; ++i)
        {
            float x = i % 7 == 3 ? specials[(size_t) (i / 7) % std::size (specials)] : dist (random);
            // The infinity and NaN go in a few inputs after a decimation boundary, once each; the
            // expected sum is built from the same history, so it carries them the same way.
            if (i == 500 * e->decimation + 1)
                x = HUGE_VALF; // then NaN: both leave the filter once they have left its window
            if (i == 1500 * e->decimation + 2)
                x = std::nanf ("");
            const int64_t before = e->decimatedCount;
            e->pushSample (x);
            // Only inputs that produced a decimated output are checked.
            if (e->decimatedCount == before)
                continue;
            // Summed in float in tap order 0 to taps − 1 from the current window, which the engine
            // must reproduce exactly.
            float y = 0.0f;
            for (size_t k = 0; k < taps; ++k)
                y += e->firCoefficients[k] * e->firHistory[e->firWritePos + k];
            // Last ring slot written; the mask wraps positions modulo 8192.
            const float out = e->ring[(size_t) ((e->ringWritePos - 1) & 8191)];
            // memcmp compares bit patterns, so NaN must match NaN and −0 must match −0, which
            // EXPECT_EQ on floats would not allow.
            ASSERT_EQ (std::memcmp (&out, &y, sizeof y), 0) << "output " << before << ": " << out << " vs " << y;
            ++checked;
        }
        // Exactly one output per D inputs over 3000 D inputs.
        EXPECT_EQ (checked, 3000);
    }
}

// At rates up to 16000 the decimation is 1 with a single tap, and each input is copied straight
// into the ring; 9000 inputs also cover the wrap past 8192.
TEST (EngineSetup, WithoutDecimationInputsReachTheRingUnchanged)
{
    for (double rate : { 8000.0, 11025.0, 16000.0 })
    {
        auto e = preparedEngine (rate);
        std::mt19937 random (7);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        std::vector<float> input (9000);
        for (auto& x : input)
            x = dist (random);

        for (size_t i = 0; i < input.size(); ++i)
        {
            e->pushSample (input[i]);
            ASSERT_EQ (e->ring[i % 8192], input[i]) << rate << " " << i;
        }
        EXPECT_EQ (e->decimatedCount, 9000);
    }
}

// Hops come at input 256 D exactly and then every 256 D inputs, whatever the rate.
TEST (EngineSetup, HopsFallEvery256DecimatedSamples)
{
    // Rates with decimations from 1 to 17.
    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        auto e = preparedEngine (rate);
        // A hop needs 256 decimated samples, so 256 D inputs.
        const int64_t perHop = 256 * static_cast<int64_t> (e->decimation);
        std::vector<int64_t> hopInputs;
        for (int64_t i = 1; i <= 5 * perHop; ++i)
            if (e->pushSample (0.1f))
            {
                hopInputs.push_back (i);
                // At each hop the decimated count is 256 times the hops so far, and the hop
                // counter has been reset to 0.
                EXPECT_EQ (e->decimatedCount, 256 * static_cast<int64_t> (hopInputs.size()));
                EXPECT_EQ (e->hopCounter, 0);
            }

        ASSERT_EQ (hopInputs.size(), 5u);
        for (size_t h = 0; h < hopInputs.size(); ++h)
            EXPECT_EQ (hopInputs[h], static_cast<int64_t> (h + 1) * perHop);
    }
}

// 11025 Hz has no decimation, so each push writes one ring slot.
TEST (EngineSetup, RingWritePositionWraps)
{
    auto e = preparedEngine (11025);
    for (int i = 0; i < 8191; ++i)
        e->pushSample (0.0f);
    EXPECT_EQ (e->ringWritePos, 8191);
    e->pushSample (0.5f);
    // The 8192nd write lands in the last slot and wraps the write position back to 0.
    EXPECT_EQ (e->ringWritePos, 0);
    EXPECT_EQ (e->ring[8191], 0.5f);
    e->pushSample (0.25f);
    EXPECT_EQ (e->ringWritePos, 1);
    EXPECT_EQ (e->ring[0], 0.25f);
}

// The first-difference energy the onset detection reads, accumulated per decimated sample.
TEST (EngineSetup, FeedAccumulatesFirstDifferenceEnergy)
{
    // Rate without decimation, so each input is one decimated sample.
    auto e = preparedEngine (11025);
    for (float x : { 0.5f, 0.5f, -0.25f })
        e->pushSample (x);
    // previousSample starts at 0: (0.5 − 0)² + (0.5 − 0.5)² + (−0.25 − 0.5)² = 0.25 + 0 + 0.5625.
    EXPECT_DOUBLE_EQ (e->onsetEnergy, 0.25 + 0.0 + 0.5625);
    EXPECT_EQ (e->onsetSampleCount, 3);
    EXPECT_EQ (e->previousSample, -0.25f);
}

// Expected total weight counts for the 4096-point kernel and the 2048-point kernel at one rate.
struct KernelCase
{
    double rate;
    size_t largeWeights, smallWeights;
};

TEST (EngineSetup, KernelsCoverEveryLogBinWithinTheUsableFftBins)
{
    // 11025 and 44100 share an analysis rate, as do 12000 and 48000, so each pair expects the same
    // kernels.
    for (auto c : { KernelCase { 11025, 3614, 1870 }, KernelCase { 12000, 3312, 1724 },
                    KernelCase { 44100, 3614, 1870 }, KernelCase { 48000, 3312, 1724 } })
    {
        SCOPED_TRACE (c.rate);
        auto e = preparedEngine (c.rate);
        EXPECT_EQ (e->kernels[0].weights.size(), c.largeWeights);
        EXPECT_EQ (e->kernels[1].weights.size(), c.smallWeights);

        for (int k = 0; k < 2; ++k)
        {
            const auto& kernel = e->kernels[k];
            const int n = k == 0 ? 4096 : 2048;
            for (int j = 0; j < e->binCount; ++j)
            {
                // Each log bin reads at least two FFT bins, never DC (bin 0), and never at or
                // beyond Nyquist (n / 2).
                const int count = kernel.offsets[static_cast<size_t> (j) + 1] - kernel.offsets[static_cast<size_t> (j)];
                const int first = kernel.firstBin[static_cast<size_t> (j)];
                EXPECT_GE (count, 2) << k << " " << j;
                EXPECT_GE (first, 1) << k << " " << j;
                EXPECT_LE (first + count - 1, n / 2 - 1) << k << " " << j;
            }
            for (float w : kernel.weights)
                ASSERT_TRUE (w >= 0.0f && w <= 1.0f);
        }
    }

    // Log bin 1 is MIDI 35 (61.74 Hz): at 11025 Hz it falls between FFT bins 22 and 23 of 4096.
    auto e = preparedEngine (11025);
    // With 11025 / 4096 ≈ 2.69 Hz per bin, 61.74 Hz sits near FFT bin 22.94; the two weights sum
    // to 1, and the larger one, 0.936, falls on bin 23, the nearer bin. On the 2048-point frame
    // the same frequency sits near bin 11.47.
    EXPECT_EQ (e->kernels[0].firstBin[1], 22);
    const auto at = static_cast<size_t> (e->kernels[0].offsets[1]);
    EXPECT_NEAR (e->kernels[0].weights[at], 0.0641043f, 1e-6f);
    EXPECT_NEAR (e->kernels[0].weights[at + 1], 0.9358957f, 1e-6f);
    EXPECT_EQ (e->kernels[1].firstBin[1], 11);
}

namespace
{
// Feeds a few hops of a loud tone and disturbs every piece of analysis state.
void runAndDisturb (ChordEngine& e)
{
    // Several hops of a loud 220 Hz tone, so the ring, filter history and analysis state all hold
    // non-initial data.
    for (int i = 0; i < 20000; ++i)
        e.pushSample (static_cast<float> (0.8 * std::sin (kTwoPi * 220.0 * i / e.sampleRate)));
    // Arbitrary values written into each state array and counter, so that a later prepare must
    // reset every one of them.
    std::fill (std::begin (e.noteActivations), std::end (e.noteActivations), 0.5f);
    std::fill (std::begin (e.templateActivations), std::end (e.templateActivations), 0.5f);
    std::fill (std::begin (e.tuningAccumulators), std::end (e.tuningAccumulators), 3.0);
    std::fill (std::begin (e.bassHistory), std::end (e.bassHistory), 0.4f);
    std::fill (std::begin (e.posterior), std::end (e.posterior), 0.01f);
    std::fill (std::begin (e.onsetLevels), std::end (e.onsetLevels), -20.0f);
    std::fill (e.fftBuffer.begin(), e.fftBuffer.end(), 1.0f);
    e.onsetHold = 3;
    e.framesSinceOnset = 2;
    e.snapshot.bestChord = 7;
    e.snapshot.levelDb = -10.0f;
    e.snapshot.frameTime = 1.5;
    // An extra entry in a superset list that a correct re-prepare has to discard.
    e.supersets[3].push_back (1);
}

// Compares size and then every element; works for std::vector and for built-in arrays alike.
template <typename A, typename B>
void expectSameContents (const A& a, const B& b, const char* what)
{
    ASSERT_EQ (std::size (a), std::size (b)) << what;
    EXPECT_TRUE (std::equal (std::begin (a), std::end (a), std::begin (b))) << what;
}

// Field-by-field comparison of two engines, covering filter, ring, kernels, window, spectra,
// models, activations, onset state and snapshot.
void expectSameSetUp (const ChordEngine& a, const ChordEngine& b)
{
    EXPECT_EQ (a.decimation, b.decimation);
    EXPECT_EQ (a.analysisRate, b.analysisRate);
    EXPECT_EQ (a.binCount, b.binCount);
    EXPECT_EQ (a.highestMidi, b.highestMidi);
    EXPECT_EQ (a.firWritePos, b.firWritePos);
    EXPECT_EQ (a.decimationPhase, b.decimationPhase);
    EXPECT_EQ (a.ringWritePos, b.ringWritePos);
    EXPECT_EQ (a.hopCounter, b.hopCounter);
    EXPECT_EQ (a.decimatedCount, b.decimatedCount);
    EXPECT_EQ (a.cachedInstrument, b.cachedInstrument);
    EXPECT_EQ (a.cachedFastMode, b.cachedFastMode);
    EXPECT_EQ (a.windowSum, b.windowSum);
    expectSameContents (a.firCoefficients, b.firCoefficients, "firCoefficients");
    expectSameContents (a.firHistory, b.firHistory, "firHistory");
    expectSameContents (a.firPartialSums, b.firPartialSums, "firPartialSums");
    expectSameContents (a.firPhaseTaps, b.firPhaseTaps, "firPhaseTaps");
    expectSameContents (a.ring, b.ring, "ring");
    for (int k = 0; k < 2; ++k)
    {
        expectSameContents (a.kernels[k].firstBin, b.kernels[k].firstBin, "firstBin");
        expectSameContents (a.kernels[k].offsets, b.kernels[k].offsets, "offsets");
        expectSameContents (a.kernels[k].weights, b.kernels[k].weights, "weights");
    }
    expectSameContents (a.fftBuffer, b.fftBuffer, "fftBuffer");
    expectSameContents (a.window, b.window, "window");
    expectSameContents (a.logSpectrum, b.logSpectrum, "logSpectrum");
    expectSameContents (a.prefixSum, b.prefixSum, "prefixSum");
    expectSameContents (a.templates, b.templates, "templates");
    expectSameContents (a.gram, b.gram, "gram");
    // The padded Gram rows have kGramStride entries per row, so the padding is compared too.
    const size_t paddedRows = ChordEngine::kTemplateCount * ChordEngine::kGramStride;
    EXPECT_TRUE (std::equal (a.gramRows(), a.gramRows() + paddedRows, b.gramRows())) << "gramRows";
    expectSameContents (a.noteActivations, b.noteActivations, "noteActivations");
    expectSameContents (a.templateActivations, b.templateActivations, "templateActivations");
    expectSameContents (a.tuningAccumulators, b.tuningAccumulators, "tuningAccumulators");
    expectSameContents (a.bassHistory, b.bassHistory, "bassHistory");
    expectSameContents (a.posterior, b.posterior, "posterior");
    expectSameContents (a.onsetLevels, b.onsetLevels, "onsetLevels");
    for (int c = 0; c < kChordTypeCount; ++c)
    {
        expectSameContents (a.logChordProfiles[c], b.logChordProfiles[c], "logChordProfiles");
        expectSameContents (a.logBassProfiles[c], b.logBassProfiles[c], "logBassProfiles");
        expectSameContents (a.supersets[c], b.supersets[c], "supersets");
    }
    EXPECT_EQ (a.previousSample, b.previousSample);
    EXPECT_EQ (a.onsetEnergy, b.onsetEnergy);
    EXPECT_EQ (a.onsetSampleCount, b.onsetSampleCount);
    EXPECT_EQ (a.onsetHold, b.onsetHold);
    EXPECT_EQ (a.framesSinceOnset, b.framesSinceOnset);
    EXPECT_EQ (a.snapshot.bestChord, b.snapshot.bestChord);
    EXPECT_EQ (a.snapshot.levelDb, b.snapshot.levelDb);
    EXPECT_EQ (a.snapshot.frameTime, b.snapshot.frameTime);
}
} // namespace

// A prepare at a new rate leaves the engine exactly as a fresh engine prepared at that rate.
TEST (EngineSetup, SecondPrepareAtAnotherRateLeavesNothingOfTheFirst)
{
    // Instrument 2 and fast mode make both templates and window differ from the defaults.
    EngineSettings s;
    s.instrument = 2;
    s.fastMode = true;

    auto reused = preparedEngine (48000, s);
    EXPECT_EQ (reused->binCount, 228);
    runAndDisturb (*reused);
    // Re-prepared at a rate with a different bin count, 213 instead of 228, so every bin-sized
    // buffer must be resized.
    reused->prepare (8000);

    // A fresh engine with the same settings at 8000 Hz serves as the reference.
    auto fresh = preparedEngine (8000, s);
    EXPECT_EQ (reused->binCount, 213);
    expectSameSetUp (*reused, *fresh);

    // The reset state: all probability on no chord, onset levels at −120, framesSinceOnset 1000,
    // no best chord, and an all-zero ring.
    EXPECT_EQ (reused->posterior[kNoChord], 1.0f);
    EXPECT_EQ (reused->onsetLevels[1], -120.0f);
    EXPECT_EQ (reused->framesSinceOnset, 1000);
    EXPECT_EQ (reused->snapshot.bestChord, kNoChord);
    // The markers follow the settings, which the second prepare keeps.
    EXPECT_EQ (reused->cachedInstrument, 2);
    EXPECT_EQ (reused->cachedFastMode, 1);
    EXPECT_TRUE (std::all_of (reused->ring.begin(), reused->ring.end(), [] (float x) { return x == 0.0f; }));
}

// Before prepare, applySettings only stores the settings and moves the instrument marker; building
// the window and templates waits for prepare.
TEST (EngineSetup, SettingsBeforePrepareOnlyMoveTheInstrumentMarker)
{
    size_t allocations = 0;
    std::optional<ChordEngine> constructed;
    {
        ScopedAllocationCount count;
        // Constructing the engine allocates nothing, since every buffer starts empty.
        constructed.emplace();
        allocations = count.allocations();
    }
    EXPECT_EQ (allocations, 0u);
    ChordEngine& e = *constructed;
    // An unprepared engine reports no hop and keeps its initial markers at −1 and binCount at 0.
    EXPECT_FALSE (e.pushSample (0.5f)); // an engine that was never prepared ignores input
    EXPECT_EQ (e.cachedInstrument, -1);
    EXPECT_EQ (e.cachedFastMode, -1);
    EXPECT_EQ (e.binCount, 0);
    EXPECT_EQ (e.snapshot.bestChord, kNoChord);

    EngineSettings s;
    s.instrument = 3;
    s.vocabulary = 2;
    s.fastMode = true;
    e.applySettings (s);

    EXPECT_EQ (e.settings.instrument, 3);
    EXPECT_EQ (e.settings.vocabulary, 2);
    EXPECT_TRUE (e.settings.fastMode);
    EXPECT_EQ (e.cachedInstrument, 3);
    // The frame-size marker does not move before prepare, so the window is not built yet.
    EXPECT_EQ (e.cachedFastMode, -1);
    EXPECT_TRUE (e.window.empty());
    EXPECT_TRUE (e.templates.empty());
    // windowSum starts at 1.0 while no window exists.
    EXPECT_EQ (e.windowSum, 1.0);

    // Prepare then builds both for the settings given earlier.
    e.prepare (44100);
    EXPECT_EQ (e.cachedInstrument, 3);
    EXPECT_EQ (e.cachedFastMode, 1);
    // Fast mode gives a 2048-sample frame: the window peaks at 1024 and is zero from 2048 on.
    EXPECT_EQ (e.window[1024], 1.0f);
    EXPECT_EQ (e.window[2048], 0.0f);
    EXPECT_NEAR (e.gram[0], 1.0f, 1e-5f); // templates and Gram matrix built
}

// Markers decide what is rebuilt: nothing for equal settings, the templates for any instrument
// change (even between instruments with the same timbre), the window for a fastMode change.
TEST (EngineSetup, SettingsRebuildOnlyWhatChanged)
{
    // Copies of a correctly built state, to compare with after rebuilds.
    auto e = preparedEngine (48000);
    const auto templates = e->templates;
    const auto gram = e->gram;
    const auto window = e->window;

    // Sentinel values: whatever still holds 42 afterwards was not rebuilt.
    auto poison = [&] {
        e->templates[4 * 159] = 42.0f;
        e->gram[0] = 42.0f;
        e->window[100] = 42.0f;
    };

    // Vocabulary, smoothing, gate, auto tuning and reference pitch change nothing that prepare
    // built, so all three sentinels must survive.
    poison();
    EngineSettings s = e->settings;
    s.vocabulary = 0;
    s.smoothing = 0.9f;
    s.gateDb = -40.0f;
    s.autoTuning = false;
    s.referenceHz = 446.0f;
    e->applySettings (s);
    EXPECT_EQ (e->templates[4 * 159], 42.0f);
    EXPECT_EQ (e->gram[0], 42.0f);
    EXPECT_EQ (e->window[100], 42.0f);
    EXPECT_EQ (e->settings.referenceHz, 446.0f);

    // Any change of instrument rebuilds templates and Gram matrix, restoring the saved values
    // exactly, while the window keeps its sentinel.
    s.instrument = 1; // same decays and stiffness as instrument 0
    e->applySettings (s);
    EXPECT_EQ (e->cachedInstrument, 1);
    EXPECT_EQ (e->templates, templates);
    EXPECT_EQ (e->gram, gram);
    EXPECT_EQ (e->window[100], 42.0f);

    // Two frame-size changes rebuild the window twice; back at the normal frame it equals the
    // saved copy.
    s.fastMode = true;
    e->applySettings (s);
    EXPECT_EQ (e->cachedFastMode, 1);
    s.fastMode = false;
    e->applySettings (s);
    EXPECT_EQ (e->cachedFastMode, 0);
    EXPECT_EQ (e->window, window);
}

// The window is rebuilt at each frame-size change, in both directions and repeatedly.
TEST (EngineSetup, WindowFollowsTheFrameSize)
{
    auto e = preparedEngine (44100);
    EngineSettings s = e->settings;

    struct Case
    {
        bool fast;
        int n;
        double sum;
    };
    // For an n-sample frame the window sum is expected to be near n / 2.
    for (auto c : { Case { false, 4096, 2048.0 }, Case { true, 2048, 1024.0 }, Case { false, 4096, 2048.0 },
                    Case { true, 2048, 1024.0 } })
    {
        SCOPED_TRACE (c.n);
        s.fastMode = c.fast;
        e->applySettings (s);
        const auto& w = e->window;
        ASSERT_EQ (w.size(), 4096u);
        EXPECT_EQ (w[0], 0.0f);
        EXPECT_EQ (w[static_cast<size_t> (c.n / 2)], 1.0f);
        // The shape pins the window: zero at the start, 1 at n / 2, 0.5 at n / 4, mirror-symmetric
        // about n / 2, and zero from n to the end of the 4096-entry buffer.
        EXPECT_NEAR (w[static_cast<size_t> (c.n / 4)], 0.5f, 1e-7f);
        for (int i = 1; i < c.n / 2; ++i)
            ASSERT_NEAR (w[static_cast<size_t> (i)], w[static_cast<size_t> (c.n - i)], 1e-7f) << i;
        EXPECT_TRUE (std::all_of (w.begin() + c.n, w.end(), [] (float x) { return x == 0.0f; }));
        EXPECT_NEAR (e->windowSum, c.sum, 1e-4);
        EXPECT_NE (e->windowSum, c.sum); // the float entries do not sum to the exact value
    }
}

// Once prepared, feeding audio and changing settings on the audio thread never allocates.
TEST (EngineSetup, FeedAndSettingsChangesAllocateNothing)
{
    // Rates with decimations 4 and 8.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto e = preparedEngine (rate);
        EngineSettings s = e->settings;
        std::vector<float> audio (static_cast<size_t> (rate));
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = static_cast<float> (0.5 * std::sin (kTwoPi * 196.0 * i / rate));

        int hops = 0;
        size_t allocations = 0;
        {
            ScopedAllocationCount count;
            for (int second = 0; second < 3; ++second)
            {
                // The instrument goes 0 → 2 → 0 → 2 over the three seconds, and fast mode toggles
                // each second, so both templates and window are rebuilt while counting.
                s.instrument = (s.instrument + 2) % 4;
                s.fastMode = ! s.fastMode;
                e->applySettings (s);
                // Fed in 64-sample blocks, with the last block shorter when the length is not a
                // multiple of 64.
                for (size_t i = 0; i < audio.size(); i += 64)
                    for (size_t k = i; k < std::min (i + 64, audio.size()); ++k)
                        hops += e->pushSample (audio[k]) ? 1 : 0;
            }
            allocations = count.allocations();
        }
        EXPECT_EQ (allocations, 0u);
        // Three seconds give about 129 hops at 44100 (one per 1024 inputs) and about 140 at 48000
        // and 96000.
        EXPECT_GT (hops, 100);
        EXPECT_EQ (e->cachedInstrument, 2);
    }
}

// Rates no host should send still leave an engine that can be fed: rates that are not a positive
// number prepare for the default rate, very low ones keep one semitone of bins, and the highest
// ones keep their rate with the decimation bounded. Every kernel run, empty or not, starts inside
// the frame.
TEST (EngineSetup, UnusableRatesStillPrepareAWorkingEngine)
{
    // expectedRate is the rate the engine keeps; binCount and decimation are what prepare must
    // choose for it.
    struct Case
    {
        double rate, expectedRate;
        int binCount;
        int decimation;
    };
    // Zero, negative, NaN and infinite rates fall back to 48000; 1e300 is kept with decimation
    // 1024; rates of 100 Hz and below keep D = 1 and 3 bins, one semitone.
    const Case cases[] = { { 0.0, 48000, 228, 4 },     { -44100.0, 48000, 228, 4 }, { std::nan (""), 48000, 228, 4 },
                           { HUGE_VAL, 48000, 228, 4 }, { 1e300, 1e300, 228, 1024 }, { 100.0, 100, 3, 1 },
                           { 1.0, 1, 3, 1 },            { 1e-5, 1e-5, 3, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto e = preparedEngine (c.rate);
        EXPECT_EQ (e->sampleRate, c.expectedRate);
        EXPECT_EQ (e->decimation, c.decimation);
        EXPECT_EQ (e->binCount, c.binCount);
        EXPECT_EQ (e->templates.size(), static_cast<size_t> (c.binCount) * 159);
        // Every kernel's first FFT bin lies from 1 to half the frame size, even for a log bin with
        // an empty run.
        for (int k = 0; k < 2; ++k)
            for (int first : e->kernels[k].firstBin)
                EXPECT_TRUE (first >= 1 && first <= (k == 0 ? 2048 : 1024)) << k << ": " << first;
        int hops = 0;
        for (int i = 0; i < 600; ++i)
            hops += e->pushSample (std::sin (0.1f * static_cast<float> (i))) ? 1 : 0;
        // 600 inputs give 2 hops at D = 1 (one per 256 inputs) and none at D = 4 or D = 1024.
        EXPECT_EQ (hops, 600 / (256 * e->decimation));
    }
}
