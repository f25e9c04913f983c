#!/usr/bin/env bash
# Builds static MinGW-w64 libjpeg-turbo and libpng from Debian's own source packages:
#   build-image-libs.sh <work dir> <toolchain file>
# Installs into <work dir>/install (include/, lib/). A second run with the libraries in place
# does nothing. The sources come through a private apt state directory whose deb-src entries
# are derived from this machine's apt sources, so the system's apt configuration is untouched.
set -euo pipefail
work="$(mkdir -p "$1" && cd "$1" && pwd)"
toolchain="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
prefix="$work/install"
stamp="$prefix/.image-libs-done"

if [ -f "$stamp" ] && [ -f "$prefix/lib/libjpeg.a" ] && [ -f "$prefix/lib/libpng16.a" ]; then
    echo "image libraries: cached in $prefix"
    exit 0
fi
rm -rf "$prefix" "$work/src" "$work/obj"
mkdir -p "$prefix" "$work/src" "$work/obj"

# --- Private apt set-up: deb-src twins of the machine's Debian entries -------------------------
apt_dir="$work/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" \
         "$apt_dir/preferences.d"
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"

# One-line entries ("deb [options] uri suite components") from sources.list and *.list.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v cn="$codename" '
        $1 == "deb" {
            i = 2; opts = ""
            if ($2 ~ /^\[/) { while ($i !~ /\]$/) { opts = opts " " $i; i++ } opts = opts " " $i; i++ }
            if (cn != "" && index($(i + 1), cn) != 1) next
            line = "deb-src" opts
            for (; i <= NF; i++) line = line " " $i
            print line
        }' "$f"
done > "$apt_dir/sources.list"

# deb822 stanzas from *.sources: keep the stanzas that offer binary packages of this release.
for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v cn="$codename" '
        function flush() {
            if (stanza != "" && hasdeb && (cn == "" || suites ~ ("(^| )" cn)) && enabled)
                print stanza "\n"
            stanza = ""; hasdeb = 0; suites = ""; enabled = 1
        }
        BEGIN { enabled = 1 }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        {
            line = $0
            if (tolower($1) == "types:") { hasdeb = ($0 ~ /[ \t]deb([ \t]|$)/); line = "Types: deb-src" }
            else if (tolower($1) == "suites:") { suites = $0; sub(/^[^:]*:[ \t]*/, "", suites) }
            else if (tolower($1) == "enabled:" && tolower($2) == "no") enabled = 0
            stanza = stanza (stanza == "" ? "" : "\n") line
        }
        END { flush() }' "$f"
done > "$apt_dir/sources.list.d/debian-src.sources"

if [ ! -s "$apt_dir/sources.list" ] && [ ! -s "$apt_dir/sources.list.d/debian-src.sources" ]; then
    echo "no Debian apt source found to derive deb-src entries from" >&2
    exit 1
fi

apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::Etc::Preferences=$apt_dir/preferences"
    -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d"
    -o "Dir::State=$apt_dir/state"
    -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Dir::Cache=$apt_dir/cache"
    -o "APT::Sandbox::User=root"
    -o "Debug::NoLocking=1"
    -qq)
apt-get "${apt_opts[@]}" update

# The newest version whose files the mirror serves (a fresh security update may lag behind).
fetch_source() {
    local pkg="$1" v
    for v in $(apt-cache "${apt_opts[@]}" showsrc "$pkg" | sed -n 's/^Version: //p' | sort -V -r -u); do
        if (cd "$work/src" && apt-get "${apt_opts[@]}" source "$pkg=$v" >/dev/null 2>&1); then
            echo "source: $pkg $v"
            return 0
        fi
        echo "source: $pkg $v not available, trying an older one"
    done
    echo "could not fetch the source package $pkg" >&2
    return 1
}
fetch_source libjpeg-turbo
fetch_source libpng1.6

jpeg_src="$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)"
png_src="$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)"
[ -n "$jpeg_src" ] && [ -n "$png_src" ] || { echo "source packages not unpacked" >&2; exit 1; }

jobs="$(nproc)"
# -Wno-dev: the libraries' own CMake files draw author warnings (policy CMP0058) that are not ours.
common=(-G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON)

# --- libjpeg-turbo: static, no SIMD (no assembler needed), no TurboJPEG API -------------------
cmake -S "$jpeg_src" -B "$work/obj/jpeg" "${common[@]}" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF \
    -DWITH_JPEG8=OFF >/dev/null
cmake --build "$work/obj/jpeg" -j "$jobs" --target jpeg-static >/dev/null
mkdir -p "$prefix/lib" "$prefix/include"
cp "$work/obj/jpeg/libjpeg.a" "$prefix/lib/"
cp "$work/obj/jpeg/jconfig.h" "$work/obj/jpeg/jconfigint.h" "$prefix/include/" 2>/dev/null || \
    cp "$work/obj/jpeg/jconfig.h" "$prefix/include/"
# The framework defines JPEG_INTERNALS, which pulls in jpegint.h as well.
cp "$jpeg_src/jpeglib.h" "$jpeg_src/jmorecfg.h" "$jpeg_src/jerror.h" "$jpeg_src/jpegint.h" "$prefix/include/"

# --- libpng against MinGW's zlib -------------------------------------------------------------
zlib_root=/usr/x86_64-w64-mingw32
cmake -S "$png_src" -B "$work/obj/png" "${common[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON \
    -DZLIB_INCLUDE_DIR="$zlib_root/include" -DZLIB_LIBRARY="$zlib_root/lib/libz.a" >/dev/null
cmake --build "$work/obj/png" -j "$jobs" --target png_static >/dev/null
cp "$work/obj/png/libpng16.a" "$prefix/lib/"
cp "$png_src/png.h" "$png_src/pngconf.h" "$work/obj/png/pnglibconf.h" "$prefix/include/"

printf 'libjpeg-turbo %s\nlibpng %s\n' "$(basename "$jpeg_src")" "$(basename "$png_src")" > "$stamp"
echo "image libraries: built $(basename "$jpeg_src"), $(basename "$png_src") into $prefix"
