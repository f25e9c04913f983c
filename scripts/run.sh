#!/usr/bin/env bash
# Installs what is missing, builds both deliverables and starts the standalone program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh build -- Tonlotse_Standalone Tonlotse_VST3

app="build/Tonlotse_artefacts/Release/Standalone/Tonlotse"
if [ -z "${DISPLAY:-}" ]; then
    echo "No display: starting Tonlotse under Xvfb"
    exec xvfb-run -a "$app"
fi
exec "$app"
