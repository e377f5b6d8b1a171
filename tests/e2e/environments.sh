#!/usr/bin/env bash
# The built program in the ordinary environments of its users: environments.sh CASE PROGRAM.
# Each case is one row of the table below: the environment it sets up and the outcome it expects.
# The printed page must be the same in every environment: its words and their positions are
# compared with those of a run in the C locale.
source "$(dirname "$0")/lib.sh"
case_name=$1
e2e_init "$2"
WM_PID=
# The window manager goes first; then everything else, whatever the case ended with.
trap 'rc=$?; [ -z "$WM_PID" ] || kill "$WM_PID" 2>/dev/null || true; e2e_cleanup $rc' EXIT

# words_of N: the words of the printer's Nth document with their boxes, in points.
words_of() {
  local document
  document=$("$PRINTLAB" jobs "$LAB" Office | sed -n 's/^DOCUMENT=//p' | sed -n "$1p")
  pdftotext -bbox "$document" - | grep '<word'
}

# run_env ARGS...: the program headless, with the environment in ENV_SET (VAR=value words) and
# ARGS on its command line; sets RC and ERR.
run_env() {
  set +e
  ERR=$(env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL= LANG=C.UTF-8 "${ENV_SET[@]}" PAGEROL_DRIVE_C="$DRIVE" \
    timeout 60 "$PROGRAM" "$@" </dev/null 2>&1 >/dev/null)
  RC=$?
  set -e
  [ $RC -ne 124 ] || fail "the program did not end within 60 s"
}

# prints_as_in_c ERR_EXPECTED ARGS...: a run in the C locale, then one in ENV_SET; both print the
# same page, and the second says exactly ERR_EXPECTED on standard error.
prints_as_in_c() {
  local expected_err=$1
  shift
  local saved=("${ENV_SET[@]}")
  ENV_SET=(LC_ALL=C)
  run_env
  [ $RC -eq 0 ] && [ -z "$ERR" ] || fail "the C-locale run: rc $RC: $ERR"
  wait_jobs Office 1
  ENV_SET=("${saved[@]}")
  run_env "$@"
  [ $RC -eq 0 ] || fail "exit code $RC: $ERR"
  [ "$ERR" = "$expected_err" ] || fail "standard error: '$ERR', expected '$expected_err'"
  wait_jobs Office 2
  [ "$(words_of 2)" = "$(words_of 1)" ] || fail "the page differs from the C locale's: $(diff <(words_of 1) <(words_of 2))"
  [ "$(printed_rows Office)" = "$(expected_rows 1 5)" ] || fail "printed: $(printed_rows Office)"
}

# locale NAME: builds the locale into a private folder (the system's are left alone).
locale_dir() {
  local dir="$WORK/locales" name
  mkdir -p "$dir"
  for name in "$@"; do
    localedef -i "${name%%.*}" -f UTF-8 "$dir/$name" 2>/dev/null || [ -d "$dir/$name" ] ||
      fail "localedef could not build $name"
  done
  echo "$dir"
}

# A display number no X server listens on.
free_display() {
  local n
  for ((n = 150; n < 400; n++)); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo ":$n"; return; }
  done
  fail "no free display number"
}

# The window manager: openbox on the Xvfb display, ready once it has claimed the screen.
wm_start() {
  mkdir -p "$WORK/home"
  HOME="$WORK/home" openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
  WM_PID=$!
  local deadline=$((SECONDS + 20))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    [ $SECONDS -lt $deadline ] || fail "openbox did not start: $(cat "$WORK/openbox.log")"
    sleep 0.05
  done
}

# expect_frame WINDOW: the window's outer frame, read from the X server, is where and as large as
# the form definition says.
expect_frame() {
  local frame extents
  { read -r frame; read -r extents; } < <("$PY" "$E2E_DIR/xframe.py" "$1")
  echo "frame $frame, decorations $extents"
  [ "$frame" = "192 114 696 480" ] || fail "the frame is '$frame', not '192 114 696 480'"
  [ -z "${WM_PID:-}" ] || [ "$extents" != "0 0 0 0" ] || fail "the window manager reported no decorations"
}

# form_on_screen FORM ARGS...: the road that shows a box, closed with Return, and then leaves
# FORM on screen; its frame is checked and it is closed as a window manager closes it.
form_on_screen() {
  local form=$1 box window
  shift
  start_program "$@"
  box=$(find_window pagerol) || fail "no message box: $(cat "$WORK/out")"
  close_box "$box"
  window=$(find_window "$form") || fail "$form did not appear"
  # The frame settles once the window manager has decorated the window.
  local deadline=$((SECONDS + 10))
  local now
  while now=$("$PY" "$E2E_DIR/xframe.py" "$window") && [ "${now%%$'\n'*}" != "192 114 696 480" ]; do
    [ $SECONDS -lt $deadline ] || break
    sleep 0.1
  done
  screenshot "$window" "environment-$case_name"
  expect_frame "$window"
  close_window "$window"
  wait_program
  [ $RC -eq 0 ] || fail "exit code $RC"
  [ "$(cat "$WORK/out")" = "" ] || fail "output: $(cat "$WORK/out")"
}

qt_words=(-platform nowhere -qwindowgeometry 100x100+5+5 -qwindowtitle Other -style fusion -reverse
          -display :0 anything)

lab_start
lab_add Office --default
input_lines 5
ENV_SET=()

case "$case_name" in
  # --- Locales: names and numbers of the form definitions fold the same everywhere ---
  locale-tr)  # Turkish: 'i' upper-cases to a dotted capital I
    ENV_SET=(LOCPATH="$(locale_dir tr_TR.UTF-8)" LANG=tr_TR.UTF-8)
    prints_as_in_c ""
    ;;
  locale-tr-ctype)  # the character classes alone
    ENV_SET=(LOCPATH="$(locale_dir tr_TR.UTF-8)" LC_CTYPE=tr_TR.UTF-8)
    prints_as_in_c ""
    ;;
  locale-de)  # German: the decimal point is a comma
    ENV_SET=(LOCPATH="$(locale_dir de_DE.UTF-8)" LC_ALL=de_DE.UTF-8)
    prints_as_in_c ""
    ;;
  # --- Displays that cannot be reached: the run goes on without windows ---
  unreachable-x)
    display=$(free_display)
    ENV_SET=(DISPLAY="$display")
    prints_as_in_c "pagerol: cannot open the display DISPLAY=$display; the run goes on without windows"
    ;;
  unreachable-wayland)
    mkdir -m 700 "$WORK/runtime"
    ENV_SET=(XDG_RUNTIME_DIR="$WORK/runtime" WAYLAND_DISPLAY=pagerol-none)
    prints_as_in_c "pagerol: cannot open the display WAYLAND_DISPLAY=pagerol-none; the run goes on without windows"
    ;;
  # --- Words on the command line change nothing ---
  arguments)
    prints_as_in_c "" "${qt_words[@]}"
    ;;
  arguments-windows)  # no default printer, Qt's window options and a Wayland display that is not
    # there beside the X one: Form1 keeps its title and frame, and nothing is said of Wayland
    "$PRINTLAB" stop "$LAB" >/dev/null
    lab_start
    lab_add Office
    xvfb_start
    mkdir -m 700 "$WORK/runtime"
    export XDG_RUNTIME_DIR="$WORK/runtime" WAYLAND_DISPLAY=pagerol-none
    form_on_screen Form1 "${qt_words[@]}"
    ;;
  # --- A real window manager: the definition's bounds are the outer frame ---
  window-manager-form1)  # no default printer: Form1 stays
    "$PRINTLAB" stop "$LAB" >/dev/null
    lab_start
    lab_add Office
    xvfb_start
    wm_start
    form_on_screen Form1
    ;;
  window-manager-form2)  # a refused print: Form2 stays
    "$PRINTLAB" reject "$LAB" Office
    xvfb_start
    wm_start
    form_on_screen Form2
    ;;
  # --- Address-space limits, from where the program cannot start to where it prints ---
  memory-sweep)
    [ "${PAGEROL_SANITIZE:-OFF}" = OFF ] ||
      { echo "skipped: the sanitizers' shadow memory cannot start under these limits"; exit 77; }
    input_lines 24
    # Each step a child under its own limit; outcomes must come in this order, none skipped but
    # the loader's, and never an abort. Steps of 2 MB, and of 128 kB over the 6 MB where the
    # program's own start begins, where the libraries it loads first run out.
    order=(loader refused box printed)
    reached=0
    seen=()
    kb=$((64 * 1024)) step=2048 fine_left=-1 fine_done=0
    for ((n = 0; n < 120; n++, kb += step)); do
      set +e
      ERR=$(ulimit -v $kb; env -u DISPLAY -u WAYLAND_DISPLAY PAGEROL_DRIVE_C="$DRIVE" \
        timeout 60 "$PROGRAM" </dev/null 2>&1 >/dev/null)
      RC=$?
      set -e
      jobs=$(scheduler_job_count)
      if [ $RC -eq 0 ] && [ -z "$ERR" ]; then
        outcome=printed
      elif [ $RC -eq 0 ] && [ "$ERR" = "pagerol: Out of memory." ]; then
        outcome=box
      elif [ $RC -eq 1 ] && [ "$ERR" = "pagerol: Not enough memory to start." ]; then
        outcome=refused
      elif [ $RC -ne 134 ] && [ "$reached" -eq 0 ] &&
        { [ $RC -eq 127 ] || [ $RC -eq 1 ] || [ $RC -eq 139 ]; }; then
        # Before the program's own code runs: the dynamic loader, or a library's initialiser
        # (glib's recurses out of its stack when its first allocation fails).
        outcome=loader
      else
        fail "at $kb kB: exit code $RC: $ERR"
      fi
      if [ "$outcome" != loader ] && [ $fine_done -eq 0 ]; then
        # The first step past the loader: go back and cross that border in fine steps.
        [ "$jobs" = 0 ] || fail "at $kb kB: a job was made before the program could start"
        kb=$((kb - step)) step=128 fine_left=48 fine_done=1
        continue
      fi
      if [ $fine_left -gt 0 ]; then
        fine_left=$((fine_left - 1))
        [ $fine_left -gt 0 ] || step=2048
      fi
      echo "$kb kB: $outcome (exit $RC${ERR:+: ${ERR%%$'\n'*}})"
      for ((i = 0; i < ${#order[@]}; i++)); do [ "${order[$i]}" = "$outcome" ] && break; done
      [ "$i" -ge "$reached" ] || fail "at $kb kB: $outcome after ${order[$reached]}"
      reached=$i
      seen+=("$outcome")
      if [ "$outcome" = printed ]; then
        wait_jobs Office 1
        [ "$(printed_rows Office)" = "$(expected_rows 1 24)" ] || fail "printed: $(printed_rows Office)"
        break
      fi
      [ "$jobs" = 0 ] || fail "at $kb kB: a job was made without the program saying it printed"
    done
    [ "$outcome" = printed ] || fail "it never printed up to $kb kB"
    for want in refused box; do
      grep -qw "$want" <<<"${seen[*]}" || fail "no step ended as '$want': ${seen[*]}"
    done
    ;;
  *) fail "unknown case $case_name" ;;
esac
pass "$case_name"
