#pragma once

#include "DisplaySnapshot.h"

#include <cstdint>
#include <vector>

// The editor's per-tick copy of what the views show; written only by the tick, on the message thread.
struct ViewState
{
    DisplaySnapshot snapshot;
    std::vector<HistoryEntry> history; // oldest first
    int32_t international = 0;
    bool slash = true;
    int32_t capo = 0;
};
