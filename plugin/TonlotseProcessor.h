#pragma once

#include "ChordEngine.h"
#include "DisplaySnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

// The plug-in's audio processor: owns the engine and the parameters, runs the engine on the audio
// thread, turns its decisions into a stable chord with hysteresis, sends that chord as MIDI, keeps the
// chord history and publishes a display snapshot for the editor.
class TonlotseProcessor : public juce::AudioProcessor
{
public:
    static constexpr int32_t kHistorySize = 256;
    static constexpr int32_t kSubBlockSize = 64;
    static constexpr int32_t kChordSwitchHops = 5;  // agreeing hops before another chord takes over
    static constexpr int32_t kBassSwitchHops = 10;  // ... when only the slash bass differs
    static constexpr int32_t kMaxChordNotes = 8;
    static constexpr int32_t kChordNoteBase = 60;
    static constexpr int32_t kBassNoteBase = 36;
    static constexpr juce::uint8 kNoteVelocity = 96;
    static constexpr int kMidiChannel = 1;
    static constexpr double kMinProgressionSeconds = 0.35;
    static constexpr int kChordsPerLine = 4;

    TonlotseProcessor();

    //==============================================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================================
    // Engine settings from the current parameter values (audio thread and prepareToPlay).
    EngineSettings currentSettings() const noexcept;

    // Editor-facing access; message thread only (the first two wait for the snapshot lock).
    DisplaySnapshot getDisplaySnapshot() const;
    std::vector<HistoryEntry> getHistory() const;
    void requestClearHistory() noexcept;
    bool isInternationalNotation() const noexcept;
    juce::String getProgressionText() const;

    juce::AudioProcessorValueTreeState parameters;

private:
    friend struct TonlotseProcessorTestAccess;
    friend class TonlotseEditor; // the tick reads the slash and capo values directly

    void publishHop (const AnalysisSnapshot& analysis, juce::MidiBuffer& midi, int32_t samplePos) noexcept;
    void sendChordMidi (juce::MidiBuffer& midi, int32_t samplePos, int32_t chord, int32_t bass) noexcept;
    static bool sendNoteOffs (juce::MidiBuffer& midi, int32_t samplePos, bool (&notes)[128]) noexcept;
    void clearSurplusChannels (juce::AudioBuffer<float>& buffer) const noexcept;

    ChordEngine engine;
    std::vector<float> monoBuffer;
    HistoryEntry history[kHistorySize];
    int32_t historyCount = 0;
    int32_t historyHead = 0;
    int32_t stableChord = kNoChord;
    int32_t stableBass = -1;
    int32_t lastValidChord = kNoChord;
    int32_t lastValidBass = -1;
    bool startNewEntry = true;
    int32_t candidateChord = kNoChord;
    int32_t candidateBass = -1;
    int32_t candidateCount = 0;
    DisplaySnapshot displaySnapshot;
    mutable juce::SpinLock snapshotLock;
    bool heldNotes[128] {};
    // Notes that were sounding when the host prepared again: prepareToPlay cannot send MIDI, so the
    // next processed block switches them off.
    bool notesToRelease[128] {};
    // The bypass switched the stable chord's notes off: the first hop after it announces the chord again.
    bool reannounceStableChord = false;
    std::atomic<bool> clearHistoryRequested { false };
    std::atomic<float>* instrumentParam = nullptr;
    std::atomic<float>* vocabParam = nullptr;
    std::atomic<float>* speedParam = nullptr;
    std::atomic<float>* notationParam = nullptr;
    std::atomic<float>* slashParam = nullptr;
    std::atomic<float>* midiOutParam = nullptr;
    std::atomic<float>* tuningParam = nullptr;
    std::atomic<float>* smoothParam = nullptr;
    std::atomic<float>* gateParam = nullptr;
    std::atomic<float>* refHzParam = nullptr;
    std::atomic<float>* capoParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonlotseProcessor)
};
