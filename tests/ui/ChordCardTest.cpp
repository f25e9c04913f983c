/*
 * Tests the chord card. chordCardTexts turns a ViewState into every displayed string, alpha and
 * colour, chordNameText builds the name as an attributed string, confidenceBarBounds sizes the
 * bar, and ChordCard paints the result. StateBuilder assembles ViewStates fluently from a default,
 * and it converts implicitly, so case tables hold builder chains directly. Text tests compare each
 * field against table rows. Paint tests render a 470 by 300 card, save the images, and check
 * colours or colour counts at fixed points and regions.
 */
#include "ChordCard.h"
#include "UiTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
const juce::String kDash = juce::String::fromUTF8 ("\xe2\x80\x93");

// Expectations are written as UTF-8 byte literals, so they are decoded before being compared with
// juce::String results.
juce::String utf8 (const char* s) { return juce::String::fromUTF8 (s); }

// A chord index is root times kChordTypesPerRoot plus type; with root 0 shown as C, kAm is root 9,
// type 1, and kG is root 7, type 0.
constexpr int32_t chordOf (int root, int type) { return root * kChordTypesPerRoot + type; }
constexpr int32_t kC = chordOf (0, 0), kAm = chordOf (9, 1), kG = chordOf (7, 0), kEm = chordOf (4, 1);
constexpr int32_t kSingleE = chordOf (4, kSingleNoteType);

struct StateBuilder
{
    ViewState s;

    // A recognised chord: the stable and last-valid fields agree. The bass is a pitch class, where
    // 4 shows as E and 11 as H in German or B internationally, and -1 leaves it unset.
    StateBuilder& stable (int32_t chord, int32_t bass = -1)
    {
        s.snapshot.stableChord = chord;
        s.snapshot.stableBass = bass;
        s.snapshot.lastValidChord = chord;
        s.snapshot.lastValidBass = bass;
        return *this;
    }
    // A chord that has rung out: no stable chord, but the last valid one is kept. The card shows
    // it faded and suppresses confidence and alternatives.
    StateBuilder& held (int32_t chord, int32_t bass = -1)
    {
        s.snapshot.stableChord = kNoChord;
        s.snapshot.stableBass = -1;
        s.snapshot.lastValidChord = chord;
        s.snapshot.lastValidBass = bass;
        return *this;
    }
    StateBuilder& gate (bool above, float levelDb)
    {
        s.snapshot.analysis.aboveGate = above;
        s.snapshot.analysis.levelDb = levelDb;
        return *this;
    }
    StateBuilder& probability (float p) { s.snapshot.analysis.bestProbability = p; return *this; }
    // Fills the candidate slots from index 0 in the given order; later slots keep their defaults,
    // so the list must not be longer than the array.
    StateBuilder& candidates (std::initializer_list<ChordCandidate> list)
    {
        int i = 0;
        for (const auto& c : list)
            s.snapshot.analysis.candidates[i++] = c;
        return *this;
    }
    StateBuilder& tuning (float cents) { s.snapshot.analysis.tuningCents = cents; return *this; }
    StateBuilder& lowest (int32_t midi) { s.snapshot.analysis.lowestNote = midi; return *this; }
    // On switches to international names: B for H, Bb where German spells it differently, and a
    // capital root for minor chords.
    StateBuilder& international (bool on) { s.international = on ? 1 : 0; return *this; }
    StateBuilder& slash (bool on) { s.slash = on; return *this; }
    // The implicit conversion lets a builder chain stand wherever a ViewState is expected, as in
    // the case tables and Card.
    operator ViewState() const { return s; }
};

// Each case starts from a default-constructed ViewState, so any field a chain does not set keeps
// its default.
StateBuilder state() { return {}; }
} // namespace

TEST (ChordCard, NameSubtitleAndColoursPerDisplayedChord)
{
    struct Case
    {
        const char* what;
        ViewState state;
        const char* main;
        const char* slashPart;
        float alpha;
        const char* subtitle;
        juce::Colour subtitleColour;
    };
    // The rows pin several rules. The slash part appears only when the bass differs from the root
    // and lies in the chord: C with bass E gives /E, while bass C or D gives none, although the
    // subtitle still names the bass. The slash setting hides only the slash part. A negative index
    // shows the same as no chord.
    const Case cases[] = {
        { "nothing yet, below the gate", state().gate (false, -60.0f), "\xe2\x80\x93", "", 1.0f,
          "Warte auf Gitarre \xe2\x80\xa6", Palette::textLight },
        { "nothing yet, above the gate", state().gate (true, -20.0f), "\xe2\x80\x93", "", 1.0f,
          "Kein Akkord erkennbar", Palette::textLight },
        { "index below the table (damaged snapshot) shows no chord", state().stable (-5).gate (true, -20.0f),
          "\xe2\x80\x93", "", 1.0f, "Kein Akkord erkennbar", Palette::textLight },
        { "held chord fades", state().held (kAm).gate (true, -20.0f), "Am", "", 0.35f,
          "a-Moll \xe2\x80\x93 verklungen", Palette::textDim },
        { "held slash chord keeps its bass", state().held (kC, 4), "C", "/E", 0.35f,
          "C-Dur, Bass E \xe2\x80\x93 verklungen", Palette::textDim },
        { "C/E with slash on", state().stable (kC, 4), "C", "/E", 1.0f, "C-Dur, Bass E", Palette::textLight },
        { "C/E with slash off", state().stable (kC, 4).slash (false), "C", "", 1.0f, "C-Dur", Palette::textLight },
        { "bass on the root: no slash, bass still named", state().stable (kC, 0), "C", "", 1.0f, "C-Dur, Bass C",
          Palette::textLight },
        { "bass outside the chord", state().stable (kC, 2), "C", "", 1.0f, "C-Dur, Bass D", Palette::textLight },
        { "single note", state().stable (kSingleE), "E", "", 1.0f, "Einzelton E", Palette::textLight },
        { "single note, international", state().stable (chordOf (10, 3)).international (true), "Bb", "", 1.0f,
          "Einzelton Bb", Palette::textLight },
        { "German minor", state().stable (kAm), "Am", "", 1.0f, "a-Moll", Palette::textLight },
        { "German minor seventh", state().stable (chordOf (6, 6)), "Fism7", "", 1.0f,
          "fis-Moll mit kleiner Septime", Palette::textLight },
        { "German minor-major seventh", state().stable (chordOf (3, 19)), "Esm(maj7)", "", 1.0f,
          "es-Moll mit gro\xc3\x9f" "er Septime", Palette::textLight },
        { "German diminished keeps the capital", state().stable (chordOf (11, 9)), "Hdim", "", 1.0f,
          "H vermindert", Palette::textLight },
        { "German half-diminished keeps the capital", state().stable (chordOf (11, 17)), "Hm7b5", "", 1.0f,
          "H halbvermindert", Palette::textLight },
        { "international minor keeps the capital", state().stable (kAm).international (true), "Am", "", 1.0f,
          "A-Moll", Palette::textLight },
        { "international slash", state().stable (kG, 11).international (true), "G", "/B", 1.0f,
          "G-Dur, Bass B", Palette::textLight },
        { "German slash", state().stable (kG, 11), "G", "/H", 1.0f, "G-Dur, Bass H", Palette::textLight },
    };
    for (const auto& c : cases)
    {
        // Each failure message carries the case description, because all rows run in one test.
        const auto t = chordCardTexts (c.state);
        EXPECT_EQ (t.mainName, utf8 (c.main)) << c.what;
        EXPECT_EQ (t.slashName, utf8 (c.slashPart)) << c.what;
        EXPECT_FLOAT_EQ (t.nameAlpha, c.alpha) << c.what;
        EXPECT_EQ (t.subtitle, utf8 (c.subtitle)) << c.what;
        EXPECT_EQ (t.subtitleColour, c.subtitleColour) << c.what;
    }
}

TEST (ChordCard, NameIsAnUnwrappedTwoPartAttributedString)
{
    const auto t = chordCardTexts (state().stable (kC, 4));
    const auto s = chordNameText (t);
    EXPECT_EQ (s.getWordWrap(), juce::AttributedString::none);
    EXPECT_EQ (s.getJustification(), juce::Justification (juce::Justification::centredLeft));
    // There are two attributes, one per part, although the text reads as the joined C/E.
    ASSERT_EQ (s.getNumAttributes(), 2);
    EXPECT_EQ (s.getText(), juce::String ("C/E"));
    // Heights are the nominal sizes 112 and 64 scaled by 1.02; the main part has slightly
    // tightened kerning, the slash part none.
    EXPECT_FLOAT_EQ (s.getAttribute (0).font.getHeight(), 112.0f * 1.02f);
    EXPECT_FLOAT_EQ (s.getAttribute (0).font.getExtraKerningFactor(), -0.02f);
    EXPECT_EQ (s.getAttribute (0).colour, Palette::white);
    EXPECT_FLOAT_EQ (s.getAttribute (1).font.getHeight(), 64.0f * 1.02f);
    EXPECT_FLOAT_EQ (s.getAttribute (1).font.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (s.getAttribute (1).colour, Palette::accent);

    const auto held = chordNameText (chordCardTexts (state().held (kC, 4)));
    // 0x59 is 89 of 255, the held alpha 0.35 scaled and truncated (0.35 × 255 = 89.25); both parts
    // fade alike.
    EXPECT_EQ (held.getAttribute (0).colour.getAlpha(), 0x59);
    EXPECT_EQ (held.getAttribute (1).colour.getAlpha(), 0x59);
    // A name without a slash part yields a single attribute, not an empty second one.
    EXPECT_EQ (chordNameText (chordCardTexts (state().stable (kAm))).getNumAttributes(), 1);
}

TEST (ChordCard, ConfidenceFollowsTheClampedProbability)
{
    struct Case { ViewState state; float p; const char* text; };
    // Confidence is clamped to 0..1 and rounded to whole percent (0.004 shows 0 %, 1.7 shows 100
    // %). Negative, NaN, held or no-chord states give 0 and the placeholder instead of a number.
    const Case cases[] = {
        { state().stable (kG).probability (0.5f), 0.5f, "50 %" },
        { state().stable (kG).probability (0.004f), 0.004f, "0 %" },
        { state().stable (kG).probability (1.7f), 1.0f, "100 %" },
        { state().stable (kG).probability (-0.2f), 0.0f, "\xe2\x80\x93" },
        { state().stable (kG).probability (std::numeric_limits<float>::quiet_NaN()), 0.0f, "\xe2\x80\x93" },
        { state().held (kG).probability (0.9f), 0.0f, "\xe2\x80\x93" },           // held: no confidence
        { state().gate (true, -20.0f).probability (0.9f), 0.0f, "\xe2\x80\x93" }, // nothing displayed
    };
    for (const auto& c : cases)
    {
        const auto t = chordCardTexts (c.state);
        EXPECT_FLOAT_EQ (t.confidence, c.p) << c.text;
        EXPECT_EQ (t.confidenceText, utf8 (c.text));
    }
    // On a 470-wide card the full bar runs from x 106 for 284 px, so 0.004 of it is 1.136 px. On a
    // 100-wide card the row has no room, and the width clamps to 0.
    EXPECT_NEAR (confidenceBarBounds (470.0f, 0.004f).getWidth(), 1.136f, 1e-4f); // about one pixel
    EXPECT_EQ (confidenceBarBounds (470.0f, 1.0f), juce::Rectangle<float> (106.0f, 196.0f, 284.0f, 8.0f));
    EXPECT_EQ (confidenceBarBounds (100.0f, 1.0f).getWidth(), 0.0f); // narrower than the row: no bar
}

TEST (ChordCard, AlternativesListOtherChordsOfAtLeastThreePercent)
{
    const float atLimit = 0.03f;
    // nextafter gives the largest float below 0.03, showing the limit is an inclusive comparison
    // on the probability itself rather than on a rounded percent.
    const float belowLimit = std::nextafter (0.03f, 0.0f);
    struct Case { const char* what; ViewState state; const char* list; };
    // Candidates keep their stored order. The displayed chord, the no-chord entry, indexes outside
    // the table and NaN probabilities are skipped. Single notes get a marker, and slash basses
    // never appear.
    const Case cases[] = {
        { "stored order, displayed and no chord skipped",
          state().stable (kG).gate (true, -20.0f)
              .candidates ({ { kG, 0.6f }, { kEm, 0.2f }, { kNoChord, 0.1f }, { kC, 0.05f }, { kAm, 0.04f } }),
          "Em 20 %   \xc2\xb7   C 5 %   \xc2\xb7   Am 4 %" },
        { "exactly 0.03 is listed, just below is not",
          state().stable (kG).gate (true, -20.0f).candidates ({ { kEm, belowLimit }, { kC, atLimit } }), "C 3 %" },
        { "single notes keep (Ton), slashes never shown",
          state().stable (kG, 11).gate (true, -20.0f).candidates ({ { kSingleE, 0.25f }, { chordOf (0, 0), 0.1f } }),
          "E (Ton) 25 %   \xc2\xb7   C 10 %" },
        { "international names",
          state().stable (kG).gate (true, -20.0f).international (true).candidates ({ { chordOf (11, 6), 0.3f } }),
          "Bm7 30 %" },
        { "listed while no chord is displayed",
          state().gate (true, -20.0f).candidates ({ { kNoChord, 0.7f }, { kEm, 0.2f } }), "Em 20 %" },
        { "nothing below the gate", state().stable (kG).gate (false, -60.0f).candidates ({ { kEm, 0.3f } }),
          "\xe2\x80\x93" },
        { "nothing while held", state().held (kG).gate (true, -20.0f).candidates ({ { kEm, 0.3f } }), "\xe2\x80\x93" },
        { "invalid indexes and NaN skipped",
          state().stable (kG).gate (true, -20.0f)
              .candidates ({ { -3, 0.5f }, { 300, 0.5f }, { kEm, std::numeric_limits<float>::quiet_NaN() } }),
          "\xe2\x80\x93" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chordCardTexts (c.state).alternatives, utf8 (c.list)) << c.what;
}

TEST (ChordCard, FooterLowestNoteTuningAndLevel)
{
    struct Case { ViewState state; const char* lowest; const char* tuning; const char* level; juce::Colour levelColour; };
    // The lowest note comes from its MIDI number with 60 as C4, so 40 is E2 and 5 is F-1. Cents
    // round to whole numbers with a plus only when non-negative, so -0.3 and -0.5 show a bare 0.
    // The reference is 440 × 2^(cents/1200): 12.4 ct gives 443.2 Hz, -50 ct gives 427.5 Hz. A
    // level of -119 dB or below, or an infinite level, shows the placeholder (-118.9 still shows
    // -119 dB). The level colour follows only the gate, even at +3 dB.
    const Case cases[] = {
        { state().lowest (40).tuning (0.0f).gate (true, -20.2f), "E2", "+0 ct  (A = 440.0 Hz)", "-20 dB", Palette::textLight },
        { state().lowest (47).tuning (12.4f).gate (false, -55.4f), "H2", "+12 ct  (A = 443.2 Hz)", "-55 dB", Palette::warn },
        { state().lowest (47).international (true).tuning (-50.0f).gate (false, -119.0f), "B2",
          "-50 ct  (A = 427.5 Hz)", "\xe2\x80\x93", Palette::warn },
        { state().lowest (-1).tuning (-0.3f).gate (false, -120.0f), "\xe2\x80\x93", "0 ct  (A = 439.9 Hz)",
          "\xe2\x80\x93", Palette::warn },
        { state().lowest (61).tuning (0.5f).gate (true, -118.9f), "Cis4", "+0 ct  (A = 440.1 Hz)", "-119 dB", Palette::textLight },
        { state().lowest (5).tuning (-0.5f).gate (false, 3.0f), "F-1", "0 ct  (A = 439.9 Hz)", "3 dB", Palette::warn },
        // A frame with an infinite sample has an infinite level: no number to show.
        { state().lowest (40).tuning (0.0f).gate (true, std::numeric_limits<float>::infinity()), "E2",
          "+0 ct  (A = 440.0 Hz)", "\xe2\x80\x93", Palette::textLight },
    };
    for (const auto& c : cases)
    {
        const auto t = chordCardTexts (c.state);
        EXPECT_EQ (t.lowestNote, utf8 (c.lowest));
        EXPECT_EQ (t.tuning, utf8 (c.tuning));
        EXPECT_EQ (t.level, utf8 (c.level));
        EXPECT_EQ (t.levelColour, c.levelColour) << c.level;
    }
}

namespace
{
// Wraps a ChordCard at the 470 by 300 size that all pixel coordinates below assume. The state
// pointer is borrowed, so the ViewState must outlive the Card.
struct Card
{
    explicit Card (const ViewState* s)
    {
        card.setBounds (0, 0, 470, 300);
        card.state = s;
    }
    juce::Image paint() { return uitest::render (card); }
    ChordCard card;
};

// The region in which name pixels are counted and the brightest name pixel is measured.
const juce::Rectangle<int> kNameBox { 22, 30, 430, 124 };
} // namespace

// With a null state the card paints only its translucent fill, outline and title; every sampled
// point below the title must match the fill.
TEST (ChordCard, PaintsFrameTitleAndNothingElseBeforeTheFirstTick)
{
    Card empty (nullptr);
    const auto image = empty.paint();
    uitest::save (uitest::onBackground (image, Palette::bgMid), "chord-card-no-state");

    // 0x8c is 140 of 255, the fill's alpha of about 55 %.
    const auto fill = Palette::bgDeep.withAlpha ((juce::uint8) 0x8c);
    EXPECT_TRUE (uitest::colourNear (image, 235, 150, fill));
    EXPECT_TRUE (uitest::colourNear (image, 0, 150, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (image, 469, 150, Palette::panelOutline, 3));
    EXPECT_TRUE (uitest::colourNear (image, 235, 299, Palette::panelOutline, 3));
    // Label-coloured pixels in the title strip show that the title is drawn even without a state.
    EXPECT_GT (uitest::countColour (image, { 16, 10, 200, 16 }, Palette::label, 40), 10);
    // Below the title everything is plain card: no name, bar, separator or footer.
    for (int y = 30; y < 296; y += 2)
        for (int x = 4; x < 466; x += 3)
            ASSERT_TRUE (uitest::colourNear (image, x, y, fill, 1));
}

TEST (ChordCard, PaintsNameBarSeparatorAndFooter)
{
    const ViewState slashChord = state().stable (kC, 4).probability (0.5f).gate (false, -55.4f).lowest (40)
                                     .tuning (12.4f).candidates ({ { kAm, 0.2f } });
    const ViewState plainChord = state().stable (kC, 4).slash (false).probability (0.5f).gate (true, -20.0f)
                                     .lowest (40).candidates ({ { kAm, 0.2f }, { kEm, 0.1f } });
    // The held state keeps C with bass E, so the name box has both parts, but both are drawn at
    // the faded alpha.
    const ViewState heldChord = state().held (kC, 4).gate (true, -30.0f).lowest (40);
    // The default state still paints the placeholder in the name box, which the white count below
    // relies on.
    const ViewState waiting = state();

    Card a (&slashChord), b (&plainChord), c (&heldChord), d (&waiting);
    const auto slashImage = a.paint(), plainImage = b.paint(), heldImage = c.paint(), waitingImage = d.paint();
    uitest::save (uitest::onBackground (slashImage, Palette::bgMid), "chord-card-c-over-e-below-gate");
    uitest::save (uitest::onBackground (plainImage, Palette::bgMid), "chord-card-c-slash-off");
    uitest::save (uitest::onBackground (heldImage, Palette::bgMid), "chord-card-held");
    uitest::save (uitest::onBackground (waitingImage, Palette::bgMid), "chord-card-waiting");

    // The name: white main part, accent slash part only when the slash is shown, faded when held.
    EXPECT_GT (uitest::countColour (slashImage, kNameBox, Palette::white, 10), 500);
    // The slash state shows /E in accent, while the same chord with the slash off must leave no
    // accent pixel at all.
    EXPECT_GT (uitest::countColour (slashImage, kNameBox, Palette::accent, 10), 200);
    EXPECT_EQ (uitest::countColour (plainImage, kNameBox, Palette::accent, 10), 0);
    EXPECT_GE (uitest::maxBrightness (slashImage, kNameBox), 250);
    // At alpha 0.35 the held name's brightest pixel stays far below the near-white of the live
    // name.
    EXPECT_LT (uitest::maxBrightness (heldImage, kNameBox), 160);
    EXPECT_GT (uitest::countColour (waitingImage, kNameBox, Palette::white, 10), 50); // the opaque dash

    // The confidence bar: amber at its start, the bgDeep track beyond 50 %; none when held.
    EXPECT_TRUE (uitest::colourNear (slashImage, 110, 200, Palette::amber.interpolatedWith (Palette::orange, 0.016f), 4));
    // x 300 lies beyond 106 + 0.5 × 284 = 248, where the half-confidence bar ends, so only the
    // track shows there.
    EXPECT_TRUE (uitest::colourNear (slashImage, 300, 200, Palette::bgDeep, 2));
    EXPECT_TRUE (uitest::colourNear (heldImage, 110, 200, Palette::bgDeep, 2));

    // Separator 48 above the bottom, then the footer; the level is warn-coloured below the gate.
    EXPECT_TRUE (uitest::colourNear (slashImage, 235, 252, Palette::panelOutline, 3));
    // The right-hand footer strip holding the level value. The plain state is above the gate, so
    // its level shows in textLight with no warn pixels.
    const juce::Rectangle<int> levelValue { 330, 274, 120, 18 };
    EXPECT_GT (uitest::countColour (slashImage, levelValue, Palette::warn, 20), 10);
    EXPECT_EQ (uitest::countColour (plainImage, levelValue, Palette::warn, 20), 0);
    EXPECT_GT (uitest::countColour (plainImage, levelValue, Palette::textLight, 20), 10);
}
