#!/usr/bin/env bash
# Throughput and memory of starsign on piped input, against cat.
#
# One million tokens (the 372 keys in turn, every fourth token a near miss) are piped
# through the program, whose output goes into a pipe; cat writes the very same output
# bytes into the same kind of pipe. Runs are paired and alternated, and the median of the
# per-pair time ratios is reported. Peak memory is read by /usr/bin/time for a short run,
# the million-token run and a 200 MB token, to show that it stays flat. Instructions per
# token come from callgrind, which counts them exactly however busy the machine is: the
# count for 100,000 tokens less the count for one, divided by the difference.
#
# Usage: bench/throughput.sh [path/to/starsign] [pairs]
# Needs bc, GNU time (/usr/bin/time) and valgrind: apt-get install bc time valgrind
set -euo pipefail

for tool in bc /usr/bin/time valgrind; do
  command -v "$tool" >/dev/null || { echo "throughput.sh needs $tool" >&2; exit 2; }
done

starsign=$(realpath "${1:-build/starsign}")
pairs=${2:-11}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

months=(январь февраль март апрель май июнь июль август сентябрь октябрь ноябрь декабрь)
keys=()
for month in "${months[@]}"; do
  for day in $(seq 1 31); do keys+=("$day$month"); done
done
{
  i=0
  while ((i < 1000000)); do
    for key in "${keys[@]}"; do
      ((i % 4 == 3)) && echo "0$key" || echo "$key"
      ((++i < 1000000)) || break
    done
  done
} >"$work/tokens"
"$starsign" <"$work/tokens" >"$work/expected"

seconds() {  # seconds that "$@" takes, to the microsecond
  local start=$EPOCHREALTIME
  "$@"
  echo "$EPOCHREALTIME - $start" | bc -l
}
run_starsign() { cat "$work/tokens" | "$starsign" | cat >/dev/null; }
run_cat() { cat "$work/expected" | cat >/dev/null; }

ratios=()
for ((pair = 0; pair < pairs; pair++)); do
  program=$(seconds run_starsign)
  reference=$(seconds run_cat)
  ratios+=("$(echo "$program / $reference" | bc -l)")
  printf 'pair %2d: starsign %.3f s, cat %.3f s\n' "$pair" "$program" "$reference"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | sed -n "$(((pairs + 1) / 2))p")

peak() { /usr/bin/time -f %M "$starsign" <"$1" 2>&1 >/dev/null | tail -1; }
echo '21март' >"$work/short"
head -c $((200 << 20)) /dev/zero | tr '\0' 'x' >"$work/huge"

instructions() {  # instructions that starsign executes on the first $1 tokens
  head -n "$1" "$work/tokens" >"$work/part"
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$starsign" \
    <"$work/part" >/dev/null 2>"$work/valgrind.log"
  sed -n 's/^summary: //p' "$work/callgrind"
}
per_token=$((($(instructions 100001) - $(instructions 1)) / 100000))

printf 'tokens: %s, input %s bytes, output %s bytes\n' 1000000 \
  "$(stat -c %s "$work/tokens")" "$(stat -c %s "$work/expected")"
printf 'median time ratio starsign/cat over %d pairs: %.2f\n' "$pairs" "$median"
printf 'instructions per token (callgrind): %s\n' "$per_token"
printf 'peak memory (KiB): one token %s, a million tokens %s, one 200 MB token %s\n' \
  "$(peak "$work/short")" "$(peak "$work/tokens")" "$(peak "$work/huge")"
