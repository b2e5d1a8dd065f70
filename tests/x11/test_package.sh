#!/usr/bin/env bash
# The Debian package as make package builds it (scripts/package): what it holds and depends on,
# built as Debian builds (hardening flags, no RUNPATH, stripped as dh_strip strips, no tests built),
# the same .deb from a second build elsewhere, lintian with nothing but the override, and the
# program unpacked with dpkg -x into a throwaway root starts there on a real X server, with its
# icon, and opens its help document with F1.
# Usage: test_package.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
source "$(dirname "$0")/lib.sh"
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
for tool in cmake cpack dpkg-deb dpkg-buildflags lintian file readelf appstreamcli; do
    command -v "$tool" >/dev/null || { echo "FATAL: '$tool' is missing; install it with scripts/setup test" >&2; exit 1; }
done
x_setup "$1"

# Two builds in two folders, as two machines would make them; side by side, as their configure
# and link steps use one core each. The cores are shared between them.
jobs=$(( (${JOBS:-$("$SOURCE/scripts/jobs")} + 1) / 2 ))
builders=()
for side in a b; do
    log "scripts/package, build $side ($jobs jobs)"
    JOBS=$jobs "$SOURCE/scripts/package" "$X_WORK/deb-$side" >"$X_WORK/package-$side.log" 2>&1 &
    builders+=("$side:$!")
done
for builder in "${builders[@]}"; do
    side=${builder%%:*}
    wait "${builder#*:}" || { tail -n 30 "$X_WORK/package-$side.log" >&2; fail "scripts/package failed (build $side)"; }
done
debs=("$X_WORK"/deb-a/*.deb)
[ ${#debs[@]} = 1 ] && [ -s "${debs[0]}" ] || fail "scripts/package wrote no single .deb: ${debs[*]}"
DEB=${debs[0]}
log "package $(basename "$DEB")"
cmp "$DEB" "$X_WORK/deb-b/$(basename "$DEB")" || fail "two builds of the same sources give different packages"
[ "$(find "$X_WORK/deb-a" -name 'tst_*' -o -name bench -o -name fuzz | wc -l)" = 0 ] \
    || fail "the package build built tests, benchmarks or fuzz targets"

[ "$(dpkg-deb -f "$DEB" Package)" = veldanox-edit ] || fail "the package is not named veldanox-edit"
depends=$(dpkg-deb -f "$DEB" Depends)
for want in libqt6widgets6 libqt6gui6 libqt6core6 libc6 qt6-qpa-plugins 'fonts-ipafont-gothic \| fonts-japanese-gothic'; do
    grep -qE "(^|, )$want( |,|$)" <<<"$depends" || fail "Depends lacks $want: $depends"
done
# Qt's Japanese texts are compiled in; the Wayland platform is optional.
! grep -qE "qt6-translations-l10n|qt6-wayland" <<<"$depends" || fail "Depends holds what the program does not need: $depends"
[ "$(dpkg-deb -f "$DEB" Recommends)" = qt6-wayland ] || fail "Recommends is not qt6-wayland: $(dpkg-deb -f "$DEB" Recommends)"

ROOT="$X_WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
for file in usr/bin/veldanox-edit usr/share/veldanox-edit/veldanox-edit.HLP \
    usr/share/applications/veldanox-edit.desktop usr/share/metainfo/jp.talqen.veldanox_edit.metainfo.xml \
    usr/share/man/man1/veldanox-edit.1.gz usr/share/doc/veldanox-edit/copyright \
    usr/share/icons/hicolor/scalable/apps/veldanox-edit.svg; do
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
commands="$X_WORK/deb-a/compile_commands.json"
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
x_start_app app
main=$(x_window "$app" '検索画面')
xprop -id "$main" -notype 32c _NET_WM_ICON 2>/dev/null | grep -q '= 256, 256, ' || fail "the main window shows no 256 px icon"
x_key "$main" F1
x_window "$app" 'veldanox-edit ヘルプ' >/dev/null
[ "$(x_count "$app" 'ヘルプ')" = 0 ] || fail "the unpacked program could not open its help document"
kill "$app"
log "PASS"
