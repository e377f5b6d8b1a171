#!/usr/bin/env bash
# The program's roads with real windows under Xvfb: gui.sh CASE PROGRAM. Windows are found by
# their titles, boxes read through AT-SPI and closed with Return, forms closed with the message a
# window manager sends. Screenshots are kept in the test artefacts folder.
source "$(dirname "$0")/lib.sh"
case_name=$1
e2e_init "$2"
xvfb_start

# A private session bus with the accessibility bus, so the box's text can be read.
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r DBUS_PID; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
ATSPI_PID=$!
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0

# read_box: what AT-SPI shows of the windows, for the log and the checks.
read_box() { timeout 10 "$PY" "$E2E_DIR/atspi_dump.py" 2>/dev/null || true; }
# expect_accessible TEXT: AT-SPI shows a line holding TEXT (the bridge may need a moment).
expect_accessible() {
  local deadline=$((SECONDS + 10)) dump
  while :; do
    dump=$(read_box)
    grep -qF -- "$1" <<<"$dump" && { echo "$dump"; return 0; }
    [ $SECONDS -lt $deadline ] || fail "AT-SPI does not show '$1': $dump"
    sleep 0.2
  done
}

title=pagerol
case "$case_name" in
  normal)  # a default printer: Form2 for a moment, Form1 never, exit 0 and one job
    lab_start
    lab_add Office --default
    input_lines 5
    start_program
    form1_seen=0
    while kill -0 "$PROGRAM_PID" 2>/dev/null; do
      xdotool search --name '^Form1$' >/dev/null 2>&1 && form1_seen=1
      sleep 0.02
    done
    wait_program
    [ $RC -eq 0 ] || fail "exit code $RC: $(cat "$WORK/out")"
    [ $form1_seen -eq 0 ] || fail "Form1 got a window"
    wait_jobs Office 1
    pass "normal run under X: exit 0, Form1 never shown"
    ;;
  no-default)  # one box, then Form1 with IMPRIME until it is closed
    lab_start
    lab_add Office
    start_program
    box=$(find_window "$title") || fail "no message box"
    sleep 0.3
    screenshot "$box" no-default-box
    expect_accessible $'label\tThere is no default printer currently selected.'
    expect_accessible $'alert\tpagerol'
    expect_accessible $'push button\tOK'
    window_visible Form1 && fail "Form1 visible while the box is up"
    close_box "$box"
    form1=$(find_window Form1) || fail "Form1 did not appear"
    sleep 0.3
    screenshot "$form1" no-default-form1
    geometry=$(xdotool getwindowgeometry "$form1")
    echo "$geometry"
    grep -q '696x480' <<<"$geometry" || fail "Form1 is not 696x480"
    expect_accessible $'push button\tIMPRIME'
    kill -0 "$PROGRAM_PID" || fail "the program ended with Form1 open"
    close_window "$form1"
    wait_program
    [ $RC -eq 0 ] || fail "exit code $RC"
    [ "$(scheduler_job_count)" = 0 ] || fail "a job was made"
    pass "no default printer under X: box, Form1 until closed, exit 0"
    ;;
  rejected)  # the print fails: a box, then Form2 stays until it is closed
    lab_start
    lab_add Office --default
    "$PRINTLAB" reject "$LAB" Office
    input_lines 3
    start_program
    box=$(find_window "$title") || fail "no message box"
    sleep 0.3
    screenshot "$box" rejected-box
    expect_accessible $'label\tDestination "Office" is not accepting jobs.'
    close_box "$box"
    form2=$(find_window Form2) || fail "Form2 did not appear"
    sleep 0.5
    screenshot "$form2" rejected-form2
    sleep 1
    kill -0 "$PROGRAM_PID" || fail "the program ended by itself"
    close_window "$form2"
    wait_program
    [ $RC -eq 0 ] || fail "exit code $RC"
    pass "refused print under X: box, Form2 until closed, exit 0"
    ;;
  missing-input)  # the box comes before any window of the program
    lab_start
    lab_add Office --default
    start_program
    box=$(find_window "$title") || fail "no message box"
    window_visible Form2 && fail "Form2 visible while the box is up"
    expect_accessible $'label\tFile not found.'
    close_box "$box"
    wait_program
    [ $RC -eq 0 ] || fail "exit code $RC"
    pass "missing input under X: box first, then the run ends by itself"
    ;;
  dpi-120)  # a desktop set to 120 dpi: the report form keeps its 696x480 pixels, unscaled
    export QT_FONT_DPI=120
    lab_start
    lab_add Office --default
    "$PRINTLAB" reject "$LAB" Office
    input_lines 3
    start_program
    box=$(find_window "$title") || fail "no message box"
    close_box "$box"
    form2=$(find_window Form2) || fail "Form2 did not appear"
    sleep 0.5
    screenshot "$form2" dpi-120-form2
    geometry=$(xdotool getwindowgeometry "$form2")
    echo "$geometry"
    grep -q 'Position: 192,114' <<<"$geometry" || fail "Form2 is not at 192,114"
    grep -q 'Geometry: 696x480' <<<"$geometry" || fail "Form2 is not 696x480"
    close_window "$form2"
    wait_program
    [ $RC -eq 0 ] || fail "exit code $RC"
    pass "120 dpi under X: Form2 at 192,114, 696x480 pixels"
    ;;
  *) fail "unknown case $case_name" ;;
esac
