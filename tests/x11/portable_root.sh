#!/usr/bin/env bash
# The portable archive on a system that has no Qt at all: a fresh minimal Debian root (mmdebstrap,
# from the package sources this machine's apt uses) with only the X11, OpenGL and font libraries
# and a Japanese font. There, on a real X server, the unpacked program comes up with its Japanese
# window, and the README's walkthrough on a copy of the sample changes exactly one byte.
# Usage: portable_root.sh DIST-FOLDER   (make test-portable-root; needs root for mmdebstrap and chroot)
source "$(dirname "$0")/lib.sh"
ARCHIVE=$(ls "${1:?usage: portable_root.sh DIST-FOLDER}"/veldanox-edit-*-linux-x86_64.tar.gz | tail -n 1)
[ "$(id -u)" = 0 ] || { echo "FATAL: run as root (mmdebstrap and chroot)" >&2; exit 1; }
command -v mmdebstrap >/dev/null || { echo "FATAL: mmdebstrap is missing; install it with scripts/setup portable-root" >&2; exit 1; }
x_setup /bin/true

# What the archive leaves to the system, and nothing of Qt.
system_packages=(
    libx11-6 libx11-xcb1 libxcb1 libxau6 libxdmcp6 libxext6 libxrender1 libxfixes3 libxcursor1 libsm6 libice6
    libgl1 libegl1 libopengl0 libglx0 libfontconfig1 fontconfig libfreetype6 libharfbuzz0b libglib2.0-0
    fonts-ipafont-gothic
)
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -qE '^(deb |Types:.*\bdeb\b)' "$f" && sources+=("$f")
done
[ ${#sources[@]} -gt 0 ] || fail "this machine's apt has no package sources"
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
ROOT="$X_WORK/root"
log "mmdebstrap $suite, minbase with ${#system_packages[@]} packages, from ${sources[*]}"
mmdebstrap --variant=minbase --include="$(IFS=,; echo "${system_packages[*]}")" "$suite" "$ROOT" "${sources[@]}" \
    >"$X_WORK/mmdebstrap.log" 2>&1 || { tail -n 30 "$X_WORK/mmdebstrap.log" >&2; fail "mmdebstrap failed"; }
qt=$(chroot "$ROOT" dpkg-query -W -f '${Package}\n' | grep -iE 'qt' || true)
[ -z "$qt" ] || fail "the root holds Qt: $qt"
font=$(chroot "$ROOT" fc-match -f '%{family}' ':lang=ja')
[[ $font == *IPA* ]] || fail "fontconfig in the root finds no Japanese font: $font"
log "the root's Japanese font: $font"

mkdir -p "$ROOT/opt"
tar -xzf "$ARCHIVE" -C "$ROOT/opt"
name=$(basename "$ARCHIVE" .tar.gz)
mkdir -m 0700 "$ROOT/tmp/config" "$ROOT/tmp/runtime"
SAVE=/tmp/data1.dat
cp "$SOURCE_DIR/samples/data1.dat" "$ROOT$SAVE"
# The X server's abstract socket reaches into the root; the program gets nothing else of ours. A
# /proc of its own, as every system has one (the loader finds $ORIGIN there), gone with the program.
EXE="$X_WORK/in-root"
cat >"$EXE" <<EOF
#!/bin/sh
exec unshare --mount --mount-proc="$ROOT/proc" chroot "$ROOT" /usr/bin/env -i DISPLAY=$DISPLAY LANG=C.UTF-8 HOME=/tmp QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME=/tmp/config XDG_RUNTIME_DIR=/tmp/runtime /opt/$name/veldanox-edit
EOF
chmod +x "$EXE"

log "the program in the root"
x_start_main
x_shot "$main" "$X_WORK/main-window.png"

log "the walkthrough: HP 120 / 150, the flagship skipped, アルト's HP made 150"
x_open_file "$main" "$SAVE"
main_type_hp 120 150
main_click "$main" 121 87 # 検索開始
first=$(x_window "$app" "$EDIT")
x_key "$first" Escape
second=$(another_window "$app" "$EDIT" "$first")
x_click "$second" 88 43 # HP
type_field "$second" 150
x_key "$second" Return
x_dismiss "$app" "$OUTCOME" "$X_WORK/outcome-message.png"
changed=$(cmp -l "$SOURCE_DIR/samples/data1.dat" "$ROOT$SAVE" || true)
[ "$changed" = "118815 170 226" ] || fail "the save changed otherwise than the README shows: $changed"
ls "$ROOT$SAVE".*.bak >/dev/null 2>&1 || fail "no backup beside the save in the root"
kill "$app"
! grep -qiE 'font|glyph|cannot|failed' "$X_WORK"/app-*.log || fail "the program complained: $(cat "$X_WORK"/app-*.log)"
log "PASS"
