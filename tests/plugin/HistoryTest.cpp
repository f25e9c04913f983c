#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

using namespace processor_test;
using Access = TonlotseProcessorTestAccess;

namespace
{
void hop (TonlotseProcessor& p, int chord, double frameTime, int bass = -1)
{
    juce::MidiBuffer midi;
    Access::publishHop (p, analysisOf (chord, bass, frameTime), midi, 0);
}
} // namespace

TEST (History, EntriesStartAtASwitchAndFollowEveryPublish)
{
    TonlotseProcessor p;
    EXPECT_TRUE (p.getHistory().empty());

    hop (p, kNoChord, -0.1);
    auto h = p.getHistory();
    ASSERT_EQ (h.size(), 1u); // the first publish starts an entry, for no chord
    EXPECT_EQ (h[0].chord, kNoChord);
    EXPECT_EQ (h[0].start, -0.1);
    EXPECT_EQ (h[0].end, -0.1);

    hop (p, kG, 0.0);
    hop (p, kG, 0.5);
    hop (p, kG, 1.0, kBassB); // counting towards G/B, still G
    h = p.getHistory();
    ASSERT_EQ (h.size(), 2u);
    EXPECT_EQ (h[1].chord, kG);
    EXPECT_EQ (h[1].bass, -1);
    EXPECT_EQ (h[1].start, 0.0);
    EXPECT_EQ (h[1].end, 1.0);
    EXPECT_EQ (Access::historyHead (p), 2); // after a reset the first entry sits at index 1
}

// A clear request made while the editor holds the lock waits for the next publish that gets it.
TEST (History, ClearRequestIsConsumedAtTheNextSuccessfulPublish)
{
    TonlotseProcessor p;
    hop (p, kG, 0.0);
    for (int i = 0; i < 5; ++i)
        hop (p, kD, 0.1 * (i + 1));
    ASSERT_EQ (p.getHistory().size(), 2u);

    {
        const juce::SpinLock::ScopedLockType held (Access::snapshotLock (p));
        p.requestClearHistory();
        hop (p, kD, 1.0);
        EXPECT_TRUE (Access::clearPending (p));
        EXPECT_EQ (Access::historyCount (p), 2);
    }

    // Pending: the history reads empty and there is no progression.
    EXPECT_TRUE (p.getHistory().empty());
    EXPECT_EQ (p.getProgressionText(), "");

    hop (p, kD, 2.0);
    EXPECT_FALSE (Access::clearPending (p));
    EXPECT_EQ (Access::historyCount (p), 1);
    EXPECT_EQ (Access::historyHead (p), 1);
    const auto h = p.getHistory();
    ASSERT_EQ (h.size(), 1u);
    EXPECT_EQ (h[0].chord, kD);
    EXPECT_EQ (h[0].start, 2.0);
    EXPECT_EQ (h[0].end, 2.0);

    // With no chord stable the new history holds one entry for no chord.
    for (int i = 0; i < 5; ++i)
        hop (p, kNoChord, 3.0 + i);
    p.requestClearHistory();
    hop (p, kNoChord, 9.0);
    const auto cleared = p.getHistory();
    ASSERT_EQ (cleared.size(), 1u);
    EXPECT_EQ (cleared[0].chord, kNoChord);
    EXPECT_EQ (cleared[0].start, 9.0);
}

// 300 entries: the ring keeps the newest 256, oldest first.
TEST (History, RingKeepsTheNewest256)
{
    TonlotseProcessor p;
    const int chords[] = { kG, kD, kEm, kC, kAm, kF };
    double t = 0.0;
    int entries = 0;
    // Alternating a chord (taken at once from no chord) and no chord (after five hops): two entries a round.
    for (int round = 0; entries < 300; ++round)
    {
        hop (p, chords[round % 6], t);
        t += 1.0;
        ++entries;
        for (int i = 0; i < 5; ++i, t += 0.1)
            hop (p, kNoChord, t);
        ++entries;
    }

    EXPECT_EQ (Access::historyCount (p), 256);
    const auto h = p.getHistory();
    ASSERT_EQ (h.size(), 256u);
    for (size_t i = 1; i < h.size(); ++i)
        EXPECT_LT (h[i - 1].start, h[i].start);
    // Entry 45 (round 22: its chord, Am) is the oldest still held.
    EXPECT_EQ (h[0].chord, chords[22 % 6]);
    EXPECT_EQ (h[1].chord, kNoChord);

    // The progression starts with the oldest chord still held; no-chord entries are skipped.
    EXPECT_TRUE (p.getProgressionText().startsWith ("| Am | F | G | D |\n| Em | C |"));
}

TEST (ProgressionText, Examples)
{
    struct E
    {
        int chord;
        double seconds;
        int bass = -1;
    };
    struct Case
    {
        const char* name;
        std::vector<E> entries;
        bool international;
        const char* text;
    };
    const int G = kG, D = kD, Em = kEm, C = kC, Am = kAm, F = kF, NC = kNoChord;
    const Case cases[] = {
        { "empty", {}, false, "" },
        { "only skipped entries", { { NC, 2 }, { G, 0.2 }, { kSingleE, 1 } }, false, "" },
        { "one name", { { G, 1 } }, false, "| G |" },
        { "four names", { { G, 1 }, { D, 1 }, { Em, 1 }, { C, 1 } }, false, "| G | D | Em | C |" },
        { "five names", { { G, 1 }, { D, 1 }, { Em, 1 }, { C, 1 }, { Am, 1 } }, false, "| G | D | Em | C |\n| Am |" },
        { "eight names",
          { { G, 1 }, { D, 1 }, { Em, 1 }, { C, 1 }, { Am, 1 }, { F, 1 }, { C, 1 }, { G, 1 } },
          false,
          "| G | D | Em | C |\n| Am | F | C | G |" },
        { "a short chord in between", { { G, 1 }, { kE, 0.2 }, { G, 1 } }, false, "| G |" },
        { "no chord in between", { { G, 1 }, { NC, 2 }, { G, 1 } }, false, "| G |" },
        { "a single note in between", { { G, 1 }, { kSingleE, 1 }, { G, 1 } }, false, "| G |" },
        { "slash bass, German", { { G, 1 }, { G, 1, kBassB } }, false, "| G | G/H |" },
        { "slash bass, international", { { G, 1 }, { G, 1, kBassB } }, true, "| G | G/B |" },
        { "German names", { { kBb, 1 }, { 11 * 22, 1 }, { 1 * 22 + 1, 1 } }, false, "| B | H | Cism |" },
        { "international names", { { kBb, 1 }, { 11 * 22, 1 }, { 1 * 22 + 1, 1 } }, true, "| Bb | B | C#m |" },
        { "exactly 0.35 s counts", { { G, 0.35 }, { D, 0.35 } }, false, "| G | D |" },
        { "0.349 s does not", { { G, 0.349 }, { D, 0.35 } }, false, "| D |" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TonlotseProcessor p;
        setParameter (p, "notation", c.international ? 1.0f : 0.0f);
        // Every entry starts at 0, so that end - start is exactly its duration.
        std::vector<HistoryEntry> entries;
        for (const auto& e : c.entries)
            entries.push_back ({ 0.0, e.seconds, e.chord, e.bass });
        Access::setHistory (p, entries);
        EXPECT_EQ (p.getProgressionText(), c.text);
    }
}

// The notation is read when the text is made: switching it renames every entry.
TEST (ProgressionText, NotationSwitchRenamesOldEntries)
{
    TonlotseProcessor p;
    Access::setHistory (p, { { 0, 1, kBb, -1 }, { 1, 2, kG, kBassB } });
    EXPECT_FALSE (p.isInternationalNotation());
    EXPECT_EQ (p.getProgressionText(), "| B | G/H |");
    setParameter (p, "notation", 1.0f);
    EXPECT_TRUE (p.isInternationalNotation());
    EXPECT_EQ (p.getProgressionText(), "| Bb | G/B |");
}
