#!/usr/bin/env bash
# Builds the plug-in tests (the plug-in's shared code and JUCE included) in their own tree with a
# sanitizer and runs a selection of them; the sanitizer's options decide that a report fails.
# Usage: sanitized-plugin-tests.sh <build dir> <compile flags> <gtest filter> [cmake args...]
# The link takes the -fsanitize=... words of the compile flags.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"; flags="$2"; filter="$3"; shift 3

link="$(printf '%s\n' $flags | grep -- '^-fsanitize=' | paste -sd' ')"
bash "$root/scripts/build.sh" "$dir" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" \
    -DTONLOTSE_BUILD_BENCH=OFF "$@" \
    -- tonlotse_plugin_tests

export TONLOTSE_TEST_OUTPUT="$dir/test-output"
mkdir -p "$TONLOTSE_TEST_OUTPUT"
"$dir/tests/tonlotse_plugin_tests" --gtest_filter="$filter"
