/*
 * Builds and paints a keyboard strip of MIDI 36..88 whose keys light up by how strongly each note
 * was detected. On each tick, update runs holdNoteLevels to keep a decaying peak per note. paint
 * then asks noteStripKeys for the key list built from those held levels and the lowest note, and
 * draws it in order. Key geometry depends only on levels, lowest note and component size, so it
 * can be computed without a Graphics context.
 */
#include "NoteStrip.h"

namespace
{
constexpr float kDecay = 0.82f;
constexpr float kTintThreshold = 0.08f;
constexpr float kKeysTop = 32.0f;
constexpr float kWhiteCorner = 2.5f;
constexpr float kBlackCorner = 2.0f;
constexpr float kBarCorner = 2.0f;
} // namespace

// Example: a held 0.5 with a new 0.2 becomes 0.41, while a new 0.6 replaces it at once.
void holdNoteLevels (float (&levels)[kStripNotes], const float (&notes)[kStripNotes]) noexcept
{
    for (int i = 0; i < kStripNotes; ++i)
        levels[i] = notes[i] > levels[i] ? notes[i] : levels[i] * kDecay;
}

std::vector<StripKey> noteStripKeys (const float (&levels)[kStripNotes], int32_t lowestNote, float w, float h)
{
    // The 31 white keys of 36..88 share the width minus a 16-pixel margin on each side. At 1068 x
    // 96 each key gets about 33.4 pixels and the keys are 54 tall.
    const float pitch = (w - 32.0f) / (float) kStripWhiteKeys;
    const float v = h - 42.0f;
    const float blackWidth = 0.64f * pitch;
    const float blackHeight = 0.6f * v;

    std::vector<StripKey> white, black;
    int whiteBelow = 0; // white keys among 36..n
    for (int n = kStripLowestMidi; n <= kStripHighestMidi; ++n)
    {
        StripKey key;
        key.midi = n;
        key.black = isBlackKey (n);
        key.lowest = n == lowestNote;
        const float level = levelAt (levels, n);
        key.tinted = level > kTintThreshold;

        if (! key.black)
        {
            const int j = whiteBelow++;
            // Each white key is inset 0.6 on both sides, leaving a 1.2-pixel gap between
            // neighbours; jmax keeps sizes from going negative on a tiny strip.
            key.bounds = { 16.0f + (float) j * pitch + 0.6f, kKeysTop, juce::jmax (pitch - 1.2f, 0.0f), juce::jmax (v, 0.0f) };
            key.colour = Palette::keyWhite;
            key.tintBounds = key.bounds;
            // The alpha grows with the level: 0.08 gives about 0.40, a full 1.0 gives 1.0.
            key.tint = heatColour (level).withAlpha (0.65f * level + 0.35f);
            key.lowestBar = { key.bounds.getX() + 1.0f, kKeysTop + v - 5.0f, juce::jmax (key.bounds.getWidth() - 2.0f, 0.0f), 4.0f };
            // Only C keys get a label: 36 gives "C2", 84 gives "C6".
            if (n % 12 == 0)
            {
                key.text = "C" + juce::String (n / 12 - 1);
                key.textArea = { key.bounds.getX(), kKeysTop + v - 18.0f, key.bounds.getWidth(), 18.0f };
            }
            white.push_back (key);
        }
        else
        {
            // A black key is centred on the boundary after the white keys below it. For 37 one
            // white key lies below, so its 0.64-pitch body straddles x = 16 + pitch.
            const float x = 16.0f + (float) whiteBelow * pitch - 0.32f * pitch;
            key.bounds = { x, kKeysTop, blackWidth, blackHeight };
            key.colour = Palette::bgDeep;
            key.tintBounds = { x + 1.0f, kKeysTop + 1.0f, juce::jmax (blackWidth - 2.0f, 0.0f), juce::jmax (blackHeight - 2.0f, 0.0f) };
            key.tint = heatColour (level).withAlpha (0.6f * level + 0.4f);
            key.lowestBar = { x + 1.0f, kKeysTop + blackHeight - 4.5f, juce::jmax (blackWidth - 2.0f, 0.0f), 4.0f };
            black.push_back (key);
        }
    }
    // Black keys are appended after all white keys so paint draws them on top.
    white.insert (white.end(), black.begin(), black.end());
    return white;
}

void NoteStrip::update (const ViewState& state)
{
    holdNoteLevels (levels, state.snapshot.analysis.notes);
    // A value outside 36..88, such as the initial -1, matches no key, so no bar is drawn.
    lowestNote = state.snapshot.analysis.lowestNote;
    repaint();
}

void NoteStrip::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    drawCard (g, getLocalBounds().toFloat());
    drawSectionTitle (g, juce::String::fromUTF8 ("ERKANNTE T\xc3\x96NE"), sectionTitleArea (w, h));

    // Set once before the loop because only the C labels draw text.
    g.setFont (uiFont (9.5f, juce::Font::bold));
    for (const auto& key : noteStripKeys (levels, lowestNote, w, h))
    {
        // Each key is drawn as body, then tint, then lowest-note bar, then label, so later layers
        // cover earlier ones.
        const float corner = key.black ? kBlackCorner : kWhiteCorner;
        g.setColour (key.colour);
        g.fillRoundedRectangle (key.bounds, corner);
        if (key.tinted)
        {
            g.setColour (key.tint);
            g.fillRoundedRectangle (key.tintBounds, corner);
        }
        if (key.lowest)
        {
            g.setColour (Palette::accent);
            g.fillRoundedRectangle (key.lowestBar, kBarCorner);
        }
        if (key.text.isNotEmpty())
        {
            g.setColour (Palette::bgMid);
            g.drawText (key.text, key.textArea, juce::Justification::centred, true);
        }
    }
}
