#include "TonlotseProcessor.h"

#include "TonlotseEditor.h"

#include "ChordTable.h"
#include "Parameters.h"

#include <algorithm>

namespace
{
// A choice parameter's plain value is its index as a float: truncate, then clamp to the choices.
int32_t choiceIndex (float value, int32_t lastIndex) noexcept
{
    return std::clamp (static_cast<int32_t> (value), int32_t { 0 }, lastIndex);
}
} // namespace

TonlotseProcessor::TonlotseProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, juce::Identifier (kStateType), createParameterLayout())
{
    instrumentParam = parameters.getRawParameterValue (ParameterIDs::instrument);
    vocabParam = parameters.getRawParameterValue (ParameterIDs::vocab);
    speedParam = parameters.getRawParameterValue (ParameterIDs::speed);
    notationParam = parameters.getRawParameterValue (ParameterIDs::notation);
    slashParam = parameters.getRawParameterValue (ParameterIDs::slash);
    midiOutParam = parameters.getRawParameterValue (ParameterIDs::midiout);
    tuningParam = parameters.getRawParameterValue (ParameterIDs::tuning);
    smoothParam = parameters.getRawParameterValue (ParameterIDs::smooth);
    gateParam = parameters.getRawParameterValue (ParameterIDs::gate);
    refHzParam = parameters.getRawParameterValue (ParameterIDs::refhz);
    capoParam = parameters.getRawParameterValue (ParameterIDs::capo);
}

//==================================================================================================
const juce::String TonlotseProcessor::getName() const { return "Tonlotse"; }
double TonlotseProcessor::getTailLengthSeconds() const { return 0.0; }
bool TonlotseProcessor::acceptsMidi() const { return false; }
bool TonlotseProcessor::producesMidi() const { return true; }
bool TonlotseProcessor::hasEditor() const { return true; }
int TonlotseProcessor::getNumPrograms() { return 1; }
int TonlotseProcessor::getCurrentProgram() { return 0; }
void TonlotseProcessor::setCurrentProgram (int) {}
const juce::String TonlotseProcessor::getProgramName (int) { return "Standard"; }
void TonlotseProcessor::changeProgramName (int, const juce::String&) {}

juce::AudioProcessorEditor* TonlotseProcessor::createEditor()
{
    return new TonlotseEditor (*this);
}

//==================================================================================================
EngineSettings TonlotseProcessor::currentSettings() const noexcept
{
    EngineSettings s;
    s.instrument = choiceIndex (instrumentParam->load(), 3);
    s.vocabulary = choiceIndex (vocabParam->load(), 2);
    s.smoothing = smoothParam->load() / 100.0f;
    s.gateDb = gateParam->load();
    s.autoTuning = tuningParam->load() < 0.5f;
    s.referenceHz = refHzParam->load();
    s.fastMode = speedParam->load() > 0.5f;
    return s;
}

void TonlotseProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    engine.applySettings (currentSettings());
    engine.prepare (sampleRate);

    monoBuffer.assign (static_cast<size_t> (std::max (maximumExpectedSamplesPerBlock, 1)), 0.0f);

    // Notes that were sounding are no longer held; the next processed block sends their note-offs,
    // so that the receiver never sees a second note-on for a note it still holds.
    for (int note = 0; note < 128; ++note)
    {
        notesToRelease[note] = notesToRelease[note] || heldNotes[note];
        heldNotes[note] = false;
    }
    reannounceStableChord = false;

    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    historyCount = 0;
    historyHead = 0;
    stableChord = kNoChord;
    stableBass = -1;
    lastValidChord = kNoChord;
    lastValidBass = -1;
    startNewEntry = true;
    displaySnapshot = DisplaySnapshot {};
}

void TonlotseProcessor::releaseResources() {}

void TonlotseProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    midi.clear();

    const int numIns = std::min (getTotalNumInputChannels(), 2);
    const int numSamples = buffer.getNumSamples();
    clearSurplusChannels (buffer);

    // Notes left sounding by a new prepare go off first, at the block's first sample.
    if (numSamples > 0)
        sendNoteOffs (midi, 0, notesToRelease);

    if (numIns <= 0 || numSamples <= 0 || static_cast<size_t> (numSamples) > monoBuffer.size())
        return;

    engine.applySettings (currentSettings());

    float* mono = monoBuffer.data();
    const float* ch0 = buffer.getReadPointer (0);
    if (numIns == 2)
    {
        const float* ch1 = buffer.getReadPointer (1);
        for (int i = 0; i < numSamples; ++i)
            mono[i] = (ch0[i] + ch1[i]) * 0.5f;
    }
    else
    {
        std::copy (ch0, ch0 + numSamples, mono);
    }

    // A sub-block of 64 host samples holds at most one hop; its events are stamped at its last sample.
    for (int start = 0; start < numSamples; start += kSubBlockSize)
    {
        const int len = std::min (kSubBlockSize, numSamples - start);
        bool hopRan = false;
        for (int i = 0; i < len; ++i)
            if (engine.pushSample (mono[start + i]))
                hopRan = true;

        if (hopRan)
            publishHop (engine.snapshot, midi, start + len - 1);
    }
}

// While the host bypasses the plug-in the audio passes through and nothing is analysed; the notes
// that sound are switched off at once, and nothing else is sent.
void TonlotseProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    midi.clear();
    clearSurplusChannels (buffer);
    if (buffer.getNumSamples() <= 0)
        return;

    sendNoteOffs (midi, 0, notesToRelease);
    if (sendNoteOffs (midi, 0, heldNotes))
        reannounceStableChord = true;
}

void TonlotseProcessor::clearSurplusChannels (juce::AudioBuffer<float>& buffer) const noexcept
{
    // The input channels are never written, so the audio passes through on the channels that are
    // both input and output.
    for (int channel = getTotalNumInputChannels(); channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

void TonlotseProcessor::publishHop (const AnalysisSnapshot& analysis, juce::MidiBuffer& midi,
                                    int32_t samplePos) noexcept
{
    // The candidate pair: the engine's chord, with its sustained bass as slash bass when that is
    // wanted and is a chord tone other than the root.
    const int32_t e = analysis.bestChord;
    int32_t f = -1;
    const int32_t bass = analysis.bassPitchClass;
    if (slashParam->load() > 0.5f && e < kNoChord && e % kChordTypesPerRoot != kSingleNoteType && bass >= 0
        && bass != e / kChordTypesPerRoot && ((chordPitchClassMask (e) >> bass) & 1) != 0)
        f = bass;

    // Hysteresis.
    bool switchNow = false;
    if (e == stableChord && f == stableBass)
    {
        candidateCount = 0;
    }
    else
    {
        if (e == candidateChord && f == candidateBass)
            ++candidateCount;
        else
        {
            candidateChord = e;
            candidateBass = f;
            candidateCount = 1;
        }

        const int32_t needed = (e == stableChord) ? kBassSwitchHops : kChordSwitchHops;
        switchNow = candidateCount >= needed || stableChord == kNoChord;
    }

    if (switchNow)
    {
        sendChordMidi (midi, samplePos, e, f);
        stableChord = e;
        stableBass = f;
        startNewEntry = true;
    }
    else if (reannounceStableChord && stableChord < kNoChord)
    {
        // The first hop after a bypass plays the chord again that the bypass silenced.
        sendChordMidi (midi, samplePos, stableChord, stableBass);
    }
    reannounceStableChord = false;

    if (stableChord < kNoChord)
    {
        lastValidChord = stableChord;
        lastValidBass = stableBass;
    }

    // Never wait for the editor: when it holds the lock, history, snapshot and a pending clear
    // request wait for the next hop.
    if (! snapshotLock.tryEnter())
        return;

    if (clearHistoryRequested.exchange (false))
    {
        historyCount = 0;
        historyHead = 0;
        startNewEntry = true;
    }

    if (startNewEntry)
    {
        startNewEntry = false;
        historyHead = (historyHead + 1) % kHistorySize;
        historyCount = std::min (historyCount + 1, kHistorySize);
        history[historyHead] = { analysis.frameTime, analysis.frameTime, stableChord, stableBass };
    }
    history[historyHead].end = analysis.frameTime;

    displaySnapshot.analysis = analysis;
    displaySnapshot.stableChord = stableChord;
    displaySnapshot.stableBass = stableBass;
    displaySnapshot.lastValidChord = lastValidChord;
    displaySnapshot.lastValidBass = lastValidBass;
    displaySnapshot.resultTime = analysis.frameTime;

    snapshotLock.exit();
}

void TonlotseProcessor::sendChordMidi (juce::MidiBuffer& midi, int32_t samplePos, int32_t chord,
                                       int32_t bass) noexcept
{
    sendNoteOffs (midi, samplePos, heldNotes);

    enum MidiMode { off = 0, wholeChord = 1, bassOnly = 2 };
    const auto mode = static_cast<int32_t> (midiOutParam->load());
    if (mode == off || chord >= kNoChord || chord < 0)
        return;

    const int32_t root = chord / kChordTypesPerRoot;
    const int32_t type = chord % kChordTypesPerRoot;

    int32_t notes[kMaxChordNotes];
    int32_t count = 0;
    if (type == kSingleNoteType)
    {
        notes[count++] = root + kChordNoteBase;
    }
    else
    {
        notes[count++] = (bass >= 0 ? bass : root) + kBassNoteBase;
        if (mode == wholeChord)
        {
            const int32_t mask = chordPitchClassMask (chord);
            for (int32_t j = 0; j < 12 && count < kMaxChordNotes; ++j)
                if (((mask >> ((root + j) % 12)) & 1) != 0)
                    notes[count++] = root + kChordNoteBase + j;
        }
    }

    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t note = notes[i];
        if (note < 0 || note > 127)
            continue;
        midi.addEvent (juce::MidiMessage::noteOn (kMidiChannel, note, kNoteVelocity), samplePos);
        heldNotes[note] = true;
    }
}

// Note-offs (velocity 0, channel 1) for every note flagged, ascending; the flags are cleared.
// Returns whether any note was flagged.
bool TonlotseProcessor::sendNoteOffs (juce::MidiBuffer& midi, int32_t samplePos, bool (&notes)[128]) noexcept
{
    bool any = false;
    for (int note = 0; note < 128; ++note)
    {
        if (notes[note])
        {
            midi.addEvent (juce::MidiMessage::noteOff (kMidiChannel, note), samplePos);
            notes[note] = false;
            any = true;
        }
    }
    return any;
}

bool TonlotseProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    if (out != juce::AudioChannelSet::mono() && out != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == out;
}

//==================================================================================================
DisplaySnapshot TonlotseProcessor::getDisplaySnapshot() const
{
    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    return displaySnapshot;
}

std::vector<HistoryEntry> TonlotseProcessor::getHistory() const
{
    std::vector<HistoryEntry> result;
    const juce::SpinLock::ScopedLockType lock (snapshotLock);
    // A pending clear request hides the history before the audio thread has consumed it.
    if (clearHistoryRequested.load())
        return result;

    result.reserve (static_cast<size_t> (historyCount));
    for (int32_t n = historyCount - 1; n >= 0; --n)
        result.push_back (history[(historyHead - n + kHistorySize) % kHistorySize]);
    return result;
}

void TonlotseProcessor::requestClearHistory() noexcept { clearHistoryRequested.store (true); }

bool TonlotseProcessor::isInternationalNotation() const noexcept { return notationParam->load() > 0.5f; }

juce::String TonlotseProcessor::getProgressionText() const
{
    const auto entries = getHistory();
    const bool international = isInternationalNotation();

    juce::StringArray names;
    juce::String last;
    for (const auto& entry : entries)
    {
        // No chord, a chord too short to count and single notes are not part of the progression.
        if (entry.chord >= kNoChord || entry.chord < 0)
            continue;
        if (entry.end - entry.start < kMinProgressionSeconds)
            continue;
        if (entry.chord % kChordTypesPerRoot == kSingleNoteType)
            continue;

        const auto name = juce::String::fromUTF8 (chordName (entry.chord, entry.bass, international, true).c_str());
        if (name != last)
            names.add (name);
        last = name;
    }

    if (names.isEmpty())
        return {};

    juce::String text;
    for (int i = 0; i < names.size(); ++i)
    {
        text << "| " << names[i] << " ";
        if (i % kChordsPerLine == kChordsPerLine - 1)
            text << "|\n";
    }
    if (names.size() % kChordsPerLine != 0)
        text << "|";
    return text.trimEnd();
}

//==================================================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TonlotseProcessor(); }
