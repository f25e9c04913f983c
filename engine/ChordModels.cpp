#include "ChordEngine.h"

#include <algorithm>
#include <cmath>

// AVX2 clones where the loader can pick one at run time (ELF ifunc); plain code elsewhere. Not in
// sanitizer builds: the loader runs the resolver before the sanitizer runtime is ready, and the
// instrumented resolver crashes.
#if defined(__GNUC__) && defined(__ELF__) && defined(__x86_64__) && ! defined(__SANITIZE_THREAD__) \
    && ! defined(__SANITIZE_ADDRESS__)
 #define TONLOTSE_AVX2_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define TONLOTSE_AVX2_CLONES
#endif

namespace
{
constexpr double kOffChordProbability = 0.012; // chroma share of every pitch class outside the chord
constexpr double kRootWeight = 1.15;
constexpr double kFifthWeight = 0.9;
constexpr double kOtherToneWeight = 1.0;

constexpr double kBassRootSingleNote = 0.92;
constexpr double kBassRoot = 0.66;
constexpr double kBassOtherTones = 0.27; // shared by the chord tones other than the root
constexpr double kBassOutsideSingleNote = 0.08;
constexpr double kBassOutside = 0.07;

constexpr int32_t kPartialCount = 18;
constexpr double kHighestPartialShare = 0.45; // of the analysis rate
constexpr float kDecay[3] = { 0.65f, 0.78f, 0.88f };
constexpr float kDecayDistorted[3] = { 0.78f, 0.86f, 0.92f };
constexpr float kInharmonicity = 1e-4f;
constexpr double kPartialSigma = 0.6; // bins
constexpr int32_t kDistortedInstrument = 2;
constexpr int32_t kOtherInstrument = 3;
constexpr int32_t kFirstTemplateMidi = 36;

constexpr int32_t T = ChordEngine::kTemplateCount;

constexpr int32_t kMaxBins = 256; // the pitch range gives at most 228 log bins

// Gram matrix of the template columns. Each element is a double sum over the bins in ascending
// order; products of two floats are exact in double, so the sum of column j against column i is
// the same number as that of i against j: only j >= i is summed, then mirrored. For a fixed i the
// sums of all j run side by side (one accumulator per j, bins in order), which vectorises across j.
// Templates are non-negative, so every term skipped below is an exact +0 that would not change a
// sum: bins where column i is zero, and columns past the last non-zero one of a bin (a note's
// template starts just below its fundamental, so a low bin only reaches the low notes' columns).
TONLOTSE_AVX2_CLONES
void computeGram (const float* templates, int32_t binCount, float* gram) noexcept
{
    int32_t rowEnd[kMaxBins]; // one past the last non-zero column of each bin
    for (int32_t k = 0; k < std::min (binCount, kMaxBins); ++k)
    {
        const float* row = templates + static_cast<size_t> (k) * T;
        int32_t end = T;
        while (end > 0 && row[end - 1] == 0.0f)
            --end;
        rowEnd[k] = end;
    }

    alignas (32) double acc[T];

    for (int32_t i = 0; i < T; ++i)
    {
        std::fill (acc + i, acc + T, 0.0);

        for (int32_t k = 0; k < binCount; ++k)
        {
            const float* row = templates + static_cast<size_t> (k) * T;
            const double ti = row[i];
            if (ti == 0.0)
                continue;

            const int32_t end = k < kMaxBins ? rowEnd[k] : T;
            for (int32_t j = i; j < end; ++j)
                acc[j] += static_cast<double> (row[j]) * ti;
        }

        for (int32_t j = i; j < T; ++j)
        {
            const float value = static_cast<float> (acc[j]);
            gram[i * T + j] = value;
            gram[j * T + i] = value;
        }
    }
}
} // namespace

void ChordEngine::buildChordModels()
{
    for (int32_t c = 0; c < kChordTypeCount; ++c)
    {
        const int32_t root = c / kChordTypesPerRoot;
        const int32_t mask = kChordTypes[c % kChordTypesPerRoot].intervalMask;
        const int32_t toneCount = __builtin_popcount (static_cast<unsigned> (mask));

        // Chroma profile: every pitch class outside the chord gets 0.012, the chord tones share
        // the rest in proportion to their weights.
        double weights[12] {};
        double weightSum = 0.0;
        for (int32_t k = 0; k < 12; ++k)
        {
            if ((mask & (1 << k)) == 0)
                continue;
            weights[k] = k == 0 ? kRootWeight : (k == 7 ? kFifthWeight : kOtherToneWeight);
            weightSum += weights[k];
        }

        const double chordShare = 1.0 - kOffChordProbability * (12 - toneCount);
        const auto offChord = static_cast<float> (std::log (kOffChordProbability));
        for (int32_t k = 0; k < 12; ++k)
        {
            const int32_t pc = (root + k) % 12;
            logChordProfiles[c][pc] = (mask & (1 << k)) != 0
                                          ? static_cast<float> (std::log (weights[k] / weightSum * chordShare))
                                          : offChord;
        }

        // Strict supersets, ascending.
        const int32_t pcs = chordPitchClassMask (c);
        auto& list = supersets[c];
        list.clear();
        for (int32_t o = 0; o < kChordTypeCount; ++o)
        {
            const int32_t other = chordPitchClassMask (o);
            if (o != c && (pcs & other) == pcs && pcs != other)
                list.push_back (static_cast<int16_t> (o));
        }

        // Lowest-note profile.
        const bool single = toneCount == 1;
        for (int32_t k = 0; k < 12; ++k)
        {
            double p;
            if (k == 0)
                p = single ? kBassRootSingleNote : kBassRoot;
            else if ((mask & (1 << k)) != 0)
                p = kBassOtherTones / (toneCount - 1);
            else
                p = single ? kBassOutsideSingleNote / 11.0 : kBassOutside / (12 - toneCount);

            logBassProfiles[c][(root + k) % 12] = static_cast<float> (std::log (p));
        }
    }
}

void ChordEngine::buildNoteTemplates() noexcept
{
    const bool distorted = settings.instrument == kDistortedInstrument;
    const float* decay = distorted ? kDecayDistorted : kDecay;
    const double inharmonicity = settings.instrument == kOtherInstrument ? 0.0 : static_cast<double> (kInharmonicity);
    const double highestPartialHz = kHighestPartialShare * analysisRate;
    const int32_t bins = binCount;
    float* tpl = templates.data();

    std::fill (templates.begin(), templates.end(), 0.0f);

    for (int32_t n = 0; n < kNoteCount; ++n)
    {
        const double f0 = 440.0 * std::pow (2.0, (n + kFirstTemplateMidi - 69) / 12.0);
        double amplitude[3] = { 1.0, 1.0, 1.0 };
        int32_t lowBin = bins, highBin = -1;

        // A partial's Gaussian bump is the same for the three timbre variants, only its amplitude
        // differs: evaluate it once and add it to each variant's column.
        for (int32_t h = 1; h <= kPartialCount; ++h)
        {
            const double f = std::sqrt (1.0 + inharmonicity * (h * h)) * h * f0;
            if (f > highestPartialHz)
                break; // the higher partials lie higher still

            const double u = (12.0 * std::log2 (f / 440.0) + 69.0 - lowestMidi) * 3.0 + 1.0;
            const auto first = static_cast<int32_t> (std::floor (u - 2.0));
            const auto last = static_cast<int32_t> (std::ceil (u + 2.0));

            lowBin = std::min (lowBin, std::max (first, 0));
            highBin = std::max (highBin, std::min (last, bins - 1));

            for (int32_t j = std::max (first, 0); j <= last && j < bins; ++j)
            {
                const double z = (j - u) / kPartialSigma;
                const double bump = std::exp (-0.5 * (z * z));
                float* cell = tpl + static_cast<size_t> (j) * T + 3 * n;
                for (int32_t v = 0; v < 3; ++v)
                    cell[v] += static_cast<float> (bump * amplitude[v]);
            }

            for (int32_t v = 0; v < 3; ++v)
                amplitude[v] *= decay[v];
        }

        // Normalise the three columns over the bins the partials reached (the rest is zero).
        double sums[3] = { 0.0, 0.0, 0.0 };
        for (int32_t j = lowBin; j <= highBin; ++j)
        {
            const float* cell = tpl + static_cast<size_t> (j) * T + 3 * n;
            for (int32_t v = 0; v < 3; ++v)
                sums[v] += static_cast<double> (cell[v]) * static_cast<double> (cell[v]);
        }

        float scales[3];
        for (int32_t v = 0; v < 3; ++v)
            scales[v] = sums[v] > 0.0 ? static_cast<float> (1.0 / std::sqrt (sums[v])) : 0.0f;

        for (int32_t j = lowBin; j <= highBin; ++j)
        {
            float* cell = tpl + static_cast<size_t> (j) * T + 3 * n;
            for (int32_t v = 0; v < 3; ++v)
                cell[v] *= scales[v];
        }
    }

    computeGram (tpl, bins, gram.data());

    // The decomposition reads the rows padded and aligned; the padding stays zero.
    float* rows = gramRows();
    for (int32_t i = 0; i < T; ++i)
        std::copy (gram.begin() + i * T, gram.begin() + (i + 1) * T, rows + i * kGramStride);
}
