#!/bin/bash
# Records the catalogue's runs that need a real terminal, by playing the built
# programs in tmux: keys typed while the computer thinks, an ending signal, and
# duel's menu with typed numbers. Run make_catalogue.sh afterwards for the figures.
#   tests/recordings/record_in_tmux.sh build/bin
set -eu
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'tmux -L zt-record kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# play NAME PROGRAM SETTINGS-FILE-NAME SETTINGS-TEXT, then the keys: "k KEYS..." types,
# "s SECONDS" waits, "signal NAME" sends a signal to the program.
play() {
    local name=$1 program=$2 file=$3 text=$4
    shift 4
    rm -rf "$work/$name" && mkdir "$work/$name" && printf "$text" > "$work/$name/$file"
    tmux -L zt-record new-session -d -x 80 -y 50 -c "$work/$name" \
        "env -u HOME -u XDG_CONFIG_HOME $bin/$program --record run.zrec; sleep 60"
    sleep 1
    while [ $# -gt 0 ]; do
        case $1 in
        k) tmux -L zt-record send-keys "$2"; shift 2 ;;
        s) sleep "$2"; shift 2 ;;
        signal) pkill -"$2" -x "$program" -P "$(tmux -L zt-record display -p '#{pane_pid}')"; shift 2 ;;
        esac
    done
    sleep 1
    tmux -L zt-record kill-server
    cp "$work/$name/run.zrec" "$here/$name.zrec"
    echo "$name: $(wc -l < "$here/$name.zrec") lines, last: $(tail -1 "$here/$name.zrec")"
}

# Tree depth 12: each frame's search is long, and the keys typed meanwhile are
# looked at; F10 gives the search up, in two matches.
play solo-f10-while-thinking solo gamma.zt1 '0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n10\r\n1\r\n10\r\n4\r\n1\r\n0\r\n0\r\n12\r\n' \
    k Enter s 0.4 k Up s 1.2 k Left s 0.5 k F10 s 3 k Enter s 0.3 k Down s 0.3 k F10 s 2 k Down k Enter

# A match with a pause, ended by an interrupt signal.
play solo-ended-by-signal solo gamma.zt1 '0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n12\r\n15\r\n1\r\n8\r\n5\r\n1\r\n0\r\n0\r\n3\r\n' \
    k Enter s 0.7 k Up s 0.8 k Space s 1 k Space s 1 k Right s 1 signal INT

# duel's menu: the speed typed in (with a typing slip), a colour and a toggle
# changed; then a match of both players with help and F10, and quit.
play duel-in-terminal duel gamma.pal '0\r\n4\r\n2\r\n15\r\n14\r\n9\r\n10\r\n10\r\n0\r\n10\r\n3\r\n0\r\n0\r\n0\r\n' \
    k Down k Down k Right k Down k Down k Down k Down k Down k Down k Enter \
    k Down k Down k Enter s 0.3 k 1 k 7 k x k BSpace k Enter s 0.5 \
    k Up k Up k Up k Up k Up k Up k Up k Up k Up k Up s 0.5 k Enter \
    s 0.6 k w s 0.4 k Left s 0.5 k d s 0.5 k Down s 0.4 k F1 s 1 k Enter s 0.7 k s k Up s 1 k F10 \
    s 0.5 k Down k Enter
