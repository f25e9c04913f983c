/*
 * Builds the eleven host parameters with German names and texts, in the order of the layout's add
 * calls, which is the index order hosts see. addChoiceParameter and addFloatParameter wrap each
 * identifier with version hint 1 and read names as UTF-8. Each float parameter also gets one of
 * the text functions below for hosts and the editor to show. The processor reads these values
 * through their identifiers.
 */
#include "Parameters.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

// Each choice is read as UTF-8 so that texts such as "Präzise" keep their umlaut.
juce::StringArray utf8Choices (std::initializer_list<const char*> texts)
{
    juce::StringArray choices;
    for (auto* text : texts)
        choices.add (juce::String::fromUTF8 (text));
    return choices;
}

// Whole number as hosts and the editor show it: nearest integer, a half to the even neighbour.
juce::String wholeNumber (float value) { return juce::String (juce::roundToInt (value)); }
} // namespace

// The position of a choice in the array is the index the processor later reads as a float and
// clamps.
void addChoiceParameter (Layout& layout, const char* id, const char* name, const juce::StringArray& choices,
                         int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, kParameterVersionHint },
                                                              juce::String::fromUTF8 (name), choices,
                                                              defaultIndex));
}

// The range is linear with its own step; the attributes add only the value text.
void addFloatParameter (Layout& layout, const char* id, const char* name, juce::NormalisableRange<float> range,
                        float defaultValue, ValueToText valueToText)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { id, kParameterVersionHint }, juce::String::fromUTF8 (name), range, defaultValue,
        juce::AudioParameterFloatAttributes().withStringFromValueFunction (std::move (valueToText))));
}

// Example: 50 gives "50 %"; the processor divides the value by 100 to get smoothing 0..1.
juce::String smoothToText (float value, int) { return wholeNumber (value) + " %"; }

juce::String gateToText (float value, int) { return wholeNumber (value) + " dB"; }

juce::String refHzToText (float value, int)
{
    // Built from whole tenths so that the point is "." under every locale.
    const auto tenths = juce::roundToInt (static_cast<double> (value) * 10.0);
    // The sign is taken apart from the digits because for tenths -5, -5 / 10 would be 0 and the
    // minus would be lost; with it the text is "-0.5 Hz". Example: 440.04 gives 4400 tenths and
    // "440.0 Hz".
    const auto magnitude = std::abs (tenths);
    return juce::String (tenths < 0 ? "-" : "") + juce::String (magnitude / 10) + "." + juce::String (magnitude % 10)
           + " Hz";
}

// Example: 0 gives "ohne", 3 gives "3. Bund".
juce::String capoToText (float value, int)
{
    const auto fret = juce::roundToInt (value);
    return fret == 0 ? juce::String ("ohne") : juce::String (fret) + ". Bund";
}

Layout createParameterLayout()
{
    Layout layout;
    addChoiceParameter (layout, ParameterIDs::instrument, "Instrument",
                        utf8Choices ({ "Akustikgitarre", "E-Gitarre clean", "E-Gitarre verzerrt", "Anderes Instrument" }),
                        0);
    // Default index 1 matches the default vocabulary 1 in EngineSettings.
    addChoiceParameter (layout, ParameterIDs::vocab, "Akkordvorrat",
                        utf8Choices ({ "Einfach (Dur, Moll, 5)", "Standard (+ 7, maj7, sus, dim, 6)",
                                       "Erweitert (+ 9, m7b5, dim7 …)" }),
                        1);
    addChoiceParameter (layout, ParameterIDs::speed, "Reaktion", utf8Choices ({ "Präzise", "Schnell" }), 0);
    addChoiceParameter (layout, ParameterIDs::notation, "Notation",
                        utf8Choices ({ "Deutsch (H, B)", "International (B, Bb)" }), 0);
    addChoiceParameter (layout, ParameterIDs::slash, "Umkehrungen",
                        utf8Choices ({ "Ohne Basston", "Mit Basston (C/E)" }), 1);
    addChoiceParameter (layout, ParameterIDs::midiout, "MIDI-Ausgabe",
                        utf8Choices ({ "Aus", "Akkord", "Nur Basston" }), 0);
    addChoiceParameter (layout, ParameterIDs::tuning, "Stimmung",
                        utf8Choices ({ "Automatisch", "Kammerton fest" }), 0);

    // The defaults 50 and -55 agree with EngineSettings' smoothing 0.5 and gateDb -55 once the
    // processor divides the smoothing by 100.
    addFloatParameter (layout, ParameterIDs::smooth, "Glättung", { 0.0f, 100.0f, 1.0f }, 50.0f, smoothToText);
    addFloatParameter (layout, ParameterIDs::gate, "Schwelle", { -80.0f, -20.0f, 1.0f }, -55.0f, gateToText);
    addFloatParameter (layout, ParameterIDs::refhz, "Kammerton", { 415.0f, 466.0f, 0.1f }, 440.0f, refHzToText);
    addFloatParameter (layout, ParameterIDs::capo, "Kapodaster", { 0.0f, 11.0f, 1.0f }, 0.0f, capoToText);
    return layout;
}
