#!/bin/sh
# Runs the benchmarks of a build's bench folder, each printing its own figures, then
# prints one table of the figures that have a floor and a goal: today's figure (median
# and best of its runs), the floor measured in the same runs, the goal, whether the
# median meets it and the load averages the runs were taken at.
#   bench/table.sh BUILD/bench [NAME...]   (names: only those benchmarks, e.g. sim_bench)
set -u
dir=$1
shift
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
status=0
if [ $# -gt 0 ]; then
  benches=$(for n in "$@"; do printf '%s/%s\n' "$dir" "$n"; done)
else
  benches=$(find "$dir" -maxdepth 1 -type f -perm -u+x -name '*bench*' | sort)
fi
for b in $benches; do
  [ -f "$b" ] && [ -x "$b" ] || { echo "no benchmark $b"; status=1; continue; }
  echo "== $(basename "$b")  (load $(cut -d' ' -f1-3 /proc/loadavg))"
  # The rows go to the table; every other line is shown as it comes.
  "$b" | while IFS= read -r line; do
    case $line in
      @row*) printf '%s\n' "$line" >> "$rows" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done
done
echo
echo "| figure | now: median (best, runs) | floor | goal | met | load |"
echo "|---|---|---|---|---|---|"
cut -f2- "$rows" | awk -F '\t' '{ printf "| %s | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6 }'
grep -q "	NO	" "$rows" && status=1
exit $status
