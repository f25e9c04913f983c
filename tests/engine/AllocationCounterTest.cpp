#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
void* volatile escape; // keeps the optimiser from removing a malloc/free pair
}

// The counter must see every kind of allocation, or a real-time test proves nothing.
TEST (AllocationCounter, SeesNewMallocAndContainers)
{
    ScopedAllocationCount scope;
    auto p = std::make_unique<int> (3);
    void* m = std::malloc (16);
    escape = m;
    std::vector<float> v (100);
    std::free (m);
    EXPECT_EQ (scope.allocations(), 3u);
}

TEST (AllocationCounter, CountsOnlyInsideTheScope)
{
    auto outside = std::make_unique<int> (1);
    ScopedAllocationCount scope;
    int onStack[16] = {};
    onStack[3] = *outside;
    escape = onStack;
    EXPECT_EQ (scope.allocations(), 0u);
}
