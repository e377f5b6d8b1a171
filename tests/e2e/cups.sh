#!/usr/bin/env bash
# How the built program talks to CUPS: cups.sh CASE PROGRAM.
source "$(dirname "$0")/lib.sh"
case_name=$1
e2e_init "$2"

# printed_on QUEUE: the run printed one job TELA on QUEUE and none anywhere else.
printed_on() {
  [ $RC -eq 0 ] || fail "exit code $RC ($ERR)"
  [ -z "$ERR" ] || fail "unexpected box: $ERR"
  wait_jobs "$1" 1
  [ "$(job_attr "$1" IPP_JOB_NAME)" = TELA ] || fail "job name $(job_attr "$1" IPP_JOB_NAME)"
  [ "$(scheduler_job_count)" = 1 ] || fail "$(scheduler_job_count) jobs at the scheduler"
}

case "$case_name" in
  requests)  # a normal run asks the scheduler at most 8 things, the job included
    lab_start
    lab_add Office --default
    input_lines 24
    log="$LAB/log/access_log"
    before=$(wc -l <"$log")
    run_headless
    # The scheduler logs a request once it has answered it; the document is the last.
    for ((i = 0; i < 500; i++)); do
      tail -n +$((before + 1)) "$log" | grep -q Send-Document && break
      sleep 0.01
    done
    requests=$(tail -n +$((before + 1)) "$log" | awk '{print $(NF-1)}')
    count=$(grep -c . <<<"$requests")
    [ "$count" -le 8 ] || fail "$count requests: $(echo $requests)"
    printed_on Office
    pass "$count requests: $(echo $requests)"
    ;;
  default-source)  # the default as lp finds it, one source at a time
    lab_start
    lab_add Office --default
    lab_add Other
    input_lines 2
    mkdir -p "$HOME/.cups"
    # A Dest line only sets options of a queue: the scheduler's default stays the default.
    printf 'Dest Office sides=one-sided\n' >"$HOME/.cups/lpoptions"
    run_headless
    printed_on Office
    rm -f "$HOME/.cups/lpoptions" && "$PRINTLAB" stop "$LAB" >/dev/null
    for source in LPDEST PRINTER user-lpoptions system-lpoptions; do
      lab_start
      lab_add Office --default
      lab_add Other
      case $source in
        LPDEST | PRINTER) export "$source=Other" ;;
        user-lpoptions) mkdir -p "$HOME/.cups" && printf 'Default Other\n' >"$HOME/.cups/lpoptions" ;;
        system-lpoptions) printf 'Default Other\n' >"$CUPS_SERVERROOT/lpoptions" ;;
      esac
      [ "$(lpstat -d)" = "system default destination: Other" ] || fail "lp disagrees: $(lpstat -d)"
      run_headless
      printed_on Other
      unset LPDEST PRINTER
      "$PRINTLAB" stop "$LAB" >/dev/null
    done
    pass "Dest line: Office; LPDEST, PRINTER, user and system lpoptions Default: Other"
    ;;
  *) fail "unknown case $case_name" ;;
esac
