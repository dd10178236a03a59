#!/usr/bin/env bash
# Makes sure a CUPS server runs with a default queue "PDF" (cups-pdf), which
# the end-to-end print tests submit to. Needs root; without it, print tests skip.
set -uo pipefail
[ "$(id -u)" -eq 0 ] || { echo "start-printing: not root, print tests will skip"; exit 0; }
if ! lpstat -r >/dev/null 2>&1; then
  mkdir -p /run/cups
  cupsd || true
  for _ in $(seq 50); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
  lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -E || true
fi
lpadmin -d PDF >/dev/null 2>&1 || true
lpstat -d || true
