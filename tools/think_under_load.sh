#!/bin/bash
# The strong computer's time under load: STRONG copies of solo against the
# strong computer and one against the classic one (depth 4) play a match of
# a minute side by side in tmux, 8 passive balls at FPS frames a second, each
# recording its run; busy loops load the processors the copies run on. Then
# each recording says how long each search took (from its decision lines, or
# from the clock readings of an older format) and how late its frames came.
#   tools/think_under_load.sh SOLO FPS [STRONG [CPUS [HOGS [SECONDS]]]]
#   e.g. tools/think_under_load.sh build/bin/solo 30 4 0-3 4
# INFO=PROGRAM reads the recordings with another solo (an older one's --info
# says nothing of lateness); KEEP=PREFIX keeps them as PREFIX-NAME.zrec.
set -eu
solo=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fps=$2 strong=${3:-4} cpus=${4:-} hogs=${5:-0} seconds=${6:-60}
work=$(mktemp -d)
socket=zt-load-$$
pin() { if [ -n "$cpus" ]; then taskset -c "$cpus" "$@"; else "$@"; fi; }
hog_pids=()
cleanup() {
    tmux -L "$socket" kill-server 2>/dev/null || true
    for p in "${hog_pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
for ((h = 0; h < hogs; h++)); do pin sh -c 'while :; do :; done' & hog_pids+=($!); done
# 0..6 colours, speed, signs 10, passive, walls 10, 8 balls, nevtupik, a minute, no frag limit, depth 4.
minutes=$(( (seconds + 59) / 60 ))
settings=$(printf '0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n%d\r\n10\r\n0\r\n10\r\n8\r\n1\r\n%d\r\n0\r\n4\r\n' "$fps" "$minutes")
names=()
for ((c = 0; c < strong + 1; c++)); do
    name=strong$c options="--opponent strong"
    if [ $c -eq $strong ]; then name=classic options=""; fi
    mkdir -p "$work/$name"
    printf '%s' "$settings" > "$work/$name/gamma.zt1"
    names+=("$name")
    tmux -L "$socket" new-session -d -x 80 -y 50 -s "$name" -c "$work/$name" \
        "env -u HOME -u XDG_CONFIG_HOME taskset -c ${cpus:-0-$(($(nproc) - 1))} $solo $options --record run.zrec; sleep 600"
done
sleep 1
for name in "${names[@]}"; do tmux -L "$socket" send-keys -t "$name" Enter; done
sleep $((minutes * 60 + 2))
for name in "${names[@]}"; do tmux -L "$socket" send-keys -t "$name" Enter; done
sleep 1
for name in "${names[@]}"; do tmux -L "$socket" send-keys -t "$name" Down Enter; done
sleep 2
share_ms=$(awk -v f="$fps" 'BEGIN { printf "%.3f", 600 / f }')
for name in "${names[@]}"; do
    file=$work/$name/run.zrec
    [ -z "${KEEP:-}" ] || cp "$file" "$KEEP-$name.zrec"
    # Think times: a decision line's last field, or the span of a search's clock
    # readings (two or more among looks at the keys, between the frame's own).
    awk -v share="$share_ms" -v name="$name" '
        function hexfloat(s,   m, e, v, i, c, d, frac) {
            sub(/^0x/, "", s); split(s, part, "p"); e = part[2] + 0; m = part[1]; v = 0; frac = 0
            for (i = 1; i <= length(m); i++) { c = substr(m, i, 1); if (c == ".") { frac = 1; continue }
                d = index("0123456789abcdef", c) - 1; v = v * 16 + d; if (frac) e -= 4 }
            return v * 2 ^ e }
        # The frame reads the clock once more, right after the search, then tests
        # for a key (or waits for one): that reading is the frame'"'"'s, not the search'"'"'s.
        function close_block(kind) { if (kind ~ /^[nypk]$/) { last = before_last; readings-- }
            if (readings >= 2) think((last - first) * 1000); readings = 0 }
        function think(ms) { n++; if (ms > longest) longest = ms; if (ms > share) over++ }
        $1 == "s" { think($NF / 1000); next }
        $1 == "g" { next }
        $1 == "c" { v = hexfloat($2); if (readings == 0) first = v; before_last = last; last = v; readings++; next }
        $1 == "e" || $1 == "w" || $1 == "a" { next }
        { close_block($1) }
        END { printf "%-8s searches %5d  longest think %6.2f ms  over the %.1f ms share %3d\n", name, n, longest, share, over }
    ' "$file"
    "${INFO:-$solo}" --info "$file" | grep 'frames late' | sed "s/^ */$name: /" || echo "$name: --info failed"
done
