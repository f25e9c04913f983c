#pragma once

#include "AnalysisSnapshot.h"

#include <cstdint>

// One entry of the chord history; the processor keeps the newest kHistorySize in a ring.
struct HistoryEntry
{
    double start = 0.0;    // seconds on the analysis clock
    double end = 0.0;
    int32_t chord = kNoChord;
    int32_t bass = -1;
};

// What the processor publishes after a hop and the editor copies whole.
struct DisplaySnapshot
{
    AnalysisSnapshot analysis;
    int32_t stableChord = kNoChord;
    int32_t stableBass = -1;
    int32_t lastValidChord = kNoChord;
    int32_t lastValidBass = -1;
    double resultTime = 0.0;
};
