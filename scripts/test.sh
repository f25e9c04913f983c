#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh

start=$(date +%s)
bash scripts/build.sh build
echo "build: $(( $(date +%s) - start )) s"

export JUCE_FONT_PATH=/usr/share/fonts/truetype/dejavu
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
