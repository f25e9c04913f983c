/*
 * Lets the tests reach the processor's private run-time members and gives them the helpers they
 * share. TonlotseProcessorTestAccess forwards straight to those members. A test can therefore feed
 * publishHop a hand-built AnalysisSnapshot from analysisOf instead of running audio analysis, and
 * then inspect the stable chord, the history ring and the held notes. setParameter moves a
 * parameter through its normalised value, as a host would. noteEvents, noteOns and noteOffs turn a
 * MidiBuffer into plain values that expectations can compare, and the constants fix the chord
 * index scheme the scripted snapshots use.
 */
#pragma once

#include "Parameters.h"
#include "TonlotseProcessor.h"

#include <vector>

// The tests' way into the processor's run-time state: drives a hop with a scripted analysis result
// and reads what the audio thread keeps to itself.
struct TonlotseProcessorTestAccess
{
    static void publishHop (TonlotseProcessor& p, const AnalysisSnapshot& a, juce::MidiBuffer& midi, int pos)
    {
        // Calls the hop directly with a scripted snapshot, so no audio has to be analysed to reach
        // a given chord.
        p.publishHop (a, midi, pos);
    }

    // Returned by reference, so a test can hold or try-lock the same lock the audio thread uses
    // and so act as a busy editor.
    static juce::SpinLock& snapshotLock (TonlotseProcessor& p) { return p.snapshotLock; }
    static ChordEngine& engine (TonlotseProcessor& p) { return p.engine; }
    static size_t monoBufferSize (const TonlotseProcessor& p) { return p.monoBuffer.size(); }

    static int stableChord (const TonlotseProcessor& p) { return p.stableChord; }
    static int stableBass (const TonlotseProcessor& p) { return p.stableBass; }
    static int lastValidChord (const TonlotseProcessor& p) { return p.lastValidChord; }
    static int candidateCount (const TonlotseProcessor& p) { return p.candidateCount; }
    static int historyCount (const TonlotseProcessor& p) { return p.historyCount; }
    static int historyHead (const TonlotseProcessor& p) { return p.historyHead; }
    static const HistoryEntry& historyAt (const TonlotseProcessor& p, int index) { return p.history[index]; }
    static bool clearPending (const TonlotseProcessor& p) { return p.clearHistoryRequested.load(); }
    // Indexes heldNotes without a range check, so note must lie within that array.
    static bool noteHeld (const TonlotseProcessor& p, int note) { return p.heldNotes[note]; }

    // Fills the ring as a run of publishes would: oldest first, the first entry at index 1.
    static void setHistory (TonlotseProcessor& p, const std::vector<HistoryEntry>& entries)
    {
        // Resets before filling, so earlier history is dropped. With three entries the head ends
        // at 3 and they sit at indices 1, 2 and 3. More than kHistorySize entries wrap the head
        // and cap the count, overwriting the oldest.
        p.historyCount = 0;
        p.historyHead = 0;
        for (const auto& e : entries)
        {
            p.historyHead = (p.historyHead + 1) % TonlotseProcessor::kHistorySize;
            p.historyCount = std::min (p.historyCount + 1, TonlotseProcessor::kHistorySize);
            p.history[p.historyHead] = e;
        }
    }
};

namespace processor_test
{
// Sets a parameter by its plain value (a choice by its index), as the host or an attachment would.
inline void setParameter (TonlotseProcessor& p, const char* id, float plainValue)
{
    auto* param = p.parameters.getParameter (id);
    // The id must name an existing parameter; convertTo0to1 maps a plain value such as a choice
    // index onto the 0..1 range setValueNotifyingHost expects.
    param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
}

inline AnalysisSnapshot analysisOf (int chord, int bass = -1, double frameTime = 0.0)
{
    AnalysisSnapshot a;
    a.bestChord = chord;
    a.bassPitchClass = bass;
    a.frameTime = frameTime;
    return a;
}

struct NoteEvent
{
    bool on;
    int note;
    int channel;
    int velocity;
    int position;

    // Compares the sample position as well, so an expected list must get the timing right and not
    // just the notes.
    bool operator== (const NoteEvent& o) const
    {
        return on == o.on && note == o.note && channel == o.channel && velocity == o.velocity && position == o.position;
    }
};

// positionOffset shifts every sample position, so events from successive blocks can be placed on
// one timeline.
inline std::vector<NoteEvent> noteEvents (const juce::MidiBuffer& midi, int positionOffset = 0)
{
    std::vector<NoteEvent> events;
    for (const auto meta : midi)
    {
        const auto m = meta.getMessage();
        // A note-on with velocity zero counts as a note-off here, since isNoteOn returns false for
        // it.
        if (m.isNoteOnOrOff())
            events.push_back ({ m.isNoteOn(), m.getNoteNumber(), m.getChannel(), m.getVelocity(),
                                meta.samplePosition + positionOffset });
    }
    return events;
}

inline std::vector<int> noteOns (const juce::MidiBuffer& midi)
{
    std::vector<int> notes;
    for (const auto& e : noteEvents (midi))
        if (e.on)
            notes.push_back (e.note);
    return notes;
}

inline std::vector<int> noteOffs (const juce::MidiBuffer& midi)
{
    std::vector<int> notes;
    for (const auto& e : noteEvents (midi))
        if (! e.on)
            notes.push_back (e.note);
    return notes;
}

// Chord indices used throughout: root * 22 + type.
constexpr int kC = 0, kD = 2 * 22, kE = 4 * 22, kEm = 4 * 22 + 1, kF = 5 * 22, kG = 7 * 22, kAm = 9 * 22 + 1,
              kBb = 10 * 22, kSingleE = 4 * 22 + 3, kCmaj7 = 5;
// Pitch class 11, passed as bassPitchClass by the real-time tests.
constexpr int kBassB = 11;
} // namespace processor_test
