#include "ChordEngine.h"

// Placeholder bodies until chord scoring and smoothing are written.
void ChordEngine::scoreChords (const float*, int32_t, bool) noexcept {}
void ChordEngine::smoothChords() noexcept {}
