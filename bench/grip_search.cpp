// Time of the fingering search, which runs on the message thread whenever the chord diagram meets
// a (chord, bass) pair it has not cached yet. Every pair of the table (264 chords x 13 basses) is
// searched once per pass; the figures are the slowest pair and the total of a pass.

#include "GripSearch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace
{
constexpr int kBasses = 13; // none and 0..11
constexpr int kPasses = 5;

struct Slowest
{
    double ms = 0.0;
    int chord = 0;
    int bass = -1;
};
} // namespace

int main()
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> fastest (kChordTypeCount * kBasses, 1e30);
    int checksum = 0;

    for (int pass = 0; pass < kPasses; ++pass)
    {
        Slowest slowest;
        double total = 0.0;
        for (int chord = 0; chord < kChordTypeCount; ++chord)
            for (int bass = -1; bass < 12; ++bass)
            {
                const auto t0 = Clock::now();
                const Grip grip = findBestGrip (chord, bass);
                const double ms = std::chrono::duration<double, std::milli> (Clock::now() - t0).count();
                checksum += grip.valid ? grip.frets[0] + grip.frets[5] : 0;
                total += ms;
                auto& best = fastest[(size_t) (chord * kBasses + bass + 1)];
                best = std::min (best, ms);
                if (ms > slowest.ms)
                    slowest = { ms, chord, bass };
            }
        std::printf ("pass %d: worst %.3f ms (%s, bass %d), total %.1f ms for %d pairs\n", pass + 1, slowest.ms,
                     chordName (slowest.chord, -1, true, false).c_str(), slowest.bass, total,
                     kChordTypeCount * kBasses);
    }

    // The pass-independent figure: each pair's fastest time, which leaves out scheduling noise.
    const auto worst = std::max_element (fastest.begin(), fastest.end());
    const int index = (int) (worst - fastest.begin());
    double total = 0.0;
    for (double ms : fastest)
        total += ms;
    std::printf ("best of %d passes: worst %.3f ms (%s, bass %d), total %.1f ms; target worst < 20 ms\n", kPasses, *worst,
                 chordName (index / kBasses, -1, true, false).c_str(), index % kBasses - 1, total);
    std::printf ("(checksum %d)\n", checksum);
    return 0;
}
