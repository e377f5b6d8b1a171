#!/usr/bin/env bash
# Loading failures through the built program, with real faults: loading.sh CASE PROGRAM. Each case
# checks the box, what was printed after it, and that the input file was left unchanged.
source "$(dirname "$0")/lib.sh"
case_name=$1
e2e_init "$2"
lab_start
lab_add Office --default
input="$DRIVE/QEX/KVERT.TXT"

case "$case_name" in
  missing-folder)
    rmdir "$DRIVE/QEX"
    run_headless
    expect_box "Invalid filename."
    expect_no_job
    ;;
  folder-at-path)
    mkdir "$input"
    run_headless
    expect_box "File access denied."
    expect_no_job
    ;;
  no-permission)  # an ordinary user who may not read the file
    input_lines 5
    chmod 600 "$input"
    before=$(input_fingerprint)
    set +e
    ERR=$(env -u DISPLAY -u WAYLAND_DISPLAY PAGEROL_DRIVE_C="$DRIVE" HOME="$WORK" \
      setpriv --reuid=nobody --regid=nogroup --clear-groups timeout 60 "$PROGRAM" </dev/null 2>&1 >/dev/null)
    RC=$?
    set -e
    expect_box "File access denied."
    [ "$(input_fingerprint)" = "$before" ] || fail "the input file changed"
    ;;
  whole-lock)  # another program holds the whole file locked
    input_lines 5
    before=$(input_fingerprint)
    hold_lock "$input" whole
    run_headless
    release_lock
    expect_box "I/O error 32."
    expect_no_job
    [ "$(input_fingerprint)" = "$before" ] || fail "the input file changed"
    ;;
  range-lock)  # another program has locked bytes 200..299: the block from 128 fails, 6 lines kept
    input_lines 30
    before=$(input_fingerprint)
    hold_lock "$input" 200 100
    run_headless
    release_lock
    expect_box "I/O error 33."
    wait_jobs Office 1
    [ "$(printed_rows Office)" = "$(expected_rows 1 6)" ] || fail "printed: $(printed_rows Office)"
    [ "$(input_fingerprint)" = "$before" ] || fail "the input file changed"
    ;;
  range-lock-rejected)  # loading and printing both fail, on a terminal: two boxes in order, each
    # waiting for Enter, then the report form stays until the end of input
    input_lines 30
    "$PRINTLAB" reject "$LAB" Office
    hold_lock "$input" 200 100
    env -u DISPLAY -u WAYLAND_DISPLAY PAGEROL_DRIVE_C="$DRIVE" "$PY" "$E2E_DIR/pty_drive.py" "$PROGRAM" \
      "expect:pagerol: I/O error 33." waiting "absent:accepting" "send:\r" \
      'expect:pagerol: Destination "Office" is not accepting jobs.' waiting "send:\r" waiting eof exit:0 ||
      fail "on a terminal"
    release_lock
    [ "$(job_count Office)" = 0 ] || fail "the printer received a job"
    ;;
  case-insensitive)  # the names on disk in lower case are found
    input_lines 2
    mv "$DRIVE/QEX" "$DRIVE/qex"
    mv "$DRIVE/qex/KVERT.TXT" "$DRIVE/qex/kvert.txt"
    run_headless
    [ $RC -eq 0 ] && [ -z "$ERR" ] || fail "rc $RC: $ERR"
    wait_jobs Office 1
    [ "$(printed_rows Office)" = "$(expected_rows 1 2)" ] || fail "printed: $(printed_rows Office)"
    ;;
  huge-line)  # one line larger than the memory the program may use
    case "$PROGRAM" in *asan*) echo "skipped: the sanitizer's shadow memory cannot start under the limit"; exit 77 ;; esac
    truncate -s 8G "$input"
    set +e
    ERR=$(ulimit -v 1048576; env -u DISPLAY -u WAYLAND_DISPLAY PAGEROL_DRIVE_C="$DRIVE" timeout 120 "$PROGRAM" </dev/null 2>&1 >/dev/null)
    RC=$?
    set -e
    expect_box "Out of memory."
    expect_no_job
    ;;
  read-fail-10 | read-fail-30 | open-emfile)  # device errors from a FUSE file system
    [ -e /dev/fuse ] && [ "$(id -u)" -eq 0 ] && [ -x "${FAULTFS:-}" ] ||
      { echo "skipped: needs /dev/fuse, root and the faultfs file system"; exit 77; }
    # 70-byte lines: the fetch at 640 is the first one line 10 needs, the one at 2048 line 30's.
    for i in $(seq 1 40); do printf '%-68s\r\n' "$(printf 'Line %02d of the list' "$i")"; done >"$WORK/content"
    case "$case_name" in
      read-fail-10) fault=(--fail-read-at 640 --errno EIO) box="I/O error 30." rows=9 ;;
      read-fail-30) fault=(--fail-read-at 2048 --errno EIO) box="I/O error 30." rows=24 ;;
      open-emfile) fault=(--fail-open EMFILE) box="Too many open files." rows=0 ;;
    esac
    set +e
    ERR=$(env -u DISPLAY -u WAYLAND_DISPLAY "$E2E_DIR/../platform/rtl/with-faultfs" --content "$WORK/content" \
      "${fault[@]}" -- timeout 60 "$PROGRAM" </dev/null 2>&1 >/dev/null)
    RC=$?
    set -e
    expect_box "$box"
    if [ "$rows" -eq 0 ]; then
      expect_no_job
    else
      wait_jobs Office 1
      [ "$(printed_rows Office)" = "$(expected_rows 1 "$rows")" ] || fail "printed: $(printed_rows Office)"
    fi
    ;;
  *) fail "unknown case $case_name" ;;
esac
pass "$case_name"
