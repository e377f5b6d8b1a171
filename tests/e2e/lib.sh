# Shared steps of the end-to-end tests: a print lab, a drive C: with an input file, the program run
# headless or under Xvfb, and checks on what it printed. Source it; call e2e_init first.
set -euo pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PRINTLAB="$E2E_DIR/../lab/printlab"
PY=/usr/bin/python3

e2e_init() {  # e2e_init PROGRAM
  PROGRAM=$1
  WORK=$(mktemp -d /tmp/pagerol-e2e.XXXXXX)
  chmod 755 "$WORK"
  LAB="$WORK/lab"
  DRIVE="$WORK/drive"
  ARTIFACTS="${E2E_ARTIFACTS:-$(dirname "$PROGRAM")/test-artifacts}"
  mkdir -p "$DRIVE/QEX" "$ARTIFACTS"
  XVFB_PID=
  LOCKER_PID=
  trap e2e_cleanup EXIT
}

e2e_cleanup() {  # e2e_cleanup [RC]: the exit trap; RC defaults to the status the script ends with
  local rc=${1:-$?}
  # A program still running (a failed check) ends before its display does.
  [ -n "${PROGRAM_PID:-}" ] && kill "$PROGRAM_PID" 2>/dev/null || true
  release_lock
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  if [ -n "${ATSPI_PID:-}" ]; then
    pkill -P "$ATSPI_PID" 2>/dev/null || true
    kill "$ATSPI_PID" 2>/dev/null || true
  fi
  [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null || true
  [ -d "$LAB" ] && "$PRINTLAB" stop "$LAB" >/dev/null 2>&1 || true
  if [ $rc -ne 0 ] && [ $rc -ne 77 ]; then
    echo "---- failed; work dir $WORK kept"
  else
    rm -rf "$WORK"
  fi
  exit $rc
}

fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "ok: $*"; }

lab_start() { "$PRINTLAB" start "$LAB" >/dev/null; eval "$("$PRINTLAB" env "$LAB")"; }
lab_add() { "$PRINTLAB" add "$LAB" "$@" >/dev/null; }

# input_lines N: KVERT.TXT with N CR LF lines "Line 01 ..." in file order.
input_lines() {
  local n=$1 i
  : >"$DRIVE/QEX/KVERT.TXT"
  for ((i = 1; i <= n; i++)); do printf 'Line %02d of the list\r\n' "$i" >>"$DRIVE/QEX/KVERT.TXT"; done
}

# run_headless: runs the program without a display; sets RC and ERR (its standard error).
run_headless() {
  set +e
  ERR=$(env -u DISPLAY -u WAYLAND_DISPLAY PAGEROL_DRIVE_C="$DRIVE" timeout 60 "$PROGRAM" </dev/null 2>&1 >/dev/null)
  RC=$?
  set -e
  [ $RC -ne 124 ] || fail "the program did not end within 60 s"
}

# The received jobs of a printer, as printed by printlab (one record per job).
job_count() { "$PRINTLAB" jobs "$LAB" "$1" | grep -c '^IPP_JOB_NAME=' || true; }
wait_jobs() { "$PRINTLAB" wait-jobs "$LAB" "$1" "$2" "${3:-20}" >/dev/null || fail "printer $1 did not receive $2 job(s)"; }
job_attr() { "$PRINTLAB" jobs "$LAB" "$1" | sed -n "s/^$2=//p" | head -n 1; }
job_document() { "$PRINTLAB" jobs "$LAB" "$1" | sed -n 's/^DOCUMENT=//p' | head -n 1; }
# scheduler_job_attr ATTR: the attribute as the scheduler holds it for its first job.
scheduler_job_attr() {
  local id
  id=$("$PRINTLAB" scheduler-jobs "$LAB" | sed -n 's/^job-id=\([0-9]*\) .*/\1/p' | head -n 1)
  [ -n "$id" ] || fail "the scheduler holds no job"
  "$PRINTLAB" job-attrs "$LAB" "$id" "$1" | sed -n "s/^$1=//p"
}
scheduler_job_count() { "$PRINTLAB" scheduler-jobs "$LAB" | grep -c 'job-name' || true; }

# Xvfb on a free display; sets DISPLAY.
xvfb_start() {
  local fd_file="$WORK/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" 2>/dev/null &
  XVFB_PID=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$fd_file" ] && break
    sleep 0.05
  done
  export DISPLAY=":$(head -n 1 "$fd_file")"
  for ((i = 0; i < 100; i++)); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.05; done
  fail "Xvfb did not start"
}

# find_window TITLE [TIMEOUT]: the id of a visible window with that exact title.
find_window() {
  local title=$1 deadline=$((SECONDS + ${2:-20})) id
  while [ $SECONDS -lt $deadline ]; do
    id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# start_program ARGS...: the program with the display of this shell, in the background.
start_program() {
  PAGEROL_DRIVE_C="$DRIVE" timeout 120 "$PROGRAM" "$@" </dev/null >"$WORK/out" 2>&1 &
  PROGRAM_PID=$!
}
wait_program() {  # sets RC to the program's exit code
  set +e
  wait "$PROGRAM_PID"
  RC=$?
  set -e
  PROGRAM_PID=
}
window_visible() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
screenshot() { xwd -id "$1" -silent | convert xwd:- "$ARTIFACTS/$2.png"; }
# close_box ID: Return, as the user presses it; the box must then go away.
close_box() {
  xdotool key --window "$1" Return 2>/dev/null || true  # the release may find the box gone
  local deadline=$((SECONDS + 10))
  while xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; do
    [ $SECONDS -lt $deadline ] || fail "the box did not close"
    sleep 0.05
  done
}
close_window() { "$PY" "$E2E_DIR/xclose.py" "$1"; }  # WM_DELETE_WINDOW, as a window manager sends

# printed_rows PRINTER: the text of each printed row of the printer's first job, one a line.
printed_rows() { pdftotext -layout "$(job_document "$1")" - | sed 's/[[:space:]]*$//' | grep -v '^$' || true; }
expected_rows() { local i; for i in $(seq "$1" "$2"); do printf 'Line %02d of the list\n' "$i"; done; }

# hold_lock FILE whole|START LENGTH: another process holds a lock on FILE (flock on the whole file,
# or an fcntl write lock on LENGTH bytes from START) until release_lock, and at most 60 s. It is one
# process with its own output file, so nothing else keeps the lock or the test's output open.
hold_lock() {
  "$PY" -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
if sys.argv[2] == "whole":
    fcntl.flock(fd, fcntl.LOCK_EX)
else:
    fcntl.lockf(fd, fcntl.LOCK_EX, int(sys.argv[3]), int(sys.argv[2]))
print("locked", flush=True)
time.sleep(60)' "$@" </dev/null >"$WORK/locker.out" 2>&1 &
  LOCKER_PID=$!
  local i
  for ((i = 0; i < 200; i++)); do grep -q locked "$WORK/locker.out" && return 0; sleep 0.05; done
  fail "the lock was not taken"
}
release_lock() {
  [ -n "${LOCKER_PID:-}" ] || return 0
  kill "$LOCKER_PID" 2>/dev/null || true
  wait "$LOCKER_PID" 2>/dev/null || true
  LOCKER_PID=
}

# Fingerprint of the input file: content and modification time, to show it was left alone.
input_fingerprint() { { sha256sum <"$DRIVE/QEX/KVERT.TXT"; stat -c '%Y.%y %s' "$DRIVE/QEX/KVERT.TXT"; } 2>/dev/null || echo none; }

# expect_box TEXT: the program ended with exit 0 after exactly this one box.
expect_box() {
  [ $RC -eq 0 ] || fail "exit code $RC ($ERR)"
  [ "$ERR" = "pagerol: $1" ] || fail "expected box '$1', got: $ERR"
}
# expect_no_job: the scheduler never saw a job.
expect_no_job() {
  sleep 0.5
  [ "$(scheduler_job_count)" = 0 ] || fail "a job was made"
}
