#!/usr/bin/env bash
# Throughput and memory of starsign on piped input, against cat.
#
# One million tokens (the 372 keys in turn, every fourth token a near miss) are piped
# through the program, `cat in | starsign | cat`, and cat writes the very same output bytes
# into the same kind of pipe, `cat out | cat`. Runs are paired, which of the two goes first
# alternating, and for each pair two ratios are taken: of the wall-clock times, and of the
# CPU time (user and system) of the whole pipeline, every process of it, which is the cost
# that does not hide behind the other processes' waits. The medians are reported with the
# quartiles and extremes, as the machine is noisy.
#
# Instructions come from callgrind, which counts them exactly however busy the machine is:
# per token, the count for 100,000 tokens less the count for one, divided by the
# difference, for the tokens a line each and again with 1 to 64 white-space bytes after each
# token instead (drawn from the six at random, from a fixed seed); at start, the count for
# empty input, beside that of an empty C++ program built with the very same flags
# (bench/empty_program), which is what the dynamic loader and the C++ runtime cost anyway.
# Peak memory is read by /usr/bin/time for a short run, the million-token run and a 200 MB
# token, to show that it stays flat. The sizes of the writes into the output pipe come from
# strace, on the run of 100,001 tokens.
#
# Usage: bench/throughput.sh [path/to/starsign] [pairs]
# Needs bc, GNU time (/usr/bin/time), valgrind, strace, cmake, awk and a C++ compiler:
#   apt-get install bc time valgrind strace cmake g++
set -euo pipefail

for tool in bc /usr/bin/time valgrind strace cmake awk; do
  command -v "$tool" >/dev/null || { echo "throughput.sh needs $tool" >&2; exit 2; }
done

starsign=$(realpath "${1:-build/starsign}")
pairs=${2:-31}
bench=$(dirname "$(realpath "$0")")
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

run_starsign() { cat "$work/tokens" | "$starsign" | cat >/dev/null; }
run_cat() { cat "$work/expected" | cat >/dev/null; }

# Prints "wall-clock CPU" seconds of "$@": CPU is user and system time of every process
# the shell waited for, to the millisecond.
measure() {
  local TIMEFORMAT='%3R %3U %3S' times
  times=$({ time "$@"; } 2>&1)
  read -r real user system <<<"$times"
  echo "$real $(echo "$user + $system" | bc -l)"
}

time_ratios=()
cpu_ratios=()
for ((pair = 0; pair < pairs; pair++)); do
  if ((pair % 2 == 0)); then
    read -r program_time program_cpu < <(measure run_starsign)
    read -r cat_time cat_cpu < <(measure run_cat)
  else
    read -r cat_time cat_cpu < <(measure run_cat)
    read -r program_time program_cpu < <(measure run_starsign)
  fi
  time_ratios+=("$(echo "$program_time / $cat_time" | bc -l)")
  cpu_ratios+=("$(echo "$program_cpu / $cat_cpu" | bc -l)")
  printf 'pair %2d: starsign %.3f s (CPU %.3f s), cat %.3f s (CPU %.3f s)\n' "$pair" \
    "$program_time" "$program_cpu" "$cat_time" "$cat_cpu"
done

# "median (quartiles, extremes)" of the numbers given.
spread() {
  local sorted count
  mapfile -t sorted < <(printf '%s\n' "$@" | sort -g)
  count=${#sorted[@]}
  printf '%.2f (quartiles %.2f-%.2f, all %.2f-%.2f)' "${sorted[count / 2]}" \
    "${sorted[count / 4]}" "${sorted[(3 * count) / 4]}" "${sorted[0]}" "${sorted[count - 1]}"
}

peak() { /usr/bin/time -f %M "$starsign" <"$1" 2>&1 >/dev/null | tail -1; }
echo '21март' >"$work/short"
head -c $((200 << 20)) /dev/zero | tr '\0' 'x' >"$work/huge"

instructions() {  # instructions that "$@" executes on the input $work/part
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$@" \
    <"$work/part" >/dev/null 2>"$work/valgrind.log"
  sed -n 's/^summary: //p' "$work/callgrind"
}
on_tokens() {  # the first $1 tokens as input
  head -n "$1" "$work/tokens" >"$work/part"
}
on_spaced() {  # the first $1 tokens as input, each followed by 1 to 64 white-space bytes
  head -n "$1" "$work/tokens" | awk 'BEGIN { srand(20); split("32 9 10 11 12 13", space, " ") }
    { printf "%s", $0; n = 1 + int(rand() * 64)
      for (i = 0; i < n; i++) printf "%c", space[1 + int(rand() * 6)] }' >"$work/part"
}
on_tokens 100001
many=$(instructions "$starsign")
# The writes to standard output: how many, and the median size and the largest.
strace -qq -e trace=write -e signal=none -o "$work/writes" "$starsign" <"$work/part" | cat >/dev/null
mapfile -t write_sizes < <(sed -n 's/^write(1, .* = \([0-9]*\)$/\1/p' "$work/writes" | sort -n)

on_tokens 1
one=$(instructions "$starsign")
per_token=$(((many - one) / 100000))
on_spaced 100001
many=$(instructions "$starsign")
on_spaced 1
one=$(instructions "$starsign")
per_spaced_token=$(((many - one) / 100000))

cmake -S "$bench/empty_program" -B "$work/empty_program" >"$work/empty_program.log" 2>&1 &&
  cmake --build "$work/empty_program" >>"$work/empty_program.log" 2>&1 ||
  { cat "$work/empty_program.log" >&2; exit 1; }
: >"$work/part"
startup=$(instructions "$starsign")
empty_program=$(instructions "$work/empty_program/empty_program")
millions() { echo "scale=2; $1 / 1000000" | bc -l | sed 's/^\./0./'; }

printf 'tokens: %s, input %s bytes, output %s bytes\n' 1000000 \
  "$(stat -c %s "$work/tokens")" "$(stat -c %s "$work/expected")"
printf 'time ratio starsign/cat over %d pairs: %s\n' "$pairs" "$(spread "${time_ratios[@]}")"
printf 'CPU ratio starsign/cat over %d pairs:  %s\n' "$pairs" "$(spread "${cpu_ratios[@]}")"
printf 'instructions per token (callgrind): %s\n' "$per_token"
printf 'instructions per token, 1-64 white-space bytes after each (callgrind): %s\n' \
  "$per_spaced_token"
printf 'instructions at start, empty input (callgrind): %s M, %s M above an empty C++ program (%s M)\n' \
  "$(millions "$startup")" "$(millions $((startup - empty_program)))" "$(millions "$empty_program")"
printf 'pipe writes for 100,001 tokens: %d, median %s bytes, largest %s bytes\n' \
  "${#write_sizes[@]}" "${write_sizes[${#write_sizes[@]} / 2]}" "${write_sizes[-1]}"
printf 'peak memory (KiB): one token %s, a million tokens %s, one 200 MB token %s\n' \
  "$(peak "$work/short")" "$(peak "$work/tokens")" "$(peak "$work/huge")"
