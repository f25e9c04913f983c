#pragma once

#include "ViewHelpers.h"

#include <vector>

constexpr int kStripLowestMidi = 36;
constexpr int kStripHighestMidi = 88;
constexpr int kStripNotes = kStripHighestMidi - kStripLowestMidi + 1; // 53
constexpr int kStripWhiteKeys = 31;

// One key of the strip as it is drawn; white keys come first, black keys on top of them.
struct StripKey
{
    int midi = 0;
    bool black = false;
    juce::Rectangle<float> bounds;      // the key body
    juce::Colour colour;
    bool tinted = false;                // level above 0.08
    juce::Rectangle<float> tintBounds;
    juce::Colour tint;
    bool lowest = false;                // the lowest detected note
    juce::Rectangle<float> lowestBar;
    juce::String text;                  // "C2" ... "C6" on the C keys, else empty
    juce::Rectangle<float> textArea;
};

// Keys of MIDI 36..88 in drawing order for a strip of size w x h.
std::vector<StripKey> noteStripKeys (const float (&levels)[kStripNotes], int32_t lowestNote, float w, float h);

// Peak hold of the note activations: a level that does not rise decays by 0.82 per update.
void holdNoteLevels (float (&levels)[kStripNotes], const float (&notes)[kStripNotes]) noexcept;

// A keyboard of the analysed notes, lit by the held strength of each note.
class NoteStrip : public juce::Component
{
public:
    NoteStrip() = default;
    ~NoteStrip() override = default;

    // Once per editor tick: hold the new activations and the lowest note, then repaint.
    void update (const ViewState& state);

    void paint (juce::Graphics& g) override;

    const float (&getLevels() const noexcept)[kStripNotes] { return levels; }
    int32_t getLowestNote() const noexcept { return lowestNote; }

private:
    float levels[kStripNotes] {};
    int32_t lowestNote = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteStrip)
};
