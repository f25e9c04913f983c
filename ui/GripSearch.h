#pragma once

// Guitar fingering search: for a chord index and an optional bass, the best-scoring voicing on six
// strings in standard tuning, found by exhaustive search over 13 four-fret windows along the neck.
// Plain C++ (no framework types); runs on the message thread when the chord diagram meets a new
// (chord, bass) pair, and the cache makes every later request a map lookup.

#include "ChordTable.h"

#include <cstdint>
#include <map>

constexpr int kGuitarStrings = 6;

// Open-string MIDI notes, low E (string 0) to high E (string 5).
constexpr int32_t kStandardTuning[kGuitarStrings] = { 40, 45, 50, 55, 59, 64 };

// A fingering: per string -1 muted, 0 open, n >= 1 fretted at n. The barre, when there is one,
// runs from barreFromString up to string 5 at barreFret. The default value is the empty Grip.
struct Grip
{
    int32_t frets[kGuitarStrings] = { -1, -1, -1, -1, -1, -1 };
    int32_t barreFret = 0;        // 0: no barre
    int32_t barreFromString = -1; // -1: no barre
    bool valid = false;
};

bool operator== (const Grip& a, const Grip& b) noexcept;
inline bool operator!= (const Grip& a, const Grip& b) noexcept { return ! (a == b); }

// The state of one search.
struct GripSearch
{
    int32_t chordMask = 0;       // absolute pitch-class set of the chord
    int32_t root = 0;
    int32_t bassPitchClass = 0;  // what the lowest sounding string must sound
    int32_t toneCount = 0;
    int32_t fifthPitchClass = 0; // the one tone a chord of four or more tones may leave out
    int32_t baseFret = 0;        // window position, 0..12
    double bestScore = -1e9;
    int32_t bestFrets[kGuitarStrings] = { -1, -1, -1, -1, -1, -1 };
    int32_t bestBarreFret = 0;
    int32_t bestBarreFromString = -1;
};

// Best fingering of chord (0..263) with bass (0..11, or -1 for none). No chord, an index out of
// range, the single note and a chord without any acceptable voicing give the empty Grip.
Grip findBestGrip (int chord, int bass);

// The steps of findBestGrip, exposed so that callers can see the winning score: a fresh search
// for a valid chord index, and the run over all 13 window positions.
GripSearch makeGripSearch (int chord, int bass) noexcept;
void runGripSearch (GripSearch& search) noexcept;

// Fills strings s..5 with every muted string or chord tone of the current window and scores each
// complete voicing.
void enumerateGrips (GripSearch& search, int32_t (&frets)[kGuitarStrings], int s) noexcept;

// Judges one complete voicing; it replaces the best so far only when it scores strictly higher.
void scoreGrip (GripSearch& search, const int32_t (&frets)[kGuitarStrings]) noexcept;

// Search results per (chord, bass) for the life of the chord diagram; entries never change.
class GripCache
{
public:
    // The stored fingering of (chord, bass), searched on the first request.
    const Grip& get (int chord, int bass);

    std::size_t size() const noexcept { return entries.size(); }
    int searchCount() const noexcept { return searches; }

    static int key (int chord, int bass) noexcept { return chord * 16 + bass + 1; }

private:
    std::map<int, Grip> entries;
    int searches = 0;
};
