#!/usr/bin/env bash
# ThreadSanitizer run of the processor tests: the audio thread against the editor's thread (snapshot
# and history copies, progression text, clear requests), and the audio thread while another thread
# holds the snapshot lock. Its own build tree, with the plug-in's shared code (JUCE included) built
# with -fsanitize=thread; any report fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
bash "$root/scripts/sanitized-plugin-tests.sh" "${TONLOTSE_TSAN_BUILD_DIR:-$root/build-tsan}" \
    "-fsanitize=thread -g -fno-omit-frame-pointer" \
    "${TONLOTSE_TSAN_TESTS:-Concurrency.*:RealTimeSafety.*:Hysteresis.*:History.*}"
