/*
 * Runs the processor's audio path on its own thread, looping a rendered four-chord progression,
 * while the test thread reads the display snapshot, history and progression text for three
 * seconds. Each read is checked for consistency. Every 200th read also requests a history clear
 * and toggles notation, so editor-side writes overlap processing too. Atomics stop the audio
 * thread and count its blocks.
 */
#include "GuitarSynth.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace processor_test;

// The audio thread processes without pause while the editor's thread copies snapshot and history,
// builds progression texts and asks for clears. Run under ThreadSanitizer by scripts/ci-tsan.sh.
TEST (Concurrency, AudioAndEditorThreads)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    GuitarSynth guitar ({ rate });
    guitar.progression ({ "320003", "x32010", "x02210", "133211" }, 0.8); // G C Am F
    const auto signal = guitar.render();

    TonlotseProcessor p;
    setParameter (p, "midiout", 1.0f);
    p.prepareToPlay (rate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        // Space is reserved up front, so adding events during processBlock need not grow the
        // buffer on the audio thread.
        midi.ensureSize (4096);
        size_t pos = 0;
        while (! stop)
        {
            // Wraps to the start when the next block would overrun the signal; a tail shorter than
            // one block is never played.
            if (pos + blockSize > signal.size())
                pos = 0;
            buffer.copyFrom (0, 0, signal.data() + pos, blockSize);
            buffer.copyFrom (1, 0, signal.data() + pos, blockSize);
            p.processBlock (buffer, midi);
            pos += blockSize;
            ++blocks;
        }
    });

    int copies = 0, clears = 0;
    const auto end = juce::Time::getMillisecondCounterHiRes() + 3000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        const auto snap = p.getDisplaySnapshot();
        // A torn copy would show a result time from another publish than its analysis.
        EXPECT_EQ (snap.resultTime, snap.analysis.frameTime);
        // A stable chord, whenever there is one, must equal the last valid chord within the same
        // snapshot.
        EXPECT_TRUE (snap.stableChord == kNoChord || snap.lastValidChord == snap.stableChord);

        const auto history = p.getHistory();
        EXPECT_LE (history.size(), (size_t) TonlotseProcessor::kHistorySize);
        for (size_t i = 0; i < history.size(); ++i)
        {
            EXPECT_LE (history[i].start, history[i].end);
            if (i > 0)
            {
                // History entries must not overlap and must stay in time order.
                EXPECT_LE (history[i - 1].end, history[i].start);
            }
        }

        const auto text = p.getProgressionText();
        EXPECT_FALSE (text.endsWithChar ('\n'));

        // Every 200th copy requests a history clear and flips notation between 0 and 1, so both
        // overlap with the audio thread.
        if (++copies % 200 == 0)
        {
            p.requestClearHistory();
            ++clears;
            setParameter (p, "notation", (float) (clears % 2));
        }
        std::this_thread::yield();
    }
    stop = true;
    audio.join();

    // These lower bounds show that both threads really ran concurrently and that at least one
    // clear was requested.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (copies, 100);
    EXPECT_GT (clears, 0);
}
