#!/usr/bin/env bash
# Cross-builds the Windows deliverables with MinGW-w64 (installs what is missing on Debian 12):
#   build-windows.sh [build dir, default build-win] [extra targets...]
# Results: <dir>/Tonlotse_artefacts/Release/VST3/Tonlotse.vst3 (DLL in Contents/x86_64-win) and
#          <dir>/Tonlotse_artefacts/Release/Standalone/Tonlotse.exe
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
dir="${1:-build-win}"
[ $# -gt 0 ] && shift

bash scripts/setup.sh g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev dpkg-dev xz-utils

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
start=$(date +%s)
bash windows/build-image-libs.sh "$dir/deps" "$toolchain"
echo "windows image libraries: $(( $(date +%s) - start )) s"

start=$(date +%s)
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DTONLOTSE_BUILD_TESTS=OFF -DTONLOTSE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target Tonlotse_VST3 Tonlotse_Standalone "$@"
echo "windows build: $(( $(date +%s) - start )) s"
