#pragma once

#include "AnalysisSnapshot.h"
#include "ChordTable.h"
#include "EngineSettings.h"
#include "LogFrequencyMap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace juce::dsp { class FFT; }

// The chord recognition engine: fed one mono sample at a time at the host rate, it decimates,
// and every kHopSize decimated samples analyses a frame and decides on a chord.
// A plain class: no base, no virtual calls, no allocation after prepare.
class ChordEngine
{
public:
    static constexpr int32_t kRingSize = 8192;
    static constexpr int32_t kHopSize = 256;
    static constexpr int32_t kNoteCount = 53;
    static constexpr int32_t kTemplateCount = 159; // 53 notes x 3 timbre variants
    static constexpr int32_t kNoChord = ::kNoChord;
    static constexpr int32_t kStateCount = 265;    // 264 chords + no chord

    ChordEngine() noexcept;
    ~ChordEngine();

    ChordEngine (const ChordEngine&) = delete;
    ChordEngine& operator= (const ChordEngine&) = delete;

    void prepare (double newSampleRate);
    void applySettings (const EngineSettings& s) noexcept;
    bool pushSample (float x) noexcept;

    void analyseFrame() noexcept;
    void whitenSpectrum() noexcept;
    void decomposeNotes() noexcept;
    void scoreChords (const float* chroma, int32_t lowestNote, bool valid) noexcept;
    void smoothChords() noexcept;
    void buildNoteTemplates() noexcept;
    void buildChordModels();
    void buildPhaseTaps();

    // Members are public so that the processor can read the snapshot and tests can inspect state;
    // declaration order is construction order.
    EngineSettings settings;
    int32_t cachedInstrument = -1;
    int32_t cachedFastMode = -1;
    double sampleRate = 48000.0;
    double analysisRate = 12000.0;
    int32_t decimation = 1;
    int32_t decimationPhase = 0;
    size_t firWritePos = 0;
    std::vector<float> firCoefficients;
    std::vector<float> firHistory;
    std::vector<float> ring;
    int32_t ringWritePos = 0;
    int32_t hopCounter = 0;
    int64_t decimatedCount = 0;
    int32_t lowestMidi = 35;
    int32_t highestMidi = 98;
    int32_t semitoneCount = 0;
    int32_t binCount = 0;
    SpectralKernel kernels[2];
    std::unique_ptr<juce::dsp::FFT> fftLarge;
    std::unique_ptr<juce::dsp::FFT> fftSmall;
    std::vector<float> fftBuffer;
    std::vector<float> window;
    std::vector<float> logSpectrum;
    std::vector<float> tunedSpectrum;
    std::vector<float> whitened;
    std::vector<double> prefixSum;
    std::vector<double> prefixSumSquares;
    double windowSum = 1.0;
    std::vector<float> templates;
    std::vector<float> gram;
    float noteActivations[kNoteCount] {};
    float templateActivations[kTemplateCount] {};
    double tuningAccumulators[3] {};
    float logChordProfiles[kChordTypeCount][12] {};
    float logBassProfiles[kChordTypeCount][12] {};
    float scores[kStateCount] {};
    float likelihoods[kStateCount] {};
    float posterior[kStateCount] {};
    float previousPosterior[kStateCount] {};
    float bassHistory[12] {};
    std::vector<int16_t> supersets[kChordTypeCount];
    bool noChordWins = false;
    float onsetLevels[3] {};
    float previousSample = 0.0f;
    double onsetEnergy = 0.0;
    int32_t onsetSampleCount = 0;
    int32_t onsetHold = 0;
    int32_t framesSinceOnset = 1000;
    AnalysisSnapshot snapshot;

    // Derived data for the decomposition's vector loops, not part of the analysis state: the Gram
    // matrix again with its rows padded to kGramStride floats (a zero at the end) and starting on
    // 64-byte boundaries (see gramRows), rebuilt with gram; and the instruction set the heavy loops
    // use, detected at construction (tests may lower it to check every path gives the same bits).
    static constexpr int32_t kGramStride = 160;
    std::vector<float> gramPadded;
    enum class VectorPath : int32_t { baseline, avx2, avx512 };
    VectorPath vectorPath = bestVectorPath();

    // The anti-alias filter run as the inputs arrive: running sums of the decimated outputs whose
    // windows have begun (slot s completes s outputs from now; slots not begun hold +0), and for
    // each input phase the tap that an input adds to every slot. Each sum takes its terms in tap
    // order, as the dot product over firHistory would, without its chain of dependent additions.
    static constexpr int32_t kFirSlots = 32;
    float firPartialSums[kFirSlots] {};
    std::vector<float> firPhaseTaps; // decimation rows of kFirSlots
    int32_t firFullSlots = 0;        // slots every input adds to: taps / decimation
    int32_t firExtraSlotPhase = 0;   // from this phase on an input also begins slot firFullSlots

    float* gramRows() noexcept;
    const float* gramRows() const noexcept { return const_cast<ChordEngine*> (this)->gramRows(); }
    static VectorPath bestVectorPath() noexcept;
};
