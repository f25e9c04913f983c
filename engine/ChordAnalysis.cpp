#include "ChordEngine.h"

// Placeholder bodies until the analysis hop is written.
void ChordEngine::analyseFrame() noexcept {}
void ChordEngine::whitenSpectrum() noexcept {}
void ChordEngine::decomposeNotes() noexcept {}
