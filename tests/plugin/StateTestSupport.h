#pragma once

// Helpers of the plug-in state tests: building blobs byte by byte and reading the eleven values.

#include "Parameters.h"
#include "TonlotseProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace state_test
{
using Bytes = std::vector<uint8_t>;

// The eleven parameters in their order, with the grid each value must stay on.
struct ParameterGrid
{
    const char* id;
    float start, end, interval;
};

inline constexpr ParameterGrid kGrid[] = {
    { ParameterIDs::instrument, 0.0f, 3.0f, 1.0f }, { ParameterIDs::vocab, 0.0f, 2.0f, 1.0f },
    { ParameterIDs::speed, 0.0f, 1.0f, 1.0f },      { ParameterIDs::notation, 0.0f, 1.0f, 1.0f },
    { ParameterIDs::slash, 0.0f, 1.0f, 1.0f },      { ParameterIDs::midiout, 0.0f, 2.0f, 1.0f },
    { ParameterIDs::tuning, 0.0f, 1.0f, 1.0f },     { ParameterIDs::smooth, 0.0f, 100.0f, 1.0f },
    { ParameterIDs::gate, -80.0f, -20.0f, 1.0f },   { ParameterIDs::refhz, 415.0f, 466.0f, 0.1f },
    { ParameterIDs::capo, 0.0f, 11.0f, 1.0f },
};
inline constexpr size_t kNumParameters = std::size (kGrid);

using Values = std::array<float, kNumParameters>;

inline Values valuesOf (TonlotseProcessor& p)
{
    Values v {};
    for (size_t i = 0; i < kNumParameters; ++i)
        v[i] = p.parameters.getRawParameterValue (kGrid[i].id)->load();
    return v;
}

// Sets plain values (choices by index) as a host would.
inline void setValues (TonlotseProcessor& p, const Values& v)
{
    for (size_t i = 0; i < kNumParameters; ++i)
    {
        auto* param = p.parameters.getParameter (kGrid[i].id);
        param->setValueNotifyingHost (param->convertTo0to1 (v[i]));
    }
}

// Empty when the value is inside its range and on its grid, else what is wrong.
inline std::string offGrid (size_t i, float value)
{
    const auto& g = kGrid[i];
    if (! std::isfinite (value) || value < g.start || value > g.end)
        return std::string (g.id) + " out of range: " + std::to_string (value);
    const double steps = (static_cast<double> (value) - g.start) / g.interval;
    if (std::abs (steps - std::round (steps)) > 1e-3)
        return std::string (g.id) + " off its grid: " + std::to_string (value);
    return {};
}

inline Bytes bytesOf (const juce::MemoryBlock& block)
{
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return Bytes (data, data + block.getSize());
}

inline Bytes saveState (TonlotseProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return bytesOf (block);
}

inline void loadState (TonlotseProcessor& p, const Bytes& blob)
{
    // An empty vector still hands over a valid pointer: size 0 is what is being tested.
    static const uint8_t none = 0;
    p.setStateInformation (blob.empty() ? &none : blob.data(), static_cast<int> (blob.size()));
}

inline uint32_t readWord (const Bytes& b, size_t offset)
{
    return static_cast<uint32_t> (b[offset]) | (static_cast<uint32_t> (b[offset + 1]) << 8)
           | (static_cast<uint32_t> (b[offset + 2]) << 16) | (static_cast<uint32_t> (b[offset + 3]) << 24);
}

inline void writeWord (Bytes& b, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        b[offset + i] = static_cast<uint8_t> (value >> (8 * i));
}

// A blob in the framework's framing around the given text, with its length field as stored.
inline Bytes frame (const std::string& text, uint32_t storedLength)
{
    Bytes b (8 + text.size() + 1, 0);
    writeWord (b, 0, 0x21324356u);
    writeWord (b, 4, storedLength);
    std::copy (text.begin(), text.end(), b.begin() + 8);
    return b;
}

inline Bytes frame (const std::string& text) { return frame (text, static_cast<uint32_t> (text.size())); }

inline std::string textOf (const Bytes& blob) { return std::string (blob.begin() + 8, blob.end() - 1); }
} // namespace state_test
