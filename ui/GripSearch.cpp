#include "GripSearch.h"

#include <algorithm>
#include <bitset>

namespace
{
constexpr int kWindowPositions = 13; // base frets 0..12; the highest window reaches fret 15
constexpr int kWindowWidth = 4;
constexpr double kNoScore = -1e9;

inline int pitchClassAt (int s, int fret) noexcept
{
    return (kStandardTuning[s] + fret) % 12;
}
} // namespace

bool operator== (const Grip& a, const Grip& b) noexcept
{
    return std::equal (std::begin (a.frets), std::end (a.frets), std::begin (b.frets))
        && a.barreFret == b.barreFret && a.barreFromString == b.barreFromString && a.valid == b.valid;
}

GripSearch makeGripSearch (int chord, int bass) noexcept
{
    GripSearch search;
    search.chordMask = chordPitchClassMask (chord);
    search.root = chord / kChordTypesPerRoot;
    const bool bassIsChordTone = bass >= 0 && bass < 12 && (search.chordMask & (1 << bass)) != 0;
    search.bassPitchClass = bassIsChordTone ? bass : search.root;
    search.toneCount = static_cast<int32_t> (std::bitset<12> (static_cast<unsigned> (search.chordMask)).count());
    search.fifthPitchClass = (search.root + 7) % 12;
    search.bestScore = kNoScore;
    return search;
}

void runGripSearch (GripSearch& search) noexcept
{
    for (int base = 0; base < kWindowPositions; ++base)
    {
        search.baseFret = base;
        int32_t frets[kGuitarStrings] = {};
        enumerateGrips (search, frets, 0);
    }
}

Grip findBestGrip (int chord, int bass)
{
    if (static_cast<unsigned> (chord) > 263u || chord % kChordTypesPerRoot == kSingleNoteType)
        return {};

    GripSearch search = makeGripSearch (chord, bass);
    runGripSearch (search);

    if (! (search.bestScore > -1e8))
        return {};

    Grip grip;
    std::copy (std::begin (search.bestFrets), std::end (search.bestFrets), std::begin (grip.frets));
    grip.barreFret = search.bestBarreFret;
    grip.barreFromString = search.bestBarreFromString;
    grip.valid = true;
    return grip;
}

void enumerateGrips (GripSearch& search, int32_t (&frets)[kGuitarStrings], int s) noexcept
{
    if (s == kGuitarStrings)
    {
        scoreGrip (search, frets);
        return;
    }

    // Cut off branches that scoreGrip would reject anyway (too few sounding strings, a power chord
    // on more than four, a lowest note other than the bass). Rejected voicings never change the
    // search, so the result and the order of the remaining visits stay the same.
    int sounding = 0;
    for (int k = 0; k < s; ++k)
        sounding += frets[k] >= 0 ? 1 : 0;
    if (sounding + (kGuitarStrings - s) < (search.toneCount > 2 ? 3 : 2))
        return;
    const bool nextSoundsLowest = sounding == 0;

    // Candidates in the order that decides ties: muted, open, then the window's four frets.
    const int f0 = std::max (1, static_cast<int> (search.baseFret));
    const int candidates[2 + kWindowWidth] = { -1, 0, f0, f0 + 1, f0 + 2, f0 + 3 };

    for (int c : candidates)
    {
        if (c >= 0)
        {
            const int pc = pitchClassAt (s, c);
            if ((search.chordMask & (1 << pc)) == 0)
                continue;
            if (nextSoundsLowest && pc != search.bassPitchClass)
                continue;
            if (search.toneCount <= 2 && sounding >= 4)
                continue;
        }
        frets[s] = c;
        enumerateGrips (search, frets, s + 1);
    }
}

void scoreGrip (GripSearch& search, const int32_t (&frets)[kGuitarStrings]) noexcept
{
    int sounding = 0, open = 0, fretted = 0;
    int minFret = 99, maxFret = 0;
    int first = -1, last = -1;
    int played = 0;

    for (int s = 0; s < kGuitarStrings; ++s)
    {
        const int f = frets[s];
        if (f < 0)
            continue;
        ++sounding;
        if (f == 0)
            ++open;
        else
        {
            ++fretted;
            minFret = std::min (minFret, f);
            maxFret = std::max (maxFret, f);
        }
        if (first < 0)
            first = s;
        last = s;
        played |= 1 << pitchClassAt (s, f);
    }

    // Rejections, in order.
    if (sounding < (search.toneCount > 2 ? 3 : 2))
        return;

    if (pitchClassAt (first, frets[first]) != search.bassPitchClass)
        return;

    // Every chord tone must sound; a chord of four or more tones may leave out its fifth.
    const int missing = search.chordMask & ~played;
    const int fifthBit = 1 << search.fifthPitchClass;
    if (missing != 0 && (missing != fifthBit || search.toneCount < 4))
        return;
    double tonePenalty = missing != 0 ? 1.0 : 0.0;

    int innerMuted = 0;
    for (int s = first + 1; s < last; ++s)
        if (frets[s] < 0)
            ++innerMuted;
    if (innerMuted > 1)
        return;

    if (search.toneCount > 2)
        tonePenalty += 0.9 * (5 - last); // each unplayed top string
    else if (innerMuted > 0 || sounding > 4)
        return; // power chord: compact, at most four strings

    // A barre lies at the lowest fret and needs every string from its first one up to the top
    // string fretted at that fret or higher.
    int atMin = 0, firstAtMin = -1;
    for (int s = 0; s < kGuitarStrings; ++s)
        if (frets[s] > 0 && frets[s] == minFret)
        {
            if (firstAtMin < 0)
                firstAtMin = s;
            ++atMin;
        }
    bool barre = atMin >= 2;
    for (int s = std::max (0, firstAtMin); barre && s < kGuitarStrings; ++s)
        if (frets[s] < minFret)
            barre = false;
    const int fingers = barre ? fretted - atMin + 1 : fretted;
    if (fingers > 4)
        return;

    // The score: terms added one by one in this order, since exact ties decide between voicings.
    const int lowest = fretted > 0 ? minFret : 0;
    const int span = fretted > 0 ? maxFret - minFret : 0;

    double score = 1.2 * sounding - 0.5 * std::max (0, lowest - 1);
    score -= 0.3 * span;
    score -= (1.6 * innerMuted + tonePenalty);
    if (span >= 3)
        score += -1.0;
    if (lowest <= 4)
        score += 0.4 * open;
    else
        score -= 0.8 * open;
    if (barre)
        score -= lowest == 1 ? (0.3 + 0.4) : 0.4;
    if (fingers == 4)
        score += -0.2;

    if (! (score > search.bestScore))
        return;

    search.bestScore = score;
    std::copy (std::begin (frets), std::end (frets), std::begin (search.bestFrets));
    search.bestBarreFret = barre ? minFret : 0;
    search.bestBarreFromString = barre ? firstAtMin : -1;
}

const Grip& GripCache::get (int chord, int bass)
{
    const int k = key (chord, bass);
    if (auto found = entries.find (k); found != entries.end())
        return found->second;
    ++searches;
    return entries.emplace (k, findBestGrip (chord, bass)).first->second;
}
