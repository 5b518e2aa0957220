#!/usr/bin/env bash
# Soak test: N random headless races (track, race type, laps 1-3, opponents 0-7, difficulty, seed), each
# of which must exit cleanly, end by the rules and never see a position that is not a number. Meant for
# the sanitizer build, where a memory error or undefined behaviour stops the run.
#
#   tools/soak_races.sh [N] [path/to/nitrolap]     (defaults: 200, build/asan/nitrolap)
#   SOAK_SEED=7 tools/soak_races.sh 20             (another sequence of races)
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-200}
bin=${2:-build/asan/nitrolap}
[ -x "$bin" ] || { echo "soak: no program at $bin (build it first)" >&2; exit 2; }
RANDOM=${SOAK_SEED:-1}
mapfile -t tracks < <("$bin" race --list | sed -n '/^tracks:/,/^vehicles:/p' | sed -n 's/^  \([^-]*[^ -]\).*/\1/p')
types=(Circuit LapKnockout TimeTrial SpeedTrap Checkpoints Elimination Drift)
difficulties=(Easy Medium Hard)
vehicles=(CAR_1 CAR_2 CAR_3 CAR_4)
[ ${#tracks[@]} -gt 0 ] || { echo "soak: no tracks listed" >&2; exit 2; }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
failed=0
for ((i = 1; i <= n; i++)); do
  track=${tracks[RANDOM % ${#tracks[@]}]}
  type=${types[RANDOM % ${#types[@]}]}
  laps=$((RANDOM % 3 + 1))
  opponents=$((RANDOM % 8))
  difficulty=${difficulties[RANDOM % 3]}
  vehicle=${vehicles[RANDOM % 4]}
  seed=$RANDOM
  args=(race --headless --quiet --json --track "$track" --type "$type" --laps "$laps" --opponents "$opponents"
        --difficulty "$difficulty" --vehicle "$vehicle" --seed "$seed")
  start=$(date +%s)
  if ! "$bin" "${args[@]}" >"$out" 2>"$err"; then
    echo "soak $i/$n FAILED (exit code): nitrolap ${args[*]}"; sed 's/^/    /' "$err" | tail -20; failed=$((failed + 1)); continue
  fi
  if ! grep -q '"ended": true' "$out"; then
    echo "soak $i/$n FAILED (did not end): nitrolap ${args[*]}"; failed=$((failed + 1)); continue
  fi
  if grep -qi 'nan\|not a number' "$err"; then
    echo "soak $i/$n FAILED (NaN): nitrolap ${args[*]}"; sed 's/^/    /' "$err" | tail -5; failed=$((failed + 1)); continue
  fi
  echo "soak $i/$n ok in $(( $(date +%s) - start )) s: $track, $type, $laps laps, $opponents opponents, $difficulty, $vehicle, seed $seed"
done
echo "soak: $((n - failed)) of $n races ended cleanly"
[ "$failed" -eq 0 ]
