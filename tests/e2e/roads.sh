#!/usr/bin/env bash
# The program's roads run headless, as from cron or a terminal: roads.sh CASE PROGRAM.
source "$(dirname "$0")/lib.sh"
case_name=$1
e2e_init "$2"

case "$case_name" in
  normal)  # a default printer and 24 lines of 30: one job TELA with the first 24 rows in order
    lab_start
    lab_add Office --default
    input_lines 30
    run_headless
    [ $RC -eq 0 ] || fail "exit code $RC"
    [ -z "$ERR" ] || fail "unexpected output: $ERR"
    wait_jobs Office 1
    [ "$(job_attr Office IPP_JOB_NAME)" = TELA ] || fail "job name $(job_attr Office IPP_JOB_NAME)"
    text=$(pdftotext -layout "$(job_document Office)" - | sed 's/[[:space:]]*$//' | grep -v '^$')
    expected=$(for i in $(seq 1 24); do printf 'Line %02d of the list\n' "$i"; done)
    [ "$text" = "$expected" ] || fail "printed rows differ: $text"
    pdftoppm -r 100 -png -singlefile "$(job_document Office)" "$ARTIFACTS/printed-page"
    pass "one job TELA with rows 1..24"
    ;;
  one-line)
    lab_start
    lab_add Office --default
    input_lines 1
    run_headless
    [ $RC -eq 0 ] || fail "exit code $RC"
    wait_jobs Office 1
    pages=$(pdfinfo "$(job_document Office)" | sed -n 's/^Pages: *//p')
    [ "$pages" = 1 ] || fail "pages: $pages"
    pass "one line, one job of one page"
    ;;
  missing-input)  # "File not found." and no job at all
    lab_start
    lab_add Office --default
    run_headless
    [ $RC -eq 0 ] || fail "exit code $RC"
    [ "$ERR" = "pagerol: File not found." ] || fail "box: $ERR"
    sleep 1
    [ "$(scheduler_job_count)" = 0 ] || fail "a job was made"
    pass "File not found., nothing printed"
    ;;
  no-printer)  # no box, no job, exit 0
    lab_start
    input_lines 3
    run_headless
    [ $RC -eq 0 ] || fail "exit code $RC"
    [ -z "$ERR" ] || fail "unexpected output: $ERR"
    pass "no printer: silent, exit 0"
    ;;
  no-scheduler)  # no CUPS to reach at all counts as no printer
    input_lines 3
    export CUPS_SERVER="$WORK/missing.sock" HOME="$WORK" && unset LPDEST PRINTER
    run_headless
    [ $RC -eq 0 ] || fail "exit code $RC"
    [ -z "$ERR" ] || fail "unexpected output: $ERR"
    pass "no scheduler: silent, exit 0"
    ;;
  no-default)  # printers without a default: one box, the input never read, nothing printed
    lab_start
    lab_add Office
    lab_add Hall
    run_headless  # no input file: a second box would show it had been opened
    [ $RC -eq 0 ] || fail "exit code $RC"
    [ "$ERR" = "pagerol: There is no default printer currently selected." ] || fail "box: $ERR"
    [ "$(scheduler_job_count)" = 0 ] || fail "a job was made"
    pass "no default printer: one box, input untouched"
    ;;
  rejected)  # the default queue refuses jobs: the scheduler's message in a box, exit 0
    lab_start
    lab_add Office --default
    "$PRINTLAB" reject "$LAB" Office
    input_lines 3
    run_headless
    [ $RC -eq 0 ] || fail "exit code $RC"
    [[ "$ERR" == pagerol:* ]] || fail "no box: $ERR"
    [ "$(echo "$ERR" | wc -l)" = 1 ] || fail "more than one box: $ERR"
    [ "$(job_count Office)" = 0 ] || fail "the printer received a job"
    pass "refused job reported: $ERR"
    ;;
  no-a4)  # a printer without A4: its own default paper (Letter), portrait, one copy
    lab_start
    lab_add Letter --default --no-a4
    input_lines 2
    run_headless
    [ $RC -eq 0 ] && [ -z "$ERR" ] || fail "rc $RC: $ERR"
    wait_jobs Letter 1
    [[ "$(job_attr Letter IPP_MEDIA_COL)" == *"x-dimension=21590 y-dimension=27940"* ]] ||
      fail "not Letter: $(job_attr Letter IPP_MEDIA_COL)"
    # The printer's record leaves out copies and orientation; the scheduler keeps what was asked.
    [ "$(scheduler_job_attr copies)" = 1 ] || fail "copies $(scheduler_job_attr copies)"
    orientation=$(scheduler_job_attr orientation-requested)
    [ "$orientation" = portrait ] || fail "orientation '$orientation'"
    page=$(pdfinfo "$(job_document Letter)" | sed -n 's/^Page size: *//p')
    [[ "$page" == "612 x 792 pts"* ]] || fail "page size $page"
    [ "$(job_attr Letter IPP_SIDES)" != two-sided-short-edge ] || fail "two-sided"
    pass "Letter printer: Letter portrait page, one copy, one-sided"
    ;;
  a4-duplex)  # an A4 printer whose own default is two-sided: A4, two-sided short edge
    lab_start
    lab_add Duplex --default --duplex-default
    input_lines 2
    run_headless
    [ $RC -eq 0 ] && [ -z "$ERR" ] || fail "rc $RC: $ERR"
    wait_jobs Duplex 1
    [[ "$(job_attr Duplex IPP_MEDIA_COL)" == *"x-dimension=21000 y-dimension=29700"* ]] ||
      fail "not A4: $(job_attr Duplex IPP_MEDIA_COL)"
    [ "$(job_attr Duplex IPP_SIDES)" = two-sided-short-edge ] || fail "sides $(job_attr Duplex IPP_SIDES)"
    page=$(pdfinfo "$(job_document Duplex)" | sed -n 's/^Page size: *//p')
    [[ "$page" == "595.28 x 841.89 pts"* ]] || fail "page size $page"
    pass "two-sided default: A4, two-sided short edge"
    ;;
  bytes)  # bytes print as Windows-1252 characters, one cell each, TAB and NUL included
    lab_start
    lab_add Office --default
    printf 'caf\xe9 \xff\r\nAB\tC\x00D\r\n' >"$DRIVE/QEX/KVERT.TXT"
    run_headless
    [ $RC -eq 0 ] && [ -z "$ERR" ] || fail "rc $RC: $ERR"
    wait_jobs Office 1
    words=$(pdftotext -bbox "$(job_document Office)" - | sed -n 's/.*xMin="\([0-9.]*\)".*>\(.*\)<\/word>/\1 \2/p')
    echo "$words"
    grep -q ' café$' <<<"$words" || fail "é not printed"
    grep -q ' ÿ$' <<<"$words" || fail "ÿ not printed"
    # Each later character keeps its own 6-pt cell: C is the 4th byte, D the 6th, of the row.
    x0=$(awk '$2 == "AB" {print $1}' <<<"$words")
    xc=$(awk '$2 ~ /^C/ {print $1}' <<<"$words")
    xd=$(awk '$2 ~ /D$/ {print $1}' <<<"$words")
    [ -n "$x0" ] && [ -n "$xc" ] && [ -n "$xd" ] || fail "row not found: $words"
    awk -v a="$x0" -v c="$xc" -v d="$xd" 'BEGIN { exit !((c - a - 18) ^ 2 < 0.01 && (d - a - 30) ^ 2 < 0.25) }' ||
      fail "cells moved: AB at $x0, C at $xc, D at $xd"
    pass "é, ÿ, TAB and NUL in their cells"
    ;;
  terminal-box)  # on a terminal the box waits for Enter; then the run goes on and ends by itself
    export CUPS_SERVER="$WORK/missing.sock" HOME="$WORK" && unset LPDEST PRINTER
    env -u DISPLAY -u WAYLAND_DISPLAY PAGEROL_DRIVE_C="$DRIVE" "$PY" "$E2E_DIR/pty_drive.py" "$PROGRAM" \
      "expect:pagerol: File not found." waiting "send:\r" exit:0 || fail "on a terminal"
    pass "the box waited for Enter"
    ;;
  terminal-form)  # the launcher left on screen waits for a line after its box; Ctrl-D closes it
    lab_start
    lab_add Office
    env -u DISPLAY -u WAYLAND_DISPLAY PAGEROL_DRIVE_C="$DRIVE" "$PY" "$E2E_DIR/pty_drive.py" "$PROGRAM" \
      "expect:pagerol: There is no default printer currently selected." waiting "send:\r" waiting eof exit:0 ||
      fail "on a terminal"
    pass "the box waited for Enter, the form for the end of input"
    ;;
  *) fail "unknown case $case_name" ;;
esac
