#!/usr/bin/env bash
# The printlab command line as shell tests use it: eval'd environment, a default printer, a job
# TELA read back from the printer and from the scheduler, and nothing left running after stop.
set -euo pipefail
printlab="$(cd "$(dirname "$0")" && pwd)/printlab"
work=$(mktemp -d /tmp/pagerol-labscript.XXXXXX)
chmod 755 "$work"
lab="$work/lab"
trap '"$printlab" stop "$lab"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A one-page PDF with a proper cross-reference table (all ASCII, so lengths are byte counts).
write_pdf() {
  local text="BT /F1 12 Tf 72 720 Td (Lab page) Tj ET" pdf='%PDF-1.4'$'\n' i xref
  local -a objects=(
    "<< /Type /Catalog /Pages 2 0 R >>"
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"
    "<< /Length ${#text} >>"$'\n'"stream"$'\n'"$text"$'\n'"endstream"
    "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
  local -a offsets=()
  for i in "${!objects[@]}"; do
    offsets+=("${#pdf}")
    pdf+="$((i + 1)) 0 obj"$'\n'"${objects[$i]}"$'\n'"endobj"$'\n'
  done
  xref=${#pdf}
  pdf+="xref"$'\n'"0 $((${#objects[@]} + 1))"$'\n'"0000000000 65535 f "$'\n'
  for i in "${offsets[@]}"; do pdf+="$(printf '%010d' "$i") 00000 n "$'\n'; done
  pdf+="trailer"$'\n'"<< /Size $((${#objects[@]} + 1)) /Root 1 0 R >>"$'\n'"startxref"$'\n'"$xref"$'\n'"%%EOF"$'\n'
  printf '%s' "$pdf" >"$1"
}

export LPDEST=Elsewhere PRINTER=Elsewhere  # must not survive the lab's environment
"$printlab" start "$lab"
eval "$("$printlab" env "$lab")"
[ -z "${LPDEST:-}${PRINTER:-}" ] || fail "LPDEST or PRINTER still set"
[ "$CUPS_SERVER" = "$lab/cups.sock" ] || fail "CUPS_SERVER is $CUPS_SERVER"
[ -z "$(ls -A "$HOME")" ] || fail "HOME is not empty"
lpstat -r | grep -q 'scheduler is running' || fail "no scheduler"

"$printlab" add "$lab" Office --default
[ "$(lpstat -d)" = "system default destination: Office" ] || fail "default: $(lpstat -d)"

write_pdf "$work/page.pdf"
lp -t TELA "$work/page.pdf" >/dev/null
"$printlab" wait-jobs "$lab" Office 1 20 || fail "no job arrived"
"$printlab" jobs "$lab" Office | grep -qx 'IPP_JOB_NAME=TELA' || fail "job name"
document=$("$printlab" jobs "$lab" Office | sed -n 's/^DOCUMENT=//p')
pdftotext "$document" - | grep -q 'Lab page' || fail "document $document unreadable"
[ "$("$printlab" scheduler-jobs "$lab" | grep -c 'job-name=TELA ')" = 1 ] || fail "scheduler jobs"

"$printlab" nodefault "$lab"
lpstat -d | grep -q 'no system default destination' || fail "a default remains"
lpstat -p Office >/dev/null || fail "the queue went with the default"

pids=$(awk '{print $1}' "$lab/pids")
"$printlab" stop "$lab"
[ ! -e "$lab" ] || fail "the lab folder remains"
for pid in $pids; do
  stat=$(ps -o stat= -p "$pid" || true)
  [ -z "$stat" ] || [[ $stat == Z* ]] || fail "process $pid still runs"
done
"$printlab" stop "$lab"  # idempotent
echo "ok: printlab command line"
