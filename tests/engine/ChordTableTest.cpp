/*
 * Checks the chord table helpers: chordName in international and German notation with and without
 * a slash bass, chordPitchClassMask for indices inside and outside the table, noteName wrapping,
 * fixed rows of kChordTypes, and that the UTF-8 German descriptions keep their characters through
 * juce::String. A chord index encodes its root as index / 22 and its type as index % 22.
 */
#include "ChordTable.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace
{
// bass is a pitch class, or −1 for none; international and german are the expected names for the
// two notations.
struct NameCase
{
    int chord, bass;
    bool slash;
    const char* international;
    const char* german;
};

// Out-of-range indices, 264 and negative ones, name as N.C. whatever the bass; a slash appears
// only when slash is on and the bass is a chord tone other than the root.
const NameCase kNameCases[] = {
    { 0, -1, false, "C", "C" },
    { 1, -1, false, "Cm", "Cm" },
    { 199, -1, false, "Am", "Am" },
    { 220, -1, false, "Bb", "B" },
    { 242, -1, false, "B", "H" },
    { 71, -1, false, "Ebmaj7", "Esmaj7" },
    { 149, -1, false, "F#m7b5", "Fism7b5" },
    { 91, -1, false, "E (Ton)", "E (Ton)" },
    { 91, 7, true, "E (Ton)", "E (Ton)" },     // a single note never gets a slash
    { 154, 11, true, "G/B", "G/H" },
    { 154, 11, false, "G", "G" },              // slash off
    { 0, 2, true, "C", "C" },                  // bass not a chord tone
    { 0, 0, true, "C", "C" },                  // bass equals the root
    { 0, -1, true, "C", "C" },
    { 264, 4, true, "N.C.", "N.C." },
    { -5, 4, true, "N.C.", "N.C." },
};
} // namespace

TEST (ChordTable, NamesInBothNotations)
{
    for (const auto& c : kNameCases)
    {
        EXPECT_EQ (chordName (c.chord, c.bass, true, c.slash), c.international) << c.chord;
        EXPECT_EQ (chordName (c.chord, c.bass, false, c.slash), c.german) << c.chord;
    }
}

TEST (ChordTable, PitchClassMasks)
{
    // Indices outside the table give an empty mask; 0x091 sets bits 0, 4 and 7 for C major.
    const std::pair<int, int> cases[] = { { 264, 0 }, { 1000, 0 }, { -1, 0 }, { 0, 0x091 },
                                          { 9 * 22, 0x212 }, { 11 * 22 + 5, 0xC48 } };
    for (auto [chord, mask] : cases)
        EXPECT_EQ (chordPitchClassMask (chord), mask) << chord;

    for (int c = 0; c < kChordTypeCount; ++c)
    {
        const int m = chordPitchClassMask (c);
        // The root's bit is always set, and rotating a type to another root keeps its number of
        // pitch classes.
        EXPECT_NE (m & (1 << (c / 22)), 0) << c;
        EXPECT_EQ (__builtin_popcount (m), __builtin_popcount (kChordTypes[c % 22].intervalMask)) << c;
    }
}

TEST (ChordTable, NoteNamesWrap)
{
    // Pitch classes wrap modulo 12 in both directions, so −1 is B (H in German) and 13 is C sharp
    // (Cis).
    EXPECT_EQ (noteName (-1, true), "B");
    EXPECT_EQ (noteName (-1, false), "H");
    EXPECT_EQ (noteName (12, true), "C");
    EXPECT_EQ (noteName (13, false), "Cis");
}

TEST (ChordTable, TableRows)
{
    EXPECT_EQ (kChordTypes[19].intervalMask, 0x889);
    EXPECT_STREQ (kChordTypes[19].suffix, "m(maj7)");
    EXPECT_EQ (kChordTypes[2].prior, -0.6f);
    // Counts per vocabulary level; only levels 1 to 3 are checked, and together they cover all 22
    // types.
    int levels[4] = {};
    for (const auto& t : kChordTypes)
    {
        ++levels[t.vocabularyLevel];
        // Every type contains its root (interval bit 0) and has a %s placeholder in its
        // description, presumably for the root name.
        EXPECT_NE (t.intervalMask & 1, 0);
        EXPECT_NE (std::string (t.description).find ("%s"), std::string::npos);
    }
    EXPECT_EQ (levels[1], 4);
    EXPECT_EQ (levels[2], 10);
    EXPECT_EQ (levels[3], 8);
}

// The German descriptions are UTF-8; a juce::String made from them must keep the umlauts.
TEST (ChordTable, GermanTextsSurviveJuceStrings)
{
    const auto aug = juce::String::fromUTF8 (kChordTypes[10].description);
    EXPECT_EQ (aug, juce::String (juce::CharPointer_UTF8 ("%s \xc3\xbc" "berm\xc3\xa4\xc3\x9f" "ig")));
    EXPECT_EQ (aug.length(), 12);                       // "%s übermäßig": 12 characters, 15 bytes
    EXPECT_EQ (aug[3], (juce::juce_wchar) 0x00FC);       // ü
    EXPECT_EQ (juce::String::fromUTF8 (kChordTypes[0].description), "%s-Dur");
}
