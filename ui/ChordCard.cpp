/*
 * Turns a view state into the texts and colours of the chord card, then paints them.
 * chordCardTexts does all the deciding: it takes the displayed chord from the snapshot, names it
 * and splits off the slash part, and builds the subtitle, the confidence, the alternatives and the
 * footer values. paint only places those results at fixed coordinates. The frame and section title
 * are drawn before the state check, so a card without a state still shows its empty frame.
 */
#include "ChordCard.h"

#include <cmath>

namespace
{
const juce::String kDash = juce::String::fromUTF8 ("\xe2\x80\x93");                  // –
const juce::String kWaiting = juce::String::fromUTF8 ("Warte auf Gitarre \xe2\x80\xa6"); // …
const juce::String kNoChordHeard = "Kein Akkord erkennbar";
const juce::String kFadedSuffix = juce::String::fromUTF8 (" \xe2\x80\x93 verklungen");
const juce::String kListSeparator = juce::String::fromUTF8 ("   \xc2\xb7   ");
const juce::String kAlsoPossible = juce::String::fromUTF8 ("Auch m\xc3\xb6glich:");

// Opacity of the name and the slash part while a held, faded chord is shown.
constexpr float kHeldAlpha = 0.35f;
// Candidates below 3 % are left out of the alternatives line.
constexpr float kMinCandidateProbability = 0.03f;
// A level at or below −119 dB is shown as a dash instead of a number.
constexpr float kNoLevelDb = -119.0f;
// Minor third present, major third and diminished fifth absent: the "-Moll" descriptions.
constexpr int32_t kMinorTestMask = 0x58;
// For example, a minor triad mask 0x89 & 0x58 gives 0x08 and matches, while a diminished triad
// 0x49 & 0x58 gives 0x48 and does not match.
constexpr int32_t kMinorThirdOnly = 0x08;

// Indices from 0 up to, but not including, kNoChord are chords. Negative values and kNoChord or
// above count as no chord.
bool isChord (int32_t chord) noexcept { return chord >= 0 && chord < kNoChord; }

juce::String withSign (float cents)
{
    // The sign is tested before rounding, so 0.2 gives "+0" and −0.3 gives "0". Negative values
    // get their minus from the integer conversion.
    return (cents >= 0.0f ? "+" : "") + juce::String (juce::roundToInt (cents));
}

juce::String tuningText (float cents)
{
    // The reference pitch follows from the offset as 440 · 2^(cents / 1200). For example, +12 ct
    // gives "+12 ct  (A = 443.1 Hz)".
    const float hz = 440.0f * std::pow (2.0f, cents / 1200.0f);
    return withSign (cents) + " ct  (A = " + juce::String ((double) hz, 1) + " Hz)";
}

juce::String alternativesText (const AnalysisSnapshot& analysis, int32_t displayed, bool international)
{
    juce::String list;
    for (const auto& c : analysis.candidates)
    {
        // Skips the chord already shown, invalid indices and probabilities under 3 %. Because the
        // test is a negated >=, NaN probabilities are skipped as well. Entries keep the order of
        // the candidates.
        if (c.chord == displayed || ! isChord (c.chord) || ! (c.probability >= kMinCandidateProbability))
            continue;
        if (list.isNotEmpty())
            list << kListSeparator;
        // Each entry is the plain chord name (no bass, no slash) followed by the rounded
        // percentage, so 0.126 gives "13 %".
        list << toJuceString (chordName (c.chord, -1, international, false)) << " "
             << juce::roundToInt (100.0f * c.probability) << " %";
    }
    return list;
}
} // namespace

juce::String chordSubtitle (int chord, int bass, bool held, bool international, bool slash)
{
    // A chord index encodes root · kChordTypesPerRoot + type; division and remainder recover both
    // parts.
    const int32_t root = chord / kChordTypesPerRoot;
    const auto& type = kChordTypes[chord % kChordTypesPerRoot];
    auto rootName = toJuceString (noteName (root, international));
    // German naming writes the root of a minor chord with a lowercase first letter and keeps the
    // rest of the name.
    if (! international && (type.intervalMask & kMinorTestMask) == kMinorThirdOnly)
        rootName = rootName.substring (0, 1).toLowerCase() + rootName.substring (1);

    // The root name replaces only the first "%s" in the type's description.
    auto text = juce::String::fromUTF8 (type.description).replaceFirstOccurrenceOf ("%s", rootName);
    // The bass is appended only when it is non-negative and slash mode is on.
    if (bass >= 0 && slash)
        text << ", Bass " << toJuceString (noteName (bass, international));
    if (held)
        text << kFadedSuffix;
    return text;
}

ChordCardTexts chordCardTexts (const ViewState& state)
{
    const auto& analysis = state.snapshot.analysis;
    const bool international = state.international != 0;
    // Either the stable chord or the last valid one; held marks the second case.
    const auto shown = displayedChord (state.snapshot);
    const bool hasChord = isChord (shown.chord);

    ChordCardTexts t;
    t.nameAlpha = shown.held ? kHeldAlpha : 1.0f;

    if (! hasChord)
    {
        t.mainName = kDash;
        // With no chord, the subtitle tells a signal above the gate (heard, but not recognised)
        // apart from no signal at all.
        t.subtitle = analysis.aboveGate ? kNoChordHeard : kWaiting;
    }
    else
    {
        // In slash mode the name carries the bass after a '/', and everything from the first '/'
        // becomes the slash part. A '/' at position 0, or no '/', leaves the whole name as the
        // main part.
        const auto name = toJuceString (chordName (shown.chord, state.slash ? shown.bass : -1, international, state.slash));
        const int k = name.indexOfChar ('/');
        t.mainName = k > 0 ? name.substring (0, k) : name;
        t.slashName = k > 0 ? name.substring (k) : juce::String();
        // For the single-note type, the large name is just the root's note name.
        if (shown.chord % kChordTypesPerRoot == kSingleNoteType)
            t.mainName = toJuceString (noteName (shown.chord / kChordTypesPerRoot, international));
        t.subtitle = chordSubtitle (shown.chord, shown.bass, shown.held, international, state.slash);
    }
    t.subtitleColour = shown.held ? Palette::textDim : Palette::textLight;

    // A held chord or no chord shows no confidence. The limit does not catch NaN, but the next
    // test does, because NaN > 0 is false.
    float p = (shown.held || ! hasChord) ? 0.0f : juce::jlimit (0.0f, 1.0f, analysis.bestProbability);
    if (! (p > 0.0f))
        p = 0.0f;
    t.confidence = p;
    // The bar and its text agree: a zero confidence hides the bar and shows a dash.
    t.confidenceText = p > 0.0f ? juce::String (juce::roundToInt (100.0f * p)) + " %" : kDash;

    // Alternatives are shown only for a live chord with a signal above the gate. In every other
    // case, and when no candidate qualifies, a dash is shown.
    if (! shown.held && analysis.aboveGate)
        t.alternatives = alternativesText (analysis, shown.chord, international);
    if (t.alternatives.isEmpty())
        t.alternatives = kDash;

    const int n = analysis.lowestNote;
    // A MIDI note gives a pitch class and an octave: 40 gives pitch class 4 and octave 40 / 12 − 1
    // = 2. A negative note shows a dash.
    t.lowestNote = n >= 0 ? toJuceString (noteName (n % 12, international)) + juce::String (n / 12 - 1) : kDash;
    t.tuning = tuningText (analysis.tuningCents);
    // A non-finite or very low level shows a dash. Otherwise the level is rounded to whole dB.
    t.level = analysis.levelDb > kNoLevelDb && std::isfinite (analysis.levelDb) ? juce::String (juce::roundToInt (analysis.levelDb)) + " dB" : kDash;
    // The level is shown in the warning colour while the signal is below the gate.
    t.levelColour = analysis.aboveGate ? Palette::textLight : Palette::warn;
    return t;
}

juce::AttributedString chordNameText (const ChordCardTexts& texts)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::none);
    s.setJustification (juce::Justification::centredLeft);
    s.append (texts.mainName, uiFont (112.0f, juce::Font::bold).withExtraKerningFactor (-0.02f),
              Palette::white.withAlpha (texts.nameAlpha));
    if (texts.slashName.isNotEmpty())
        s.append (texts.slashName, uiFont (64.0f, juce::Font::bold), Palette::accent.withAlpha (texts.nameAlpha));
    return s;
}

juce::Rectangle<float> confidenceBarBounds (float w, float confidence) noexcept
{
    // The filled part starts where the track starts, and its full length is the track's width w −
    // 186. For w = 470 and confidence 0.5 the fill is 142 wide. jmax stops a narrow card from
    // producing a negative width.
    return { 106.0f, 196.0f, juce::jmax (0.0f, (w - 186.0f) * confidence), 8.0f };
}

void ChordCard::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    drawCard (g, getLocalBounds().toFloat());
    drawSectionTitle (g, "ERKANNTER AKKORD", sectionTitleArea (w, h));
    // Without a state nothing but the frame and the title is drawn.
    if (state == nullptr)
        return;

    const auto t = chordCardTexts (*state);
    const auto centredLeft = juce::Justification::centredLeft;

    chordNameText (t).draw (g, { 22.0f, 30.0f, w - 40.0f, 124.0f });

    g.setColour (t.subtitleColour);
    g.setFont (uiFont (17.0f, juce::Font::bold));
    g.drawText (t.subtitle, juce::Rectangle<float> (24.0f, 154.0f, w - 40.0f, 24.0f), centredLeft, true);

    const auto rowFont = uiFont (12.5f, juce::Font::plain);
    g.setFont (rowFont);
    g.setColour (Palette::textDim);
    g.drawText ("Sicherheit", juce::Rectangle<float> (24.0f, 192.0f, 80.0f, 16.0f), centredLeft, true);
    g.setColour (Palette::bgDeep);
    // The track is drawn first and the fill over it. The gradient runs from 106 to w − 80, which
    // is the track's right end, so a partly filled bar shows only the amber side.
    g.fillRoundedRectangle ({ 106.0f, 196.0f, w - 186.0f, 8.0f }, 4.0f);
    if (t.confidence > 0.0f)
    {
        g.setGradientFill (juce::ColourGradient (Palette::amber, 106.0f, 0.0f, Palette::orange, w - 80.0f, 0.0f, false));
        g.fillRoundedRectangle (confidenceBarBounds (w, t.confidence), 4.0f);
    }
    g.setColour (Palette::textLight);
    g.drawText (t.confidenceText, juce::Rectangle<float> (w - 72.0f, 192.0f, 60.0f, 16.0f), centredLeft, true);

    g.setColour (Palette::textDim);
    g.drawText (kAlsoPossible, juce::Rectangle<float> (24.0f, 218.0f, 90.0f, 16.0f), centredLeft, true);
    g.setColour (Palette::textLight);
    g.drawText (t.alternatives, juce::Rectangle<float> (114.0f, 218.0f, w - 130.0f, 16.0f), centredLeft, true);

    g.setColour (Palette::panelOutline);
    g.fillRect (juce::Rectangle<float> (16.0f, h - 48.0f, w - 32.0f, 1.0f));

    const float y = h - 40.0f;
    // The three footer columns start at x = 24, 120 and 330, and only the level column changes
    // colour.
    drawCaptionValue (g, y, 24.0f, 90.0f, "TIEFSTER TON", t.lowestNote, Palette::textLight);
    drawCaptionValue (g, y, 120.0f, 200.0f, "STIMMUNG", t.tuning, Palette::textLight);
    drawCaptionValue (g, y, 330.0f, 120.0f, "PEGEL", t.level, t.levelColour);
}
