#!/bin/sh
# The computers' tables, each a run of the tournament: usage tools/tables.sh TOOL.
# MATCHES (default 200) and FRAMES (default 3000) set their size, JOBS the workers,
# LADDER_MATCHES (default 100) the matches a pair of the ladder's round robin;
# every match lasts a minute of play: at 10 fps the tables play DEEP_MATCHES
# (default 100) of DEEP_FRAMES (default 600). A row of 200 such matches at 50 fps
# takes about five minutes on 15 cores.
set -e
tool=$1
jobs=${JOBS:-$(nproc)}
matches=${MATCHES:-200}
frames=${FRAMES:-3000}
run() { "$tool" --matches "$matches" --frames "$frames" --jobs "$jobs" "$@"; echo; }

echo "== strong against classic at depth 4, 50 fps (the strong thinks 12 ms a frame)"
for balls in 3 8; do
  for active in 0 1; do run --a strong --b classic:4 --speed 50 --balls $balls --active $active; done
done
echo "== strong against classic at depth 6, the deepest that keeps 10 fps at 3 and 8 balls"
for balls in 3 8; do
  "$tool" --matches "${DEEP_MATCHES:-100}" --frames "${DEEP_FRAMES:-600}" --jobs "$jobs" \
    --a strong --b classic:6 --speed 10 --balls $balls
  echo
done
echo "== against an idle and a random worm, strong and classic at depth 4, 50 fps"
for player in strong classic:4; do
  for other in idle random; do run --a $player --b $other --speed 50 --balls 3; done
done
echo "== with active balls, strong and classic at depth 4 against an idle worm: what the balls decide alone"
for player in strong classic:4; do
  for balls in 3 8; do run --a $player --b idle --speed 50 --balls $balls --active 1; done
done
echo "== level 9 against the strong computer as it judged before levels, and against a search-free challenger, 10 fps"
for other in baseline challenger; do run --a strong --b $other --speed 10 --frames "${DEEP_FRAMES:-600}"; done
echo "== more think time: the strong computer at 10 ms against 60 ms, 3 and 8 balls, 10 fps"
for balls in 3 8; do run --a strong:10 --b strong:60 --speed 10 --frames "${DEEP_FRAMES:-600}" --balls $balls; done
echo "== the ladder: levels 1, 3, 5, 7, 9 and the human-like player, a round robin rated by Elo, 10 fps"
"$tool" --round-robin level:1,level:3,level:5,level:7,level:9,human --matches "${LADDER_MATCHES:-100}" \
  --frames "${DEEP_FRAMES:-600}" --speed 10 --jobs "$jobs"
echo
echo "== the strong computer on the machine's clock: its longest think against its share"
for speed in 10 30; do
  "$tool" --matches 8 --frames 300 --jobs 4 --real-clock --a strong --b classic:4 --speed $speed --balls 8
  echo
done
