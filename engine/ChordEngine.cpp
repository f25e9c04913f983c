#include "ChordEngine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kBaseAnalysisRate = 11025.0; // every host rate is decimated towards this
constexpr int32_t kFirTapsPerFactor = 24;     // taps = 24 D + 1
constexpr double kFirCutoff = 0.45;           // of the analysis rate
constexpr double kPitchRangeTop = 0.46;       // highest log bin stays below 0.46 x analysis rate
constexpr int32_t kHighestMidiCap = 110;
constexpr int32_t kLowestMidi = 35;
constexpr int32_t kFftOrderLarge = 12;
constexpr int32_t kFftOrderSmall = 11;
constexpr int32_t kFrameLarge = 1 << kFftOrderLarge;
constexpr int32_t kFrameSmall = 1 << kFftOrderSmall;
constexpr int32_t kRingMask = ChordEngine::kRingSize - 1;
constexpr double kFallbackSampleRate = 48000.0; // for a rate that is not a positive number
// The anti-alias filter and its history grow with the decimation factor (24 D + 1 taps). Up to this
// factor, host rates up to 11025 x 1024 Hz (about 11.3 MHz) decimate as defined; above it the factor
// stays here and the analysis rate rises with the host rate, so pitches still map to the right bins.
constexpr int32_t kHighestDecimation = 1024;

// Eight running sums side by side: lane-wise multiply and add only, so each lane rounds as the
// scalar sum would.
typedef float FirVector __attribute__ ((vector_size (32), aligned (4), may_alias));

// A host rate that is not a positive finite number cannot be analysed; the engine then prepares for
// its default rate rather than building filters and kernels from garbage.
double usableSampleRate (double rate) noexcept
{
    return std::isfinite (rate) && rate > 0.0 ? rate : kFallbackSampleRate;
}

int32_t decimationFor (double rate) noexcept
{
    // Bounded in double before the conversion, which would overflow for the highest rates.
    const double factor = std::floor (rate / kBaseAnalysisRate + 1e-6);
    return static_cast<int32_t> (std::clamp (factor, 1.0, static_cast<double> (kHighestDecimation)));
}

// Windowed-sinc low-pass (Blackman window), normalised to unit gain at DC.
void designAntiAliasFilter (std::vector<float>& coefficients, int32_t decimation)
{
    const int32_t taps = decimation == 1 ? 1 : kFirTapsPerFactor * decimation + 1;
    coefficients.assign (static_cast<size_t> (taps), 0.0f);

    if (decimation == 1)
    {
        coefficients[0] = 1.0f;
        return;
    }

    const int32_t order = taps - 1;
    const double fc = kFirCutoff / decimation; // cycles per input sample
    double sum = 0.0;

    for (int32_t i = 0; i < taps; ++i)
    {
        const double x = i - order / 2;
        const double s = x == 0.0 ? 2.0 * fc : std::sin (2.0 * kPi * fc * x) / (kPi * x);
        const double w = 0.42 - 0.5 * std::cos (2.0 * kPi * i / order) + 0.08 * std::cos (4.0 * kPi * i / order);
        coefficients[static_cast<size_t> (i)] = static_cast<float> (s * w);
        sum += s * w;
    }

    for (auto& c : coefficients)
        c = static_cast<float> (c / sum);
}

// Triangular map from the FFT bins of one frame size onto the log-frequency bins
// (three per semitone, bin 1 on MIDI lowestMidi).
void buildKernel (SpectralKernel& kernel, int32_t fftSize, double analysisRate, int32_t binCount, int32_t lowestMidi)
{
    kernel.firstBin.assign (static_cast<size_t> (binCount), 0);
    kernel.offsets.assign (static_cast<size_t> (binCount) + 1, 0);
    kernel.weights.clear();

    const double binHz = analysisRate / fftSize;
    const double thirdOfSemitone = std::pow (2.0, 1.0 / 36.0) - 1.0;
    const int32_t highestFftBin = fftSize / 2 - 1;

    for (int32_t j = 0; j < binCount; ++j)
    {
        const double centre = 440.0 * std::pow (2.0, ((j - 1) / 3.0 + lowestMidi - 69) / 12.0);
        const double halfWidth = std::max (binHz, thirdOfSemitone * centre);
        // Bounded in double before the conversion: at very low rates the quotients leave the int32
        // range. A run that starts above the usable bins is empty; its first bin then stays at
        // N / 2, so the hop's read position remains inside the frame.
        const auto lo = static_cast<int32_t> (std::clamp (std::ceil ((centre - halfWidth) / binHz), 1.0, fftSize / 2.0));
        const auto hi = static_cast<int32_t> (std::min (std::floor ((centre + halfWidth) / binHz), static_cast<double> (highestFftBin)));

        kernel.firstBin[static_cast<size_t> (j)] = lo;
        kernel.offsets[static_cast<size_t> (j)] = static_cast<int32_t> (kernel.weights.size());

        for (int32_t b = lo; b <= hi; ++b)
            kernel.weights.push_back (static_cast<float> (std::max (0.0, 1.0 - std::abs (b * binHz - centre) / halfWidth)));
    }

    kernel.offsets[static_cast<size_t> (binCount)] = static_cast<int32_t> (kernel.weights.size());
}
} // namespace

ChordEngine::ChordEngine() noexcept = default;

// Input j of phase p = j mod D belongs to the outputs emitted at inputs j + (D - 1 - p) + s D for
// s = 0, 1, ..., as their tap k = p + T - (s + 1) D, as long as k >= 0.
void ChordEngine::buildPhaseTaps()
{
    // With T = 24 D + 1 taps an input feeds at most 24 + 1 outputs.
    static_assert (kFirTapsPerFactor + 1 < kFirSlots, "every output in flight has a slot");
    const auto taps = static_cast<int32_t> (firCoefficients.size());
    firFullSlots = taps / decimation;
    firExtraSlotPhase = decimation - taps % decimation;
    firPhaseTaps.assign (static_cast<size_t> (decimation) * kFirSlots, 0.0f);
    for (int32_t phase = 0; phase < decimation; ++phase)
        for (int32_t slot = 0; slot < kFirSlots; ++slot)
        {
            const int32_t k = phase + taps - (slot + 1) * decimation;
            if (k >= 0)
                firPhaseTaps[static_cast<size_t> (phase * kFirSlots + slot)] = firCoefficients[static_cast<size_t> (k)];
        }
    std::fill (std::begin (firPartialSums), std::end (firPartialSums), 0.0f);
}

ChordEngine::~ChordEngine() = default;

void ChordEngine::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    decimation = decimationFor (sampleRate);

    designAntiAliasFilter (firCoefficients, decimation);

    const size_t taps = firCoefficients.size();
    firHistory.assign (2 * taps, 0.0f);
    firWritePos = 0;
    decimationPhase = 0;
    buildPhaseTaps();
    analysisRate = sampleRate / decimation;
    ring.assign (static_cast<size_t> (kRingSize), 0.0f);
    ringWritePos = 0;
    hopCounter = 0;
    decimatedCount = 0;

    lowestMidi = kLowestMidi;
    highestMidi = std::min (kHighestMidiCap,
                            static_cast<int32_t> (std::floor (12.0 * std::log2 (kPitchRangeTop * analysisRate / 440.0) + 69.0)));
    // Rates far below any audio rate would leave no bins at all: keep one semitone.
    highestMidi = std::max (highestMidi, kLowestMidi);
    semitoneCount = highestMidi - (kLowestMidi - 1);
    binCount = 3 * semitoneCount;

    buildKernel (kernels[0], kFrameLarge, analysisRate, binCount, lowestMidi);
    buildKernel (kernels[1], kFrameSmall, analysisRate, binCount, lowestMidi);

    fftLarge = std::make_unique<juce::dsp::FFT> (kFftOrderLarge);
    fftSmall = std::make_unique<juce::dsp::FFT> (kFftOrderSmall);

    const auto bins = static_cast<size_t> (binCount);
    fftBuffer.assign (2 * static_cast<size_t> (kFrameLarge), 0.0f);
    window.assign (static_cast<size_t> (kFrameLarge), 0.0f);
    logSpectrum.assign (bins, 0.0f);
    tunedSpectrum.assign (bins, 0.0f);
    whitened.assign (bins, 0.0f);
    prefixSum.assign (bins + 1, 0.0);
    prefixSumSquares.assign (bins + 1, 0.0);
    templates.assign (bins * kTemplateCount, 0.0f);
    gram.assign (static_cast<size_t> (kTemplateCount) * kTemplateCount, 0.0f);
    gramPadded.assign (static_cast<size_t> (kTemplateCount) * kGramStride + 16, 0.0f);

    std::fill (std::begin (noteActivations), std::end (noteActivations), 0.0f);
    std::fill (std::begin (templateActivations), std::end (templateActivations), 0.0f);
    std::fill (std::begin (tuningAccumulators), std::end (tuningAccumulators), 0.0);
    std::fill (std::begin (bassHistory), std::end (bassHistory), 0.0f);
    std::fill (std::begin (posterior), std::end (posterior), 0.0f);
    posterior[kNoChord] = 1.0f; // certain no chord
    std::fill (std::begin (onsetLevels), std::end (onsetLevels), -120.0f);
    previousSample = 0.0f;
    onsetEnergy = 0.0;
    onsetSampleCount = 0;
    onsetHold = 0;
    framesSinceOnset = 1000; // the first qualifying attack is an onset
    cachedInstrument = -1;
    cachedFastMode = -1;
    snapshot = AnalysisSnapshot();

    buildChordModels();

    // Both markers are -1: this builds the note templates and the window.
    const EngineSettings current = settings;
    applySettings (current);
}

void ChordEngine::applySettings (const EngineSettings& s) noexcept
{
    settings = s;

    if (s.instrument != cachedInstrument)
    {
        cachedInstrument = s.instrument;
        if (binCount > 0)
            buildNoteTemplates();
    }

    const int32_t fast = s.fastMode ? 1 : 0;
    if (fast == cachedFastMode)
        return;

    // Before the first prepare there is no window to build; the marker stays so prepare builds it.
    if (window.empty())
        return;

    cachedFastMode = fast;
    const int32_t frameSize = fast != 0 ? kFrameSmall : kFrameLarge;

    // Periodic Hann window over the frame, zero beyond it.
    for (int32_t i = 0; i < kFrameLarge; ++i)
        window[static_cast<size_t> (i)] = i < frameSize ? static_cast<float> (0.5 - 0.5 * std::cos (2.0 * kPi * i / frameSize))
                                                        : 0.0f;

    double sum = 0.0;
    for (int32_t i = 0; i < frameSize; ++i)
        sum += window[static_cast<size_t> (i)];
    windowSum = sum;
}

bool ChordEngine::pushSample (float x) noexcept
{
    // The history is written twice, so the newest T inputs always sit contiguously
    // at firHistory[firWritePos .. firWritePos + T - 1], oldest first.
    const size_t taps = firCoefficients.size();
    if (taps == 0)
        return false; // not prepared: nothing to feed into

    float* history = firHistory.data();
    history[firWritePos] = x;
    history[firWritePos + taps] = x;
    if (++firWritePos == taps)
        firWritePos = 0;

    // The input's term of every output whose window holds it. The output due next gets its last
    // term, so when it is emitted below its sum is the T-tap dot product over the history.
    {
        const float* phaseTaps = firPhaseTaps.data() + decimationPhase * kFirSlots;
        float* sums = firPartialSums;
        int32_t s = 0;
        for (; s + 8 <= firFullSlots; s += 8)
            *reinterpret_cast<FirVector*> (sums + s) += *reinterpret_cast<const FirVector*> (phaseTaps + s) * x;
        for (; s < firFullSlots; ++s)
            sums[s] += phaseTaps[s] * x;
        if (decimationPhase >= firExtraSlotPhase)
            sums[s] += phaseTaps[s] * x;
    }

    if (++decimationPhase < decimation)
        return false;

    decimationPhase = 0;

    const float y = firPartialSums[0];
    std::memmove (firPartialSums, firPartialSums + 1, (kFirSlots - 1) * sizeof (float));
    firPartialSums[kFirSlots - 1] = 0.0f;

    ring[static_cast<size_t> (ringWritePos)] = y;
    ringWritePos = (ringWritePos + 1) & kRingMask;
    ++decimatedCount;

    const float d = y - previousSample;
    previousSample = y;
    onsetEnergy += static_cast<double> (d) * static_cast<double> (d);
    ++onsetSampleCount;

    if (++hopCounter >= kHopSize)
    {
        hopCounter = 0;
        analyseFrame();
        return true;
    }

    return false;
}
