#pragma once

// Small helpers for the engine tests: prepare an engine and feed it audio hop by hop.

#include "ChordEngine.h"

#include <vector>

inline void prepareEngine (ChordEngine& engine, double sampleRate, const EngineSettings& settings = {})
{
    engine.applySettings (settings);
    engine.prepare (sampleRate);
}

// Feeds the samples and returns the snapshot of every hop that ran.
inline std::vector<AnalysisSnapshot> feed (ChordEngine& engine, const std::vector<float>& audio)
{
    std::vector<AnalysisSnapshot> hops;
    for (float x : audio)
        if (engine.pushSample (x))
            hops.push_back (engine.snapshot);
    return hops;
}

// Index of the first hop whose analysed frame is centred at or after `seconds`.
inline size_t hopAt (const std::vector<AnalysisSnapshot>& hops, double seconds)
{
    for (size_t i = 0; i < hops.size(); ++i)
        if (hops[i].frameTime >= seconds)
            return i;
    return hops.size();
}
