#!/usr/bin/env python3
"""Checks that every relative link of README.md and docs/*.md resolves: the
file exists and, for a link with #anchor, the target Markdown file has a
heading whose anchor (as GitHub makes it) is that anchor.

    check_links.py SOURCE_DIR [FILE.md ...]

Without files it checks README.md and docs/*.md under SOURCE_DIR. Prints one
line per broken link and exits 1 when there is one."""
import glob
import os
import re
import sys

# [text](target) outside code; an image link ![alt](target) is a link too.
LINK = re.compile(r"\[[^\]]*\]\(([^()\s]+)\)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(path):
    """The lines of a Markdown file outside fenced code blocks, with their numbers."""
    fenced = False
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                fenced = not fenced
                continue
            if not fenced:
                yield number, line.rstrip("\n")


def anchor_of(heading):
    """GitHub's anchor of a heading: lower case, punctuation dropped, blanks to hyphens."""
    text = re.sub(r"`([^`]*)`", r"\1", heading)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    seen = {}
    for _, line in prose_lines(path):
        m = HEADING.match(line)
        if not m:
            continue
        base = anchor_of(m.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def without_code_spans(line):
    return re.sub(r"`[^`]*`", "", line)


def broken_links(path):
    broken = []
    for number, line in prose_lines(path):
        for target in LINK.findall(without_code_spans(line)):
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # http:, https:, mailto: ... are not checked
            file_part, _, anchor = target.partition("#")
            dest = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
            where = f"{path}:{number}: link {target}"
            if not os.path.exists(dest):
                broken.append(f"{where}: no file {dest}")
            elif anchor:
                if not dest.endswith(".md"):
                    broken.append(f"{where}: an anchor into a file that is not Markdown")
                elif anchor not in anchors(dest):
                    broken.append(f"{where}: no heading with the anchor #{anchor} in {dest}")
    return broken


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    source = argv[1]
    files = argv[2:] or [os.path.join(source, "README.md")] + sorted(glob.glob(os.path.join(source, "docs", "*.md")))
    broken = []
    for path in files:
        if not os.path.isfile(path):
            broken.append(f"{path}: no such file")
            continue
        broken.extend(broken_links(path))
    for line in broken:
        print(line)
    print(f"{len(files)} files checked, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
