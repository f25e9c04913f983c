/*
 * Tests the guitar synthesizer: shape strings become per-string frets (-1 for a muted string) and
 * MIDI notes, and a rendered note starts on time at the set peak level and tuning reference at two
 * sample rates. It also checks that a progression spaces its chords so each sounds only in its own
 * slot, measured with a single-bin DFT and a peak scan.
 */
#include "GuitarSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace
{
// Magnitude of one frequency over a stretch of the signal (a single DFT bin).
double magnitudeAt (const std::vector<float>& x, double sampleRate, double hz, size_t from, size_t count)
{
    double re = 0.0, im = 0.0;
    // The loop stops at the signal's end, and the sums are not divided by the count, so magnitudes
    // compare fairly only over windows of equal length.
    for (size_t n = from; n < from + count && n < x.size(); ++n)
    {
        const double phase = 2.0 * 3.14159265358979323846 * hz * (double) n / sampleRate;
        re += x[n] * std::cos (phase);
        im += x[n] * std::sin (phase);
    }
    return std::hypot (re, im);
}

float peakOf (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float peak = 0.0f;
    // The end bound is exclusive and clamped to the size, so the default reads to the end.
    for (size_t n = from; n < std::min (to, x.size()); ++n)
        peak = std::max (peak, std::abs (x[n]));
    return peak;
}
} // namespace

TEST (GuitarSynth, ShapesBecomeFretsAndNotes)
{
    EXPECT_EQ (GuitarSynth::parseShape ("x32010"), (std::vector<int> { -1, 3, 2, 0, 1, 0 }));
    EXPECT_EQ (GuitarSynth::parseShape ("133211"), (std::vector<int> { 1, 3, 3, 2, 1, 1 }));
    EXPECT_EQ (GuitarSynth::parseShape ("x 10 12 12 11 10"), (std::vector<int> { -1, 10, 12, 12, 11, 10 }));
    // Worked example: open strings 40, 45, 50, 55, 59, 64 plus frets 3, 2, 0, 1, 0 give 48, 52,
    // 55, 60, 64; the muted string adds nothing.
    EXPECT_EQ (GuitarSynth::midiNotes (GuitarSynth::parseShape ("x32010")), (std::vector<int> { 48, 52, 55, 60, 64 }));
    EXPECT_EQ (GuitarSynth::midiNotes (GuitarSynth::parseShape ("032010")).front(), 40);
    EXPECT_EQ (GuitarSynth::commonShape ("F"), "133211");
    EXPECT_EQ (GuitarSynth::commonShape ("H13"), "");
    EXPECT_THROW (GuitarSynth::parseShape ("x3201"), std::invalid_argument);
    EXPECT_THROW (GuitarSynth::parseShape ("x3201q"), std::invalid_argument);
}

// Level, tuning reference, sample rate and sequencing are what the engine tests rely on.
TEST (GuitarSynth, RendersAtTheRequestedPitchLevelAndTime)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        GuitarOptions options;
        options.sampleRate = rate;
        options.level = 0.25f;
        options.referenceHz = 446.0;
        GuitarSynth guitar (options);
        guitar.note (69, 0.1, 1.0);
        const auto audio = guitar.render();
        // Length is start plus duration: 1.1 s, or 48510 samples at 44100 Hz.
        ASSERT_EQ (audio.size(), (size_t) std::llround (1.1 * rate));
        EXPECT_FLOAT_EQ (peakOf (audio), 0.25f);
        EXPECT_EQ (peakOf (audio, 0, (size_t) (0.1 * rate) - 1), 0.0f);
        const size_t from = (size_t) (0.2 * rate), count = (size_t) (0.5 * rate);
        // The window from 0.2 s to 0.7 s skips the attack and shows A at 446 Hz rather than 440
        // Hz.
        EXPECT_GT (magnitudeAt (audio, rate, 446.0, from, count), 10.0 * magnitudeAt (audio, rate, 440.0, from, count));
    }

    // A progression: each chord starts when the previous one is damped.
    GuitarSynth band (GuitarOptions { 48000.0 });
    band.progression ({ "320003", "xx0232", "022000", "x32010" }, 0.5, 0.25);
    const auto song = band.render();
    // The first chord starts after 0.25 s, and four chords of 0.5 s follow: 0.25 + 4 × 0.5 = 2.25
    // s.
    ASSERT_EQ (song.size(), (size_t) (2.25 * 48000));
    EXPECT_EQ (peakOf (song, 0, 12000 - 1), 0.0f);
    // The open low E of Em (third chord) sounds only in its own half second.
    const double lowE = 82.4069;
    const size_t third = (size_t) (1.25 * 48000);
    // The window from 0.95 s to 1.2 s lies in the D chord, whose low strings are muted.
    EXPECT_GT (magnitudeAt (song, 48000.0, lowE, third + 2400, 12000),
               5.0 * magnitudeAt (song, 48000.0, lowE, third - 14400, 12000));
}
