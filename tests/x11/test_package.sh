#!/usr/bin/env bash
# The Debian package as make package builds it (scripts/package), built once: what it holds and
# depends on, built as Debian builds (hardening flags, no RUNPATH, stripped as dh_strip strips, no
# tests built), a program that names none of the build's folders and a second packing that gives
# the same .deb, lintian with nothing but the override, and the program unpacked with dpkg -x into
# a throwaway root starts there on a real X server, with its icon, and opens its help document with
# F1 (test_reproducible builds it a second time, elsewhere). Then the portable archive from the same build (scripts/portable): what it holds and leaves to
# the system, and its program, unpacked, on the X server with every Qt library and plugin from the
# archive, by the dynamic linker's own report.
# Usage: test_package.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
source "$(dirname "$0")/lib.sh"
x_need cmake cpack dpkg-deb dpkg-buildflags lintian file readelf objdump patchelf appstreamcli weston
x_setup "$1"

# One build, as make package makes it.
log "scripts/package"
BUILD_DIR="$X_WORK/deb"
JOBS=${JOBS:-$("$SOURCE_DIR/scripts/jobs")} "$SOURCE_DIR/scripts/package" "$BUILD_DIR" >"$X_WORK/package.log" 2>&1 \
    || { tail -n 30 "$X_WORK/package.log" >&2; fail "scripts/package failed"; }
debs=("$BUILD_DIR"/*.deb)
[ ${#debs[@]} = 1 ] && [ -s "${debs[0]}" ] || fail "scripts/package wrote no single .deb: ${debs[*]}"
DEB=$X_WORK/$(basename "${debs[0]}")
cp "${debs[0]}" "$DEB"
# For test_reproducible, which builds it again elsewhere and compares.
REFERENCE="$(cd "$(dirname "$1")" && pwd)/package-reference"
rm -rf "$REFERENCE" && mkdir -p "$REFERENCE" && cp "$DEB" "$REFERENCE/"
log "package $(basename "$DEB")"
# The same sources give the same .deb anywhere: the program, before it is stripped, names neither
# the build folder nor the sources' (its build id covers its debug information) ...
program_before_strip="$BUILD_DIR/veldanox-edit"
for folder in "$BUILD_DIR" "$SOURCE_DIR"; do
    [ "$(grep -c -a -F "$folder" "$program_before_strip")" = 0 ] \
        || fail "the program names the folder $folder: $(strings -a "$program_before_strip" | grep -F "$folder" | head -n 3)"
done
[ "$(find "$BUILD_DIR" -name 'tst_*' -o -name bench -o -name fuzz | wc -l)" = 0 ] \
    || fail "the package build built tests, benchmarks or fuzz targets"

[ "$(dpkg-deb -f "$DEB" Package)" = veldanox-edit ] || fail "the package is not named veldanox-edit"
depends=$(dpkg-deb -f "$DEB" Depends)
for want in libqt6widgets6 libqt6gui6 libqt6core6 libc6 'fonts-ipafont-gothic \| fonts-japanese-gothic \| fonts-noto-cjk'; do
    grep -qE "(^|, )$want( |,|$)" <<<"$depends" || fail "Depends lacks $want: $depends"
done
# Qt's Japanese texts are compiled in; the Wayland platform is optional.
# libqt6gui6 holds the X11 platform plugin itself.
! grep -qE "qt6-translations-l10n|qt6-wayland|qt6-qpa-plugins" <<<"$depends" || fail "Depends holds what the program does not need: $depends"
[ "$(dpkg-deb -f "$DEB" Recommends)" = qt6-wayland ] || fail "Recommends is not qt6-wayland: $(dpkg-deb -f "$DEB" Recommends)"

ROOT="$X_WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
for file in usr/bin/veldanox-edit usr/share/veldanox-edit/veldanox-edit.HLP \
    usr/share/applications/veldanox-edit.desktop usr/share/metainfo/jp.talqen.veldanox_edit.metainfo.xml \
    usr/share/man/man1/veldanox-edit.1.gz usr/share/doc/veldanox-edit/copyright \
    usr/share/icons/hicolor/scalable/apps/veldanox-edit.svg usr/share/lintian/overrides/veldanox-edit; do
    [ -s "$ROOT/$file" ] || fail "not in the package: $file"
done
for size in 16 32 48 64 128 256; do
    png="$ROOT/usr/share/icons/hicolor/${size}x${size}/apps/veldanox-edit.png"
    [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${size}x${size}" ] || fail "no ${size} px icon in the package"
done
[ ! -e "$ROOT/usr/bin/veldanox-edit.HLP" ] || fail "the help document lies in bin/, where Debian keeps commands"
PROGRAM="$ROOT/usr/bin/veldanox-edit"
file -b "$PROGRAM" | grep -q ', stripped' || fail "the executable is not stripped: $(file -b "$PROGRAM")"
# As dh_strip leaves it: no .comment (compiler versions) and no .note section.
! readelf -SW "$PROGRAM" | grep -qE ' \.(comment|note|symtab) ' || fail "the executable keeps sections dh_strip removes"
dynamic=$(readelf -dW "$PROGRAM")
! grep -qE 'RPATH|RUNPATH' <<<"$dynamic" || fail "the executable has a library search path: $(grep PATH <<<"$dynamic")"
grep -qE '\(FLAGS_1\).*NOW' <<<"$dynamic" || fail "the executable is not linked with -z now"
grep -qE '\(FLAGS_1\).*PIE' <<<"$dynamic" || fail "the executable is not position independent"
readelf -lW "$PROGRAM" | grep -q GNU_RELRO || fail "the executable is not linked with -z relro"
symbols=$(readelf --dyn-syms -W "$PROGRAM")
grep -q __stack_chk_fail <<<"$symbols" || fail "the executable was built without the stack protector"
# Every compile with dpkg-buildflags' preprocessor and compiler flags (CMake reads no CPPFLAGS).
commands="$BUILD_DIR/compile_commands.json"
[ "$(grep -c '"command"' "$commands")" -gt 0 ] || fail "no compile commands in $commands"
for flag in -D_FORTIFY_SOURCE= -fstack-protector-strong -Werror=format-security; do
    [ "$(grep '"command"' "$commands" | grep -vc -- "$flag")" = 0 ] || fail "a file was compiled without $flag"
done
# The metainfo, desktop entry and icons as a software centre finds them in the installed tree.
tree=$(appstreamcli validate-tree --no-net --no-color "$ROOT" 2>&1) || { echo "$tree" >&2; fail "appstreamcli validate-tree rejects the package"; }
! grep -q '^[EW]:' <<<"$tree" || { echo "$tree" >&2; fail "appstreamcli validate-tree reports errors or warnings"; }
zcat "$ROOT/usr/share/man/man1/veldanox-edit.1.gz" | grep -q '^\.SH NAME' || fail "the manual page has no NAME section"

log "lintian"
# Every tag down to the pedantic and experimental ones; only the package's own override may show.
lintian -EIL +pedantic --show-overrides "$DEB" >"$X_WORK/lintian.log" 2>&1 || true
if grep -qE '^[EWIPX]:' "$X_WORK/lintian.log"; then
    cat "$X_WORK/lintian.log" >&2
    fail "lintian reports tags"
fi
grep -q '^O: veldanox-edit: embedded-library' "$X_WORK/lintian.log" || fail "lintian no longer uses the override"

log "the unpacked program starts and opens its help document with F1"
EXE=$PROGRAM
x_start_main
# The sizes in the icon property: each entry is its width, its height, then its pixels.
icon_sizes() {
    xprop -id "$main" -notype 32c _NET_WM_ICON 2>/dev/null | sed 's/^[^=]*= //' | tr -d ' ' |
        awk -F, '{ for (i = 1; i + 1 <= NF; i += 2 + $i * $(i + 1)) printf "%s%dx%d", (i > 1 ? " " : ""), $i, $(i + 1) }'
}
# The program sets its icon just after it asks for its window: it may come a moment after the map.
deadline=$((SECONDS + X_TIMEOUT))
until [ "$(icon_sizes)" = "16x16 32x32 48x48 64x64" ] || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.1; done
[ "$(icon_sizes)" = "16x16 32x32 48x48 64x64" ] || fail "the main window's icon has the sizes '$(icon_sizes)', not 16 to 64 px"
x_help_opens "the unpacked program"
kill "$app"
wait "$app" 2>/dev/null || true

log "scripts/portable from the same build"
"$SOURCE_DIR/scripts/portable" "$BUILD_DIR" "$X_WORK/dist" >"$X_WORK/portable.out" 2>"$X_WORK/portable.log" \
    || { tail -n 30 "$X_WORK/portable.log" >&2; fail "scripts/portable failed"; }
# ... and packing it a second time gives the same bytes.
cmp "$DEB" "$BUILD_DIR/$(basename "$DEB")" || fail "the package packed a second time differs"
version=$(dpkg-deb -f "$DEB" Version)
ARCHIVE="$X_WORK/dist/veldanox-edit-$version-linux-x86_64.tar.gz"
[ "$(cat "$X_WORK/portable.out")" = "$ARCHIVE" ] || fail "scripts/portable did not write $ARCHIVE: $(cat "$X_WORK/portable.out")"
top=$(tar -tzf "$ARCHIVE" | cut -d/ -f1 | sort -u)
[ "$top" = "veldanox-edit-$version-linux-x86_64" ] || fail "the archive does not hold one folder: $top"
# Unpacked where a player might: a path with a space and Japanese in it.
PORTABLE="$X_WORK/ゲーム ツール"
mkdir -p "$PORTABLE"
tar -xzf "$ARCHIVE" -C "$PORTABLE"
PORTABLE="$PORTABLE/$top"
for file in veldanox-edit bin/veldanox-edit bin/qt.conf share/veldanox-edit/veldanox-edit.HLP \
    share/applications/veldanox-edit.desktop share/icons/hicolor/scalable/apps/veldanox-edit.svg \
    share/icons/hicolor/256x256/apps/veldanox-edit.png share/doc/veldanox-edit/copyright \
    lib/libQt6Core.so.6 lib/libQt6Gui.so.6 lib/libQt6Widgets.so.6 lib/libQt6XcbQpa.so.6 lib/libQt6WaylandClient.so.6 \
    plugins/platforms/libqxcb.so plugins/platforms/libqwayland-generic.so plugins/wayland-shell-integration/libxdg-shell.so; do
    [ -s "$PORTABLE/$file" ] || fail "not in the archive: $file"
done
[ ! -e "$PORTABLE/bin/veldanox-edit.HLP" ] || fail "the help document lies in the archive's bin/"
[ "$(readelf -dW "$PORTABLE/bin/veldanox-edit" | sed -n 's/.*(RPATH).*\[\(.*\)\]$/\1/p')" = '$ORIGIN/../lib' ] \
    || fail "the archive's program has no RPATH \$ORIGIN/../lib: $(readelf -dW "$PORTABLE/bin/veldanox-edit" | grep PATH)"
# What every system has stays out; each library that comes along has its Debian package's licence.
for library in "$PORTABLE"/lib/*; do
    name=$(basename "$library")
    [[ $name =~ ^(libc|libm|libstdc\+\+|libgcc_s|libGL|libEGL|libGLX|libOpenGL|libX11|libxcb|libfontconfig|libfreetype|libharfbuzz|libglib-2\.0|libz)\.so ]] \
        && fail "the archive brings a library every system has: $name"
    package=$(dpkg-query -S "/usr/lib/x86_64-linux-gnu/$name" 2>/dev/null || dpkg-query -S "/lib/x86_64-linux-gnu/$name") \
        || fail "no Debian package holds $name"
    [ -s "$PORTABLE/share/doc/${package%%:*}/copyright" ] || fail "no licence of ${package%%:*} beside $name"
    cmp -s "$library" "$(readlink -f "/usr/lib/x86_64-linux-gnu/$name")" || fail "$name is not Debian's"
done
# The oldest system it runs on, as the README gives it: glibc 2.35, the C++ runtime of GCC 12.
newest() {
    find "$PORTABLE/bin/veldanox-edit" "$PORTABLE/lib" "$PORTABLE/plugins" -type f -name '*veldanox-edit' -o -name '*.so*' \
        | tr '\n' '\0' | xargs -0 objdump -T | grep -o "$1[0-9.]*" | sort -V | tail -n 1
}
[ "$(newest GLIBC_2.)" = GLIBC_2.35 ] || fail "the archive needs $(newest GLIBC_2.), the README says GLIBC_2.35"
[ "$(newest GLIBCXX_3.4.)" = GLIBCXX_3.4.30 ] || fail "the archive needs $(newest GLIBCXX_3.4.), the README says GLIBCXX_3.4.30"

log "the unpacked archive's program on the X server, with Qt from the archive alone"
EXE="$PORTABLE/veldanox-edit"
x_start_main LD_DEBUG=libs LD_DEBUG_OUTPUT="$X_WORK/loader"
x_help_opens "the archive's program"
# The loader's own report of every object it started: each Qt library and plugin from the archive.
loaded=$(sed -n 's/.*calling init: //p' "$X_WORK/loader.$app" | sort -u)
grep -F "$PORTABLE/" <<<"$loaded" | grep -q '/plugins/platforms/libqxcb\.so$' || fail "the X11 platform did not come from the archive: $loaded"
log "$(grep -cF "$PORTABLE/" <<<"$loaded") objects from the archive, $(grep -vcF "$PORTABLE/" <<<"$loaded") from the system"
kill "$app"
wait "$app" 2>/dev/null || true

# The same for every Qt library and plugin that an object list names; $1 the list, $2 what it shows.
from_archive() {
    local outside
    outside=$(grep -E '/(libQt6[^/]*\.so[^/]*|qt6/plugins/.*)$' <<<"$1" | grep -vF "$PORTABLE/" || true)
    [ -z "$outside" ] || fail "$2: Qt loaded from outside the archive: $outside"
}
from_archive "$loaded" "on X11"

log "the same program on a Wayland compositor alone, with the archive's Wayland plugins"
x_weston
env -u QT_QPA_PLATFORM -u DISPLAY WAYLAND_DISPLAY="$SOCKET" XDG_SESSION_TYPE=wayland LD_DEBUG=libs \
    LD_DEBUG_OUTPUT="$X_WORK/loader-wayland" "$EXE" >"$X_WORK/app-wayland.log" 2>&1 &
pid=$!
X_PIDS+=($pid)
x_until "the program's Wayland shell" grep -qs 'wayland-shell-integration/libxdg-shell\.so$' "$X_WORK/loader-wayland.$pid"
sleep 1
x_alive "$pid" || { cat "$X_WORK/app-wayland.log" >&2; fail "the archive's program did not stay up on Wayland"; }
# A plugin missing from the archive (a shell, a decoration) shows as Qt's warning here.
! grep -q . "$X_WORK/app-wayland.log" || { cat "$X_WORK/app-wayland.log" >&2; fail "the archive's program said something on Wayland"; }
loaded=$(sed -n 's/.*calling init: //p' "$X_WORK/loader-wayland.$pid" | sort -u)
grep -F "$PORTABLE/" <<<"$loaded" | grep -q '/plugins/platforms/libqwayland-generic\.so$' \
    || fail "the Wayland platform did not come from the archive: $loaded"
from_archive "$loaded" "on Wayland"
kill "$pid"
log "PASS"
