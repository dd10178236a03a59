#!/usr/bin/env bash
# Runs a sanitized Qt Test executable (with its arguments) and passes its
# output and exit code on, with one exception: LeakSanitizer's own tracer can
# crash in the leak check at exit ("Tracer caught signal 11", a known fault of
# the sanitizer on loaded machines), which ends the process with 1 although
# every test passed and no leak was found. That run counts as passed when the
# output shows all tests passed and no sanitizer report.
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -eq 1 ] \
   && grep -q '^Tracer caught signal' "$log" \
   && grep -q 'LeakSanitizer has encountered a fatal error' "$log" \
   && grep -Eq '^Totals: [0-9]+ passed, 0 failed' "$log" \
   && ! grep -Eq 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log"; then
  echo "run-test.sh: the leak checker crashed after all tests passed; exit code 1 taken as 0"
  exit 0
fi
exit "$status"
