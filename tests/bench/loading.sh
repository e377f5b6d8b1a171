#!/usr/bin/env bash
# Benchmark, not a test: loading the input at the cost of one read(2) per 128-byte block. The whole
# program (no printer to reach, so it loads the file and ends) beside a bare C loop of 128-byte
# reads and `wc -l`, on the same files: short CR LF lines, and one line without a line end. Each
# figure is the best wall time of RUNS alternating runs, its ratio to the bare loop, and the
# highest peak resident memory of those runs. The files live in a temporary folder, removed after.
# Usage: tests/bench/loading.sh PROGRAM BARE_READ [SHORT_MB [LONG_MB [RUNS]]]   (default 16 16 3)
set -euo pipefail
program=$1 bare=$2 short_mb=${3:-16} long_mb=${4:-16} runs=${5:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/pagerol-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/QEX"
input=$work/QEX/KVERT.TXT

now_us() { echo "${EPOCHREALTIME/./}"; }

# run_once NAME COMMAND...: one run; keeps NAME's best wall time (µs) with its CPU times, and the
# highest peak RSS (KiB).
declare -A best cpu peak
run_once() {
  local name=$1 start elapsed rss
  shift
  start=$(now_us)
  if ! /usr/bin/time -f '%U %S %M' -o "$work/rss" "$@" <"/dev/null" >/dev/null 2>"$work/err"; then
    echo "loading.sh: $name failed: $(cat "$work/err")" >&2
    exit 1
  fi
  elapsed=$(($(now_us) - start))
  # The program shows no box when it loads the file and finds no printer.
  if [ -s "$work/err" ]; then
    echo "loading.sh: $name said: $(cat "$work/err")" >&2
    exit 1
  fi
  local times
  read -r -a times < <(tail -n 1 "$work/rss")
  rss=${times[2]}
  if [ -z "${best[$name]:-}" ] || [ "$elapsed" -lt "${best[$name]}" ]; then
    best[$name]=$elapsed
    cpu[$name]="${times[0]} ${times[1]}"
  fi
  if [ -z "${peak[$name]:-}" ] || [ "$rss" -gt "${peak[$name]}" ]; then peak[$name]=$rss; fi
}

program_cmd=(env -u DISPLAY -u WAYLAND_DISPLAY -u LPDEST -u PRINTER PAGEROL_DRIVE_C="$work"
  CUPS_SERVER="$work/no-scheduler.sock" HOME="$work" "$program")

# measure TITLE: runs the three commands on the input, alternating, and prints their table.
measure() {
  best=() cpu=() peak=()
  local i
  for ((i = 1; i <= runs; i++)); do
    run_once pagerol "${program_cmd[@]}"
    run_once bare "$bare" "$input"
    run_once wc wc -l "$input"
  done
  echo "$1"
  printf '  %-28s %8s %7s %7s %7s %13s\n' command "best s" ratio "user s" "sys s" "peak RSS MiB"
  local name label
  for name in pagerol bare wc; do
    case $name in
      pagerol) label=pagerol ;;
      bare) label="bare 128-byte read(2) loop" ;;
      wc) label="wc -l" ;;
    esac
    awk -v l="$label" -v t="${best[$name]}" -v b="${best[bare]}" -v c="${cpu[$name]}" \
      -v m="${peak[$name]}" 'BEGIN { split(c, u, " ")
        printf "  %-28s %8.3f %7.2f %7.2f %7.2f %13.1f\n", l, t / 1e6, t / b, u[1], u[2], m / 1024 }'
  done
}

echo "best of $runs alternating runs each"
# What the program costs before and after loading: its start-up and end, on a file of one line.
printf 'x\r\n' >"$input"
for ((i = 1; i <= runs; i++)); do run_once pagerol "${program_cmd[@]}"; done
awk -v t="${best[pagerol]}" 'BEGIN { printf "pagerol on a one-line file (start-up and end): %.3f s\n", t / 1e6 }'
# Lines of 63 bytes with their CR LF (yes adds the LF).
line=$(printf '%-61s\r' 'Line of the loading benchmark')
{ yes "$line" || true; } | head -c $((short_mb << 20)) >"$input"
measure "short lines: $short_mb MiB, $(($(wc -l <"$input"))) lines of 63 bytes"

# One line without a line end: N bytes, and the memory it may take.
head -c $((long_mb << 20)) /dev/zero | tr '\0' x >"$input"
measure "one line: $long_mb MiB, no line end (peak RSS limit 1.25 N + 64 MiB = $((long_mb * 5 / 4 + 64)) MiB)"
