#pragma once

#include <cstdint>
#include <vector>

// Sparse map from the bins of one FFT size to the log-frequency bins.
struct SpectralKernel
{
    std::vector<int32_t> firstBin; // first FFT bin feeding log bin j
    std::vector<int32_t> offsets;  // log bin j owns weights[offsets[j] .. offsets[j + 1])
    std::vector<float> weights;    // triangular weights, run after run
};
