#!/usr/bin/env bash
# The standalone program on a virtual X display (no sound card needed): it starts, shows its
# window, stays up, ends cleanly on SIGTERM and leaves its settings file behind, with the plug-in
# state in it; started again on a settings file that holds another state, it restores that state.
# Usage: standalone_smoke.sh <standalone program> <output dir>
# (screenshots: standalone.png, standalone-restored.png)
set -euo pipefail

# Runs inside the virtual display: one start of the program, named for its log and screenshot.
inner() {
    local app="$1" out="$2" name="$3"
    "$app" >"$out/$name.log" 2>&1 &
    local pid=$!

    # The main window: a top-level window named after the program.
    local window=""
    for _ in $(seq 1 100); do
        window="$(xwininfo -root -tree 2>/dev/null | grep -E '"Tonlotse"' | grep -v 'has no name' | head -n 1 | awk '{print $1}')" || true
        [ -n "$window" ] && break
        kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended before showing a window"; cat "$out/$name.log"; return 1; }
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
    kill -0 "$pid" 2>/dev/null || { echo "FAIL: the program ended by itself"; cat "$out/$name.log"; return 1; }

    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/$name.png"
    echo "screenshot: $out/$name.png"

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
    [ "$status" -eq 0 ] || { echo "FAIL: exit status $status after SIGTERM"; cat "$out/$name.log"; return 1; }
    echo "ended with status 0"
}

# xvfb-run is a plain sh script and drops exported functions: it starts this script again.
if [ "${1:-}" = "--inner" ]; then
    inner "$2" "$3" "$4"
    exit $?
fi

app="$(realpath "$1")"
out="$2"
mkdir -p "$out"
out="$(realpath "$out")"

for tool in xvfb-run xwininfo xwd xwdtopnm pnmtopng od awk; do
    command -v "$tool" >/dev/null || { echo "missing tool: $tool (scripts/setup.sh installs it)"; exit 1; }
done

# A home of its own, so that the settings file is this run's and no real one is touched.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
settings="$home/.config/Tonlotse.settings"

# -a looks for a free display from a random start, so that parallel tests rarely race for one.
run() {
    HOME="$home" xvfb-run -a -n $((200 + RANDOM % 600)) -s "-screen 0 1400x1000x24" \
        bash "${BASH_SOURCE[0]}" --inner "$app" "$out" "$1"
}

# The plug-in state as the settings file keeps it (the framework's base64 text).
state_of() { sed -n 's/.*name="filterState" val="\([^"]*\)".*/\1/p' "$1"; }

# The framework's base64 form of a memory block: the byte count, '.', then one character for
# every 6 bits, from the lowest bit of the first byte up.
juce_base64() {
    local size
    size=$(wc -c <"$1")
    od -An -v -tu1 "$1" | awk -v size="$size" '
        BEGIN { t = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"; printf "%d.", size }
        {
            for (i = 1; i <= NF; ++i) {
                acc += $i * 2 ^ bits; bits += 8
                while (bits >= 6) { printf "%s", substr(t, acc % 64 + 1, 1); acc = int(acc / 64); bits -= 6 }
            }
        }
        END { if (bits > 0) printf "%s", substr(t, acc % 64 + 1, 1) }'
}

# 1. First start: window, clean end, settings file with the plug-in state.
run standalone
if [ ! -s "$settings" ]; then
    echo "FAIL: no settings file $settings"
    find "$home" -type f
    exit 1
fi
echo "settings file written: $(wc -c <"$settings") bytes"
cp "$settings" "$out/standalone.settings"
defaultState="$(state_of "$settings")"
[ -n "$defaultState" ] || { echo "FAIL: no plug-in state in the settings file"; cat "$settings"; exit 1; }

# 2. A start on a settings file whose state puts the capo on the 5th fret: the program restores
#    it, so the state it stores when it ends is no longer the default one.
text='<?xml version="1.0" encoding="UTF-8"?> <TONLOTSE><PARAM id="capo" value="5.0"/></TONLOTSE>'
length=${#text}
blob="$home/capo5.state"
{
    printf 'VC2!'
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((length & 255)) $(((length >> 8) & 255)) \
        $(((length >> 16) & 255)) $(((length >> 24) & 255)))"
    printf '%s' "$text"
    printf '\0'
} >"$blob"
{
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<PROPERTIES>'
    echo "  <VALUE name=\"filterState\" val=\"$(juce_base64 "$blob")\"/>"
    echo '  <VALUE name="shouldMuteInput" val="1"/>'
    echo '</PROPERTIES>'
} >"$settings"

run standalone-restored
restoredState="$(state_of "$settings")"
[ -n "$restoredState" ] || { echo "FAIL: no plug-in state after the second start"; cat "$settings"; exit 1; }
if [ "$restoredState" = "$defaultState" ]; then
    echo "FAIL: the state in the settings file was not restored at start"
    exit 1
fi
echo "state restored at start (standalone-restored.png shows the capo on the 5th fret)"
echo "PASS"
