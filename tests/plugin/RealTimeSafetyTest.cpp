#include "AllocationCounter.h"
#include "GuitarSynth.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace processor_test;
using Access = TonlotseProcessorTestAccess;

namespace
{
constexpr double kRate = 44100.0;

// Chord changes every 1.2 s, so that the stable chord switches several times.
const std::vector<float>& testSignal()
{
    static const auto signal = [] {
        GuitarSynth guitar ({ kRate });
        guitar.progression ({ "x32010", "320003", "x02210", "133211", "x32010", "320003" }, 1.2); // C G Am F C G
        return guitar.render();
    }();
    return signal;
}

struct RunResult
{
    size_t allocations = 0;
    int noteOns = 0;
    bool audioUnchanged = true;
    int releasedAfterPrepare = 0; // note-offs of the first block after the host's second prepare
    int releasedByBypass = 0;     // note-offs of the first bypassed block
    int sentWhileBypassed = 0;    // events of the later bypassed blocks
};

// Feeds the signal in blocks of blockSize as a host would: a MIDI buffer with room reserved up front,
// one allocation scope around every processBlock call. Between blocks the "host" and the "editor"
// change things: a clear request, the instrument and the notation; the host prepares again while a
// chord sounds and later bypasses the plug-in for a while.
RunResult runInBlocks (TonlotseProcessor& p, int blockSize)
{
    const auto& signal = testSignal();
    const int total = (int) signal.size();
    p.prepareToPlay (kRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    RunResult result;
    int blockIndex = 0;
    const int reprepareAt = total * 45 / 100; // Am sounds
    const int bypassFrom = total * 60 / 100, bypassTo = total * 70 / 100; // F sounds
    bool reprepared = false, firstAfterPrepare = false, firstBypassed = true;
    for (int start = 0; start + blockSize <= total; start += blockSize, ++blockIndex)
    {
        if (! reprepared && start >= reprepareAt)
        {
            p.prepareToPlay (kRate, blockSize);
            reprepared = firstAfterPrepare = true;
        }
        const bool bypassed = start >= bypassFrom && start < bypassTo;

        const int at = start / (total / 5 + 1); // fifth of the run this block lies in
        if (start % (total / 5 + 1) < blockSize)
        {
            if (at == 1)
                p.requestClearHistory();
            if (at == 2)
                setParameter (p, "instrument", 2.0f);
            if (at == 3)
                setParameter (p, "notation", 1.0f);
            if (at == 4)
                setParameter (p, "speed", 1.0f);
        }

        buffer.copyFrom (0, 0, signal.data() + start, blockSize);
        buffer.copyFrom (1, 0, signal.data() + start, blockSize, 0.5f);
        {
            ScopedAllocationCount scope;
            if (bypassed)
                p.processBlockBypassed (buffer, midi);
            else
                p.processBlock (buffer, midi);
            result.allocations += scope.allocations();
        }
        if (firstAfterPrepare)
            result.releasedAfterPrepare = (int) noteOffs (midi).size();
        if (bypassed)
            (firstBypassed ? result.releasedByBypass : result.sentWhileBypassed) += midi.getNumEvents();
        firstAfterPrepare = false;
        firstBypassed = firstBypassed && ! bypassed;

        for (int i = 0; i < blockSize; ++i)
            if (buffer.getSample (0, i) != signal[(size_t) (start + i)] || buffer.getSample (1, i) != 0.5f * signal[(size_t) (start + i)])
                result.audioUnchanged = false;
        result.noteOns += (int) noteOns (midi).size();
    }
    return result;
}
} // namespace

// processBlock allocates nothing, whatever the block size, through chord switches, a clear request,
// changes of instrument, notation and speed, the release of the notes a new prepare left sounding
// and a bypass.
TEST (RealTimeSafety, ProcessBlockAllocatesNothing)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the allocation functions";
#endif
    for (int blockSize : { 1, 64, 100, 512, 4096 })
    {
        SCOPED_TRACE (blockSize);
        TonlotseProcessor p;
        setParameter (p, "midiout", 1.0f);
        const auto result = runInBlocks (p, blockSize);
        EXPECT_EQ (result.allocations, 0u);
        EXPECT_TRUE (result.audioUnchanged);
        EXPECT_GE (result.noteOns, 12) << "the stable chord should have switched several times";
        EXPECT_EQ (result.releasedAfterPrepare, 4) << "Am (45 57 60 64) sounded at the prepare";
        EXPECT_EQ (result.releasedByBypass, 4) << "F (41 53 57 60) sounded at the bypass";
        EXPECT_EQ (result.sentWhileBypassed, 0);
        EXPECT_FALSE (p.getHistory().empty());
    }
}

// The hop's own work allocates nothing either: switches with MIDI, a consumed clear request, a
// busy lock.
TEST (RealTimeSafety, PublishingAllocatesNothing)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer owns the allocation functions";
#endif
    TonlotseProcessor p;
    setParameter (p, "midiout", 1.0f);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    const int chords[] = { kC, kG, kAm, kF, kNoChord, kEm };

    ScopedAllocationCount scope;
    for (int i = 0; i < 600; ++i)
    {
        midi.clear();
        if (i == 100)
            p.requestClearHistory();
        if (i >= 200 && i < 220)
        {
            const juce::SpinLock::ScopedTryLockType busy (Access::snapshotLock (p));
            Access::publishHop (p, analysisOf (chords[(i / 7) % 6], kBassB, i * 0.02), midi, 63);
            continue;
        }
        Access::publishHop (p, analysisOf (chords[(i / 7) % 6], kBassB, i * 0.02), midi, 63);
    }
    EXPECT_EQ (scope.allocations(), 0u);
    EXPECT_GT (Access::historyCount (p), 10);
}

// With the editor holding the snapshot lock, processing goes on: the audio thread never waits,
// the stable chord still switches and its MIDI goes out; only the publishing is left out.
TEST (RealTimeSafety, ProcessingNeverWaitsForTheSnapshotLock)
{
    TonlotseProcessor p;
    setParameter (p, "midiout", 1.0f);
    const auto& signal = testSignal();
    const int blockSize = 512;
    p.prepareToPlay (kRate, blockSize);

    // First chord, published normally.
    const int chordLength = (int) (1.2 * kRate);
    auto process = [&] (int from, int to, int& noteOnCount) {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        for (int start = from; start + blockSize <= to; start += blockSize)
        {
            buffer.copyFrom (0, 0, signal.data() + start, blockSize);
            buffer.copyFrom (1, 0, signal.data() + start, blockSize);
            p.processBlock (buffer, midi);
            noteOnCount += (int) noteOns (midi).size();
        }
    };
    int noteOnCount = 0;
    process (0, chordLength, noteOnCount);
    const auto before = p.getDisplaySnapshot();
    const auto historyBefore = p.getHistory();
    ASSERT_LT (before.stableChord, kNoChord);

    // The second chord while the lock is held by this thread; the audio runs on another.
    std::atomic<bool> finished { false };
    bool finishedWhileLocked = false;
    int lockedNoteOns = 0;
    std::thread audio;
    {
        const juce::SpinLock::ScopedLockType held (Access::snapshotLock (p));
        audio = std::thread ([&] {
            process (chordLength, 2 * chordLength, lockedNoteOns);
            finished = true;
        });
        for (int waited = 0; waited < 20000 && ! finished; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        finishedWhileLocked = finished;
    }
    // A processBlock that waited for the lock finishes once it is released.
    audio.join();
    ASSERT_TRUE (finishedWhileLocked) << "processBlock waited for the snapshot lock";

    EXPECT_NE (TonlotseProcessorTestAccess::stableChord (p), before.stableChord) << "no switch while locked";
    EXPECT_GT (lockedNoteOns, 0);
    // Nothing was published while the lock was held.
    const auto during = p.getDisplaySnapshot();
    EXPECT_EQ (during.resultTime, before.resultTime);
    EXPECT_EQ (during.stableChord, before.stableChord);
    EXPECT_EQ (p.getHistory().size(), historyBefore.size());

    // The next hop that gets the lock publishes the new chord and starts its entry.
    process (2 * chordLength, 2 * chordLength + 4 * blockSize, noteOnCount);
    const auto after = p.getDisplaySnapshot();
    EXPECT_GT (after.resultTime, before.resultTime);
    EXPECT_EQ (after.stableChord, TonlotseProcessorTestAccess::stableChord (p));
    EXPECT_EQ (p.getHistory().size(), historyBefore.size() + 1);
}
