#!/usr/bin/env bash
# Makes sure a CUPS server runs with a default queue "PDF" (cups-pdf), which
# the end-to-end print tests submit to. Needs root; without it, print tests skip.
set -uo pipefail
[ "$(id -u)" -eq 0 ] || { echo "start-printing: not root, print tests will skip"; exit 0; }
running() { lpstat -r 2>/dev/null | grep -q 'scheduler is running'; }
if ! running; then
  mkdir -p /run/cups
  cupsd || true
  for _ in $(seq 100); do running && break; sleep 0.1; done
fi
if ! lpstat -p PDF >/dev/null 2>&1; then
  lpadmin -p PDF -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd -E || true
fi
lpadmin -d PDF >/dev/null 2>&1 || true
lpstat -d || true
