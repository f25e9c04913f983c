#!/usr/bin/env bash
# The standalone program on a virtual X display (no sound card needed): it starts, shows its
# window, stays up, ends cleanly on SIGTERM and leaves its settings file behind.
# Usage: standalone_smoke.sh <standalone program> <output dir>   (screenshot: standalone.png)
set -euo pipefail

# Runs inside the virtual display.
inner() {
    local app="$1" out="$2"
    "$app" >"$out/standalone.log" 2>&1 &
    local pid=$!

    # The main window: a top-level window named after the program.
    local window=""
    for _ in $(seq 1 100); do
        window="$(xwininfo -root -tree 2>/dev/null | grep -E '"Tonlotse"' | grep -v 'has no name' | head -n 1 | awk '{print $1}')" || true
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended before showing a window"; cat "$out/standalone.log"; return 1; }
        sleep 0.2
    done
    [ -n "$window" ] || { echo "FAIL: no window named Tonlotse"; kill -KILL "$pid"; return 1; }

    local geometry
    geometry="$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} /Map State:/ {m=$3} END {print w "x" h " " m}')"
    echo "window $window: $geometry"
    case "$geometry" in
        *IsViewable) ;;
        *) echo "FAIL: the window is not shown"; kill -KILL "$pid"; return 1 ;;
    esac

    # It stays up for a few seconds.
    sleep 4
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended by itself"; cat "$out/standalone.log"; return 1; }

    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/standalone.png"
    echo "screenshot: $out/standalone.png"

    # Asked to end, it ends, by itself and cleanly.
    kill -TERM "$pid"
    local status=""
    for _ in $(seq 1 100); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" && status=0 || status=$?
            break
        fi
        sleep 0.1
    done
    if [ -z "$status" ]; then
        echo "FAIL: still running 10 s after SIGTERM"
        kill -KILL "$pid"
        return 1
    fi
    [ "$status" -eq 0 ] || { echo "FAIL: exit status $status after SIGTERM"; cat "$out/standalone.log"; return 1; }
    echo "ended with status 0"
}

# xvfb-run is a plain sh script and drops exported functions: it starts this script again.
if [ "${1:-}" = "--inner" ]; then
    inner "$2" "$3"
    exit $?
fi

app="$(realpath "$1")"
out="$2"
mkdir -p "$out"
out="$(realpath "$out")"

for tool in xvfb-run xwininfo xwd xwdtopnm pnmtopng; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/setup.sh installs it)"; exit 1; }
done

# A home of its own, so that the settings file is this run's and no real one is touched.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT


# -a looks for a free display from a random start, so that parallel tests rarely race for one.
HOME="$home" xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1400x1000x24" bash "${BASH_SOURCE[0]}" --inner "$app" "$out"

settings="$home/.config/Tonlotse.settings"
if [ ! -s "$settings" ]; then
    echo "FAIL: no settings file $settings"
    find "$home" -type f
    exit 1
fi
echo "settings file written: $(wc -c <"$settings") bytes"
# Quitting on request stores the plug-in state there too.
grep -q 'name="filterState"' "$settings" || { echo "FAIL: no plug-in state in the settings file"; cat "$settings"; exit 1; }
cp "$settings" "$out/standalone.settings"
echo "PASS"
