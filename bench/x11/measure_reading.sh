#!/usr/bin/env bash
# The read marks at a million entries, measured from outside the process as measure_viewer.sh
# does (the real program under Xvfb, ../shared/tools/measure.py): start -> ready, a click on an
# entry -> the tree and the page painted, and the reload on focus entry; once with no entry
# read, once with READ entries read all over the outline (a state file written before the
# runs). Prints one table. Figures only: nothing here fails on a time.
#
#   [TAVENOR=PROGRAM] [READ=N] [RUNS=N] bench/x11/measure_reading.sh [BUILD_DIR] [ENTRIES]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
n=${2:-1000000}
measure=${MEASURE:-$root/../shared/tools/measure.py}
runs=${RUNS:-5}
read_count=${READ:-20000}
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

course="$work/course"
"${MAKE_COURSE:-$build/bench/x11/make_course}" "$course" "$n" 300 >/dev/null

# The reader's state: READ page names spread over the page list, kept outside HOME.
marked="$work/data-marked"
python3 - "$course" "$marked" "$read_count" <<'PY'
import hashlib, json, os, sys
course, data, count = os.path.realpath(sys.argv[1]), sys.argv[2], int(sys.argv[3])
names = open(os.path.join(course, "paginas.txt"), "rb").read().split(b"\r\n")
names = [x.decode("cp1252") for x in names if x]
step = max(1, len(names) // count)
folder = os.path.join(data, "tavenor", "lectura")
os.makedirs(folder)
key = hashlib.sha256(course.encode()).hexdigest()[:32]
state = {"format": 1, "course": course, "read": sorted(set(names[::step][:count]))}
json.dump(state, open(os.path.join(folder, key + ".json"), "w"))
PY

tree_x=60
row_h=${ROW_HEIGHT:-18}
page_rect=${PAGE_RECT:-197,34,447,380}
row() { echo "$tree_x,$((34 + row_h / 2 + 2 + row_h * $1))"; }
# A click into the page takes the focus from the tree; the click on row 2 brings it back (the
# focus-entry reload); then clicks on rows 4 and 6.
clicks=(--click "400,300" --click "$(row 2)" --click "$(row 4)" --click "$(row 6)")

printf '%-10s %8s %12s %12s %12s %10s\n' marks N start_s click_ms reload_ms anon_mib
for marks in none read; do
  out="$work/r-$marks.jsonl"
  if [ "$marks" = none ]; then
    state=(--fresh-each)
  else
    state=(--fresh-first --env "XDG_DATA_HOME=$marked")
  fi
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    python3 "$measure" --name '^ORVANEL$' --min-width 500 --pre-name '^Tavenor$' --runs "$runs" --skip-first \
      --home "$work/home" "${state[@]}" --cwd "$course" --page-rect "$page_rect" \
      --out "$out" --logdir "$work/logs" "${clicks[@]}" -- "${TAVENOR:-$build/src/app/tavenor}" >"$work/measure-$marks.log" 2>&1 \
    || { echo "measure failed:"; tail -5 "$work/measure-$marks.log"; }
  python3 - "$out" "$n" "$marks" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
rows = [r for r in rows if not r.get("skipped")]
def med(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else float("nan")
clicks = [r.get("clicks", []) for r in rows]
start = med([r.get("ready_s") for r in rows])
reload_ms = med([c[1].get("page_s") for c in clicks if len(c) > 1 and c[1]]) * 1000
click_ms = med([c[i].get("page_s") for c in clicks for i in (2, 3) if len(c) > i and c[i]]) * 1000
anon = med([r.get("anon_mib") for r in rows])
print(f"{sys.argv[3]:<10} {sys.argv[2]:>8} {start:12.3f} {click_ms:12.1f} {reload_ms:12.1f} {anon:10.1f}")
PY
done
