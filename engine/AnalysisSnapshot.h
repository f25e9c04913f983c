#pragma once

#include "ChordTable.h"

#include <cstdint>

struct ChordCandidate
{
    int32_t chord = kNoChord;
    float probability = 0.0f;
};

// The engine's result of one analysis hop; a plain record copied whole by value.
struct AnalysisSnapshot
{
    float chroma[12];
    float notes[53];              // MIDI 36..88, strongest = 1
    int32_t lowestNote;           // MIDI, -1 none
    int32_t bassPitchClass;       // 0..11, -1 none
    int32_t bestChord;            // smoothed decision, kNoChord for none
    float bestProbability;
    ChordCandidate candidates[5]; // most probable states of this frame alone
    float tuningCents;
    float levelDb;
    bool aboveGate;
    bool onset;
    double frameTime;             // seconds since prepare, centre of the analysed frame

    AnalysisSnapshot() noexcept
        : chroma {}, notes {}, lowestNote (-1), bassPitchClass (-1), bestChord (kNoChord),
          bestProbability (0.0f), candidates {}, tuningCents (0.0f), levelDb (-120.0f),
          aboveGate (false), onset (false), frameTime (0.0)
    {
    }
};
