#include "GripView.h"
#include "ViewHelpers.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
constexpr int kDesignWidth = 250;
constexpr int kDesignHeight = 300;

int chordIndex (int root, int type) { return root * kChordTypesPerRoot + type; }


struct GripViewFixture : ::testing::Test
{
    GripView view;
    ViewState state;

    GripViewFixture() { view.setSize (kDesignWidth, kDesignHeight); }

    void show (int chord, int bass = -1, int capo = 0)
    {
        state.snapshot.stableChord = chord;
        state.snapshot.stableBass = bass;
        state.capo = capo;
        view.update (state);
    }

    void holdLast (int chord, int bass = -1)
    {
        state.snapshot.stableChord = kNoChord;
        state.snapshot.stableBass = -1;
        state.snapshot.lastValidChord = chord;
        state.snapshot.lastValidBass = bass;
        view.update (state);
    }

    juce::Image render()
    {
        juce::Image image (juce::Image::ARGB, kDesignWidth, kDesignHeight, true);
        juce::Graphics g (image);
        view.paintEntireComponent (g, true);
        return image;
    }

};

float stringX (int i) { return 46.0f + static_cast<float> (i) * 33.6f; }
float rowY (int row) { return 62.0f + 34.0f * (static_cast<float> (row) + 0.5f); }
} // namespace

TEST (GripViewText, FretTextAndBottomLine)
{
    Grip high;
    const int32_t frets[kGuitarStrings] = { -1, 10, 12, 12, 11, 9 };
    std::copy (std::begin (frets), std::end (frets), std::begin (high.frets));
    high.valid = true;
    EXPECT_EQ (gripFretText (high), "x(10)(12)(12)(11)9");
    EXPECT_EQ (gripBaseFret (high), 9);

    const Grip c = findBestGrip (0, -1);
    EXPECT_EQ (gripBottomLine (c, 0, -1, 0, false), "x32010");
    EXPECT_EQ (gripBottomLine (c, 0, -1, 2, false), "Kapo 2: C-Griff  x32010");
    // The shape's slash bass and the notation come through chordName.
    const Grip gOverB = findBestGrip (chordIndex (7, 0), 11);
    EXPECT_EQ (gripBottomLine (gOverB, chordIndex (7, 0), 11, 3, false), "Kapo 3: G/H-Griff  " + gripFretText (gOverB));
    EXPECT_EQ (gripBottomLine (gOverB, chordIndex (7, 0), 11, 3, true), "Kapo 3: G/B-Griff  " + gripFretText (gOverB));
    EXPECT_EQ (gripBaseFret (Grip {}), 1);
}

TEST_F (GripViewFixture, CapoTransposesTheShapeButNamesWhatSounds)
{
    show (chordIndex (2, 0), -1, 2); // D major sounding, capo 2
    EXPECT_EQ (view.getShapeChord(), chordIndex (0, 0));
    EXPECT_EQ (gripFretText (view.getGrip()), "x32010");

    const GripDiagram d = view.diagram();
    EXPECT_EQ (d.bottomLine, "Kapo 2: C-Griff  x32010");
    EXPECT_EQ (d.strings[0].mark, GripDiagram::StringMark::muted);
    EXPECT_TRUE (d.strings[0].noteName.isEmpty());
    const char* names[] = { "D", "Fis", "A", "D", "Fis" };
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ (d.strings[(size_t) i].noteName, names[i - 1]) << i;

    // Notation switches without a new lookup.
    state.international = 1;
    view.update (state);
    EXPECT_EQ (view.diagram().strings[2].noteName, "F#");
    EXPECT_EQ (view.getCache().searchCount(), 1);

    // A slash bass is transposed with the chord: D/F# with capo 2 is the shape C/E.
    state.international = 0;
    show (chordIndex (2, 0), 6, 2);
    EXPECT_EQ (view.getShapeBass(), 4);
    EXPECT_EQ (view.diagram().bottomLine, "Kapo 2: C/E-Griff  032010");
}

TEST_F (GripViewFixture, HighFingeringShowsBaseFretLabelInsteadOfNut)
{
    show (chordIndex (8, 0)); // Ab: 4 6 6 5 4 4, barre at fret 4
    const GripDiagram d = view.diagram();
    EXPECT_EQ (d.baseFret, 4);
    EXPECT_FALSE (d.nut);
    EXPECT_EQ (d.baseFretLabel, "4.");
    ASSERT_TRUE (d.barre);
    EXPECT_FLOAT_EQ (d.barreBounds.getCentreY(), rowY (0));
    EXPECT_FLOAT_EQ (d.barreFrom.x, stringX (0));
    EXPECT_EQ (d.bottomLine, "466544");
    // Fret 6 lies in the third row.
    EXPECT_FLOAT_EQ (d.strings[1].dot.getCentreY(), rowY (2));
}

TEST_F (GripViewFixture, ShortBarreAndRootRings)
{
    show (chordIndex (2, 0)); // D: x x 0 2 3 2, barre at fret 2 from the G string
    const GripDiagram d = view.diagram();
    EXPECT_TRUE (d.nut);
    EXPECT_TRUE (d.baseFretLabel.isEmpty());
    ASSERT_TRUE (d.barre);
    EXPECT_FLOAT_EQ (d.barreFrom.x, stringX (3));
    EXPECT_FLOAT_EQ (d.barreTo.x, stringX (5));
    EXPECT_FLOAT_EQ (d.barreFrom.y, rowY (1));
    const float m = 33.6f * 0.62f;
    EXPECT_NEAR (d.dotSize, 20.832f, 1e-4f);
    EXPECT_NEAR (d.barreBounds.getX(), stringX (3) - m / 2, 1e-4f);
    EXPECT_NEAR (d.barreBounds.getWidth(), stringX (5) - stringX (3) + m, 1e-4f);
    EXPECT_NEAR (d.barreBounds.getHeight(), 0.84f * m, 1e-4f);

    using Mark = GripDiagram::StringMark;
    EXPECT_EQ (d.strings[0].mark, Mark::muted);
    EXPECT_EQ (d.strings[1].mark, Mark::muted);
    EXPECT_EQ (d.strings[2].mark, Mark::open);
    // G and high E lie under the barre: no dot of their own; the B string's dot is in the next row
    // and sounds the root D.
    EXPECT_FALSE (d.strings[3].filledDot);
    EXPECT_FALSE (d.strings[5].filledDot);
    EXPECT_TRUE (d.strings[4].filledDot);
    EXPECT_FLOAT_EQ (d.strings[4].dot.getCentreY(), rowY (2));
    EXPECT_TRUE (d.strings[4].rootRing);
    EXPECT_FALSE (d.strings[3].rootRing);
    EXPECT_FALSE (d.strings[5].rootRing);
    EXPECT_NEAR (d.strings[4].ring.getWidth(), m - 4.0f, 1e-4f);
    EXPECT_EQ (d.bottomLine, "xx0232");

    // Strings grow wider towards the low E.
    EXPECT_FLOAT_EQ (d.strings[0].line.getWidth(), 2.45f);
    EXPECT_FLOAT_EQ (d.strings[5].line.getWidth(), 1.2f);
}

TEST_F (GripViewFixture, SlashSettingDecidesTheBassAndLookupsFollowTheKey)
{
    show (chordIndex (0, 0), 4); // C/E
    EXPECT_EQ (gripFretText (view.getGrip()), "032010");
    show (chordIndex (0, 0), 4);
    EXPECT_EQ (view.getCache().searchCount(), 1);

    state.slash = false;
    view.update (state);
    EXPECT_EQ (gripFretText (view.getGrip()), "x32010");
    EXPECT_EQ (view.diagram().bottomLine, "x32010");
    EXPECT_EQ (view.getCache().searchCount(), 2);

    // Back to a pair seen before: looked up again, but not searched again.
    state.slash = true;
    view.update (state);
    EXPECT_EQ (gripFretText (view.getGrip()), "032010");
    EXPECT_EQ (view.getCache().searchCount(), 2);

    // A capo change is a new key.
    show (chordIndex (0, 0), 4, 1);
    EXPECT_EQ (view.getCache().searchCount(), 3);
}

TEST_F (GripViewFixture, NoFingeringTexts)
{
    view.update (state); // nothing stable, nothing held
    GripDiagram d = view.diagram();
    EXPECT_FALSE (d.fingering);
    EXPECT_TRUE (d.nut);
    EXPECT_EQ (d.emptyText, "kein Griff");
    EXPECT_TRUE (d.bottomLine.isEmpty());

    show (chordIndex (4, kSingleNoteType));
    d = view.diagram();
    EXPECT_FALSE (d.fingering);
    EXPECT_EQ (d.emptyText, "Einzelton");

    show (chordIndex (3, 16), 10); // Ebm9/Bb: no voicing
    EXPECT_EQ (view.diagram().emptyText, "kein Griff");
    EXPECT_EQ (view.diagram().emptyTextColour, Palette::textDim);
}

TEST_F (GripViewFixture, HeldChordIsFadedWithoutANewLookup)
{
    show (chordIndex (2, 0));
    const Grip before = view.getGrip();
    EXPECT_EQ (view.diagram().gridColour.getAlpha(), 0xff);

    holdLast (chordIndex (2, 0));
    EXPECT_EQ (view.getGrip(), before);
    EXPECT_EQ (view.getCache().searchCount(), 1);

    const GripDiagram d = view.diagram();
    EXPECT_FLOAT_EQ (d.alpha, 0.4f);
    for (auto colour : { d.gridColour, d.nutColour, d.labelColour, d.amber, d.orange, d.ringColour, d.openColour,
                         d.mutedColour, d.noteColour, d.bottomLineColour })
        EXPECT_EQ (colour.getAlpha(), 0x66);
    EXPECT_EQ (d.emptyTextColour.getAlpha(), 0xff);
}

TEST_F (GripViewFixture, RenderedDiagram)
{
    show (chordIndex (2, 0)); // D: x x 0 2 3 2
    const juce::Image image = render();
    uitest::save (image, "grip-d");

    // The pixel that contains the point (x, y).
    const auto px = [&] (float x, float y) { return image.getPixelAt ((int) std::floor (x), (int) std::floor (y)); };

    // Nut in textLight.
    EXPECT_EQ (px (120, 60).getARGB(), Palette::textLight.getARGB());
    // The B string's dot: opaque, amber-to-orange; its root ring in white.
    const auto dot = px (stringX (4), rowY (2));
    EXPECT_EQ (dot.getAlpha(), 0xff);
    EXPECT_EQ (dot.getRed(), 0xff);
    EXPECT_GT (dot.getGreen(), 0x7a);
    EXPECT_LT (dot.getGreen(), 0xcf);
    const auto ring = px (stringX (4), rowY (2) - (33.6f * 0.62f - 4.0f) / 2.0f);
    EXPECT_GT (ring.getBlue(), 0xd0);
    // The barre between the G and B strings at fret 2.
    const auto barre = px ((stringX (3) + stringX (4)) / 2.0f, rowY (1));
    EXPECT_EQ (barre.getRed(), 0xff);
    EXPECT_LT (barre.getBlue(), 0x50);
    // The muted low E: a red cross centred above the nut.
    const auto cross = px (stringX (0), 44);
    EXPECT_GT (cross.getRed(), 0xe0);
    EXPECT_LT (cross.getGreen(), 0xb0);
    // An empty cell of the grid shows only the card.
    const auto cell = px ((stringX (1) + stringX (2)) / 2.0f, rowY (3));
    EXPECT_LT (cell.getRed(), 0x20);

    // Held: the same diagram, faded.
    holdLast (chordIndex (2, 0));
    const juce::Image faded = render();
    uitest::save (faded, "grip-d-held");
    EXPECT_LT (faded.getPixelAt ((int) std::floor (stringX (4)), (int) std::floor (rowY (2))).getAlpha(), 0xe0);

    // Capo, high fingering and the no-fingering text, for looking at.
    holdLast (kNoChord);
    show (chordIndex (2, 0), -1, 2);
    uitest::save (render(), "grip-d-capo2");
    show (chordIndex (8, 0));
    const juce::Image ab = render();
    uitest::save (ab, "grip-ab");
    EXPECT_LT (ab.getPixelAt (120, 60).getRed(), 0x20); // no nut: card only
    show (chordIndex (4, kSingleNoteType));
    uitest::save (render(), "grip-single-note");
}
