#!/usr/bin/env bash
# Benchmark, not a test: the program's conversation with CUPS beside `lp -t TELA -o raw FILE`'s,
# at the print lab's scheduler (its access log has one line per IPP request). Prints the requests
# of one run of each, then the client time (start to exit) of paired runs, one of each in turn,
# and the program's time with no scheduler at all (loading Qt and the fonts), which no change to the
# conversation can go below.
# Usage: tests/bench/cups_requests.sh [build/pagerol] [PAIRS]
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "${1:-build/pagerol}"
pairs=${2:-20}
lab_start
lab_add Office --default
input_lines 24
ACCESS_LOG="$LAB/log/access_log"

log_lines() { wc -l <"$ACCESS_LOG"; }
# requests_of CMD...: runs CMD once and prints the IPP operations it asked for, one a line.
requests_of() {
  local before i
  before=$(log_lines)
  "$@" </dev/null >/dev/null 2>&1
  # The scheduler logs a request once it has answered it; the last one is the document.
  for ((i = 0; i < 500; i++)); do
    tail -n +$((before + 1)) "$ACCESS_LOG" | grep -q Send-Document && break
    sleep 0.01
  done
  tail -n +$((before + 1)) "$ACCESS_LOG" | awk '{print $(NF-1)}'
}
program() { env -u DISPLAY -u WAYLAND_DISPLAY PAGEROL_DRIVE_C="$DRIVE" "$PROGRAM"; }
lp_file() { lp -t TELA -o raw "$DRIVE/QEX/KVERT.TXT"; }

program_requests=$(requests_of program)
lp_requests=$(requests_of lp_file)

# Client time in microseconds, from the shell's clock (no extra process around the client).
now_us() { local t=${EPOCHREALTIME/./}; echo "$t"; }
declare -a program_us lp_us floor_us
for ((i = 0; i < pairs; i++)); do
  start=$(now_us); program </dev/null >/dev/null 2>&1; end=$(now_us)
  program_us+=($((end - start)))
  # The program's own floor: the same run with no scheduler to ask (it prints nothing).
  start=$(now_us); CUPS_SERVER="$WORK/none.sock" program </dev/null >/dev/null 2>&1; end=$(now_us)
  floor_us+=($((end - start)))
  start=$(now_us); lp_file </dev/null >/dev/null 2>&1; end=$(now_us)
  lp_us+=($((end - start)))
done
median_ms() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {m = NR % 2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2; printf "%.1f", m/1000}'; }
mean_ms() { printf '%s\n' "$@" | awk '{s+=$1} END {printf "%.1f", s/NR/1000}'; }
pm=$(median_ms "${program_us[@]}")
lm=$(median_ms "${lp_us[@]}")

printf 'CUPS requests of one run, and client time over %d paired runs (24-line input):\n\n' "$pairs"
printf '| Client | IPP requests | Median ms | Mean ms |\n|---|---|---|---|\n'
printf '| pagerol | %d | %s | %s |\n' "$(grep -c . <<<"$program_requests")" "$pm" "$(mean_ms "${program_us[@]}")"
printf '| lp -t TELA -o raw FILE | %d | %s | %s |\n' "$(grep -c . <<<"$lp_requests")" "$lm" "$(mean_ms "${lp_us[@]}")"
printf '| pagerol, no scheduler (its floor) | 0 | %s | %s |\n' "$(median_ms "${floor_us[@]}")" "$(mean_ms "${floor_us[@]}")"
printf '\nMedian ratio pagerol / lp: %s\n' "$(awk -v a="$pm" -v b="$lm" 'BEGIN {printf "%.2f", a / b}')"
printf '\npagerol asks: %s\n' "$(echo $program_requests)"
printf 'lp asks:      %s\n' "$(echo $lp_requests)"
