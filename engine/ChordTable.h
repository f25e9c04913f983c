#pragma once

#include <cstdint>
#include <string>

// Chord index = root pitch class * 22 + chord type; 0..263 are chords, kNoChord is "no chord".
constexpr int32_t kChordTypesPerRoot = 22;
constexpr int32_t kChordTypeCount = 264; // 22 types x 12 roots
constexpr int32_t kNoChord = 264;
constexpr int32_t kPowerChordType = 2;
constexpr int32_t kSingleNoteType = 3;

struct ChordTypeInfo
{
    const char* suffix;      // appended to the root name ("" for major and the single note)
    const char* description; // German description, one %s for the root name
    int32_t intervalMask;    // bit k: the tone k semitones above the root belongs to the chord
    int32_t vocabularyLevel; // 1..3: takes part when vocabularyLevel <= vocabulary + 1
    float prior;             // added to every chord of this type when scoring
};

extern const ChordTypeInfo kChordTypes[kChordTypesPerRoot];
extern const char* const kNoteNamesInternational[12];
extern const char* const kNoteNamesGerman[12];

// Absolute 12-bit pitch-class set of a chord index (0 for anything outside 0..263). Real-time safe.
int32_t chordPitchClassMask(int32_t chord) noexcept;

// Name of a pitch class; wraps any integer into 0..11.
std::string noteName(int32_t pitchClass, bool international);

// Chord symbol, optionally with a slash bass that is a chord tone other than the root.
std::string chordName(int32_t chord, int32_t bassPitchClass, bool international, bool withSlash);
