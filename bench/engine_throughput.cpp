// Engine throughput on one thread: audio seconds analysed per CPU second at 44.1, 48 and 96 kHz in
// precise and fast mode, and the cost of one hop split into its stages. Prints figures only.

#include "ChordEngine.h"
#include "GuitarSynth.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace
{
// Thread CPU time from the POSIX per-thread clock, so time the thread spends descheduled is not
// counted.
double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1e-9 * (double) ts.tv_nsec;
}

// Sorts a copy and takes the element at size / 2, the upper middle for an even count: 400 samples
// give index 200.
double medianOf (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<float> guitarAudio (double rate, double seconds)
{
    GuitarOptions options;
    options.sampleRate = rate;
    GuitarSynth guitar (options);
    const std::vector<std::string> song { "320003", "xx0232", "022000", "x32010", "133211", "x02210", "020100", "x32000" };
    // A new pass of the eight chords starts every 16 s (2 s each) until t reaches seconds: 30 s
    // gives passes at 0 and 16, while 10 s and 1 s get one pass at 0.
    for (double t = 0.0; t < seconds; t += 2.0 * (double) song.size())
        guitar.progression (song, 2.0, t);
    return guitar.render (seconds);
}

void prepared (ChordEngine& engine, double rate, bool fast)
{
    EngineSettings s;
    s.fastMode = fast;
    engine.applySettings (s);
    engine.prepare (rate);
}

// Feeds the audio in 64-sample blocks as the processor does; best of three runs.
void throughput (double rate, bool fast, const std::vector<float>& audio)
{
    double best = 1e30;
    int hops = 0;
    for (int run = 0; run < 3; ++run)
    {
        // A fresh engine per run, so no run inherits the previous one's state.
        ChordEngine engine;
        prepared (engine, rate, fast);
        hops = 0;
        const double start = cpuSeconds();
        // Only whole 64-sample blocks are fed: 30 s at 44.1 kHz is 1,323,000 samples, 20671
        // blocks, and the last 56 samples are left out.
        for (size_t i = 0; i + 64 <= audio.size(); i += 64)
        {
            // Unchanged settings are re-applied once per block, so that call's cost is part of the
            // figure.
            engine.applySettings (engine.settings);
            for (size_t k = i; k < i + 64; ++k)
                hops += engine.pushSample (audio[k]) ? 1 : 0;
        }
        best = std::min (best, cpuSeconds() - start);
    }
    // The real-time factor is audio seconds over CPU seconds: 30 s analysed in 0.05 s of CPU
    // prints 600 x and 1.67 ms per audio second.
    const double audioSeconds = (double) audio.size() / rate;
    std::printf ("  %6.1f kHz %-7s  %7.0f x real time   (%.2f ms CPU per audio second, %d hops)\n",
                 rate / 1000.0, fast ? "fast" : "precise", audioSeconds / best, 1e3 * best / audioSeconds, hops);
}

// Runs fn repeats times and returns the median duration in microseconds of thread CPU time.
template <typename Fn>
double microsecondsPer (Fn&& fn, int repeats = 400)
{
    std::vector<double> samples;
    for (int r = 0; r < repeats; ++r)
    {
        const double start = cpuSeconds();
        fn();
        samples.push_back (1e6 * (cpuSeconds() - start));
    }
    return medianOf (samples);
}

// The sample feed alone (filter, decimation, ring, onset energy): the hop counter is held at 0, so
// no hop runs.
void feedOnly (double rate, const std::vector<float>& audio)
{
    double best = 1e30;
    for (int run = 0; run < 3; ++run)
    {
        ChordEngine engine;
        prepared (engine, rate, false);
        const double start = cpuSeconds();
        for (float x : audio)
        {
            engine.pushSample (x);
            engine.hopCounter = 0;
        }
        best = std::min (best, cpuSeconds() - start);
    }
    // 10 s at 48 kHz is 480000 inputs; a best of 0.002 s prints 0.200 ms per audio second and 4.2
    // ns per input.
    std::printf ("  %6.1f kHz  %.3f ms CPU per audio second (%.1f ns per input)\n", rate / 1000.0,
                 1e3 * best * rate / (double) audio.size(), 1e9 * best / (double) audio.size());
}

// One hop's stages on the state left by a second of guitar (gate open, warm start in place).
void hopStages (double rate, bool fast)
{
    ChordEngine e;
    prepared (e, rate, fast);
    const auto audio = guitarAudio (rate, 1.0);
    for (float x : audio)
        e.pushSample (x);

    // Frame size, transform and kernel index match the choice analyseFrame makes for the mode.
    const int N = fast ? 2048 : 4096;
    const juce::dsp::FFT& fft = fast ? *e.fftSmall : *e.fftLarge;
    const SpectralKernel& kernel = e.kernels[fast ? 1 : 0];
    std::vector<float> frame (e.fftBuffer.begin(), e.fftBuffer.begin() + N);
    // The mask wraps the index into the 8192-entry ring: with ringWritePos 100 and N 4096, i = 0
    // reads -3996 & 8191 = 4196.
    for (int i = 0; i < N; ++i) // a windowed frame of the ring as the hop builds it
        frame[(size_t) i] = e.ring[(size_t) ((e.ringWritePos - N + i) & 8191)] * e.window[(size_t) i];

    // The transform works in place, so each repeat must copy the frame in first; that copy is
    // timed alone and subtracted.
    const double copy = microsecondsPer ([&] { std::copy (frame.begin(), frame.end(), e.fftBuffer.begin()); });
    const double fftTime = microsecondsPer ([&] {
        std::copy (frame.begin(), frame.end(), e.fftBuffer.begin());
        fft.performFrequencyOnlyForwardTransform (e.fftBuffer.data(), false);
    }) - copy;

    // The kernel loop of analyseFrame's step 4 without the maximum and finiteness checks, run on
    // the magnitudes the last FFT repeat left.
    const double kernelTime = microsecondsPer ([&] {
        for (int32_t j = 0; j < e.binCount; ++j)
        {
            const float* mag = e.fftBuffer.data() + kernel.firstBin[(size_t) j];
            const float* w = kernel.weights.data() + kernel.offsets[(size_t) j];
            const int32_t count = kernel.offsets[(size_t) j + 1] - kernel.offsets[(size_t) j];
            float sum = 0.0f;
            for (int32_t k = 0; k < count; ++k)
                sum += mag[k] * w[k];
            e.logSpectrum[(size_t) j] = sum;
        }
    });

    const double whitenTime = microsecondsPer ([&] { e.whitenSpectrum(); });

    // decomposeNotes overwrites templateActivations, its own warm start, so each repeat restores
    // this copy to begin from the same state.
    float warm[ChordEngine::kTemplateCount];
    std::copy (e.templateActivations, e.templateActivations + ChordEngine::kTemplateCount, warm);
    // The decomposition on every instruction-set path this machine has (the hop uses the best).
    using Path = ChordEngine::VectorPath;
    double decomposeTime = 0.0;
    char pathTimes[128] = "";
    for (Path path : { Path::baseline, Path::avx2, Path::avx512 })
    {
        // Paths are compared by enum order; baseline is always timed, and decomposeTime ends as
        // the time of the best supported path.
        if (path > ChordEngine::bestVectorPath())
            continue;
        e.vectorPath = path;
        decomposeTime = microsecondsPer ([&] {
            std::copy (warm, warm + ChordEngine::kTemplateCount, e.templateActivations);
            e.decomposeNotes();
        });
        const char* names[] = { "baseline", "AVX2", "AVX-512" };
        const size_t used = std::strlen (pathTimes);
        // Appends after the text already written, bounded by the space left; names is indexed by
        // the path's integer value.
        std::snprintf (pathTimes + used, sizeof pathTimes - used, "%s%s %.1f", used > 0 ? ", " : "", names[(int) path], decomposeTime);
    }
    // Restores the warm start for the timings below; vectorPath stays at the last path timed, the
    // best one.
    std::copy (warm, warm + ChordEngine::kTemplateCount, e.templateActivations);

    // A copy of the feed's last snapshot, so every scoring repeat reads the same chroma and lowest
    // note.
    const AnalysisSnapshot s = e.snapshot;
    const double scoreTime = microsecondsPer ([&] {
        e.scoreChords (s.chroma, s.lowestNote, true);
        e.smoothChords();
    });

    // Each repeat is a full hop on the same ring contents, and each also updates the onset and
    // bass history, and above the gate the tuning evidence and warm start.
    const double hopTime = microsecondsPer ([&] {
        e.analyseFrame();
    });

    std::printf ("  %6.1f kHz %-7s  hop %6.1f us: FFT %5.1f, kernels %4.1f, whitening %4.1f, decomposition %5.1f, "
                 "scoring %4.1f; decomposition by path: %s\n",
                 rate / 1000.0, fast ? "fast" : "precise", hopTime, fftTime, kernelTime, whitenTime, decomposeTime, scoreTime,
                 pathTimes);
}
} // namespace

int main()
{
    std::printf ("Engine throughput, one thread, synthesised guitar in 64-sample blocks (best of 3):\n");
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto audio = guitarAudio (rate, 30.0);
        for (bool fast : { false, true })
            throughput (rate, fast, audio);
    }

    std::printf ("\nSample feed alone (filter and decimation, no hops), best of 3:\n");
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        feedOnly (rate, guitarAudio (rate, 10.0));

    std::printf ("\nCost of one hop (median of 400), by stage (FFT = JUCE's frequency-only transform, magnitudes included;\n"
                 "the stages are timed apart, so they need not add up to the hop exactly):\n");
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (bool fast : { false, true })
            hopStages (rate, fast);
    return 0;
}
