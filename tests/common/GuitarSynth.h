#pragma once

// A small synthesiser of a strummed six-string guitar for tests and benchmarks (no GUI, no JUCE).
//
// Each string is plucked as a sum of partials: partial h sounds at h * f0 * sqrt(1 + B h^2)
// (slight stiffness of a steel string), with an amplitude shaped by the plucking position and a
// gentle body low-pass, and decays faster the higher it lies. Chords are played as real
// fingerings in standard tuning (E2 A2 D3 G3 B3 E4), strummed from the low to the high string
// with a gap between strings, and damped when the next chord starts. Everything is deterministic
// (a seed drives the small random variations).
//
// Typical use:
//     GuitarSynth guitar ({ 48000.0 });                      // options: sample rate first
//     guitar.strum ("x32010", 0.0, 2.0);                     // C major from 0 s, 2 s long
//     auto audio = guitar.render (2.0);                      // mono float samples, peak = level
//
//     GuitarSynth band ({ 44100.0 });
//     band.progression ({ "320003", "xx0232", "022000", "x32010" }, 2.0); // G D Em C, 2 s each
//     auto song = band.render();                             // length = end of the last event
//
// Shapes: one character per string, low E to high e: a digit is the fret, 'x' (or 'X', '-')
// mutes the string: "x32010" is C, "133211" F (barre), "022000" Em. For frets above 9 write the
// frets separated by spaces or commas: "x 10 12 12 11 10". Or pass a vector of six ints, -1
// for a muted string.
//
// The rendered signal is scaled so that its largest absolute sample equals Options::level
// (unless it is all zeros), so level sets the loudness directly: 0.5 is about -6 dBFS peak.

#include <cstdint>
#include <string>
#include <vector>

// How the guitar sounds and how the result is scaled.
struct GuitarOptions
{
    double sampleRate = 48000.0;
    float level = 0.5f;            // peak of the rendered signal (linear, > 0)
    double referenceHz = 440.0;    // the guitar's A4: 446 makes it about 23.5 cents sharp
    double strumGap = 0.015;       // seconds between consecutive strings of a strum
    bool upStroke = false;         // strum from the high string down to the low one
    double inharmonicity = 8e-5;   // B of f_h = h f0 sqrt(1 + B h^2); 0 gives exact harmonics
    double sustain = 1.0;          // scales every decay time
    double drive = 0.0;            // > 0: tanh distortion of the mix (distorted electric guitar)
    uint32_t seed = 1;             // small per-string level and phase variations
};

class GuitarSynth
{
public:
    using Options = GuitarOptions;

    // MIDI notes of the open strings, low E to high e.
    static constexpr int kOpenStrings[6] = { 40, 45, 50, 55, 59, 64 };

    explicit GuitarSynth (Options options = {});

    // Schedules a strum of `shape` starting at `start` seconds; the strings ring for `duration`
    // seconds from the start of the strum and are then damped within a few tens of ms.
    void strum (const std::string& shape, double start, double duration);
    void strum (const std::vector<int>& frets, double start, double duration);

    // One plucked note at a MIDI pitch (relative to referenceHz), e.g. 57 for A3.
    void note (int midiNote, double start, double duration);

    // Schedules the shapes one after another, secondsEach apart, from `start` on.
    void progression (const std::vector<std::string>& shapes, double secondsEach, double start = 0.0);

    // Renders everything scheduled. seconds < 0: up to the end of the last event.
    std::vector<float> render (double seconds = -1.0) const;

    // Forgets every scheduled event (options stay).
    void clear() { plucks.clear(); }

    const Options& getOptions() const { return options; }

    // Frets per string (low E first, -1 muted) of a shape string; throws std::invalid_argument
    // when the shape does not describe six strings.
    static std::vector<int> parseShape (const std::string& shape);

    // MIDI notes sounding for a fingering, low string first (muted strings left out).
    static std::vector<int> midiNotes (const std::vector<int>& frets);

    // Shape of a common open or barre chord by its international name ("C", "Am", "F", "E7",
    // "Cmaj7", "Dsus4", "E5", "C/E", "G", "D", "Em", "A", "Dm", "B7", ...); empty when unknown.
    static std::string commonShape (const std::string& chordName);

private:
    struct Pluck
    {
        double start;    // seconds
        double end;      // seconds: damping starts here
        double f0;       // Hz
        float gain;
        uint32_t seed;
    };

    Options options;
    std::vector<Pluck> plucks;
    uint32_t nextSeed;
};
