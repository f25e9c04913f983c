#include "GuitarSynth.h"
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace processor_test;

namespace
{
constexpr double kRate = 44100.0;
constexpr int kStrumStart = 22050; // 0.5 s of silence first

// Half a second of silence, a strummed C major of two seconds, then silence again.
const std::vector<float>& strummedC()
{
    static const auto signal = [] {
        GuitarSynth guitar ({ kRate });
        guitar.strum ("x32010", 0.5, 2.0);
        return guitar.render (4.0);
    }();
    return signal;
}

struct Run
{
    std::vector<NoteEvent> events; // positions counted from the start of the signal
    bool audioUnchanged = true;
    float loudestLevelDb = -120.0f; // of the published analyses
};

// Plays the signal through processBlock in blocks of blockSize; left and right carry left and right
// times the signal.
Run play (int blockSize, float left, float right, bool monoLayout = false)
{
    TonlotseProcessor p;
    if (monoLayout)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (p.setBusesLayout (layout));
    }
    setParameter (p, "midiout", 1.0f); // "Akkord"
    p.prepareToPlay (kRate, blockSize);

    const auto& signal = strummedC();
    const int channels = monoLayout ? 1 : 2;
    juce::AudioBuffer<float> buffer (channels, blockSize);
    juce::MidiBuffer midi;
    Run run;
    for (int start = 0; start + blockSize <= (int) signal.size(); start += blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            buffer.setSample (0, i, left * signal[(size_t) (start + i)]);
            if (channels > 1)
                buffer.setSample (1, i, right * signal[(size_t) (start + i)]);
        }
        p.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            if (buffer.getSample (0, i) != left * signal[(size_t) (start + i)])
                run.audioUnchanged = false;
            if (channels > 1 && buffer.getSample (1, i) != right * signal[(size_t) (start + i)])
                run.audioUnchanged = false;
        }
        for (const auto& e : noteEvents (midi, start))
            run.events.push_back (e);
        run.loudestLevelDb = std::max (run.loudestLevelDb, p.getDisplaySnapshot().analysis.levelDb);
    }
    return run;
}

// Where a hop at absolute sample `hopSample` has its events stamped: the last sample of the
// 64-sample sub-block that holds it.
int expectedStamp (int hopSample, int blockSize)
{
    const int blockStart = hopSample / blockSize * blockSize;
    const int subStart = (hopSample - blockStart) / 64 * 64;
    return blockStart + std::min (subStart + 63, blockSize - 1);
}
} // namespace

// The events of one switch: note-offs for what sounded, then the new chord's note-ons.
struct Switch
{
    int position;
    std::vector<int> offs, ons;
};

std::vector<Switch> switchesOf (const std::vector<NoteEvent>& events)
{
    std::vector<Switch> switches;
    for (const auto& e : events)
    {
        EXPECT_EQ (e.channel, 1);
        EXPECT_EQ (e.velocity, e.on ? 96 : 0);
        if (switches.empty() || switches.back().position != e.position)
            switches.push_back ({ e.position, {}, {} });
        if (e.on)
            switches.back().ons.push_back (e.note);
        else
        {
            EXPECT_TRUE (switches.back().ons.empty()) << "note-off after a note-on of the same switch";
            switches.back().offs.push_back (e.note);
        }
    }
    return switches;
}

// Fed sample by sample, every switch falls on the very sample that completed its hop. The strum
// settles on C major, which sounds 36 60 64 67 until it has rung out.
TEST (StrummedChord, CMajorSendsItsNotes)
{
    const auto run = play (1, 1.0f, 1.0f);
    EXPECT_TRUE (run.audioUnchanged);
    const auto switches = switchesOf (run.events);
    ASSERT_GE (switches.size(), 2u);

    std::vector<int> sounding;
    for (const auto& s : switches)
    {
        SCOPED_TRACE (s.position);
        // A hop completes at every 1024th input at 44.1 kHz (decimation by 4, hops of 256).
        EXPECT_EQ ((s.position + 1) % 1024, 0);
        EXPECT_GT (s.position, kStrumStart);
        EXPECT_EQ (s.offs, sounding); // everything that sounded goes off, in ascending order
        sounding = s.ons;
    }

    // The chord held while the strum rings is C major: bass C2, then C4 E4 G4.
    const auto& held = switches[switches.size() - 2];
    EXPECT_EQ (held.ons, (std::vector<int> { 36, 60, 64, 67 }));
    EXPECT_LT (held.position, kStrumStart + (int) (0.6 * kRate)) << "C major recognised too late";
    // After the strum, five hops of no chord switch it off.
    const auto& last = switches.back();
    EXPECT_TRUE (last.ons.empty());
    EXPECT_EQ (last.offs, (std::vector<int> { 36, 60, 64, 67 }));
    EXPECT_GT (last.position, kStrumStart + (int) (2.0 * kRate));
}

// In larger blocks the events move to the end of the 64-sample sub-block of the hop; a short last
// sub-block (100 = 64 + 36) stamps at the block's last sample.
TEST (StrummedChord, EventsAreStampedAtTheEndOfTheHopsSubBlock)
{
    const auto reference = play (1, 1.0f, 1.0f);
    ASSERT_GE (reference.events.size(), 4u);
    const int hopSample = switchesOf (reference.events).back().position;

    std::vector<int> blockSizes { 64, 100, 512, 4096 };
    for (int b = 65; b < 128; ++b) // a block size whose short second sub-block holds the hop
        if (hopSample % b >= 64)
        {
            blockSizes.push_back (b);
            break;
        }
    ASSERT_EQ (blockSizes.size(), 5u);
    EXPECT_EQ (expectedStamp (hopSample, blockSizes.back()) % blockSizes.back(), blockSizes.back() - 1);

    for (int blockSize : blockSizes)
    {
        SCOPED_TRACE (blockSize);
        const auto run = play (blockSize, 1.0f, 1.0f);
        EXPECT_TRUE (run.audioUnchanged);
        ASSERT_EQ (run.events.size(), reference.events.size());
        for (size_t i = 0; i < run.events.size(); ++i)
        {
            auto expected = reference.events[i];
            expected.position = expectedStamp (expected.position, blockSize);
            EXPECT_EQ (run.events[i], expected);
        }
    }
}

// The mono mix is (left + right) / 2, and a mono layout analyses its one channel: all three give
// the same events.
TEST (StrummedChord, MonoMixAndMonoLayoutAgree)
{
    const auto reference = play (512, 1.0f, 1.0f);
    const auto leftOnly = play (512, 2.0f, 0.0f);
    const auto mono = play (512, 1.0f, 0.0f, true);
    EXPECT_TRUE (leftOnly.audioUnchanged);
    EXPECT_TRUE (mono.audioUnchanged);
    EXPECT_EQ (leftOnly.events, reference.events);
    EXPECT_EQ (mono.events, reference.events);
    EXPECT_GT (reference.loudestLevelDb, -40.0f);
    EXPECT_FLOAT_EQ (leftOnly.loudestLevelDb, reference.loudestLevelDb);
    EXPECT_FLOAT_EQ (mono.loudestLevelDb, reference.loudestLevelDb);
}
