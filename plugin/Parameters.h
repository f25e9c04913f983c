#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The eleven user parameters: identifiers, the layout that creates them and their value texts.
namespace ParameterIDs
{
inline constexpr const char* instrument = "instrument";
inline constexpr const char* vocab = "vocab";
inline constexpr const char* speed = "speed";
inline constexpr const char* notation = "notation";
inline constexpr const char* slash = "slash";
inline constexpr const char* midiout = "midiout";
inline constexpr const char* tuning = "tuning";
inline constexpr const char* smooth = "smooth";
inline constexpr const char* gate = "gate";
inline constexpr const char* refhz = "refhz";
inline constexpr const char* capo = "capo";
} // namespace ParameterIDs

// Root type of the parameter tree and root tag of the stored plug-in state.
inline constexpr const char* kStateType = "TONLOTSE";
inline constexpr int kParameterVersionHint = 1;

using ValueToText = std::function<juce::String (float value, int maximumLength)>;

// All eleven parameters in their fixed order (the parameter index order hosts see).
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Appends a choice parameter; name is UTF-8.
void addChoiceParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                         const char* name, const juce::StringArray& choices, int defaultIndex);

// Appends a linear float parameter with its own value text; name is UTF-8.
void addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id,
                        const char* name, juce::NormalisableRange<float> range, float defaultValue,
                        ValueToText valueToText);

// Value texts. The host's maximum length is ignored: hosts get the whole text.
juce::String smoothToText (float value, int maximumLength);
juce::String gateToText (float value, int maximumLength);
juce::String refHzToText (float value, int maximumLength);
juce::String capoToText (float value, int maximumLength);
