#!/usr/bin/env bash
# The whole process of a headless race on each shipped track: 3 laps, 8 racers (the player and 7
# computer opponents). For each track: wall and CPU seconds, simulated race seconds per wall second, CPU
# milliseconds per racer per simulated second, peak memory, and the start-up time alone (loading the
# track and the first frame). Needs GNU time (the `time` package).
#
#   bench/race_process.sh [path/to/nitrolap]      (default: build/release/nitrolap)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/release/nitrolap}
[ -x "$bin" ] || { echo "no program at $bin (cmake --build --preset release)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)" >&2; exit 2; }
mapfile -t tracks < <("$bin" race --list | sed -n '/^tracks:/,/^vehicles:/p' | sed -n 's/^  \([^-]*[^ -]\).*/\1/p')
printf '%-16s %8s %8s %9s %8s %10s %8s %8s\n' track race_s wall_s cpu_s x_real ms/racer/s peak_MB start_s
for track in "${tracks[@]}"; do
  log=$(mktemp)
  /usr/bin/time -f 'TIME %e %U %S %M' "$bin" race --headless --quiet --track "$track" --laps 3 --opponents 7 \
    --seed 1 >/dev/null 2>"$log"
  line=$(grep 'race seconds in' "$log")
  race=$(echo "$line" | awk '{print $1}')
  start=$(echo "$line" | sed -n 's/.*start-up \([0-9.]*\) s.*/\1/p')
  racers=$(echo "$line" | sed -n 's/.*, \([0-9]*\) racers*$/\1/p')
  read -r wall user sys rss < <(grep '^TIME' "$log" | awk '{print $2, $3, $4, $5}')
  awk -v t="$track" -v race="$race" -v wall="$wall" -v user="$user" -v sys="$sys" -v rss="$rss" -v start="$start" \
      -v racers="$racers" 'BEGIN {
        cpu = user + sys
        printf "%-16s %8.1f %8.2f %9.2f %8.0f %10.3f %8.1f %8.2f\n", t, race, wall, cpu, race / wall,
               cpu * 1000 / (racers * race), rss / 1024, start }'
  rm -f "$log"
done
