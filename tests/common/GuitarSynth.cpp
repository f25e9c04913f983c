/*
 * Turns scheduled strums and notes into a mono signal. strum, note and progression only append
 * Pluck records (start, damping time, fundamental, gain, seed), and the const render synthesises
 * all of them afterwards, so it can be called repeatedly with the same result. Each partial of a
 * pluck is a decaying complex phasor that switches to a faster decay at the damping time. The
 * summed mix is optionally driven through tanh and then scaled to the configured peak level. One
 * xorshift state, nextSeed, hands every event its own seed, so the output depends only on the
 * options and the order of calls.
 */
#include "GuitarSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <map>
#include <sstream>
#include <stdexcept>

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kPluckPosition = 0.14;   // fraction of the string length from the bridge
constexpr double kBodyCornerHz = 2500.0;  // gentle low-pass of the body and pickup
constexpr double kHighestPartialHz = 9000.0;
constexpr double kAttackSeconds = 0.002;
constexpr double kDampSeconds = 0.012;    // time constant once a string is damped
constexpr int kMaxPartials = 40;

// A zero state would stay zero forever, which is why the constructor turns a seed of 0 into 1.
uint32_t nextRandom (uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

double uniform (uint32_t& state) // 0 .. 1
{
    // Keeps the top 24 bits and divides by 2^24, so the result lies in [0, 1) and never reaches 1.
    return (nextRandom (state) >> 8) * (1.0 / 16777216.0);
}

// Decay time (to 1/e) of a partial at frequency f: low partials ring for seconds, high ones fade
// within a fraction of a second, as on a steel-string guitar.
double decaySeconds (double f, double sustain)
{
    // With sustain 1: a 400 Hz partial decays in 2 s, the low E (82.4 Hz) in about 3.3 s, and 4000
    // Hz in 4/11, about 0.36 s.
    return sustain * 4.0 / (1.0 + f / 400.0);
}
} // namespace

GuitarSynth::GuitarSynth (Options o) : options (o), nextSeed (o.seed == 0 ? 1u : o.seed) {}

std::vector<int> GuitarSynth::parseShape (const std::string& shape)
{
    std::vector<int> frets;
    // Any space or comma switches to token parsing, where "10" is fret ten; without separators
    // every character is a separate string.
    const bool separated = shape.find_first_of (" ,") != std::string::npos;
    if (separated)
    {
        std::string s = shape;
        std::replace (s.begin(), s.end(), ',', ' ');
        std::istringstream in (s);
        std::string token;
        while (in >> token)
        {
            if (token == "x" || token == "X" || token == "-")
                frets.push_back (-1);
            else if (std::all_of (token.begin(), token.end(), [] (char c) { return std::isdigit ((unsigned char) c); }))
                frets.push_back (std::stoi (token));
            else
                throw std::invalid_argument ("bad fret in guitar shape: " + shape);
        }
    }
    else
    {
        for (char c : shape)
        {
            if (c == 'x' || c == 'X' || c == '-')
                frets.push_back (-1);
            else if (std::isdigit ((unsigned char) c))
                frets.push_back (c - '0');
            else
                throw std::invalid_argument ("bad character in guitar shape: " + shape);
        }
    }
    // Both parsing modes are checked here, so five or seven strings are rejected after parsing.
    if (frets.size() != 6)
        throw std::invalid_argument ("a guitar shape needs six strings: " + shape);
    return frets;
}

std::vector<int> GuitarSynth::midiNotes (const std::vector<int>& frets)
{
    std::vector<int> notes;
    // For "x32010" this gives 48 52 55 60 64: the open-string note plus the fret, with the muted
    // low E skipped.
    for (size_t s = 0; s < frets.size() && s < 6; ++s)
        if (frets[s] >= 0)
            notes.push_back (kOpenStrings[s] + frets[s]);
    return notes;
}

std::string GuitarSynth::commonShape (const std::string& chordName)
{
    static const std::map<std::string, std::string> shapes {
        { "C", "x32010" },     { "D", "xx0232" },    { "E", "022100" },    { "F", "133211" },
        { "G", "320003" },     { "A", "x02220" },    { "B", "x24442" },    { "Bb", "x13331" },
        { "Cm", "x35543" },    { "Dm", "xx0231" },   { "Em", "022000" },   { "Fm", "133111" },
        { "Gm", "355333" },    { "Am", "x02210" },   { "Bm", "x24432" },   { "F#m", "244222" },
        { "C7", "x32310" },    { "D7", "xx0212" },   { "E7", "020100" },   { "G7", "320001" },
        { "A7", "x02020" },    { "B7", "x21202" },   { "Cmaj7", "x32000" }, { "Fmaj7", "xx3210" },
        { "Gmaj7", "320002" }, { "Am7", "x02010" },  { "Em7", "022030" },  { "Dm7", "xx0211" },
        { "Dsus4", "xx0233" }, { "Dsus2", "xx0230" }, { "Asus4", "x02230" }, { "Asus2", "x02200" },
        { "E5", "022xxx" },    { "A5", "x022xx" },   { "G5", "355xxx" },   { "D5", "xx023x" },
        { "C/E", "032010" },   { "G/B", "x20003" },  { "D/F#", "200232" }, { "Cadd9", "x32033" },
    };
    const auto it = shapes.find (chordName);
    // An unknown name gives an empty shape, which parseShape rejects because it has no six
    // strings.
    return it == shapes.end() ? std::string() : it->second;
}

void GuitarSynth::strum (const std::string& shape, double start, double duration)
{
    strum (parseShape (shape), start, duration);
}

void GuitarSynth::strum (const std::vector<int>& frets, double start, double duration)
{
    const auto notes = midiNotes (frets);
    for (size_t i = 0; i < notes.size(); ++i)
    {
        // upStroke reverses only the timing: with five sounding strings and a 0.015 s gap, the
        // highest starts at start and the lowest 0.06 s later.
        const size_t order = options.upStroke ? notes.size() - 1 - i : i;
        const double t = start + (double) order * options.strumGap;
        // Each string takes the current seed before nextSeed advances, so every string gets its
        // own gain (0.85 to 1.15) and, in render, its own starting phase.
        uint32_t s = nextSeed;
        nextRandom (nextSeed);
        const float gain = (float) (0.85 + 0.3 * uniform (s));
        // Every string shares the damping time start + duration, so later strings of a strum ring
        // slightly shorter.
        plucks.push_back ({ t, start + duration, options.referenceHz * std::pow (2.0, (notes[i] - 69) / 12.0), gain, s });
    }
}

void GuitarSynth::note (int midiNote, double start, double duration)
{
    uint32_t s = nextSeed;
    nextRandom (nextSeed);
    // A note has no gain variation but still advances nextSeed, so it shifts the seeds of every
    // later event.
    plucks.push_back ({ start, start + duration, options.referenceHz * std::pow (2.0, (midiNote - 69) / 12.0), 1.0f, s });
}

void GuitarSynth::progression (const std::vector<std::string>& shapes, double secondsEach, double start)
{
    // Each chord's duration equals the spacing, so its damping starts exactly when the next strum
    // begins.
    for (size_t i = 0; i < shapes.size(); ++i)
        strum (shapes[i], start + (double) i * secondsEach, secondsEach);
}

std::vector<float> GuitarSynth::render (double seconds) const
{
    const double sr = options.sampleRate;
    if (seconds < 0.0)
    {
        seconds = 0.0;
        for (const auto& p : plucks)
            seconds = std::max (seconds, p.end);
    }
    // When seconds is negative, the length ends at the latest damping time, so the ring-out after
    // it is cut off.
    const size_t length = (size_t) std::llround (seconds * sr);
    std::vector<double> mix (length, 0.0);

    // Keeps partials below Nyquist: at 11025 Hz the limit is about 4961 Hz.
    const double topHz = std::min (kHighestPartialHz, 0.45 * sr);
    // 96 samples at 48 kHz; the minimum of 1 keeps the attack division from dividing by zero.
    const size_t attack = std::max<size_t> (1, (size_t) (kAttackSeconds * sr));

    for (const auto& p : plucks)
    {
        const size_t first = (size_t) std::max (0.0, std::round (p.start * sr));
        const size_t damp = (size_t) std::max (0.0, std::round (p.end * sr));
        // Plucks that start after the rendered span, or whose duration is zero or negative, add
        // nothing.
        if (first >= length || damp <= first)
            continue;
        // After damping, ring out for about ten time constants.
        const size_t last = std::min (length, damp + (size_t) (10.0 * kDampSeconds * sr));
        uint32_t rng = p.seed;

        for (int h = 1; h <= kMaxPartials; ++h)
        {
            // With B = 8e-5, the tenth partial lies about 6.9 cents above 10 × f0.
            const double f = h * p.f0 * std::sqrt (1.0 + options.inharmonicity * h * h);
            if (f > topHz)
                break;
            const double amplitude = p.gain * std::abs (std::sin (kPi * h * kPluckPosition)) / h
                                     / std::sqrt (1.0 + (f / kBodyCornerHz) * (f / kBodyCornerHz));
            // continue rather than break, because the plucking-position factor rises again for
            // higher partials.
            if (amplitude < 1e-4)
                continue;
            const double w = 2.0 * kPi * f / sr;
            // Multiplying z by polar(r, w) rotates it by w and shrinks it by r each sample, so the
            // amplitude falls to 1/e after the decay time without calling sin or exp per sample.
            const double ringing = std::exp (-1.0 / (decaySeconds (f, options.sustain) * sr));
            const double damped = std::exp (-1.0 / (kDampSeconds * sr));
            const std::complex<double> ringStep = std::polar (ringing, w);
            const std::complex<double> dampStep = std::polar (damped, w);
            std::complex<double> z = std::polar (amplitude, 2.0 * kPi * uniform (rng));

            for (size_t n = first; n < last; ++n)
            {
                double v = z.imag();
                const size_t age = n - first;
                // A linear fade-in over the attack avoids a click at the pluck.
                if (age < attack)
                    v *= (double) age / (double) attack;
                mix[n] += v;
                z *= n < damp ? ringStep : dampStep;
            }
        }
    }

    if (options.drive > 0.0)
    {
        double peak = 0.0;
        for (double v : mix)
            peak = std::max (peak, std::abs (v));
        if (peak > 0.0)
            for (double& v : mix)
                v = std::tanh (options.drive * v / peak);
    }

    double peak = 0.0;
    for (double v : mix)
        peak = std::max (peak, std::abs (v));
    std::vector<float> out (length, 0.0f);
    // An all-zero mix stays all zeros instead of being divided by a zero peak.
    if (peak > 0.0)
    {
        const double scale = options.level / peak;
        for (size_t n = 0; n < length; ++n)
            out[n] = (float) (mix[n] * scale);
    }
    return out;
}
