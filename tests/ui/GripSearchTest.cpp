/*
 * Tests the chord fingering search and its cache. A GripSearch is built by makeGripSearch and then
 * fed fingerings, either by runGripSearch or by direct scoreGrip calls, and it keeps the best
 * score, frets and barre offered so far. The tests check worked examples with their exact scores,
 * tie-breaking and the single-voicing acceptance rules. A sweep over every chord and bass compares
 * runGripSearch with an unpruned enumeration. A last test checks that GripCache searches each
 * (chord, bass) pair once, including pairs without a fingering.
 */
#include "GripSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <string>
#include <vector>

namespace
{
// Fret value -1, matching the f < 0 test in fretsText and the c < 0 test in the enumeration below.
constexpr int X = -1; // muted string

int chordIndex (int root, int type) { return root * kChordTypesPerRoot + type; }

// Renders frets as space-separated text with a trailing space, so { X, 3, 2, 0, 1, 0 } becomes "x
// 3 2 0 1 0 ". Comparing these strings gives readable failure messages.
std::string fretsText (const int32_t (&frets)[kGuitarStrings])
{
    std::string s;
    for (int f : frets)
        s += (f < 0 ? std::string ("x") : std::to_string (f)) + " ";
    return s;
}

// Callers never pass a muted fret: the sweep skips f < 0, and the enumeration tests c < 0 before
// calling this.
int pitchClass (int s, int fret) { return (kStandardTuning[s] + fret) % 12; }

// A bass of -1 means no slash bass; barreFret 0 with barreFromString -1 means no barre; score is
// the expected bestScore of the search.
struct WorkedExample
{
    const char* name;
    int chord;
    int bass;
    int32_t frets[kGuitarStrings];
    int barreFret;
    int barreFromString;
    double score;
};

// Types: 0 major, 1 minor, 2 power chord, 14 dominant ninth.
const WorkedExample kWorkedExamples[] = {
    { "C", chordIndex (0, 0), -1, { X, 3, 2, 0, 1, 0 }, 0, -1, 6.2 },
    { "C/E", chordIndex (0, 0), 4, { 0, 3, 2, 0, 1, 0 }, 0, -1, 7.8 },
    { "D", chordIndex (2, 0), -1, { X, X, 0, 2, 3, 2 }, 2, 3, 4.0 },
    { "D/F#", chordIndex (2, 0), 6, { 2, 0, 0, 2, 3, 2 }, 0, -1, 7.0 },
    { "E", chordIndex (4, 0), -1, { 0, 2, 2, 1, 0, 0 }, 0, -1, 8.1 },
    { "Em", chordIndex (4, 1), -1, { 0, 2, 2, 0, 0, 0 }, 0, -1, 8.3 },
    { "E5", chordIndex (4, 2), -1, { X, X, 2, 4, 0, 0 }, 0, -1, 4.5 },
    { "F", chordIndex (5, 0), -1, { 1, 3, 3, 2, 1, 1 }, 1, 0, 5.7 },
    { "G", chordIndex (7, 0), -1, { 3, 2, 0, 0, 0, 3 }, 0, -1, 7.6 },
    { "Am", chordIndex (9, 1), -1, { X, 0, 2, 2, 1, 0 }, 0, -1, 6.5 },
    { "C9", chordIndex (0, 14), -1, { X, 3, 0, 3, 1, 0 }, 0, -1, 5.2 },
    { "Ab", chordIndex (8, 0), -1, { 4, 6, 6, 5, 4, 4 }, 4, 0, 4.5 },
    { "B", chordIndex (11, 0), -1, { X, 2, 1, 4, 0, 2 }, 0, -1, 4.3 },
};

// Runs the search that findBestGrip is compared with, and returns the whole state so tests can
// read bestScore and bestFrets.
GripSearch searched (int chord, int bass)
{
    GripSearch s = makeGripSearch (chord, bass);
    runGripSearch (s);
    return s;
}

// An independent, unpruned enumeration: every combination of muted string or chord tone per
// string, window by window, in lexicographic order, each handed to scoreGrip.
GripSearch searchedWithoutPruning (int chord, int bass)
{
    // For each base fret from 0 to 12, each string may be muted, open, or one of four frets
    // starting at f0, and only chord tones are kept. Bases 0 and 1 both start at fret 1. Base 12
    // reaches fret 15, the upper bound the sweep asserts.
    GripSearch search = makeGripSearch (chord, bass);
    for (int base = 0; base <= 12; ++base)
    {
        search.baseFret = base;
        const int f0 = std::max (1, base);
        std::vector<int> options[kGuitarStrings];
        for (int s = 0; s < kGuitarStrings; ++s)
            for (int c : { -1, 0, f0, f0 + 1, f0 + 2, f0 + 3 })
                if (c < 0 || (search.chordMask >> pitchClass (s, c) & 1) != 0)
                    options[s].push_back (c);

        // An odometer over the option lists, with the last string varying fastest. Every list
        // holds -1, so none is empty.
        size_t pick[kGuitarStrings] = {};
        for (;;)
        {
            int32_t frets[kGuitarStrings];
            for (int s = 0; s < kGuitarStrings; ++s)
                frets[s] = options[s][pick[s]];
            scoreGrip (search, frets);

            // Advance the last string; on wrap-around reset it and carry to the string before.
            // When the carry runs past string 0, every combination has been scored.
            int s = kGuitarStrings - 1;
            while (s >= 0 && ++pick[s] == options[s].size())
                pick[s--] = 0;
            if (s < 0)
                break;
        }
    }
    return search;
}
} // namespace

// Each example is checked twice: through findBestGrip for frets and barre, and through the search
// state for the exact score within 1e-9.
TEST (GripSearch, WorkedExamplesGiveTheirFingeringBarreAndScore)
{
    for (const auto& ex : kWorkedExamples)
    {
        SCOPED_TRACE (ex.name);
        const Grip grip = findBestGrip (ex.chord, ex.bass);
        EXPECT_TRUE (grip.valid);
        EXPECT_EQ (fretsText (grip.frets), fretsText (ex.frets));
        EXPECT_EQ (grip.barreFret, ex.barreFret);
        EXPECT_EQ (grip.barreFromString, ex.barreFromString);

        const GripSearch s = searched (ex.chord, ex.bass);
        EXPECT_NEAR (s.bestScore, ex.score, 1e-9);
        EXPECT_EQ (fretsText (s.bestFrets), fretsText (ex.frets));
    }
}

TEST (GripSearch, ExactTieKeepsTheVoicingFoundFirst)
{
    // B major: the barre shape x 2 4 4 4 2 scores exactly as much as x 2 1 4 0 2, which the
    // enumeration meets first.
    const int b = chordIndex (11, 0);
    const GripSearch winner = searched (b, -1);

    GripSearch alone = makeGripSearch (b, -1);
    const int32_t barreShape[kGuitarStrings] = { X, 2, 4, 4, 4, 2 };
    // Scored alone, the barre shape becomes the best and records a barre at fret 2 from string 1.
    scoreGrip (alone, barreShape);
    EXPECT_EQ (alone.bestBarreFret, 2);
    EXPECT_EQ (alone.bestBarreFromString, 1);
    // EXPECT_EQ on doubles: the tie must be exact, not merely close.
    EXPECT_EQ (alone.bestScore, winner.bestScore); // bit-exact

    // Offered again after the winner, the equal score does not replace it.
    GripSearch after = winner;
    // Only a strictly higher score may replace the best, so the voicing met first stays.
    scoreGrip (after, barreShape);
    EXPECT_EQ (fretsText (after.bestFrets), "x 2 1 4 0 2 ");
}

TEST (GripSearch, RejectionsFollowTheRules)
{
    struct Case
    {
        const char* what;
        int chord;
        int bass;
        int32_t frets[kGuitarStrings];
        bool accepted;
    };
    const int c = chordIndex (0, 0), c7 = chordIndex (0, 4), e5 = chordIndex (4, 2);
    const Case cases[] = {
        { "two strings of a triad", c, -1, { X, 3, 2, X, X, X }, false },
        { "lowest string not the root", c, -1, { 0, 3, 2, 0, 1, 0 }, false },
        { "triad without its fifth", c, -1, { X, 3, 2, X, 1, X }, false },
        { "triad with the fifth", c, -1, { X, 3, 2, 0, 1, 0 }, true },
        { "four-tone chord without its fifth", c7, -1, { X, 3, 2, 3, 1, X }, true },
        { "four-tone chord without its third", c7, -1, { X, 3, X, 3, 1, 3 }, false },
        { "two muted strings inside", c, -1, { X, 3, X, X, 5, 3 }, false },
        { "five fingers", c, -1, { X, 3, 2, 5, 5, 3 }, false },
        { "power chord on five strings", e5, -1, { 0, 2, 2, 4, 0, X }, false },
        { "power chord with a muted string inside", e5, -1, { 0, X, 2, 4, X, X }, false },
        { "power chord on four strings", e5, -1, { X, X, 2, 4, 0, 0 }, true },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what);
        GripSearch s = makeGripSearch (k.chord, k.bass);
        scoreGrip (s, k.frets);
        // A rejected voicing leaves bestScore at or below -1e8, so this threshold separates
        // accepted from rejected cases.
        EXPECT_EQ (s.bestScore > -1e8, k.accepted);
    }

    // A chord of four tones leaving out its fifth pays 1.0: C7 x 3 2 3 1 x scores 4.8 (four
    // strings) - 0.6 (span 2) - 1.0 (fifth) - 0.9 (top string) - 0.2 (four fingers) = 2.1.
    GripSearch s = makeGripSearch (c7, -1);
    const int32_t noFifth[kGuitarStrings] = { X, 3, 2, 3, 1, X };
    scoreGrip (s, noFifth);
    EXPECT_NEAR (s.bestScore, 2.1, 1e-9);
}

// Invalid indices and single-note chords must equal a default Grip in every field, not just have
// valid false.
TEST (GripSearch, NoChordOutOfRangeAndSingleNotesGiveTheEmptyGrip)
{
    const Grip empty;
    EXPECT_FALSE (empty.valid);
    for (int chord : { kNoChord, 265, 1000, -1, -22 })
        EXPECT_EQ (findBestGrip (chord, -1), empty) << chord;
    for (int root = 0; root < 12; ++root)
        EXPECT_EQ (findBestGrip (chordIndex (root, kSingleNoteType), root), empty) << root;
}

TEST (GripSearch, BassThatIsNoChordToneActsAsNoBass)
{
    const int c = chordIndex (0, 0);
    // Pitch class 2 is not in the C major mask, so the search must behave exactly as with no bass.
    const Grip withD = findBestGrip (c, 2);
    EXPECT_EQ (withD, findBestGrip (c, -1));
    EXPECT_EQ (fretsText (withD.frets), "x 3 2 0 1 0 ");
}

// Every chord of the table with every bass: the fingerings found obey the rules of a playable
// voicing, and pruning inside the enumeration changes no result.
TEST (GripSearch, WholeChordTable)
{
    // The only pairs expected to have no fingering: Ebm9 over bass 10 and Bbm9 over bass 5.
    const int ebm9 = chordIndex (3, 16), bbm9 = chordIndex (10, 16);
    int withoutFingering = 0;

    for (int chord = 0; chord < kChordTypeCount; ++chord)
    {
        if (chord % kChordTypesPerRoot == kSingleNoteType)
            continue;
        const int mask = chordPitchClassMask (chord);
        const int root = chord / kChordTypesPerRoot;
        // The number of pitch classes in the chord, used to decide whether the fifth may be
        // dropped.
        const int toneCount = (int) std::bitset<12> ((unsigned) mask).count();

        for (int bass = -1; bass < 12; ++bass)
        {
            // A bass counts only when it is a chord tone, as in the test above.
            const bool bassIsTone = bass >= 0 && (mask >> bass & 1) != 0;
            SCOPED_TRACE (chordName (chord, bass, true, true) + " bass " + std::to_string (bass));
            const Grip grip = findBestGrip (chord, bass);

            const GripSearch reference = searchedWithoutPruning (chord, bass);
            const GripSearch pruned = searched (chord, bass);
            // ASSERT stops the sweep at the first mismatch instead of flooding the output.
            // Bit-exact equality also checks that pruning keeps the same tie winner.
            ASSERT_EQ (pruned.bestScore, reference.bestScore);
            ASSERT_EQ (fretsText (pruned.bestFrets), fretsText (reference.bestFrets));
            ASSERT_EQ (pruned.bestBarreFret, reference.bestBarreFret);
            ASSERT_EQ (pruned.bestBarreFromString, reference.bestBarreFromString);

            if (! grip.valid)
            {
                ++withoutFingering;
                const bool expectedGap = bassIsTone && ((chord == ebm9 && bass == 10) || (chord == bbm9 && bass == 5));
                EXPECT_TRUE (expectedGap);
                EXPECT_EQ (grip, Grip {});
                continue;
            }
            EXPECT_FALSE ((chord == ebm9 && bass == 10) || (chord == bbm9 && bass == 5));

            // minFret starts at 99 as a sentinel. Open strings stay out of minFret and maxFret, so
            // the span only covers fretted notes.
            int sounding = 0, minFret = 99, maxFret = 0, first = -1, last = -1, played = 0;
            for (int s = 0; s < kGuitarStrings; ++s)
            {
                const int f = grip.frets[s];
                ASSERT_GE (f, -1);
                ASSERT_LE (f, 15);
                if (f < 0)
                    continue;
                ++sounding;
                if (first < 0)
                    first = s;
                last = s;
                if (f > 0)
                {
                    minFret = std::min (minFret, f);
                    maxFret = std::max (maxFret, f);
                }
                EXPECT_NE (mask >> pitchClass (s, f) & 1, 0) << "string " << s << " sounds no chord tone";
                played |= 1 << pitchClass (s, f);
            }
            if (maxFret > 0)
            {
                // For D (x x 0 2 3 2), minFret is 2 and maxFret is 3, a span of 1.
                EXPECT_LE (maxFret - minFret, 3);
            }
            // The lowest sounding string must give the bass if it is a chord tone, and the root
            // otherwise.
            EXPECT_EQ (pitchClass (first, grip.frets[first]), bassIsTone ? bass : root);

            const int missing = mask & ~played;
            if (missing != 0)
            {
                EXPECT_GE (toneCount, 4);
                // Only the fifth may be missing: for root 0 that is bit 7, for root 9 bit 4.
                EXPECT_EQ (missing, 1 << ((root + 7) % 12));
            }

            // Counts muted strings between the lowest and highest sounding strings. At most one
            // gap is allowed, and none for power chords.
            int innerMuted = 0;
            for (int s = first + 1; s < last; ++s)
                innerMuted += grip.frets[s] < 0 ? 1 : 0;
            EXPECT_LE (innerMuted, 1);
            if (chord % kChordTypesPerRoot == kPowerChordType)
            {
                EXPECT_LE (sounding, 4);
                EXPECT_EQ (innerMuted, 0);
            }

            // A barre lies on the lowest fretted fret. No string from barreFromString upwards may
            // be below it, so none of them may be open or muted. F (1 3 3 2 1 1, barre 1 from
            // string 0) passes.
            if (grip.barreFret > 0)
            {
                EXPECT_EQ (grip.barreFret, minFret);
                EXPECT_EQ (grip.frets[grip.barreFromString], minFret);
                for (int s = grip.barreFromString; s < kGuitarStrings; ++s)
                    EXPECT_GE (grip.frets[s], minFret);
            }
        }
    }
    // Exactly the two gaps named above, no more.
    EXPECT_EQ (withoutFingering, 2);
}

TEST (GripCache, SearchesEachPairOnceAndKeepsEmptyResults)
{
    GripCache cache;
    const int c = chordIndex (0, 0);

    const Grip& first = cache.get (c, -1);
    const Grip& again = cache.get (c, -1);
    // The same reference both times: a hit returns the stored Grip without a new search.
    EXPECT_EQ (&first, &again);
    EXPECT_EQ (cache.searchCount(), 1);
    EXPECT_EQ (fretsText (again.frets), "x 3 2 0 1 0 ");

    // A bass that is no chord tone: the same fingering under its own key.
    EXPECT_EQ (cache.get (c, 2), first);
    // The non-tone bass is not folded into -1 for the key, so it costs a second search and its own
    // entry.
    EXPECT_EQ (cache.size(), 2u);
    EXPECT_EQ (cache.searchCount(), 2);

    // Chords without a fingering are cached too.
    const int ebm9 = chordIndex (3, 16);
    EXPECT_FALSE (cache.get (ebm9, 10).valid);
    EXPECT_FALSE (cache.get (ebm9, 10).valid);
    EXPECT_FALSE (cache.get (chordIndex (4, kSingleNoteType), -1).valid);
    EXPECT_FALSE (cache.get (chordIndex (4, kSingleNoteType), -1).valid);
    EXPECT_EQ (cache.size(), 4u);
    // Failed searches are stored as well: two new keys, each searched once despite two lookups.
    EXPECT_EQ (cache.searchCount(), 4);

    // Every pair has a key of its own.
    EXPECT_EQ (GripCache::key (0, -1), 0);
    EXPECT_EQ (GripCache::key (0, 11), 12);
    EXPECT_EQ (GripCache::key (1, -1), 16);
    EXPECT_EQ (GripCache::key (263, 11), 263 * 16 + 12);
}
