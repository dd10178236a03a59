#!/usr/bin/env python3
"""Exports a generated course of ordinary pages to one PDF through the real program's
command line (tavenor --export-pdf, no window) and prints what it cost: wall time,
the peak memory of the whole process tree (RSS summed over the program and every
process it started, and PSS, sampled every 0.1 s from /proc), the CPU seconds of
the tree, and the pages and size of the PDF. PSS depends on what else maps the same
libraries; the private (anonymous) memory of the tree does not. Figures only: nothing here fails on a time.

usage: export_bench.py --program BUILD/src/app/tavenor [--pages 1000] [--chapter TEXT] [--keep]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

CHAPTER_SIZE = 50

def write_course(folder, pages):
    """`pages` entries: a chapter page every CHAPTER_SIZE entries, its lessons under it.
    Each page: a heading, four paragraphs, a list, a link to the next page."""
    doc = os.path.join(folder, "doc")
    os.makedirs(doc)
    outline, names = [], []
    for i in range(pages):
        chapter = i % CHAPTER_SIZE == 0
        title = f"Tema {i // CHAPTER_SIZE + 1}" if chapter else f"Lección {i}"
        outline.append(("" if chapter else "\t") + title)
        name = f"t{i // CHAPTER_SIZE:03d}/p{i:05d}.htm"
        names.append(name)
        os.makedirs(os.path.join(doc, os.path.dirname(name)), exist_ok=True)
        paragraphs = "".join(
            f"<p>Párrafo {k} de la página {i}: el texto corriente de una lección, con "
            f"<b>negritas</b>, <i>cursivas</i> y frases de longitud normal para llenar unas líneas.</p>"
            for k in range(4))
        following = f"../t{(i + 1) // CHAPTER_SIZE:03d}/p{i + 1:05d}.htm" if i + 1 < pages else "#"
        html = (f"<!DOCTYPE html><html><head><meta charset='utf-8'><title>{title}</title>"
                f"<style>body{{font-family:Arial}} h1{{color:#036}}</style></head><body>"
                f"<h1>{title}</h1>{paragraphs}<ul><li>Uno</li><li>Dos</li><li>Tres</li></ul>"
                f"<p><a href='{following}'>Siguiente</a></p></body></html>")
        with open(os.path.join(doc, name), "w", encoding="utf-8") as f:
            f.write(html)
    with open(os.path.join(folder, "indices.dat"), "w", encoding="utf-8", newline="") as f:
        f.write("".join(line + "\r\n" for line in outline))
    with open(os.path.join(folder, "paginas.txt"), "w", encoding="utf-8", newline="") as f:
        f.write("".join(name + "\r\n" for name in names))

def tree(pid):
    """pid and all its descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found

def kib(path, key):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0

def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return sum(int(x) for x in fields[11:15]) / os.sysconf("SC_CLK_TCK")
    except OSError:
        return 0.0

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--pages", type=int, default=1000)
    parser.add_argument("--chapter")
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="tavenor-export-bench-")
    course = os.path.join(work, "curso")
    os.makedirs(course)
    write_course(course, args.pages)
    target = os.path.join(work, "curso.pdf")
    env = dict(os.environ)
    env["HOME"] = os.path.join(work, "home")
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    command = [args.program, "--export-pdf", target]
    if args.chapter:
        command += ["--chapter", args.chapter]
    command.append(course)

    start = time.monotonic()
    # The progress goes to a file: a pipe nobody reads until the end would fill and stop the program.
    log = open(os.path.join(work, "stderr.txt"), "w+", encoding="utf-8")
    process = subprocess.Popen(command, env=env, stderr=log, text=True)
    peak_rss = peak_pss = peak_anon = 0
    peak_processes = 0
    cpu = 0.0
    samples = []  # (seconds since start, private memory of the tree in KiB)
    while process.poll() is None:
        pids = tree(process.pid)
        peak_processes = max(peak_processes, len(pids))
        peak_rss = max(peak_rss, sum(kib(f"/proc/{p}/status", "VmRSS") for p in pids))
        peak_pss = max(peak_pss, sum(kib(f"/proc/{p}/smaps_rollup", "Pss") for p in pids))
        anon = sum(kib(f"/proc/{p}/status", "RssAnon") for p in pids)
        samples.append((time.monotonic() - start, anon))
        peak_anon = max(peak_anon, anon)
        cpu = max(cpu, sum(cpu_seconds(p) for p in pids))
        time.sleep(0.1)
    elapsed = time.monotonic() - start
    log.seek(0)
    stderr = log.read()
    log.close()
    pdf_pages = "?"
    if process.returncode == 0:
        info = subprocess.run(["pdfinfo", target], capture_output=True, text=True).stdout
        pdf_pages = next((l.split()[-1] for l in info.splitlines() if l.startswith("Pages:")), "?")
        checked = subprocess.run(["qpdf", "--check", target], capture_output=True, text=True)
        check = "ok" if checked.returncode == 0 else f"exit {checked.returncode}: {checked.stdout[-300:]}"
    size = os.path.getsize(target) / 2**20 if os.path.exists(target) else 0
    print(f"course pages     {args.pages}")
    print(f"exit code        {process.returncode}")
    print(f"wall time        {elapsed:.1f} s")
    print(f"tree CPU         {cpu:.1f} s (children that ended are counted once reaped)")
    print(f"peak tree RSS    {peak_rss / 1024:.0f} MiB over up to {peak_processes} processes")
    print(f"peak tree PSS    {peak_pss / 1024:.0f} MiB (shared pages split among their users)")
    print(f"peak tree anon   {peak_anon / 1024:.0f} MiB (private memory only)")
    # Memory that grows with the course shows as a second half above the first.
    halves = [max((a for t, a in samples if (t < elapsed / 2) == first), default=0) for first in (True, False)]
    print(f"peak anon halves {halves[0] / 1024:.0f} MiB in the first half, {halves[1] / 1024:.0f} MiB in the second")
    print(f"PDF              {pdf_pages} pages, {size:.1f} MiB")
    if process.returncode == 0:
        print(f"qpdf --check     {check}")
    if process.returncode != 0:
        print(stderr[-2000:], file=sys.stderr)
    if args.keep:
        print(f"kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)

if __name__ == "__main__":
    main()
