#!/usr/bin/env bash
# The Wine part of scripts/ci-windows.sh, run inside xvfb-run with WINEPREFIX set: the version
# resources as Windows reads them, the VST 3 host test (with a screenshot of the module's editor,
# wine-host-editor.png) and the program's smoke test (with a screenshot, wine-standalone.png).
# Prints one line per check ("ok"/"FAIL"); exits non-zero when one fails.
#   wine-checks.sh <wine> <wineserver> <output dir> <host exe> <version check exe> <module DLL> <program exe>
set -u
wine="$1" wineserver="$2" out="$3" host="$4" versioncheck="$5" module="$6" program="$7"
status=0
winpath() { local p="$1"; echo "Z:${p//\//\\}"; }

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    start=$(date +%s)
    "$wine" wineboot -u >"$out/wine-boot.log" 2>&1
    "$wineserver" -w
    echo "wine prefix created: $(( $(date +%s) - start )) s"
fi

start=$(date +%s)
timeout -k 10 120 "$wine" "$versioncheck" "Moravel Zari" Tonlotse 1.0.1 "$(winpath "$program")" "$(winpath "$module")" \
    2>"$out/wine-version-check.log" || status=1

timeout -k 10 600 "$wine" "$host" "$(winpath "$module")" "$(winpath "$out")" 2>"$out/wine-host.log" || { status=1; tail -40 "$out/wine-host.log"; }
echo "wine host test: $(( $(date +%s) - start )) s"

# Smoke test: the program starts, shows its window, and ends with exit code 0 when asked to close.
start=$(date +%s)
rm -f "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Tonlotse.settings
"$wine" "$program" >"$out/wine-standalone.log" 2>&1 &
pid=$!
shown=0
for _ in $(seq 1 120); do
    if xwd -name Tonlotse -silent -out /dev/null 2>/dev/null; then shown=1; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
if [ "$shown" = 1 ]; then
    echo "ok    Tonlotse.exe shows its window"
    sleep 3
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/wine-standalone.png"
    kill -0 "$pid" 2>/dev/null && echo "ok    Tonlotse.exe still running after 3 s" || { echo "FAIL  Tonlotse.exe ended by itself"; status=1; }
    "$wine" taskkill /im Tonlotse.exe >/dev/null 2>&1
else
    echo "FAIL  Tonlotse.exe shows its window"; status=1
fi
for _ in $(seq 1 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL  Tonlotse.exe ends when its window is closed"; status=1
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
else
    code=0; wait "$pid" || code=$?
    if [ "$code" = 0 ]; then echo "ok    Tonlotse.exe ends cleanly (exit code 0)"
    else echo "FAIL  Tonlotse.exe ends cleanly (exit code $code)"; status=1; tail -40 "$out/wine-standalone.log"; fi
fi
echo "wine smoke test: $(( $(date +%s) - start )) s"

"$wineserver" -k 2>/dev/null
exit $status
