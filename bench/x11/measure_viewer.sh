#!/usr/bin/env bash
# The viewer measured from outside the process, as a reader meets it: synthetic
# courses of 1k, 10k, 100k and 1M entries, the real program under Xvfb, and
# ../shared/tools/measure.py for start -> ready, click -> page painted,
# Forward -> page painted, what a page switch costs after the paint (the CPU
# time of the whole process tree per switch, and how long after the click the
# tree last used any), the focus-entry reload, the PSS of the whole process
# tree and the main process's private memory (anon: unlike PSS, it does not
# move with what else on the machine maps the same libraries). Prints one
# table, then the start of the page engine alone (engine_floor; FLOOR=0: not
# measured). Figures only: nothing here fails on a time.
#
#   bench/x11/measure_viewer.sh [BUILD_DIR] [SIZES...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
shift || true
sizes=("${@:-1000 10000 100000 1000000}")
read -r -a sizes <<<"${sizes[*]}"
measure=${MEASURE:-$root/../shared/tools/measure.py}
runs=${RUNS:-5}
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

# Window-relative places in the main window: the tree's rows (ROW_HEIGHT px)
# from y 34 on; the viewer at x 193; FORWARD_BUTTON is where Forward is (the
# right-hand glyph of the navigation bar; empty: no Forward click).
tree_x=60
row_h=${ROW_HEIGHT:-18}
page_rect=${PAGE_RECT:-197,34,447,380}
forward=${FORWARD_BUTTON-300,16}

# click_* and forward_*: ms = click -> page painted; cpu = CPU ms of the tree
# per switch; quiet = click -> the tree's last CPU tick (ms). Medians.
printf '%-8s %8s %9s %9s %9s %9s %9s %9s %9s %8s %8s\n' N start_s click_ms click_cpu click_quiet \
  fwd_ms fwd_cpu fwd_quiet reload_ms pss_mib anon_mib
for n in "${sizes[@]}"; do
  course="$work/course-$n"
  "${MAKE_COURSE:-$build/bench/x11/make_course}" "$course" "$n" 300 >/dev/null
  out="$work/r-$n.jsonl"
  # A click into the page takes the focus from the tree; the click on row 2
  # brings it back (the course files are read again: the focus-entry reload);
  # then clicks on rows 4, 6, 8 and 10 (ROWS), and Forward.
  row() { echo "$tree_x,$((34 + row_h / 2 + 2 + row_h * $1))"; }
  clicks=(--click "400,300" --click "$(row 2)")
  for r in ${ROWS:-4 6 8 10}; do clicks+=(--click "$(row "$r")"); done
  if [ -n "$forward" ]; then clicks+=(--click "$forward"); fi
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    python3 "$measure" --name '^ORVANEL$' --min-width 500 --pre-name '^Tavenor$' --runs "$runs" --skip-first \
      --home "$work/home" --fresh-first --cwd "$course" --page-rect "$page_rect" \
      --out "$out" --logdir "$work/logs" "${clicks[@]}" -- "$build/src/app/tavenor" >"$work/measure-$n.log" 2>&1 || { echo "measure failed:"; tail -5 "$work/measure-$n.log"; }
  python3 - "$out" "$n" "$(wc -w <<<"${ROWS:-4 6 8 10}")" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
rows = [r for r in rows if r.get("run") != 1] or rows  # --skip-first: run 1 starts with an empty home
def med(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else float("nan")
start = med([r.get("ready_s") for r in rows])
clicks = [r.get("clicks", []) for r in rows]
rows_clicked = int(sys.argv[3])
tree_clicks = range(2, 2 + rows_clicked)
fwd = (2 + rows_clicked,)
def ms(key, which):
    return med([c[i].get(key) for c in clicks for i in which if len(c) > i and c[i]]) * 1000
pss = med([r.get("pss_mib") for r in rows])
anon = med([r.get("anon_mib") for r in rows])
print(f"{sys.argv[2]:<8} {start:8.3f} {ms('page_s', tree_clicks):9.1f} {ms('cpu_s', tree_clicks):9.0f} "
      f"{ms('cpu_settle_s', tree_clicks):9.0f} {ms('page_s', fwd):9.1f} {ms('cpu_s', fwd):9.0f} "
      f"{ms('cpu_settle_s', fwd):9.0f} {ms('page_s', (1,)):9.1f} {pss:8.1f} {anon:8.1f}")
PY
done

# The page engine alone (engine_floor) on the first course's start page, in
# the same conditions: the start no program built on this engine beats here.
if [ "${FLOOR:-1}" != 0 ]; then
  course="$work/course-${sizes[0]}"
  out="$work/floor.jsonl"
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    python3 "$measure" --name '^ORVANEL$' --min-width 500 --runs "$runs" --skip-first --home "$work/home-floor" \
      --cwd "$course" --out "$out" --logdir "$work/logs" -- "$build/bench/x11/engine_floor" "$course/doc/present.htm" \
      >"$work/measure-floor.log" 2>&1 || { echo "measure failed:"; tail -5 "$work/measure-floor.log"; }
  python3 - "$out" <<'PY'
import json, statistics, sys
rows = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
rows = [r for r in rows if r.get("run") != 1] or rows
def med(k):
    xs = [r[k] for r in rows if r.get(k) is not None]
    return statistics.median(xs) if xs else float("nan")
print(f"engine alone (engine_floor, start page only): start_s {med('ready_s'):.3f}, "
      f"page painted {med('last_paint_s'):.3f} s, tree CPU {med('cpu_s'):.2f} s")
PY
fi
