#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

start=$(date +%s)
bash scripts/build.sh build -DTONLOTSE_BUILD_TESTS=ON -DTONLOTSE_BUILD_BENCH=ON
echo "build: $(( $(date +%s) - start )) s"

export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu

# One virtual display for the whole run (clipboard, windows of the standalone program).
if [ -z "${DISPLAY:-}" ]; then
    for n in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
    export DISPLAY=":$n"
    sleep 1
fi
start=$(date +%s)
ctest --test-dir build --output-on-failure -j "$(nproc)" --timeout 600
echo "tests: $(( $(date +%s) - start )) s"

# Further suites that need their own build trees (sanitizers, the Windows cross build), in order.
for suite in scripts/ci-*.sh; do
    [ -e "$suite" ] || continue
    echo "=== $suite"
    start=$(date +%s)
    bash "$suite"
    echo "$suite: $(( $(date +%s) - start )) s"
done
