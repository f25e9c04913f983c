#!/usr/bin/env bash
# ThreadSanitizer run of the processor tests: the audio thread against the editor's thread (snapshot
# and history copies, progression text, clear requests), and the audio thread while another thread
# holds the snapshot lock. Its own build tree, with the plug-in's shared code (JUCE included) built
# with -fsanitize=thread; any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${TONLOTSE_TSAN_BUILD_DIR:-$root/build-tsan}"

flags="-fsanitize=thread -g -fno-omit-frame-pointer"
bash "$root/scripts/build.sh" "$dir" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
    -DTONLOTSE_BUILD_BENCH=OFF \
    -- tonlotse_plugin_tests

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu
export TONLOTSE_TEST_OUTPUT="$dir/test-output"
mkdir -p "$TONLOTSE_TEST_OUTPUT"

"$dir/tests/tonlotse_plugin_tests" --gtest_filter="${TONLOTSE_TSAN_TESTS:-Concurrency.*:RealTimeSafety.*:Hysteresis.*:History.*}"
