/*
 * Holds the table of the 22 chord types and the two note-name tables, and turns a chord index
 * (root times 22 plus type) into its absolute pitch-class set and its display name. chordName
 * builds the root name plus the type suffix, then asks chordPitchClassMask whether a slash bass is
 * a chord tone. Indices outside 0..263, including kNoChord and any negative, give mask 0 and the
 * name "N.C.".
 */
#include "ChordTable.h"

// The row position is the type index, so rows 2 and 3 must stay the power chord and the single
// note that kPowerChordType and kSingleNoteType name.
const ChordTypeInfo kChordTypes[kChordTypesPerRoot] = {
    { "", "%s-Dur", 0x091, 1, 0.0f },
    { "m", "%s-Moll", 0x089, 1, 0.0f },
    { "5", "%s-Powerchord (Grundton und Quinte, ohne Terz)", 0x081, 1, -0.6f },
    { "", "Einzelton %s", 0x001, 1, -0.8f },
    { "7", "%s-Dur mit kleiner Septime", 0x491, 2, -0.8f },
    { "maj7", "%s-Dur mit gro\xc3\x9f" "er Septime", 0x891, 2, -1.0f },
    { "m7", "%s-Moll mit kleiner Septime", 0x489, 2, -0.8f },
    { "sus4", "%s mit Quarte statt Terz", 0x0A1, 2, -1.2f },
    { "sus2", "%s mit Sekunde statt Terz", 0x085, 2, -1.4f },
    { "dim", "%s vermindert", 0x049, 2, -1.6f },
    { "aug", "%s \xc3\xbc" "berm\xc3\xa4\xc3\x9f" "ig", 0x111, 2, -1.8f },
    { "6", "%s-Dur mit Sexte", 0x291, 2, -1.5f },
    { "m6", "%s-Moll mit Sexte", 0x289, 2, -1.6f },
    { "add9", "%s-Dur mit None", 0x095, 2, -1.4f },
    { "9", "%s-Dur mit Septime und None", 0x495, 3, -1.8f },
    { "maj9", "%s-Dur mit gro\xc3\x9f" "er Septime und None", 0x895, 3, -2.0f },
    { "m9", "%s-Moll mit Septime und None", 0x48D, 3, -1.9f },
    { "m7b5", "%s halbvermindert", 0x449, 3, -1.7f },
    { "dim7", "%s vermindert mit verminderter Septime", 0x249, 3, -1.9f },
    { "m(maj7)", "%s-Moll mit gro\xc3\x9f" "er Septime", 0x889, 3, -2.1f },
    { "7sus4", "%s sus4 mit kleiner Septime", 0x4A1, 3, -1.8f },
    { "m(add9)", "%s-Moll mit None", 0x08D, 3, -1.9f },
};

const char* const kNoteNamesInternational[12] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
const char* const kNoteNamesGerman[12] = { "C", "Cis", "D", "Es", "E", "F", "Fis", "G", "As", "A", "B", "H" };

int32_t chordPitchClassMask(int32_t chord) noexcept
{
    // The unsigned cast turns a negative index into a huge value, so this one test rejects both
    // ends.
    if (static_cast<uint32_t>(chord) > 263u)
        return 0;
    const int32_t root = chord / kChordTypesPerRoot;
    // Example: a type bit 11 with root 2 is shifted left to bit 13 and masked off, while the right
    // shift by 10 brings it to bit 1, so it wraps to pitch class 1.
    const uint32_t m = static_cast<uint32_t>(kChordTypes[chord % kChordTypesPerRoot].intervalMask);
    // Rotate left by root within 12 bits (a shift by 12 for root 0 leaves nothing of the first term).
    return static_cast<int32_t>(((m >> (12 - root)) | (m << root)) & 0xFFFu);
}

std::string noteName(int32_t pitchClass, bool international)
{
    // The second modulo wraps negatives: -1 % 12 is -1, plus 12 gives 11.
    const int32_t p = ((pitchClass % 12) + 12) % 12;
    return international ? kNoteNamesInternational[p] : kNoteNamesGerman[p];
}

std::string chordName(int32_t chord, int32_t bassPitchClass, bool international, bool withSlash)
{
    if (static_cast<uint32_t>(chord) > 263u)
        return "N.C.";
    const int32_t root = chord / kChordTypesPerRoot;
    const int32_t type = chord % kChordTypesPerRoot;
    std::string name = noteName(root, international) + kChordTypes[type].suffix;
    // Single notes return here, so they never get a slash bass.
    if (type == kSingleNoteType)
        return name + " (Ton)";
    // A bass outside 0..11, equal to the root or not in the chord is dropped without notice.
    if (withSlash && bassPitchClass >= 0 && bassPitchClass < 12 && bassPitchClass != root
        && (chordPitchClassMask(chord) & (1 << bassPitchClass)) != 0)
        name += "/" + noteName(bassPitchClass, international);
    return name;
}
