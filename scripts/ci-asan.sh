#!/usr/bin/env bash
# AddressSanitizer + UndefinedBehaviorSanitizer run of the plug-in state and processor tests
# (damaged state blobs, parameters, hysteresis and MIDI, history, strummed chords through the
# processor). Its own build tree, with the plug-in's shared code (JUCE included) built with the
# sanitizers; the first report ends the run with a failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${TONLOTSE_ASAN_BUILD_DIR:-$root/build-asan}"

flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g"
bash "$root/scripts/build.sh" "$dir" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DTONLOTSE_BUILD_BENCH=OFF \
    -- tonlotse_plugin_tests

export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 detect_stack_use_after_return=1 strict_string_checks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"
export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu
export TONLOTSE_TEST_OUTPUT="$dir/test-output"
mkdir -p "$TONLOTSE_TEST_OUTPUT"

# The allocation counter steps aside under AddressSanitizer, so the real-time allocation checks
# are left to the normal build.
"$dir/tests/tonlotse_plugin_tests" \
    --gtest_filter="${TONLOTSE_ASAN_TESTS:-PluginState*:Parameters.*:ProcessorSetup.*:Hysteresis.*:ChordMidi.*:History.*:ProgressionText.*:StrummedChord.*:Concurrency.*}"
