#!/usr/bin/env bash
# Windows suite: cross-builds Tonlotse.vst3 and Tonlotse.exe, checks the module's exports and the
# version resources, then under Wine + Xvfb hosts the VST 3 module (tonlotse_wine_host) and
# starts the program for a smoke test with a screenshot (<dir>/test-output/wine-standalone.png).
#   ci-windows.sh [build dir, default build-win]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
dir="$(mkdir -p "${1:-build-win}" && cd "${1:-build-win}" && pwd)"

bash scripts/setup.sh wine64 xvfb xauth x11-apps netpbm
bash scripts/build-windows.sh "$dir" tonlotse_wine_host tonlotse_version_check

release="$dir/Tonlotse_artefacts/Release"
module="$release/VST3/Tonlotse.vst3/Contents/x86_64-win/Tonlotse.vst3"
program="$release/Standalone/Tonlotse.exe"
out="$dir/test-output"
mkdir -p "$out"
ls -l "$module" "$program"

failed=0
passed=0
check() { # check <description> <command...>
    local what="$1"; shift
    if "$@"; then echo "ok    $what"; passed=$((passed + 1)); else echo "FAIL  $what"; failed=$((failed + 1)); fi
}

# --- The module's exports (no Wine needed) ---------------------------------------------------
exports="$(x86_64-w64-mingw32-objdump -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p')"
for symbol in GetPluginFactory InitDll ExitDll; do
    check "Tonlotse.vst3 exports $symbol" grep -qw "$symbol" <<<"$exports"
done

# Both binaries stand alone: no MinGW runtime or image library DLL to ship beside them.
for binary in "$module" "$program"; do
    imports="$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p')"
    check "$(basename "$binary") imports only system DLLs" \
        bash -c '! grep -qiE "^(libstdc|libgcc|libwinpthread|zlib|libz|libpng|libjpeg)" <<<"$1"' _ "$imports"
done

# --- Wine -------------------------------------------------------------------------------------
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
export WINEPREFIX="$dir/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

wine_status=0
xvfb-run -a -s "-screen 0 1600x1100x24" bash windows/wine-checks.sh "$wine" "$wineserver" "$out" \
    "$dir/windows/tonlotse_wine_host.exe" "$dir/windows/tonlotse_version_check.exe" "$module" "$program" \
    | tee "$out/wine-suite.out" || wine_status=$?

passed=$((passed + $(grep -c '^ok' "$out/wine-suite.out" || true)))
failed=$((failed + $(grep -c '^FAIL' "$out/wine-suite.out" || true)))
[ "$wine_status" = 0 ] || [ "$failed" -gt 0 ] || failed=1
echo "ci-windows: $passed passed, $failed failed"
[ "$failed" = 0 ]
