#include "ChordEngine.h"

#include <cmath>
#include <limits>

// Chord scoring and smoothing: one hop's chroma and lowest note against every chord model, then a
// probability over the 265 states carried from hop to hop. Single precision except where a sum or
// an exponential is stated in double below; sums run in ascending index order.

namespace
{
constexpr float kChromaWeight = 5.5f;
constexpr float kBassWeight = 0.4f;
constexpr float kExcludedScore = -1e9f;
constexpr float kExclusionCut = -1e8f;
constexpr float kInvalidChordScore = -60.0f;
constexpr float kNoChordOffset = -3.0f;
constexpr int32_t kDistortedGuitar = 2;
constexpr float kPowerChordBonusDistorted = 1.5f;
constexpr float kPowerChordPenalty = -2.0f;
constexpr float kSingleNotePenalty = -1.0f;
constexpr double kSwitchAtNoSmoothing = 0.3;
constexpr double kSwitchAtFullSmoothing = 0.0005;
constexpr float kOnsetSwitchFloor = 0.25f;
constexpr float kSupersetDamping = 0.9f;

bool typeTakesPart (int32_t type, int32_t vocabulary) noexcept
{
    return kChordTypes[type].vocabularyLevel <= vocabulary + 1;
}
} // namespace

void ChordEngine::scoreChords (const float* chroma, int32_t lowestNote, bool valid) noexcept
{
    if (valid)
    {
        const float uniform = (float) std::log (1.0 / 12.0);
        float noChordSum = 0.0f;
        for (int k = 0; k < 12; ++k)
            noChordSum += uniform * chroma[k];
        scores[kNoChord] = noChordSum * kChromaWeight + kNoChordOffset;

        const int32_t vocabulary = settings.vocabulary;
        const bool distorted = settings.instrument == kDistortedGuitar;
        const int32_t bassClass = lowestNote >= 0 ? lowestNote % 12 : -1;

        for (int32_t c = 0; c < kChordTypeCount; ++c)
        {
            const int32_t type = c % kChordTypesPerRoot;
            if (! typeTakesPart (type, vocabulary))
            {
                scores[c] = kExcludedScore;
                continue;
            }

            float dot = 0.0f;
            for (int k = 0; k < 12; ++k)
                dot += logChordProfiles[c][k] * chroma[k];

            float score = kChromaWeight * dot;
            score += kChordTypes[type].prior;
            if (bassClass >= 0)
                score += kBassWeight * logBassProfiles[c][bassClass];
            if (type == kPowerChordType)
                score += distorted ? kPowerChordBonusDistorted : kPowerChordPenalty;
            if (type == kSingleNoteType && ! distorted)
                score += kSingleNotePenalty;
            scores[c] = score;
        }
    }
    else
    {
        for (int32_t c = 0; c < kChordTypeCount; ++c)
            scores[c] = kInvalidChordScore;
        scores[kNoChord] = 0.0f;
    }

    float mx = -1e30f;
    for (int32_t i = 0; i < kStateCount; ++i)
        if (scores[i] > mx)
            mx = scores[i];

    noChordWins = valid && scores[kNoChord] >= mx;

    // Equal differences (every chord of an invalid frame) reuse the last exponential.
    double total = 0.0;
    float lastDifference = std::numeric_limits<float>::quiet_NaN();
    double lastExp = 0.0;
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        double l = 0.0;
        if (! (scores[i] < kExclusionCut))
        {
            const float difference = scores[i] - mx;
            if (difference != lastDifference)
            {
                lastDifference = difference;
                lastExp = std::exp ((double) difference);
            }
            l = lastExp;
        }
        likelihoods[i] = (float) l;
        total += l;
    }

    // Top five of this frame alone: a state enters before the first slot it strictly beats, so
    // equal probabilities keep the lower index in front and probability 0 never enters.
    ChordCandidate top[5];
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        const float p = (float) ((double) likelihoods[i] / total);
        int slot = 0;
        while (slot < 5 && ! (p > top[slot].probability))
            ++slot;
        if (slot == 5)
            continue;
        for (int s = 4; s > slot; --s)
            top[s] = top[s - 1];
        top[slot] = { i, p };
    }
    for (int s = 0; s < 5; ++s)
        snapshot.candidates[s] = top[s];
}

void ChordEngine::smoothChords() noexcept
{
    const double logLow = std::log (kSwitchAtNoSmoothing);
    const double logHigh = std::log (kSwitchAtFullSmoothing);
    float s = (float) std::exp (logLow + (double) settings.smoothing * (logHigh - logLow));
    if (onsetHold > 0 && s < kOnsetSwitchFloor)
        s = kOnsetSwitchFloor;

    int32_t allowed = 1;
    for (int32_t c = 0; c < kChordTypeCount; ++c)
        if (typeTakesPart (c % kChordTypesPerRoot, settings.vocabulary))
            ++allowed;

    for (int32_t i = 0; i < kStateCount; ++i)
        previousPosterior[i] = posterior[i];

    // A frame where no chord scores highest holds the previous decision rather than drifting
    // towards no chord.
    if (noChordWins)
        return;

    const float switchShare = s / (float) allowed;
    const float stayShare = 1.0f - s;
    double total = 0.0;
    for (int32_t i = 0; i < kStateCount; ++i)
    {
        const float l = likelihoods[i];
        if (! (l > 0.0f))
        {
            posterior[i] = 0.0f;
            continue;
        }
        // Switching into a chord is damped by the previous probability of the chords containing
        // it, so a sure C7 does not decay into C at once.
        float contained = 0.0f;
        if (i < kChordTypeCount)
            for (const int16_t o : supersets[i])
                contained += previousPosterior[o];
        posterior[i] = ((1.0f - kSupersetDamping * contained) * switchShare + stayShare * previousPosterior[i]) * l;
        total += posterior[i];
    }

    int32_t best = kNoChord;
    float bestValue = 1.0f;
    if (total > 0.0)
    {
        best = 0;
        bestValue = -1.0f;
        for (int32_t i = 0; i < kStateCount; ++i)
        {
            posterior[i] = (float) ((double) posterior[i] / total);
            if (posterior[i] > bestValue)
            {
                bestValue = posterior[i];
                best = i;
            }
        }
    }
    else
    {
        for (int32_t i = 0; i < kStateCount; ++i)
            posterior[i] = 0.0f;
        posterior[kNoChord] = 1.0f;
    }

    snapshot.bestChord = best;
    snapshot.bestProbability = bestValue;
}
