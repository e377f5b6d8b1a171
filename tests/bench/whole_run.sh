#!/usr/bin/env bash
# Benchmark, not a test: the whole run of the program (start to exit, job in the scheduler) beside
# `head -n 24 FILE | lp -t TELA` against the same print lab, with the program's peak memory.
# Usage: tests/bench/whole_run.sh [build/pagerol] [RUNS]
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "${1:-build/pagerol}"
runs=${2:-10}
lab_start
lab_add Office --default
input_lines 1000

# ms_since START_NS: milliseconds from START_NS to now.
ms_since() { echo $((($(date +%s%N) - $1) / 1000000)); }
# wait_scheduler_jobs N: until the scheduler holds N jobs.
wait_scheduler_jobs() { while [ "$(scheduler_job_count)" -lt "$1" ]; do sleep 0.01; done; }

total_program=0
total_lp=0
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s%N)
  env -u DISPLAY PAGEROL_DRIVE_C="$DRIVE" /usr/bin/time -f '%M' -o "$WORK/rss" "$PROGRAM" </dev/null >/dev/null 2>&1
  wait_scheduler_jobs $((2 * i - 1))
  total_program=$((total_program + $(ms_since "$start")))

  start=$(date +%s%N)
  # The lab has no text filter: the lines go out raw, which is the least lp can do.
  head -n 24 "$DRIVE/QEX/KVERT.TXT" | lp -d Office -t TELA -o raw >/dev/null
  wait_scheduler_jobs $((2 * i))
  total_lp=$((total_lp + $(ms_since "$start")))
done
printf 'runs: %d, input: 1000 lines\n' "$runs"
printf 'pagerol:               %5d ms a run, peak memory %d KiB\n' $((total_program / runs)) "$(cat "$WORK/rss")"
printf 'head -n 24 | lp -t TELA -o raw: %5d ms a run\n' $((total_lp / runs))
