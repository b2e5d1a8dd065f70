#!/usr/bin/env bash
# The Debian package of the build: what it holds and depends on, lintian with no error, and the
# program unpacked with dpkg -x into a throwaway root starts there on a real X server, with its
# icon, and opens its help document with F1.
# Usage: test_package.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
source "$(dirname "$0")/lib.sh"
BUILD=$(cd "$(dirname "$1")" && pwd)
for tool in cpack dpkg-deb lintian file appstreamcli; do
    command -v "$tool" >/dev/null || { echo "FATAL: '$tool' is missing; install it with scripts/setup test" >&2; exit 1; }
done
x_setup "$1"

log "cpack -G DEB"
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$X_WORK/pkg" >"$X_WORK/cpack.log" 2>&1 \
    || { cat "$X_WORK/cpack.log" >&2; fail "cpack -G DEB failed"; }
debs=("$X_WORK"/pkg/*.deb)
[ ${#debs[@]} = 1 ] && [ -s "${debs[0]}" ] || fail "cpack wrote no single .deb: ${debs[*]}"
DEB=${debs[0]}
log "package $(basename "$DEB")"

[ "$(dpkg-deb -f "$DEB" Package)" = veldanox-edit ] || fail "the package is not named veldanox-edit"
depends=$(dpkg-deb -f "$DEB" Depends)
for want in libqt6widgets6 libqt6gui6 libqt6core6 libc6 fonts-ipafont-gothic qt6-translations-l10n qt6-wayland; do
    grep -qE "(^|, )$want( |,|$)" <<<"$depends" || fail "Depends lacks $want: $depends"
done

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
file -b "$ROOT/usr/bin/veldanox-edit" | grep -q ', stripped' || fail "the executable is not stripped: $(file -b "$ROOT/usr/bin/veldanox-edit")"
# The metainfo, desktop entry and icons as a software centre finds them in the installed tree.
tree=$(appstreamcli validate-tree --no-net --no-color "$ROOT" 2>&1) || { echo "$tree" >&2; fail "appstreamcli validate-tree rejects the package"; }
! grep -q '^[EW]:' <<<"$tree" || { echo "$tree" >&2; fail "appstreamcli validate-tree reports errors or warnings"; }
zcat "$ROOT/usr/share/man/man1/veldanox-edit.1.gz" | grep -q '^\.SH NAME' || fail "the manual page has no NAME section"

log "lintian"
lintian --info "$DEB" >"$X_WORK/lintian.log" 2>&1 || true
if grep -q '^E:' "$X_WORK/lintian.log"; then
    cat "$X_WORK/lintian.log" >&2
    fail "lintian reports errors"
fi
grep -E '^[WI]:' "$X_WORK/lintian.log" || true

log "the unpacked program starts and opens its help document with F1"
EXE="$ROOT/usr/bin/veldanox-edit"
x_start_app app
main=$(x_window "$app" '検索画面')
xprop -id "$main" -notype 32c _NET_WM_ICON 2>/dev/null | grep -q '= 256, 256, ' || fail "the main window shows no 256 px icon"
x_key "$main" F1
x_window "$app" 'veldanox-edit ヘルプ' >/dev/null
[ "$(x_count "$app" 'ヘルプ')" = 0 ] || fail "the unpacked program could not open its help document"
kill "$app"
log "PASS"
