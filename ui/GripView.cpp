/*
 * Turns a Grip into a GripDiagram of rectangles, lines, colours and texts, and draws it as the
 * "GRIFF" card. GripView::update maps the displayed chord and bass to the shape fretted behind the
 * capo and fetches that shape's fingering from its GripCache only when chord, bass or capo
 * changed. paint rebuilds the diagram at the current size through makeGripDiagram and only draws
 * its fields. A held chord fades every diagram colour except the empty text's to alpha 0.4.
 */
#include "GripView.h"

#include "ViewHelpers.h"

#include <algorithm>

namespace
{
// Grid geometry in the view's coordinates: fret lines every 34 pixels from y = 62, strings from
// x = 46 across the width less 82.
constexpr float kGridLeft = 46.0f;
constexpr float kGridTop = 62.0f;
constexpr float kRowHeight = 34.0f;
constexpr int kFretLines = 6;
constexpr float kStringLength = 170.0f;
constexpr float kMarkerTop = 38.0f; // open rings and mute crosses above the nut
constexpr float kMarkerSize = 12.0f;
constexpr float kHeldAlpha = 0.4f;

// Maps any int into 0..11, negatives included: -3 gives 9, where plain % would give -3. A capo
// larger than the root relies on this.
inline int wrap12 (int v) noexcept { return ((v % 12) + 12) % 12; }

// Row 0 holds baseFret, so with baseFret 1 fret 3 is centred at 62 + 34 * 2.5 = 147.
float rowCentre (int fret, int baseFret) noexcept
{
    return kGridTop + kRowHeight * (static_cast<float> (fret - baseFret) + 0.5f);
}
} // namespace

juce::String gripFretText (const Grip& grip)
{
    juce::String text;
    for (int f : grip.frets)
    {
        // One token per string, low E first, so frets 10 and 12 read "(10)(12)" rather than
        // running together as "1012".
        if (f < 0)
            text << "x";
        else if (f < 10)
            text << f;
        else
            text << "(" << f << ")";
    }
    return text;
}

juce::String gripBottomLine (const Grip& grip, int shapeChord, int shapeBass, int capo, bool international)
{
    // A capo of zero or below gives only the fret text. Otherwise the name is that of the shape
    // chord and bass, as fretted behind the capo.
    if (capo <= 0)
        return gripFretText (grip);
    return "Kapo " + juce::String (capo) + ": " + toJuceString (chordName (shapeChord, shapeBass, international, true))
         + "-Griff  " + gripFretText (grip);
}

int gripBaseFret (const Grip& grip) noexcept
{
    if (! grip.valid)
        return 1;
    // Open and muted strings are ignored. {x,3,2,0,1,0} tops out at fret 3 and gives 1;
    // {5,7,7,6,5,5} reaches 7 and gives 5. An all-open fingering leaves maxFret at 0 and gives 1.
    int minFret = 99, maxFret = 0;
    for (int f : grip.frets)
        if (f > 0)
        {
            minFret = std::min (minFret, f);
            maxFret = std::max (maxFret, f);
        }
    return maxFret >= 5 ? minFret : 1;
}

GripDiagram makeGripDiagram (const Grip& grip, int displayedChord, int shapeChord, int shapeBass, int capo,
                             bool international, bool held, float w, float h)
{
    GripDiagram d;
    const float a = held ? kHeldAlpha : 1.0f;
    d.alpha = a;
    d.gridWidth = w - 82.0f;
    d.stringGap = d.gridWidth / 5.0f;
    // The dot is 0.62 of the smaller of the row height and the string gap. For w = 252 the grid is
    // 170 wide, the gap is 34 and the dot is 21.08.
    d.dotSize = std::min (34.0f, d.stringGap) * 0.62f;
    d.baseFret = gripBaseFret (grip);

    d.gridColour = Palette::outline.withAlpha (a);
    d.nutColour = Palette::textLight.withAlpha (a);
    d.labelColour = Palette::label.withAlpha (a);
    d.emptyTextColour = Palette::textDim;
    d.amber = Palette::amber.withAlpha (a);
    d.orange = Palette::orange.withAlpha (a);
    d.ringColour = Palette::white.withAlpha (a);
    d.openColour = Palette::textLight.withAlpha (a);
    d.mutedColour = Palette::warn.withAlpha (a);
    d.noteColour = Palette::textDim.withAlpha (a);
    d.bottomLineColour = Palette::textLight.withAlpha (a);

    const float c = d.gridWidth;
    const float m = d.dotSize;
    const auto stringX = [&] (int i) { return kGridLeft + static_cast<float> (i) * d.stringGap; };

    // Six lines bound five rows. Each line is 1.2 thick and starts 0.5 above y = 62 + 34k.
    for (int k = 0; k < kFretLines; ++k)
        d.fretLines[(size_t) k] = { kGridLeft, kGridTop + kRowHeight * static_cast<float> (k) - 0.5f, c, 1.2f };

    // Strings thicken toward low E by 0.25 per string: 1.2 for string 5, 2.45 for string 0.
    for (int i = 0; i < kGuitarStrings; ++i)
        d.strings[(size_t) i].line = { stringX (i) - 0.6f, kGridTop, 1.2f + static_cast<float> (5 - i) * 0.25f,
                                       kStringLength };

    // The nut is drawn only when the first row is fret 1. Otherwise a label such as "5." sits
    // right-aligned left of the first row.
    d.nut = d.baseFret == 1;
    d.nutBounds = { 44.0f, 57.0f, c + 4.0f, 6.0f };
    if (! d.nut)
        d.baseFretLabel = juce::String (d.baseFret) + ".";
    d.baseFretLabelBox = { 6.0f, 70.0f, 32.0f, 18.0f };

    d.fingering = grip.valid;
    if (! d.fingering)
    {
        // "Einzelton" only when the displayed chord is a valid index of the single-note type.
        // Everything else without a fingering, including an unplayable chord or no chord at all,
        // gives "kein Griff". Returning here leaves the strings' marks at their default, and paint
        // stops before drawing them.
        const bool singleNote = displayedChord >= 0 && displayedChord < kChordTypeCount
                             && displayedChord % kChordTypesPerRoot == kSingleNoteType;
        d.emptyText = singleNote ? "Einzelton" : "kein Griff";
        d.emptyTextBox = { 0.0f, 246.0f, w, 18.0f };
        return d;
    }

    if (grip.barreFret > 0)
    {
        d.barre = true;
        const float y = rowCentre (grip.barreFret, d.baseFret);
        const float x1 = stringX (grip.barreFromString);
        const float x2 = stringX (5);
        d.barreFrom = { x1, y };
        d.barreTo = { x2, y };
        // The barre runs between the centres of its first string and string 5. It is widened by
        // half a dot at each end and is 0.84 dots tall, and the corner radius of half that height
        // rounds its ends.
        d.barreBounds = { x1 - m / 2.0f, y - 0.42f * m, x2 - x1 + m, 0.84f * m };
        d.barreCorner = 0.42f * m;
    }

    // The root comes from the shape chord, and the root ring compares the fretted pitch class
    // without the capo. Both are in shape terms, so they agree.
    const int root = shapeChord / kChordTypesPerRoot;
    for (int i = 0; i < kGuitarStrings; ++i)
    {
        auto& s = d.strings[(size_t) i];
        const int f = grip.frets[i];
        const float x = stringX (i);
        if (f > 0)
        {
            s.mark = GripDiagram::StringMark::fretted;
            s.dot = { x - m / 2.0f, rowCentre (f, d.baseFret) - m / 2.0f, m, m };
            // A fretted string at the barre fret, from the barre's first string up, gets no filled
            // dot because the barre is drawn there. Its root ring is still drawn.
            const bool underBarre = grip.barreFret > 0 && f == grip.barreFret && i >= grip.barreFromString;
            s.filledDot = ! underBarre;
            s.rootRing = wrap12 (kStandardTuning[i] + f) == root;
            // The ring is inset 2 on each side. The clamp keeps its size from going negative for
            // dots smaller than 4.
            const float inner = std::max (m - 4.0f, 0.0f);
            s.ring = { s.dot.getX() + 2.0f, s.dot.getY() + 2.0f, inner, inner };
        }
        else if (f == 0)
        {
            s.mark = GripDiagram::StringMark::open;
            s.dot = { x - 6.0f, kMarkerTop, kMarkerSize, kMarkerSize };
        }
        else
        {
            s.mark = GripDiagram::StringMark::muted;
            s.cross[0] = { x - 6.0f, kMarkerTop, x + 6.0f, kMarkerTop + kMarkerSize };
            s.cross[1] = { x + 6.0f, kMarkerTop, x - 6.0f, kMarkerTop + kMarkerSize };
        }

        // The name adds the capo, unlike the root ring. With capo 2, the open low E gives (40 + 2
        // + 0) mod 12 = pitch class 6.
        if (f >= 0)
        {
            // What sounds, capo included.
            s.noteName = toJuceString (noteName (wrap12 (kStandardTuning[i] + capo + f), international));
            s.noteBox = { x - 15.0f, 236.0f, 30.0f, 14.0f };
        }
    }

    d.bottomLine = gripBottomLine (grip, shapeChord, shapeBass, capo, international);
    d.bottomLineBox = { 8.0f, h - 34.0f, w - 16.0f, 18.0f };
    return d;
}

GripView::GripView() = default;
GripView::~GripView() = default;

void GripView::update (const ViewState& state)
{
    const DisplayedChord shown = displayedChord (state.snapshot);
    international = state.international;
    held = shown.held;

    // With slash off the bass is -1, and makeGripSearch then uses the chord's root as the bass.
    const int32_t b = state.slash ? shown.bass : -1;
    const int32_t capo = state.capo;

    // international and held are refreshed on every call but affect only drawing, so they never
    // trigger a lookup. A repaint follows every call, changed or not.
    if (shown.chord != lastChord || b != lastBass || capo != lastCapo)
    {
        lastChord = shown.chord;
        lastBass = b;
        lastCapo = capo;

        if (shown.chord < 0 || shown.chord >= kChordTypeCount)
        {
            shapeChord = kNoChord;
            grip = Grip {};
        }
        else
        {
            // The shape the player frets behind the capo.
            const int root = shown.chord / kChordTypesPerRoot;
            const int type = shown.chord % kChordTypesPerRoot;
            // Root and bass move down by the capo and the chord type stays the same: root 0 with
            // capo 3 becomes root 9. The cache is keyed by shape, so the same shape under
            // different capos shares one entry.
            shapeChord = wrap12 (root - capo) * kChordTypesPerRoot + type;
            shapeBass = b < 0 ? -1 : wrap12 (b - capo);
            grip = cache.get (shapeChord, shapeBass);
        }
    }

    repaint();
}

GripDiagram GripView::diagram() const
{
    // The diagram is rebuilt on each call from the current width and height, so a resize needs no
    // extra state.
    return makeGripDiagram (grip, lastChord, shapeChord, shapeBass, lastCapo, international != 0, held,
                            static_cast<float> (getWidth()), static_cast<float> (getHeight()));
}

// Drawing order: card, title, grid, then the nut or the base-fret label. After that comes either
// the empty text alone, or the barre, the string marks, the note names and the bottom line.
void GripView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    drawCard (g, bounds);
    drawSectionTitle (g, "GRIFF", sectionTitleArea (bounds.getWidth(), bounds.getHeight()));

    const GripDiagram d = diagram();

    g.setColour (d.gridColour);
    for (const auto& r : d.fretLines)
        g.fillRect (r);
    for (const auto& s : d.strings)
        g.fillRect (s.line);

    if (d.nut)
    {
        g.setColour (d.nutColour);
        g.fillRoundedRectangle (d.nutBounds, 2.0f);
    }
    else
    {
        g.setColour (d.labelColour);
        g.setFont (uiFont (13.0f, juce::Font::bold));
        g.drawText (d.baseFretLabel, d.baseFretLabelBox, juce::Justification::centredRight, true);
    }

    if (! d.fingering)
    {
        g.setColour (d.emptyTextColour);
        g.setFont (uiFont (13.0f, juce::Font::italic));
        g.drawText (d.emptyText, d.emptyTextBox, juce::Justification::centred, true);
        return;
    }

    // The barre is drawn before the dots, so root rings on barre strings appear on top of it.
    if (d.barre)
    {
        g.setGradientFill (juce::ColourGradient (d.amber, d.barreFrom, d.orange, d.barreTo, false));
        g.fillRoundedRectangle (d.barreBounds, d.barreCorner);
    }

    for (const auto& s : d.strings)
    {
        switch (s.mark)
        {
            case GripDiagram::StringMark::fretted:
                if (s.filledDot)
                {
                    g.setGradientFill (juce::ColourGradient (d.amber, s.dot.getTopLeft(), d.orange,
                                                             s.dot.getBottomRight(), false));
                    g.fillEllipse (s.dot);
                }
                if (s.rootRing)
                {
                    g.setColour (d.ringColour);
                    g.drawEllipse (s.ring, 2.0f);
                }
                break;
            case GripDiagram::StringMark::open:
                g.setColour (d.openColour);
                g.drawEllipse (s.dot, 1.8f);
                break;
            case GripDiagram::StringMark::muted:
                g.setColour (d.mutedColour);
                g.drawLine (s.cross[0], 2.0f);
                g.drawLine (s.cross[1], 2.0f);
                break;
        }
    }

    g.setColour (d.noteColour);
    g.setFont (uiFont (11.5f, juce::Font::bold));
    // Muted strings keep an empty noteName and are skipped.
    for (const auto& s : d.strings)
        if (s.mark != GripDiagram::StringMark::muted)
            g.drawText (s.noteName, s.noteBox, juce::Justification::centred, true);

    g.setColour (d.bottomLineColour);
    g.setFont (uiFont (13.0f, juce::Font::bold));
    g.drawText (d.bottomLine, d.bottomLineBox, juce::Justification::centred, true);
}
