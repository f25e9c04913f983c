#pragma once

// A strummed progression played through a hosted Tonlotse with "MIDI-Ausgabe" = "Akkord" while the
// host does what hosts do mid-chord: prepare the plug-in again (deactivate and activate, or a new
// block size) and bypass it for a while. The MIDI the plug-in sends is kept in a ledger of sounding
// notes that names every fault a receiving instrument would suffer from:
//   - a note-on for a note that is already on (a voice left hanging for good),
//   - a note-off for a note that is not on,
//   - a note still on when the run has ended (the progression ends in silence),
//   - a note still on after the first bypassed block (the instrument would sound through the bypass),
//   - anything sent while bypassed, except the note-offs at the first bypassed block's first sample.
// Shared by the Linux host tests and the Windows host under Wine; no test framework in here.

#include "GuitarSynth.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <set>
#include <string>
#include <vector>

namespace hostactions
{
inline constexpr double kSampleRate = 48000.0;
inline constexpr int kBlockSize = 512;
inline constexpr int kMidiOutParameter = 5;

enum class Kind
{
    reactivate,   // deactivate and activate again: releaseResources, prepareToPlay
    newBlockSize, // prepareToPlay with another maximum block size, which the host then uses
    bypassOn,
    bypassOff
};

struct Action
{
    double seconds;
    Kind kind;
};

struct Row
{
    const char* name;
    std::vector<Action> actions; // in time order
};

inline const std::vector<Row>& rows()
{
    static const std::vector<Row> table {
        { "re-prepare mid-chord (deactivate, activate)", { { 3.0, Kind::reactivate } } },
        { "re-prepare mid-chord with a new block size", { { 3.0, Kind::newBlockSize } } },
        { "bypass on, off after five seconds", { { 3.0, Kind::bypassOn }, { 8.0, Kind::bypassOff } } },
        { "re-prepare, then bypass with a re-prepare inside",
          { { 3.0, Kind::reactivate }, { 4.0, Kind::bypassOn }, { 5.5, Kind::newBlockSize }, { 7.0, Kind::bypassOff } } },
    };
    return table;
}

// G D Em C, 2.5 s each, then two seconds of silence in which the last chord is let go.
inline const std::vector<float>& progression()
{
    static const auto audio = [] {
        GuitarOptions options;
        options.sampleRate = kSampleRate;
        GuitarSynth guitar (options);
        guitar.progression ({ "320003", "xx0232", "022000", "x32010" }, 2.5);
        return guitar.render (12.0);
    }();
    return audio;
}

struct Outcome
{
    std::vector<std::string> faults;
    std::vector<std::string> trace; // every note event and host action, for the report
    int noteOns = 0;

    std::string describe() const
    {
        std::string text;
        for (const auto& f : faults)
            text += (text.empty() ? "" : "; ") + f;
        return text;
    }
};

inline juce::AudioProcessorParameter* bypassParameter (juce::AudioPluginInstance& plugin)
{
    if (auto* p = plugin.getBypassParameter())
        return p;
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == "Bypass")
            return p;
    return nullptr;
}

inline std::string at (double seconds)
{
    return juce::String (seconds, 3).toStdString() + " s";
}

// Plays the progression through a created (not yet prepared) instance, doing the row's actions.
inline Outcome play (juce::AudioPluginInstance& plugin, const Row& row)
{
    Outcome outcome;
    auto fault = [&] (const std::string& text) {
        outcome.faults.push_back (text);
        outcome.trace.push_back ("FAULT " + text);
    };

    auto* bypass = bypassParameter (plugin);
    if (bypass == nullptr)
    {
        fault ("the plug-in has no bypass parameter");
        return outcome;
    }
    auto* midiOut = plugin.getParameters()[kMidiOutParameter];
    midiOut->setValueNotifyingHost (0.5f); // index 1 of 0..2: "Akkord"

    int blockSize = kBlockSize;
    plugin.enableAllBuses();
    plugin.prepareToPlay (kSampleRate, blockSize);

    const auto& audio = progression();
    std::set<int> sounding;
    bool bypassed = false, firstBypassedBlock = false;
    int noteOnsAfterLastAction = 0;
    size_t nextAction = 0;
    juce::AudioBuffer<float> buffer (2, kBlockSize);
    juce::MidiBuffer midi;

    for (size_t start = 0; start < audio.size();)
    {
        const double now = (double) start / kSampleRate;
        while (nextAction < row.actions.size() && row.actions[nextAction].seconds <= now)
        {
            const auto kind = row.actions[nextAction++].kind;
            const bool releases = kind == Kind::bypassOn || ! bypassed;
            if (releases && sounding.empty())
                fault ("nothing sounded at the action at " + at (now) + ": the row tests nothing there");
            switch (kind)
            {
                case Kind::reactivate:
                    plugin.releaseResources();
                    plugin.prepareToPlay (kSampleRate, blockSize);
                    outcome.trace.push_back (at (now) + ": deactivate, activate");
                    break;
                case Kind::newBlockSize:
                    blockSize = blockSize == kBlockSize ? kBlockSize / 2 : kBlockSize;
                    plugin.prepareToPlay (kSampleRate, blockSize);
                    outcome.trace.push_back (at (now) + ": prepare for blocks of " + std::to_string (blockSize));
                    break;
                case Kind::bypassOn:
                case Kind::bypassOff:
                    bypassed = kind == Kind::bypassOn;
                    firstBypassedBlock = bypassed;
                    bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
                    outcome.trace.push_back (at (now) + (bypassed ? ": bypass on" : ": bypass off"));
                    break;
            }
            noteOnsAfterLastAction = 0;
        }

        const int n = (int) std::min ((size_t) blockSize, audio.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, audio.data() + start, n);
        midi.clear();
        plugin.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            if (! std::equal (audio.begin() + (long) start, audio.begin() + (long) start + n, buffer.getReadPointer (ch)))
            {
                fault ("the audio changed at " + at (now));
                break;
            }

        for (const auto meta : midi)
        {
            const auto m = meta.getMessage();
            const double t = (double) (start + (size_t) meta.samplePosition) / kSampleRate;
            const int note = m.getNoteNumber();
            if (m.isNoteOn())
            {
                outcome.trace.push_back (at (t) + ": on " + std::to_string (note));
                ++outcome.noteOns;
                ++noteOnsAfterLastAction;
                if (! sounding.insert (note).second)
                    fault ("note-on " + std::to_string (note) + " at " + at (t) + " while it is on");
            }
            else if (m.isNoteOff())
            {
                outcome.trace.push_back (at (t) + ": off " + std::to_string (note));
                if (sounding.erase (note) == 0)
                    fault ("note-off " + std::to_string (note) + " at " + at (t) + " while it is off");
            }
            else
            {
                outcome.trace.push_back (at (t) + ": " + m.getDescription().toStdString());
            }

            const bool releaseAtBypass = firstBypassedBlock && m.isNoteOff() && meta.samplePosition == 0;
            if (bypassed && ! releaseAtBypass)
                fault ("sent while bypassed at " + at (t) + ": " + m.getDescription().toStdString());
        }
        if (firstBypassedBlock && ! sounding.empty())
            fault (std::to_string (sounding.size()) + " note(s) still on after the first bypassed block at " + at (now));
        firstBypassedBlock = false;
        start += (size_t) n;
    }
    plugin.releaseResources();

    if (noteOnsAfterLastAction == 0)
        fault ("no chord sounded again after the last action");
    if (! sounding.empty())
        fault (std::to_string (sounding.size()) + " note(s) still on at the end, first " + std::to_string (*sounding.begin()));
    return outcome;
}
} // namespace hostactions
