#pragma once

#include <cstdint>

// What the processor hands the engine before every block.
struct EngineSettings
{
    int32_t instrument = 0;    // 0 acoustic, 1 clean electric, 2 distorted electric, 3 other
    int32_t vocabulary = 1;    // 0 simple, 1 standard, 2 extended
    float smoothing = 0.5f;    // 0..1
    float gateDb = -55.0f;
    bool autoTuning = true;
    float referenceHz = 440.0f;
    bool fastMode = false;     // frames of 2048 instead of 4096 decimated samples
};
