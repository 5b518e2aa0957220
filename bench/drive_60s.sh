#!/bin/sh
# Whole-process figures for 60 simulated seconds of 8 cars driving on the 20,000-triangle track mesh:
# wall time, CPU time (user + system) and peak memory, read from /usr/bin/time -v.
#   bench/drive_60s.sh [path/to/nitrolap_bench]   (default: build/release/nitrolap_bench)
set -eu
bench="${1:-build/release/nitrolap_bench}"
if [ ! -x "$bench" ]; then
    echo "drive_60s: no benchmark program at $bench (build the release preset first)" >&2
    exit 1
fi
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
/usr/bin/time -v -o "$report" "$bench" --benchmark_filter='^BM_Drive60s' >/dev/null
awk -F': ' '
    /Elapsed \(wall clock\) time/ { n = split($2, p, ":"); wall = (n == 3) ? p[1] * 3600 + p[2] * 60 + p[3] : p[1] * 60 + p[2] }
    /User time \(seconds\)/       { user = $2 }
    /System time \(seconds\)/     { sys = $2 }
    /Maximum resident set size/   { rss = $2 }
    END { printf "60 s drive, 8 cars: wall %.2f s, CPU %.2f s (user %.2f, system %.2f), peak memory %.1f MB\n",
                 wall, user + sys, user, sys, rss / 1024 }' "$report"
