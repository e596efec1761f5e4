#!/bin/sh
# Remakes the catalogue: each run in catalogue/ (NAME.settings and NAME.keys, and
# the program's own options in NAME.options where it has some) is
# recorded by the headless recorder into NAME.zrec, then replayed to write the
# figures it must keep into NAME.expected. Recordings made in a terminal (a
# NAME.zrec without keys) only get their figures from a replay again.
#   tests/recordings/make_catalogue.sh build/tests/journal_tool
set -eu
tool=$1
here=$(cd "$(dirname "$0")" && pwd)
live=$(mktemp)
trap 'rm -f "$live"' EXIT
for keys in "$here"/catalogue/*.keys; do
    name=$(basename "$keys" .keys)
    options=$(cat "$here/catalogue/$name.options" 2>/dev/null || true)
    "$tool" record "${name%%-*}" "$here/catalogue/$name.settings" "$keys" "$here/$name.zrec" $options > "$live"
    "$tool" replay "$here/$name.zrec" > "$here/$name.expected"
    if ! cmp -s "$live" "$here/$name.expected"; then
        echo "$name: the replay differs from the run recorded" >&2
        diff "$live" "$here/$name.expected" >&2 || true
        exit 1
    fi
done
for recording in "$here"/*.zrec; do
    name=$(basename "$recording" .zrec)
    [ -f "$here/catalogue/$name.keys" ] || "$tool" replay "$recording" > "$here/$name.expected"
done
for expected in "$here"/*.expected; do
    echo "$(basename "$expected" .expected): $(tr '\n' ' ' < "$expected")"
done
