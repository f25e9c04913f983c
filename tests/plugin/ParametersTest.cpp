/*
 * Checks the parameter tree as a host sees it: the order, IDs, names and defaults of all eleven
 * parameters, the exact UTF-8 choice texts and how they round-trip through the host's text
 * interface, and the value texts and ranges of the four float parameters. It also checks how typed
 * texts are read back into values on the grid. Each test builds a fresh processor and looks
 * parameters up by ID through param, which dereferences getParameter unchecked, so every ID passed
 * must exist in the tree.
 */
#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

using namespace processor_test;

namespace
{
juce::RangedAudioParameter& param (TonlotseProcessor& p, const char* id) { return *p.parameters.getParameter (id); }

// Literals in these tests are UTF-8 source bytes; reading them through fromUTF8 makes "ä" and "…"
// one character each, so lengths and comparisons match the parameter texts.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
} // namespace

// Order, identity, names and defaults as hosts see them.
TEST (Parameters, OrderIdsNamesAndDefaults)
{
    struct Expected
    {
        const char* id;
        const char* name;
        float defaultValue;
    };
    // Index i here is compared with getParameters()[i], so moving a parameter in either place
    // fails the test. Defaults are in plain units because they are read through
    // getRawParameterValue: gate is -55 dB, refhz 440 Hz and smooth 50, while choice defaults are
    // indices.
    const Expected expected[] = {
        { "instrument", "Instrument", 0 }, { "vocab", "Akkordvorrat", 1 },   { "speed", "Reaktion", 0 },
        { "notation", "Notation", 0 },     { "slash", "Umkehrungen", 1 },    { "midiout", "MIDI-Ausgabe", 0 },
        { "tuning", "Stimmung", 0 },       { "smooth", "Glättung", 50 },     { "gate", "Schwelle", -55 },
        { "refhz", "Kammerton", 440 },     { "capo", "Kapodaster", 0 },
    };

    TonlotseProcessor p;
    const auto& all = p.getParameters();
    ASSERT_EQ (all.size(), 11);
    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (all[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), expected[i].id);
        EXPECT_EQ (ranged->getVersionHint(), 1);
        EXPECT_EQ (ranged->getName (100), utf8 (expected[i].name));
        EXPECT_EQ (ranged->getLabel(), "");
        EXPECT_EQ (ranged->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
        EXPECT_FALSE (ranged->isOrientationInverted());
        EXPECT_EQ (p.parameters.getRawParameterValue (expected[i].id)->load(), expected[i].defaultValue);
    }
    // The type of the parameter state's ValueTree is pinned as well.
    EXPECT_EQ (p.parameters.state.getType().toString(), "TONLOTSE");
    EXPECT_EQ (utf8 ("Glättung").length(), 8); // the umlaut is one character, not two
}

TEST (Parameters, ChoiceTextsAreExactUtf8)
{
    struct Expected
    {
        const char* id;
        std::vector<const char*> choices;
    };
    const Expected expected[] = {
        { "instrument", { "Akustikgitarre", "E-Gitarre clean", "E-Gitarre verzerrt", "Anderes Instrument" } },
        { "vocab", { "Einfach (Dur, Moll, 5)", "Standard (+ 7, maj7, sus, dim, 6)", "Erweitert (+ 9, m7b5, dim7 …)" } },
        { "speed", { "Präzise", "Schnell" } },
        { "notation", { "Deutsch (H, B)", "International (B, Bb)" } },
        { "slash", { "Ohne Basston", "Mit Basston (C/E)" } },
        { "midiout", { "Aus", "Akkord", "Nur Basston" } },
        { "tuning", { "Automatisch", "Kammerton fest" } },
    };

    TonlotseProcessor p;
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.id);
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (e.id));
        ASSERT_NE (choice, nullptr);
        ASSERT_EQ (choice->choices.size(), (int) e.choices.size());
        for (int i = 0; i < choice->choices.size(); ++i)
        {
            EXPECT_EQ (choice->choices[i], utf8 (e.choices[(size_t) i]));
            // The host sees the choice text as the value text, and reads it back to the index.
            const float normalised = choice->convertTo0to1 ((float) i);
            auto& asParameter = static_cast<juce::AudioProcessorParameter&> (*choice);
            EXPECT_EQ (asParameter.getText (normalised, 1024), utf8 (e.choices[(size_t) i]));
            // Worked round trip for midiout, which has three choices: index 2 maps to 1.0, which
            // reads "Nur Basston"; that text reads back to 1.0, which maps to index 2. Index 1
            // maps to 0.5.
            EXPECT_EQ (choice->convertFrom0to1 (asParameter.getValueForText (utf8 (e.choices[(size_t) i]))), (float) i);
        }
    }

    // The ellipsis is the single character U+2026, not three dots.
    const auto extended = dynamic_cast<juce::AudioParameterChoice&> (param (p, "vocab")).choices[2];
    EXPECT_EQ (extended.getLastCharacter(), ')');
    EXPECT_EQ ((juce::juce_wchar) extended[extended.length() - 2], (juce::juce_wchar) 0x2026);
    // "Präzise" is seven characters only if the umlaut decodes to one; as raw bytes it would count
    // eight.
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice&> (param (p, "speed")).choices[0].length(), 7);
}

TEST (Parameters, FloatRangesAndValueTexts)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Plain values paired with their texts: refhz always shows one decimal, even for whole values
    // (415 gives "415.0 Hz"), and capo 0 reads "ohne" rather than a fret number.
    const Case cases[] = {
        { "smooth", 50, "50 %" },      { "smooth", 0, "0 %" },           { "smooth", 100, "100 %" },
        { "gate", -55, "-55 dB" },     { "gate", -80, "-80 dB" },        { "gate", -20, "-20 dB" },
        { "refhz", 440, "440.0 Hz" },  { "refhz", 415.3f, "415.3 Hz" },  { "refhz", 415, "415.0 Hz" },
        { "refhz", 466, "466.0 Hz" },  { "capo", 0, "ohne" },            { "capo", 1, "1. Bund" },
        { "capo", 3, "3. Bund" },      { "capo", 11, "11. Bund" },
    };

    TonlotseProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        auto& prm = param (p, c.id);
        EXPECT_EQ (prm.getText (prm.convertTo0to1 (c.value), 1024), c.text);
        // A host that offers only a few characters still gets the whole text.
        EXPECT_EQ (prm.getText (prm.convertTo0to1 (c.value), 4), c.text);
    }

    // Float noise below the interval is rounded away; a half rounds to the even neighbour.
    EXPECT_EQ (smoothToText (49.99999f, 0), "50 %");
    // -54.5 lies exactly halfway between -55 and -54, and rounding to the even neighbour gives
    // -54.
    EXPECT_EQ (gateToText (-54.5f, 0), "-54 dB");
    // 0.4 rounds to 0, and capo 0 has the word "ohne" as its text, not a number.
    EXPECT_EQ (capoToText (0.4f, 0), "ohne");

    struct Range
    {
        const char* id;
        float start, end, interval;
    };
    // Every float range is linear (skew 1, not symmetric). refhz steps in 0.1 Hz, so 415 to 466 is
    // a grid of 510 steps.
    const Range ranges[] = { { "smooth", 0, 100, 1 }, { "gate", -80, -20, 1 }, { "refhz", 415, 466, 0.1f }, { "capo", 0, 11, 1 } };
    for (const auto& r : ranges)
    {
        SCOPED_TRACE (r.id);
        const auto& range = param (p, r.id).getNormalisableRange();
        EXPECT_EQ (range.start, r.start);
        EXPECT_EQ (range.end, r.end);
        EXPECT_FLOAT_EQ (range.interval, r.interval);
        EXPECT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);
    }
}

// The point in the reference pitch stays "." whatever the C locale says.
TEST (Parameters, ReferencePitchTextIgnoresTheLocale)
{
    const char* previous = std::setlocale (LC_NUMERIC, nullptr);
    // setlocale may overwrite the string it returns on the next call, so the previous name is
    // copied before switching.
    const std::string saved = previous != nullptr ? previous : "C";
    // If the German locale is not installed, the test falls back to "C" and then checks the text
    // only under that locale.
    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        std::setlocale (LC_NUMERIC, "C");
    EXPECT_EQ (refHzToText (432.7f, 0), "432.7 Hz");
    std::setlocale (LC_NUMERIC, saved.c_str());
}

// Typed texts go through the framework's default reading (the leading number) and snap to the grid.
TEST (Parameters, TypedTextsSetValues)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expected;
    };
    // "440.04 Hz" snaps to 440.0 and "415.26" to 415.3 on the 0.1 grid. "ohne" has no leading
    // number, so it reads as 0.
    const Case cases[] = {
        { "capo", "5. Bund", 5 },    { "capo", "ohne", 0 },            { "refhz", "442 Hz", 442.0f },
        { "refhz", "440.04 Hz", 440.0f }, { "refhz", "415.26", 415.3f }, { "gate", "-60 dB", -60 },
        { "smooth", "73 %", 73 },
    };

    TonlotseProcessor p;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- " + c.typed);
        setParameter (p, c.id, juce::String (c.id) == "capo" ? 9.0f : 450.0f); // move away first
        auto& prm = param (p, c.id);
        // getValueForText already returns a normalised value, which setValueNotifyingHost expects;
        // the raw value read afterwards is in plain units.
        prm.setValueNotifyingHost (prm.getValueForText (c.typed));
        // The tolerance covers grid values such as 415.3 that a float cannot hold exactly.
        EXPECT_NEAR (p.parameters.getRawParameterValue (c.id)->load(), c.expected, 1e-3f);
    }
}
