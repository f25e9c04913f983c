#include "ChordEngine.h"

#include <juce_dsp/juce_dsp.h>

// Temporary stand-in for the engine's set-up and sample feed, so that the plug-in links until the
// real ones arrive: it counts hops (one per 256 decimated samples) but analyses nothing.
// Delete this file when the engine's own prepare/applySettings/pushSample are in place.
ChordEngine::ChordEngine() noexcept = default;
ChordEngine::~ChordEngine() = default;

void ChordEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    decimation = std::max (1, static_cast<int32_t> (newSampleRate / 11025.0 + 1e-6));
    analysisRate = sampleRate / decimation;
    decimationPhase = 0;
    hopCounter = 0;
    decimatedCount = 0;
    snapshot = AnalysisSnapshot {};
}

void ChordEngine::applySettings (const EngineSettings& s) noexcept { settings = s; }

bool ChordEngine::pushSample (float) noexcept
{
    if (++decimationPhase < decimation)
        return false;
    decimationPhase = 0;
    ++decimatedCount;
    if (++hopCounter < kHopSize)
        return false;
    hopCounter = 0;
    snapshot.frameTime = static_cast<double> (decimatedCount - 2048) / analysisRate;
    return true;
}
