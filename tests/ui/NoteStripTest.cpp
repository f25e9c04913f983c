/*
 * Tests the note strip's keyboard in two layers. noteStripKeys turns an array of per-note levels
 * plus a lowest-note value into StripKey records (bounds, colours, tint, label, lowest marker)
 * that are checked directly. NoteStrip itself keeps held levels updated from ViewState snapshots
 * and is rendered on a fixed backdrop for pixel checks. keyOf and pixelIn locate a key and sample
 * it at a proportional spot, and withNote builds a snapshot with one active note. The levels array
 * is indexed from MIDI 36, the lowest key.
 */
#include "NoteStrip.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace
{
// The keyboard spans the width less 16 on each side, 1036 pixels, split among 31 white keys.
constexpr int kW = 1068;
constexpr int kH = 96;
const juce::Colour kBackdrop { 0xff0a2147 };

juce::Image render (NoteStrip& strip)
{
    strip.setBounds (0, 0, kW, kH);
    return uitest::renderOn (strip, kBackdrop);
}



// Throws when midi is not on the keyboard rather than returning a dangling reference; GoogleTest
// reports the exception as a failure of the running test.
const StripKey& keyOf (const std::vector<StripKey>& keys, int midi)
{
    for (const auto& key : keys)
        if (key.midi == midi)
            return key;
    throw std::runtime_error ("no such key");
}

// The pixel at the proportional position (fx, fy) of a rectangle.
juce::Colour pixelIn (const juce::Image& image, const juce::Rectangle<float>& r, float fx, float fy)
{
    return image.getPixelAt ((int) (r.getX() + fx * r.getWidth()), (int) (r.getY() + fy * r.getHeight()));
}

ViewState withNote (int midi, float level, int lowest)
{
    ViewState s;
    // Notes outside the strip are dropped, but lowestNote is stored as given, so out-of-range
    // lowest notes can still be tested.
    if (midi >= kStripLowestMidi && midi <= kStripHighestMidi)
        s.snapshot.analysis.notes[midi - kStripLowestMidi] = level;
    s.snapshot.analysis.lowestNote = lowest;
    return s;
}
} // namespace

TEST (NoteStrip, KeyboardOfThirtyOneWhiteAndTwentyTwoBlackKeys)
{
    const float levels[kStripNotes] {};
    const auto keys = noteStripKeys (levels, -1, (float) kW, (float) kH);
    // MIDI 36 to 88 inclusive is 53 notes: 31 white and 22 black.
    ASSERT_EQ (keys.size(), 53u);
    // l is one white-key slot, 1036 / 31, about 33.42 pixels.
    const float l = 1036.0f / 31.0f;
    int whites = 0;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE (keys[i].midi);
        // White keys first, then the black keys over them.
        EXPECT_EQ (keys[i].black, i >= 31);
        EXPECT_EQ (keys[i].black, isBlackKey (keys[i].midi));
        EXPECT_FALSE (keys[i].tinted);
        EXPECT_FALSE (keys[i].lowest);
        whites += keys[i].black ? 0 : 1;
    }
    EXPECT_EQ (whites, 31);

    const auto& c2 = keyOf (keys, 36);
    // Each white key is inset 0.6 from both slot borders: C2 starts at 16 + 0.6, is l - 1.2 wide
    // and runs from y 32 to 86, and E6 ends 0.6 before the right margin.
    EXPECT_NEAR (c2.bounds.getX(), 16.6f, 1e-4f);
    EXPECT_NEAR (c2.bounds.getWidth(), l - 1.2f, 1e-4f);
    EXPECT_EQ (c2.bounds.getY(), 32.0f);
    EXPECT_EQ (c2.bounds.getHeight(), 54.0f);
    EXPECT_EQ (c2.colour, Palette::keyWhite);
    const auto& e6 = keyOf (keys, 88);
    EXPECT_NEAR (e6.bounds.getRight(), 16.0f + 1036.0f - 0.6f, 1e-3f);
    // C sharp 2 sits on the border between C2 and D2; F sharp 2 on the border between F2 and G2.
    const auto& cis = keyOf (keys, 37);
    EXPECT_NEAR (cis.bounds.getCentreX(), 16.0f + l, 1e-3f);
    // Black keys are 0.64 of a slot wide and 32.4 tall, 0.6 of the white height of 54.
    EXPECT_NEAR (cis.bounds.getWidth(), 0.64f * l, 1e-4f);
    EXPECT_NEAR (cis.bounds.getHeight(), 32.4f, 1e-4f);
    EXPECT_EQ (cis.colour, Palette::bgDeep);
    // F sharp 2 follows the fourth white key (C, D, E, F), so its centre lies at 16 + 4 l.
    EXPECT_NEAR (keyOf (keys, 42).bounds.getCentreX(), 16.0f + 4.0f * l, 1e-3f);
}

TEST (NoteStrip, OnlyTheFiveCKeysAreLabelled)
{
    const float levels[kStripNotes] {};
    for (const auto& key : noteStripKeys (levels, -1, (float) kW, (float) kH))
    {
        SCOPED_TRACE (key.midi);
        const char* expected = key.midi == 36 ? "C2" : key.midi == 48 ? "C3" : key.midi == 60 ? "C4"
                             : key.midi == 72 ? "C5" : key.midi == 84 ? "C6" : "";
        EXPECT_EQ (key.text, juce::String (expected));
        if (key.text.isNotEmpty())
        {
            // The label box spans the key's width from y 68 to 86, the key's bottom.
            EXPECT_EQ (key.textArea, juce::Rectangle<float> (key.bounds.getX(), 68.0f, key.bounds.getWidth(), 18.0f));
        }
    }
}

TEST (NoteStrip, TintsAboveTheThreshold)
{
    struct Case { float level; bool tinted; juce::uint8 whiteAlpha, blackAlpha; };
    // Tint appears only above 0.08. The expected alphas fit 0.35 + 0.65 a on white keys and 0.4 +
    // 0.6 a on black ones, with a the level clamped to 0 to 1: for 0.6, 0.74 * 255 gives 0xbd and
    // 0.76 * 255 gives 0xc2.
    const Case cases[] = {
        { 0.0f, false, 0, 0 },
        { 0.08f, false, 0, 0 },
        { 0.081f, true, 0x67, 0x72 },  // about 0.40 and 0.45, nearly orange
        { 0.6f, true, 0xbd, 0xc2 },
        { 1.0f, true, 0xff, 0xff },
        { 3.0f, true, 0xff, 0xff },    // clamped to 1
        { -1.0f, false, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.level);
        float levels[kStripNotes] {};
        // C4 and the C sharp above it get the same level, so white and black keys are compared
        // under identical input.
        levels[60 - 36] = c.level;
        levels[61 - 36] = c.level;
        const auto keys = noteStripKeys (levels, -1, (float) kW, (float) kH);
        const auto& white = keyOf (keys, 60);
        const auto& black = keyOf (keys, 61);
        EXPECT_EQ (white.tinted, c.tinted);
        EXPECT_EQ (black.tinted, c.tinted);
        if (! c.tinted)
            continue;
        const float a = juce::jlimit (0.0f, 1.0f, c.level);
        EXPECT_EQ (white.tint.getAlpha(), c.whiteAlpha);
        EXPECT_EQ (black.tint.getAlpha(), c.blackAlpha);
        // Ignoring alpha, a full level is pure amber and weaker levels move toward orange by 1 -
        // a.
        EXPECT_EQ (white.tint.withAlpha (1.0f), Palette::amber.interpolatedWith (Palette::orange, 1.0f - a));
        EXPECT_EQ (white.tintBounds, white.bounds);
        // Black tints are drawn 1 pixel inside the key; white ones cover the whole key.
        EXPECT_EQ (black.tintBounds, black.bounds.reduced (1.0f));
    }
}

TEST (NoteStrip, PeakHoldDecaysTintedOnTheTwelfthTickPlainFromTheThirteenth)
{
    NoteStrip strip;
    // Each silent update multiplies the held level by 0.82: 0.82^12 is about 0.092, still above
    // the 0.08 threshold, while 0.82^13 is about 0.076, so tick 13 is the first plain one.
    strip.update (withNote (52, 1.0f, 52));
    const ViewState silence;
    for (int tick = 1; tick <= 13; ++tick)
    {
        strip.update (silence);
        const float level = strip.getLevels()[52 - 36];
        const auto keys = noteStripKeys (strip.getLevels(), strip.getLowestNote(), (float) kW, (float) kH);
        EXPECT_EQ (keyOf (keys, 52).tinted, tick <= 12) << "tick " << tick << ", level " << level;
    }
    EXPECT_EQ (strip.getLowestNote(), -1);

    // A level that does not rise decays, even when the new activation lies just below or at the held one.
    NoteStrip held;
    // A new activation replaces the held level only when it exceeds the level held before this
    // update: 0.9 against 1.0 decays to 0.82, 0.82 against 0.82 decays again to 0.6724, and 0.95
    // beats 0.6724.
    held.update (withNote (40, 1.0f, 40));
    held.update (withNote (40, 0.9f, 40));
    EXPECT_FLOAT_EQ (held.getLevels()[4], 0.82f);
    held.update (withNote (40, 0.82f, 40));
    EXPECT_FLOAT_EQ (held.getLevels()[4], 0.82f * 0.82f);
    held.update (withNote (40, 0.95f, 40));
    EXPECT_FLOAT_EQ (held.getLevels()[4], 0.95f);
}

TEST (NoteStrip, LowestNoteBarOnlyInsideTheKeyboard)
{
    const float levels[kStripNotes] {};
    struct Case { int lowest; int marked; };
    // Only values from 36 to 88 mark a key, and each such case marks exactly one; -1, 35, 89 and
    // 1000 mark none.
    const Case cases[] = { { -1, -1 }, { 35, -1 }, { 36, 36 }, { 61, 61 }, { 88, 88 }, { 89, -1 }, { 1000, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.lowest);
        int marked = -1, count = 0;
        for (const auto& key : noteStripKeys (levels, c.lowest, (float) kW, (float) kH))
            if (key.lowest)
            {
                marked = key.midi;
                ++count;
            }
        EXPECT_EQ (marked, c.marked);
        EXPECT_EQ (count, c.marked >= 0 ? 1 : 0);
    }
}

TEST (NoteStrip, RendersKeysTintsBarAndLabels)
{
    NoteStrip strip;
    const auto plainImage = render (strip);
    uitest::save (plainImage, "note_strip_plain");

    ViewState state;
    auto& notes = state.snapshot.analysis.notes;
    notes[40 - 36] = 1.0f;   // E2, the lowest note, amber
    notes[47 - 36] = 0.3f;   // H2, towards orange
    notes[52 - 36] = 0.7f;
    notes[56 - 36] = 1.0f;   // G sharp 3, a black key
    notes[59 - 36] = 0.05f;  // below the threshold
    state.snapshot.analysis.lowestNote = 40;
    strip.update (state);
    const auto image = render (strip);
    uitest::save (image, "note_strip_e_major");

    const auto keys = noteStripKeys (strip.getLevels(), strip.getLowestNote(), (float) kW, (float) kH);
    // Plain white and black keys.
    EXPECT_TRUE (uitest::near (pixelIn (image, keyOf (keys, 38).bounds, 0.5f, 0.8f), Palette::keyWhite));
    EXPECT_TRUE (uitest::near (pixelIn (image, keyOf (keys, 59).bounds, 0.5f, 0.8f), Palette::keyWhite));
    EXPECT_TRUE (uitest::near (pixelIn (image, keyOf (keys, 39).bounds, 0.5f, 0.5f), Palette::bgDeep));
    // Full-level keys are amber, white or black.
    EXPECT_TRUE (uitest::near (pixelIn (image, keyOf (keys, 40).bounds, 0.5f, 0.3f), Palette::amber));
    EXPECT_TRUE (uitest::near (pixelIn (image, keyOf (keys, 56).bounds, 0.5f, 0.5f), Palette::amber));
    // A weak key leans to orange over the white key.
    const auto weak = pixelIn (image, keyOf (keys, 47).bounds, 0.5f, 0.3f);
    // The expected pixel applies the white-key alpha rule, 0.65 * 0.3 + 0.35 = 0.545, over
    // keyWhite.
    EXPECT_TRUE (uitest::near (weak, Palette::keyWhite.overlaidWith (heatColour (0.3f).withAlpha (0.65f * 0.3f + 0.35f))));
    // The lowest-note bar near the bottom of E2.
    const auto& e2 = keyOf (keys, 40);
    // Row 83 lies inside E2 just above its bottom at 86; the same pixel in the plain render is
    // keyWhite, so the accent comes from the lowest-note marker.
    EXPECT_TRUE (uitest::near (image.getPixelAt ((int) e2.bounds.getCentreX(), 83), Palette::accent));
    EXPECT_TRUE (uitest::near (plainImage.getPixelAt ((int) e2.bounds.getCentreX(), 83), Palette::keyWhite));
    // The C labels are dark text at the bottom of the C keys; D3 beside C3 carries none.
    const auto darkPixels = [&image] (const StripKey& key)
    {
        int dark = 0;
        for (int y = 68; y < 84; ++y) // above the rounded bottom corners
            for (int x = (int) key.bounds.getX() + 1; x < (int) key.bounds.getRight() - 1; ++x)
                dark += image.getPixelAt (x, y).getBrightness() < 0.6f ? 1 : 0;
        return dark;
    };
    // C3 carries a label and D3 none; pixels darker than brightness 0.6 count as text, and more
    // than 5 are needed.
    EXPECT_GT (darkPixels (keyOf (keys, 48)), 5);
    EXPECT_EQ (darkPixels (keyOf (keys, 50)), 0);
}
