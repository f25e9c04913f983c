// The hop on the audio thread: it allocates nothing, and its vectorised decomposition gives the
// same bits as the plain loops it replaces.

#include "AllocationCounter.h"
#include "ChordEngine.h"
#include "EngineRun.h"
#include "GuitarSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
// The decomposition written out the obvious way: every sum in ascending order, single precision.
void referenceDecomposition (const ChordEngine& e, float* h, float* notes)
{
    constexpr int T = ChordEngine::kTemplateCount;
    float b[T] = {};
    for (int k = 0; k < T; ++k)
        for (int i = 0; i < e.binCount; ++i)
            if (e.whitened[(size_t) i] > 0.0f)
                b[k] += e.whitened[(size_t) i] * e.templates[(size_t) (i * T + k)];
    float mb = 0.0f;
    for (float v : b)
        mb = std::max (mb, v);
    ASSERT_GT (mb, 0.0f);
    const float floor = 0.03f * mb;
    for (int k = 0; k < T; ++k)
        h[k] = std::max (floor, 0.7f * e.templateActivations[k]);
    for (int it = 0; it < 60; ++it)
    {
        float g[T];
        for (int r = 0; r < T; ++r)
        {
            g[r] = 0.0f;
            for (int c = 0; c < T; ++c)
                g[r] += e.gram[(size_t) (r * T + c)] * h[c];
        }
        for (int k = 0; k < T; ++k)
            h[k] = h[k] * b[k] / (g[k] + floor + 1e-12f);
    }
    for (int n = 0; n < ChordEngine::kNoteCount; ++n)
        notes[n] = h[3 * n] + h[3 * n + 1] + h[3 * n + 2];
}
} // namespace

// Every instruction-set path this machine can run (baseline, AVX2, AVX-512) against the plain loops.
TEST (AnalysisRealtime, DecompositionMatchesThePlainLoopsExactly)
{
    using Path = ChordEngine::VectorPath;
    for (Path path : { Path::baseline, Path::avx2, Path::avx512 })
    {
        if (path > ChordEngine::bestVectorPath())
            continue;
        for (int32_t instrument : { 0, 2 })
        {
            SCOPED_TRACE (testing::Message() << "path " << (int) path << ", instrument " << instrument);
            GuitarSynth guitar;
            guitar.progression ({ "x32010", "133211" }, 0.4);
            ChordEngine engine;
            engine.vectorPath = path;
            EngineSettings settings;
            settings.instrument = instrument;
            prepareEngine (engine, 44100.0, settings);
            feed (engine, guitar.render());
            ASSERT_TRUE (engine.snapshot.aboveGate);

            // Decompose the last whitened spectrum again, warm-started from the last activations.
            float h[ChordEngine::kTemplateCount], notes[ChordEngine::kNoteCount];
            referenceDecomposition (engine, h, notes);
            engine.decomposeNotes();
            EXPECT_EQ (std::memcmp (h, engine.templateActivations, sizeof h), 0);
            EXPECT_EQ (std::memcmp (notes, engine.noteActivations, sizeof notes), 0);
        }
    }
}

// Several seconds of guitar through the sample feed, in 64-sample blocks with the settings applied
// before each block as the processor does, including an instrument and a frame-size change.
TEST (AnalysisRealtime, HopsAllocateNothing)
{
    GuitarSynth guitar;
    guitar.progression ({ "320003", "xx0232", "022000", "x32010", "133211", "020100" }, 1.0);
    const auto audio = guitar.render();

    ChordEngine engine;
    EngineSettings settings;
    prepareEngine (engine, 48000.0, settings);

    int hops = 0, hopsAboveGate = 0;
    {
        ScopedAllocationCount allocations;
        for (size_t start = 0; start + 64 <= audio.size(); start += 64)
        {
            const double t = (double) start / 48000.0;
            settings.instrument = t < 2.0 ? 0 : 2;
            settings.fastMode = t >= 4.0;
            settings.vocabulary = t < 3.0 ? 1 : 2;
            engine.applySettings (settings);
            for (size_t i = start; i < start + 64; ++i)
                if (engine.pushSample (audio[i]))
                {
                    ++hops;
                    hopsAboveGate += engine.snapshot.aboveGate ? 1 : 0;
                }
        }
        EXPECT_EQ (allocations.allocations(), 0u);
    }
    EXPECT_EQ (engine.cachedInstrument, 2);
    EXPECT_EQ (engine.cachedFastMode, 1);
    EXPECT_GT (hops, 270);
    EXPECT_GT (hopsAboveGate, 250);
}
