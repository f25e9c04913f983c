#include "ChordEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// One analysis hop: frame, level, spectrum, tuning, onset, note decomposition, chroma, bass, then
// the chord decision. Runs on the audio thread: no allocation, no lock; scratch lives on the stack.
// Every sum keeps the order and precision the results are defined by; the vectorised loops below
// only run independent sums side by side.

namespace
{
constexpr int32_t kMaxBins = 512;              // binCount never exceeds 228
constexpr int32_t kFirstNoteMidi = 36;
constexpr double kTuningDecay = 0.997;
constexpr double kTuningMinimumSum = 1e-9;
constexpr double kTuningMinimumConcentration = 0.001;
constexpr float kOnsetRiseDb = 6.0f;
constexpr float kOnsetBelowGateDb = 25.0f;
constexpr int32_t kOnsetRefractoryHops = 4;
constexpr double kOnsetHoldFraction = 0.6;
constexpr int32_t kWhiteningHalfWidth = 18;    // 37 bins centred on the bin
constexpr double kWhiteningFloor = 0.02;
constexpr float kWhiteningExponent = 0.8f;
constexpr int32_t kIterations = 60;
constexpr float kActivationFloor = 0.03f;
constexpr float kWarmStartDamping = 0.7f;
constexpr float kChromaNoiseFloor = 0.06f;
constexpr float kChromaExponent = 0.7f;
constexpr float kLowestNoteThreshold = 0.28f;
constexpr float kBassDecay = 0.85f;
constexpr float kBassGain = 0.15f;
constexpr float kBassThreshold = 0.35f;

constexpr int32_t T = ChordEngine::kTemplateCount; // 159

// Vectors of four, eight and sixteen floats. Only + and * on whole vectors: every lane is its own sum in
// its own order, so the result equals the scalar loop bit for bit. The engine is compiled without
// contraction (-ffp-contract=off), so no multiply and add are fused into one rounding even where
// the instruction set has FMA (AVX-512 does). Unaligned and allowed to alias the float arrays they
// are loaded from; the padded Gram rows start on 64-byte boundaries, so their loads never split a
// cache line.
typedef float Float4 __attribute__ ((vector_size (16), aligned (4), may_alias));
typedef float Float8 __attribute__ ((vector_size (32), aligned (4), may_alias));
typedef float Float16 __attribute__ ((vector_size (64), aligned (4), may_alias));

// The heavy loops are compiled for the baseline, for AVX2 and for AVX-512 on x86, picked at run
// time. (Function multiversioning through ifunc is not available on Windows, so the choice is
// explicit.)
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define TONLOTSE_X86_PATHS 1
 #define TONLOTSE_KERNEL __attribute__ ((always_inline)) inline
#else
 #define TONLOTSE_X86_PATHS 0
 #define TONLOTSE_KERNEL inline
#endif

constexpr int32_t kStride = ChordEngine::kGramStride; // 160

// The multiplicative updates of the decomposition. gram is symmetric, so g[r] = sum over c of
// gram[r][c] h[c] is accumulated as row c of gram times h[c] over c in ascending order, ten
// vectors of rows at once (as many as the registers hold): 160 rows in one pass with sixteen lanes,
// two passes with eight, four with four.
// Lane 159 reads the zero padding and is never used.
template <typename Vec>
TONLOTSE_KERNEL void runMultiplicativeUpdates (const float* gramRows, const float* b, float* h, float floor) noexcept
{
    constexpr int32_t lanes = sizeof (Vec) / sizeof (float);
    constexpr int32_t vectorsPerPass = 10;
    constexpr int32_t rowsPerPass = lanes * vectorsPerPass;
    static_assert (kStride % rowsPerPass == 0, "the passes cover the padded rows");

    float g[kStride];

    for (int32_t iteration = 0; iteration < kIterations; ++iteration)
    {
        for (int32_t first = 0; first < kStride; first += rowsPerPass)
        {
            Vec acc[vectorsPerPass] = {};
            for (int32_t c = 0; c < T; ++c)
            {
                // A template whose activation has reached 0 adds exactly +0 to every sum.
                const float hc = h[c];
                if (hc == 0.0f)
                    continue;
                const Vec hv = Vec {} + hc;
                const float* row = gramRows + c * kStride + first;
                for (int32_t k = 0; k < vectorsPerPass; ++k)
                    acc[k] += *reinterpret_cast<const Vec*> (row + k * lanes) * hv;
            }
            for (int32_t k = 0; k < vectorsPerPass; ++k)
                *reinterpret_cast<Vec*> (g + first + k * lanes) = acc[k];
        }

        for (int32_t k = 0; k < T; ++k)
            h[k] = h[k] * b[k] / (g[k] + floor + 1e-12f);
    }
}

// Projection of the spectrum onto the templates: b[k] = sum over bins i with whitened[i] > 0 of
// whitened[i] * templates[i][k], bins ascending for every k.
TONLOTSE_KERNEL void projectOntoTemplates (const float* whitened, int32_t binCount, const float* templates, float* b) noexcept
{
    for (int32_t k = 0; k < T; ++k)
        b[k] = 0.0f;
    for (int32_t i = 0; i < binCount; ++i)
    {
        const float w = whitened[i];
        if (! (w > 0.0f))
            continue;
        const float* row = templates + (size_t) i * T;
        for (int32_t k = 0; k < T; ++k)
            b[k] += w * row[k];
    }
}

void baselineUpdates (const float* gramRows, const float* b, float* h, float floor) noexcept
{
    runMultiplicativeUpdates<Float4> (gramRows, b, h, floor);
}

void baselineProjection (const float* whitened, int32_t binCount, const float* templates, float* b) noexcept
{
    projectOntoTemplates (whitened, binCount, templates, b);
}

#if TONLOTSE_X86_PATHS
__attribute__ ((target ("avx2"))) void avx2Updates (const float* gramRows, const float* b, float* h, float floor) noexcept
{
    runMultiplicativeUpdates<Float8> (gramRows, b, h, floor);
}

__attribute__ ((target ("avx2"))) void avx2Projection (const float* whitened, int32_t binCount, const float* templates, float* b) noexcept
{
    projectOntoTemplates (whitened, binCount, templates, b);
}

__attribute__ ((target ("avx512f"))) void avx512Updates (const float* gramRows, const float* b, float* h, float floor) noexcept
{
    runMultiplicativeUpdates<Float16> (gramRows, b, h, floor);
}

// The projection with all 159 sums in registers: ten vectors starting at 0, 16, ..., 128 and 143
// (the last overlaps column 143 with the one before and keeps every load inside the row).
__attribute__ ((target ("avx512f"))) void avx512Projection (const float* whitened, int32_t binCount, const float* templates, float* b) noexcept
{
    constexpr int32_t starts[10] = { 0, 16, 32, 48, 64, 80, 96, 112, 128, 143 };
    Float16 acc[10] = {};
    for (int32_t i = 0; i < binCount; ++i)
    {
        const float w = whitened[i];
        if (! (w > 0.0f))
            continue;
        const Float16 wv = Float16 {} + w;
        const float* row = templates + (size_t) i * T;
        for (int32_t k = 0; k < 10; ++k)
            acc[k] += wv * *reinterpret_cast<const Float16*> (row + starts[k]);
    }
    for (int32_t k = 0; k < 10; ++k)
        *reinterpret_cast<Float16*> (b + starts[k]) = acc[k];
}
#endif
} // namespace

void ChordEngine::analyseFrame() noexcept
{
    // 1. Frame size and the transform and kernel that go with it.
    const bool fast = settings.fastMode;
    const int32_t N = fast ? 2048 : 4096;
    const SpectralKernel& kernel = kernels[fast ? 1 : 0];
    const juce::dsp::FFT& fft = fast ? *fftSmall : *fftLarge;

    // 2. The newest N samples, oldest first, windowed; the level weights each squared sample by
    //    the window once. The ring is read in at most two contiguous runs.
    float* frame = fftBuffer.data();
    const float* win = window.data();
    {
        const int32_t first = (ringWritePos - N) & (kRingSize - 1);
        const int32_t run = std::min (N, kRingSize - first);
        const float* a = ring.data() + first;
        for (int32_t i = 0; i < run; ++i)
            frame[i] = a[i] * win[i];
        const float* b = ring.data(); // continues at the ring's start when the frame wraps
        for (int32_t i = run; i < N; ++i)
            frame[i] = b[i - run] * win[i];

        double energy = 0.0;
        for (int32_t i = 0; i < run; ++i)
        {
            const double x = a[i];
            energy += (double) win[i] * (x * x);
        }
        for (int32_t i = run; i < N; ++i)
        {
            const double x = b[i - run];
            energy += (double) win[i] * (x * x);
        }
        std::fill (frame + N, frame + 2 * 4096, 0.0f);
        snapshot.levelDb = (float) (10.0 * std::log10 (energy / windowSum + 1e-12));
    }
    const float levelDb = snapshot.levelDb;

    // 3. Magnitudes of bins 0 .. N/2 - 1, not normalised.
    fft.performFrequencyOnlyForwardTransform (frame, false);

    // 4. Log-frequency spectrum through the sparse triangular kernel.
    float maxLog = 0.0f;
    bool spectrumFinite = true;
    {
        const int32_t* firstBin = kernel.firstBin.data();
        const int32_t* offsets = kernel.offsets.data();
        const float* weights = kernel.weights.data();
        for (int32_t j = 0; j < binCount; ++j)
        {
            const float* mag = frame + firstBin[j];
            const float* w = weights + offsets[j];
            const int32_t count = offsets[j + 1] - offsets[j];
            float sum = 0.0f;
            for (int32_t k = 0; k < count; ++k)
                sum += mag[k] * w[k];
            logSpectrum[(size_t) j] = sum;
            maxLog = std::max (maxLog, sum);
            spectrumFinite = spectrumFinite && std::isfinite (sum);
        }
    }

    // 5. Gate. A spectrum that overflowed (samples near the float limit, or an infinite one) keeps
    //    it closed too, also when only some bins are NaN and the maximum, which passes over NaN, is
    //    finite: divided by its maximum it would leave NaN in the tuning evidence, and that evidence
    //    never recovers.
    const bool gate = levelDb > settings.gateDb && maxLog > 0.0f && spectrumFinite;

    // 6. Tuning evidence per bin phase, only from frames above the gate.
    if (gate)
    {
        for (int32_t p = 0; p < 3; ++p)
        {
            double sum = 0.0;
            for (int32_t j = p; j < binCount; j += 3)
                sum += (double) (logSpectrum[(size_t) j] / maxLog);
            tuningAccumulators[p] = kTuningDecay * tuningAccumulators[p] + sum;
        }
    }

    // 7. Tuning offset in semitones.
    float t = 0.0f;
    if (settings.autoTuning)
    {
        constexpr double twoPi = 6.283185307179586476925;
        double re = 0.0, im = 0.0;
        for (int32_t p = 0; p < 3; ++p)
        {
            const double theta = -twoPi * (p - 1) / 3.0;
            re += tuningAccumulators[p] * std::cos (theta);
            im += tuningAccumulators[p] * std::sin (theta);
        }
        const double total = tuningAccumulators[0] + tuningAccumulators[1] + tuningAccumulators[2];
        if (total > kTuningMinimumSum && std::hypot (re, im) > kTuningMinimumConcentration * total)
            t = (float) (-std::atan2 (im, re) / twoPi);
    }
    else
    {
        t = (float) (12.0 * std::log2 ((double) settings.referenceHz / 440.0));
    }
    // A reference pitch that is not a positive number gives no shift (NaN would index the spectrum
    // with an undefined bin below).
    t = std::isnan (t) ? 0.0f : std::clamp (t, -0.5f, 0.5f);

    // 8. Shift the spectrum by 3t bins so that the instrument's partials land on the semitone bins.
    {
        const float shift = 3.0f * t;
        const float* ls = logSpectrum.data();
        for (int32_t j = 0; j < binCount; ++j)
        {
            const float u = (float) j + shift;
            const float lower = std::floor (u);
            const int32_t i0 = (int32_t) lower;
            const float f = u - lower;
            const float a = (i0 >= 0 && i0 < binCount) ? ls[i0] : 0.0f;
            const float b = (i0 + 1 >= 0 && i0 + 1 < binCount) ? ls[i0 + 1] : 0.0f;
            tunedSpectrum[(size_t) j] = a + f * (b - a);
        }
    }

    // 9. Onset: the mean squared first difference since the last hop against the quietest of the
    //    three hops before.
    bool onset = false;
    {
        const float onsetLevel = (float) (10.0 * std::log10 (onsetEnergy / std::max (onsetSampleCount, 1) + 1e-14));
        onsetEnergy = 0.0;
        onsetSampleCount = 0;

        const float quietest = std::min (onsetLevels[0], std::min (onsetLevels[1], onsetLevels[2]));
        onsetLevels[0] = onsetLevels[1];
        onsetLevels[1] = onsetLevels[2];
        onsetLevels[2] = onsetLevel;

        if (gate && framesSinceOnset > kOnsetRefractoryHops && onsetLevel - quietest > kOnsetRiseDb
            && onsetLevel > settings.gateDb - kOnsetBelowGateDb)
        {
            onset = true;
            framesSinceOnset = 0;
            onsetHold = (int32_t) std::ceil ((double) N / kHopSize * kOnsetHoldFraction);
        }
        else if (framesSinceOnset < std::numeric_limits<int32_t>::max())
        {
            ++framesSinceOnset; // saturates after about 1.4 years of hops instead of overflowing
        }
    }

    // 10. Notes, only above the gate; below it the warm start is forgotten.
    float notes[kNoteCount] = {};
    if (gate)
    {
        whitenSpectrum();
        decomposeNotes();
        std::copy (noteActivations, noteActivations + kNoteCount, notes);
    }
    else
    {
        std::fill (noteActivations, noteActivations + kNoteCount, 0.0f);
        std::fill (templateActivations, templateActivations + kTemplateCount, 0.0f);
    }

    // 11. Chroma (upper notes weighted down) and the lowest clearly sounding note.
    float strongest = 0.0f;
    for (float n : notes)
        strongest = std::max (strongest, n);

    float chroma[12] = {};
    int32_t lowestNote = -1;
    if (strongest > 0.0f)
    {
        const float noiseFloor = kChromaNoiseFloor * strongest;
        const float lowestThreshold = kLowestNoteThreshold * strongest;
        for (int32_t i = 0; i < kNoteCount; ++i)
        {
            const int32_t midi = kFirstNoteMidi + i;
            const float w = midi <= 67 ? 1.0f : std::max (1.0f - (float) (midi - 67) / 14.0f, 0.15f);
            chroma[midi % 12] += std::pow (std::max (notes[i] - noiseFloor, 0.0f), kChromaExponent) * w;
            if (lowestNote < 0 && notes[i] >= lowestThreshold)
                lowestNote = midi;
        }

        float chromaSum = 0.0f;
        for (float c : chroma)
            chromaSum += c;
        if (chromaSum > 0.0f)
            for (float& c : chroma)
                c /= chromaSum;
        for (float& n : notes)
            n /= strongest;
    }

    // 12. Sustained bass: leaky evidence of the lowest note's pitch class.
    for (float& b : bassHistory)
        b *= kBassDecay;
    if (lowestNote >= 0)
        bassHistory[lowestNote % 12] += kBassGain;
    int32_t q = 0;
    for (int32_t p = 1; p < 12; ++p)
        if (bassHistory[p] > bassHistory[q])
            q = p;
    const int32_t bassPitchClass = bassHistory[q] > kBassThreshold ? q : -1;

    // 13. Decision.
    scoreChords (chroma, lowestNote, gate && strongest > 0.0f);
    smoothChords();

    // 14. The rest of the snapshot.
    std::copy (chroma, chroma + 12, snapshot.chroma);
    std::copy (notes, notes + kNoteCount, snapshot.notes);
    snapshot.lowestNote = lowestNote;
    snapshot.bassPitchClass = bassPitchClass;
    snapshot.tuningCents = t * 100.0f;
    snapshot.aboveGate = gate;
    snapshot.onset = onset;
    snapshot.frameTime = ((double) decimatedCount - N * 0.5) / analysisRate;

    // 15. The onset hold counts this hop.
    if (onsetHold > 0)
        --onsetHold;
}

void ChordEngine::whitenSpectrum() noexcept
{
    const float* x = tunedSpectrum.data();
    double* sums = prefixSum.data();
    double* squares = prefixSumSquares.data();

    sums[0] = 0.0;
    squares[0] = 0.0;
    for (int32_t i = 0; i < binCount; ++i)
    {
        const double v = x[i];
        sums[i + 1] = sums[i] + v;
        squares[i + 1] = squares[i] + v * v;
    }

    // Local mean (kept in whitened until the last loop) and deviation over 37 bins.
    float deviation[kMaxBins];
    float maxDeviation = 0.0f;
    for (int32_t i = 0; i < binCount; ++i)
    {
        const int32_t lo = std::max (i - kWhiteningHalfWidth, 0);
        const int32_t hi = std::min (i + kWhiteningHalfWidth + 1, binCount);
        const double count = hi - lo;
        const double mean = (sums[hi] - sums[lo]) / count;
        const double variance = std::max ((squares[hi] - squares[lo]) / count - mean * mean, 0.0);
        deviation[i] = (float) std::sqrt (variance);
        whitened[(size_t) i] = (float) mean;
        maxDeviation = std::max (maxDeviation, deviation[i]);
    }

    const float floor = (float) (kWhiteningFloor * maxDeviation + 1e-12);
    for (int32_t i = 0; i < binCount; ++i)
    {
        const float d = x[i] - whitened[(size_t) i];
        whitened[(size_t) i] = d > 0.0f ? d / std::pow (std::max (floor, deviation[i]), kWhiteningExponent) : 0.0f;
    }
}

void ChordEngine::decomposeNotes() noexcept
{
    float b[T];
    float h[T];
    const VectorPath path = vectorPath;
#if TONLOTSE_X86_PATHS
    if (path == VectorPath::avx512)
        avx512Projection (whitened.data(), binCount, templates.data(), b);
    else if (path == VectorPath::avx2)
        avx2Projection (whitened.data(), binCount, templates.data(), b);
    else
#endif
        baselineProjection (whitened.data(), binCount, templates.data(), b);

    float mb = 0.0f;
    for (float v : b)
        mb = std::max (mb, v);
    if (! (mb > 0.0f))
    {
        std::fill (templateActivations, templateActivations + kTemplateCount, 0.0f);
        std::fill (noteActivations, noteActivations + kNoteCount, 0.0f);
        return;
    }

    const float floor = kActivationFloor * mb;
    for (int32_t k = 0; k < T; ++k)
        h[k] = std::max (floor, kWarmStartDamping * templateActivations[k]);

    const float* rows = gramRows();
#if TONLOTSE_X86_PATHS
    if (path == VectorPath::avx512)
        avx512Updates (rows, b, h, floor);
    else if (path == VectorPath::avx2)
        avx2Updates (rows, b, h, floor);
    else
#endif
        baselineUpdates (rows, b, h, floor);

    std::copy (h, h + T, templateActivations);
    for (int32_t n = 0; n < kNoteCount; ++n)
        noteActivations[n] = h[3 * n] + h[3 * n + 1] + h[3 * n + 2];
}

float* ChordEngine::gramRows() noexcept
{
    // gramPadded holds 16 floats of slack, enough to start the rows on a 64-byte boundary.
    const auto misalignment = reinterpret_cast<uintptr_t> (gramPadded.data()) & 63u;
    return gramPadded.data() + ((64u - misalignment) & 63u) / sizeof (float);
}

ChordEngine::VectorPath ChordEngine::bestVectorPath() noexcept
{
#if TONLOTSE_X86_PATHS
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f"))
        return VectorPath::avx512;
    if (__builtin_cpu_supports ("avx2"))
        return VectorPath::avx2;
#endif
    return VectorPath::baseline;
}
