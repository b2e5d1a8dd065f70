#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without a single hint, and the AppStream
# metainfo the build writes passes appstreamcli validate with no error or warning. No X server
# needed.
# Usage: test_desktop_files.sh path/to/veldanox-edit   (the executable lies at the top of its build folder)
set -euo pipefail
SOURCE_DIR=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=$(cd "$(dirname "$1")" && pwd)
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "FATAL: '$tool' is missing; install it with scripts/setup test" >&2; exit 1; }
done

entry="$SOURCE_DIR/resources/veldanox-edit.desktop"
out=$(desktop-file-validate "$entry" 2>&1) || { echo "$out" >&2; echo "FAIL: desktop-file-validate rejects $entry" >&2; exit 1; }
[ -z "$out" ] || { echo "$out" >&2; echo "FAIL: desktop-file-validate has something to say about $entry" >&2; exit 1; }
echo "ok: $entry"
# "Open with" from a file manager hands over the file; no file type is claimed (saves have none).
grep -qx 'Exec=veldanox-edit %f' "$entry" || { echo "FAIL: the desktop entry does not pass the file (%f)" >&2; exit 1; }
! grep -q '^MimeType=' "$entry" || { echo "FAIL: the desktop entry claims a file type" >&2; exit 1; }

metainfo="$BUILD/resources/jp.talqen.veldanox_edit.metainfo.xml"
[ -s "$metainfo" ] || { echo "FAIL: the build wrote no $metainfo" >&2; exit 1; }
out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || { echo "$out" >&2; echo "FAIL: appstreamcli rejects $metainfo" >&2; exit 1; }
if grep -q '^[EW]:' <<<"$out"; then
    echo "$out" >&2
    echo "FAIL: appstreamcli reports errors or warnings on $metainfo" >&2
    exit 1
fi
echo "ok: $metainfo"
# Both languages and what a software centre shows: screenshots of docs/, content rating, licence.
for want in '<summary xml:lang="ja">' '<summary>' '<p xml:lang="ja">' '<content_rating type="oars-1.1"' \
    '<project_license>MIT</project_license>'; do
    grep -qF "$want" "$metainfo" || { echo "FAIL: the metainfo has no $want" >&2; exit 1; }
done
for shot in "$SOURCE_DIR"/docs/*.png; do
    grep -qF "/$(basename "$shot")</image>" "$metainfo" || { echo "FAIL: the metainfo lacks the screenshot $(basename "$shot")" >&2; exit 1; }
done
echo "PASS: desktop entry and metainfo validate clean"
