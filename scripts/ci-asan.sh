#!/usr/bin/env bash
# AddressSanitizer + UndefinedBehaviorSanitizer run of the plug-in state and processor tests
# (damaged state blobs, parameters, hysteresis and MIDI, history, strummed chords through the
# processor). Its own build tree, with the plug-in's shared code (JUCE included) built with the
# sanitizers; the first report ends the run with a failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 detect_stack_use_after_return=1 strict_string_checks=1 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 ${UBSAN_OPTIONS:-}"

# The allocation counter steps aside under AddressSanitizer, so the real-time allocation checks
# are left to the normal build.
bash "$root/scripts/sanitized-plugin-tests.sh" "${TONLOTSE_ASAN_BUILD_DIR:-$root/build-asan}" \
    "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g" \
    "${TONLOTSE_ASAN_TESTS:-PluginState*:Parameters.*:ProcessorSetup.*:Hysteresis.*:ChordMidi.*:History.*:ProgressionText.*:StrummedChord.*:Concurrency.*}" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG"
