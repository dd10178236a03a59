#!/usr/bin/env python3
"""Checks a course folder (default: course/ of this repository).

- indices.dat and paginas.txt end every line in CR LF and have the same
  number of lines;
- indices.dat is Windows-1252 text (non-ASCII bytes that are not UTF-8), its
  indents are TABs and no line is more than one level deeper than the one
  before it;
- every paginas.txt line names a file in doc/, and doc/present.htm exists;
- every page has a <title> and a heading, its tags are balanced, and its
  relative links and images point at existing files.
Prints every problem found and exits 1 if there was any."""
import os
import re
import sys
from html.parser import HTMLParser

HERE = os.path.dirname(os.path.abspath(__file__))
VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
OPTIONAL_END = {"p", "li", "dt", "dd", "tr", "td", "th", "option"}


class PageChecker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack = []
        self.problems = []
        self.title = ""
        self.in_title = False
        self.headings = 0
        self.refs = []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag in ("h1", "h2", "h3"):
            self.headings += 1
        if tag == "title":
            self.in_title = True
        if tag == "a" and a.get("href"):
            self.refs.append(a["href"])
        if tag == "img":
            self.refs.append(a.get("src", ""))
            if not a.get("alt"):
                self.problems.append("image without alt text: %s" % a.get("src"))
        if tag not in VOID:
            self.stack.append((tag, self.getpos()[0]))

    def handle_endtag(self, tag):
        if tag == "title":
            self.in_title = False
        while self.stack and self.stack[-1][0] != tag and self.stack[-1][0] in OPTIONAL_END:
            self.stack.pop()
        if self.stack and self.stack[-1][0] == tag:
            self.stack.pop()
        else:
            self.problems.append("line %d: unexpected </%s>" % (self.getpos()[0], tag))

    def handle_data(self, data):
        if self.in_title:
            self.title += data


def lines_crlf(path, problems):
    data = open(path, "rb").read()
    if data and not data.endswith(b"\r\n"):
        problems.append("%s: last line has no CR LF" % path)
    body = data[:-2] if data.endswith(b"\r\n") else data
    lines = body.split(b"\r\n") if data else []
    for n, line in enumerate(lines):
        if b"\r" in line or b"\n" in line:
            problems.append("%s: line %d has a lone CR or LF" % (path, n + 1))
    return data, lines


def check(course):
    problems = []
    doc = os.path.join(course, "doc")
    outline_path = os.path.join(course, "indices.dat")
    pages_path = os.path.join(course, "paginas.txt")
    data, outline = lines_crlf(outline_path, problems)
    if any(b > 0x7F for b in data):
        try:
            data.decode("utf-8")
            problems.append("indices.dat: accented text is UTF-8, not Windows-1252")
        except UnicodeDecodeError:
            pass
    try:
        data.decode("cp1252")
    except UnicodeDecodeError as e:
        problems.append("indices.dat: not Windows-1252 text (%s)" % e)
    previous = None
    for n, line in enumerate(outline):
        indent = re.match(rb"[\t ]*", line).group(0)
        if b" " in indent:
            problems.append("indices.dat line %d: indent holds spaces" % (n + 1))
        depth = len(indent)
        if not line[depth:].strip():
            problems.append("indices.dat line %d: empty entry" % (n + 1))
        if previous is None and depth:
            problems.append("indices.dat line 1: first line is indented")
        if previous is not None and depth > previous + 1:
            problems.append("indices.dat line %d: depth %d after depth %d" % (n + 1, depth, previous))
        previous = depth

    _, pages = lines_crlf(pages_path, problems)
    if len(pages) != len(outline):
        problems.append("indices.dat has %d lines, paginas.txt %d" % (len(outline), len(pages)))
    names = [p.decode("cp1252") for p in pages]
    for n, name in enumerate(names):
        if name != name.strip() or not name:
            problems.append("paginas.txt line %d: blank or padded name %r" % (n + 1, name))
        elif not os.path.isfile(os.path.join(doc, name)):
            problems.append("paginas.txt line %d: doc/%s does not exist" % (n + 1, name))

    if not os.path.isfile(os.path.join(doc, "present.htm")):
        problems.append("doc/present.htm does not exist")
    for root, _, files in os.walk(doc):
        for f in sorted(files):
            if not f.endswith((".htm", ".html")):
                continue
            path = os.path.join(root, f)
            rel = os.path.relpath(path, doc)
            text = open(path, "rb").read().decode("utf-8")
            checker = PageChecker()
            checker.feed(text)
            checker.close()
            for p in checker.problems:
                problems.append("doc/%s: %s" % (rel, p))
            open_tags = [t for t, _ in checker.stack if t not in OPTIONAL_END]
            if open_tags:
                problems.append("doc/%s: unclosed %s" % (rel, ", ".join(open_tags)))
            if not checker.title.strip():
                problems.append("doc/%s: no <title>" % rel)
            if not checker.headings:
                problems.append("doc/%s: no heading" % rel)
            for ref in checker.refs:
                if re.match(r"^[a-z]+:", ref) or ref.startswith("#"):
                    continue
                target = os.path.normpath(os.path.join(root, ref.split("#")[0]))
                if not os.path.isfile(target):
                    problems.append("doc/%s: broken reference %s" % (rel, ref))
    return problems, len(outline)


def main():
    course = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "course")
    problems, entries = check(os.path.normpath(course))
    for p in problems:
        print(p)
    if problems:
        print("%d problem(s)" % len(problems))
        return 1
    print("course OK: %d entries" % entries)
    return 0


if __name__ == "__main__":
    sys.exit(main())
