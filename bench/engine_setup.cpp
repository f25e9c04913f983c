// Figures for the engine's set-up work on the audio thread: the note template + Gram matrix
// rebuild that an instrument change triggers, and the sample feed's cost per input sample
// (decimation filter, ring, and whatever the analysis hop costs at the moment).

#include "ChordEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double medianOf (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// The Gram matrix the plain way (every element, every bin), for comparison.
void plainGram (const std::vector<float>& templates, int binCount, std::vector<float>& gram)
{
    constexpr int T = ChordEngine::kTemplateCount;
    for (int i = 0; i < T; ++i)
        for (int j = 0; j < T; ++j)
        {
            double sum = 0.0;
            for (int k = 0; k < binCount; ++k)
                sum += static_cast<double> (templates[static_cast<size_t> (k * T + j)]) * templates[static_cast<size_t> (k * T + i)];
            gram[static_cast<size_t> (i * T + j)] = static_cast<float> (sum);
        }
}

void benchTemplateRebuild (double rate)
{
    ChordEngine engine;
    engine.prepare (rate);
    EngineSettings s = engine.settings;

    constexpr int kRuns = 31;
    std::vector<double> rebuild, plain;
    for (int run = 0; run < kRuns; ++run)
    {
        s.instrument = (s.instrument + 1) % 4; // every change rebuilds
        const auto start = Clock::now();
        engine.applySettings (s);
        rebuild.push_back (secondsSince (start) * 1e3);
    }

    std::vector<float> gram (engine.gram.size());
    for (int run = 0; run < 5; ++run)
    {
        const auto start = Clock::now();
        plainGram (engine.templates, engine.binCount, gram);
        plain.push_back (secondsSince (start) * 1e3);
    }

    std::printf ("template + Gram rebuild at %6.0f Hz (%d bins): median %.3f ms, min %.3f ms, max %.3f ms"
                 "   (plain full Gram alone: %.3f ms)\n",
                 rate, engine.binCount, medianOf (rebuild), *std::min_element (rebuild.begin(), rebuild.end()),
                 *std::max_element (rebuild.begin(), rebuild.end()), medianOf (plain));
}

void benchFeed (double rate)
{
    ChordEngine engine;
    engine.prepare (rate);

    // Ten seconds of a loud chord with a little noise, so the hop has something to analyse.
    std::vector<float> audio (static_cast<size_t> (rate * 10.0));
    std::mt19937 random (1);
    std::normal_distribution<float> noise (0.0f, 0.01f);
    const double chord[] = { 130.81, 164.81, 196.0, 261.63, 329.63 };
    for (size_t i = 0; i < audio.size(); ++i)
    {
        double x = 0.0;
        for (double hz : chord)
            x += 0.12 * std::sin (6.283185307179586 * hz * static_cast<double> (i) / rate);
        audio[i] = static_cast<float> (x) + noise (random);
    }

    // Each 64-sample sub-block is timed on its own, so the feed without a hop (decimation filter
    // and ring) can be told apart from the sub-blocks in which a hop ran.
    constexpr int kRuns = 5;
    std::vector<double> nsPerSample, feedOnly, perHop;
    int hops = 0;
    for (int run = 0; run < kRuns; ++run)
    {
        engine.prepare (rate);
        hops = 0;
        double quietSeconds = 0.0, hopSeconds = 0.0;
        size_t quietSamples = 0, hopBlocks = 0;
        const auto start = Clock::now();
        for (size_t i = 0; i < audio.size(); i += 64) // the processor's sub-blocks
        {
            const size_t end = std::min (i + 64, audio.size());
            const auto blockStart = Clock::now();
            int blockHops = 0;
            for (size_t k = i; k < end; ++k)
                blockHops += engine.pushSample (audio[k]) ? 1 : 0;
            const double seconds = secondsSince (blockStart);
            hops += blockHops;
            if (blockHops == 0)
            {
                quietSeconds += seconds;
                quietSamples += end - i;
            }
            else
            {
                hopSeconds += seconds;
                ++hopBlocks;
            }
        }
        nsPerSample.push_back (secondsSince (start) * 1e9 / static_cast<double> (audio.size()));
        const double feedNs = quietSeconds * 1e9 / static_cast<double> (quietSamples);
        feedOnly.push_back (feedNs);
        perHop.push_back (hopBlocks > 0 ? (hopSeconds * 1e9 / static_cast<double> (hopBlocks) - 64.0 * feedNs) * 1e-3 : 0.0);
    }

    const double median = medianOf (nsPerSample);
    std::printf ("sample feed at %6.0f Hz (D = %2d, %3zu taps): %7.2f ns/sample with the hops (%.2f%% of real time);"
                 " feed alone %6.2f ns/sample; %d hops in 10 s, %.1f us each\n",
                 rate, engine.decimation, engine.firCoefficients.size(), median, median * rate * 1e-7,
                 medianOf (feedOnly), hops, medianOf (perHop));
}
} // namespace

int main()
{
    for (double rate : { 44100.0, 48000.0, 8000.0 })
        benchTemplateRebuild (rate);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        benchFeed (rate);
    return 0;
}
