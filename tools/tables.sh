#!/bin/sh
# The computers' tables, each a run of the tournament: usage tools/tables.sh TOOL.
# MATCHES (default 200) and FRAMES (default 3000) set their size, JOBS the workers;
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
echo "== the strong computer on the machine's clock: its longest think against its share"
for speed in 10 30; do
  "$tool" --matches 8 --frames 300 --jobs 4 --real-clock --a strong --b classic:4 --speed $speed --balls 8
  echo
done
