#!/usr/bin/env python3
"""The include rules between the program's rooms (its top-level folders), read from the
sources themselves: only terminal/ includes a curses header, and the rooms include each
other without circles. A circle's message also names the rooms that must never share one:
help/ and ui/ (the help viewer draws through ui/, and F1 reaches it from menus/, above
both), and any two of
input/, shell/ and terminal/ (the platform room decodes, the idle pump in input/ pulls
what it decoded, the shell on the top floor starts and ends the run). The room that keeps
files safe, safekeeping/, includes no other room: it takes and returns bytes and
descriptors, and knows nothing of what the settings file means.

usage: include_rules.py SOURCE_DIR     exit 0 when every rule holds, else 1 with the reasons
"""
import os
import re
import sys
from collections import defaultdict

NOT_ROOMS = {"tests", "fuzz", "bench", "docs", "scripts", "debian", "cmake"}
SOURCE_ENDINGS = (".cpp", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CURSES = re.compile(r"(^|/)(n?curses[^/]*|term|terminfo|termcap|panel|menu|form)\.h$")
PLATFORM_ROOM = "terminal"
# Rooms that may include no other room of the program.
ROOMS_ON_THE_FLOOR = ("safekeeping",)
# Groups of rooms of which no circle may hold two, named in the message when one does.
NEVER_IN_ONE_CIRCLE = [
    ("help", "ui"),
    ("input", "shell", PLATFORM_ROOM),
]


def room_sources(root):
    """The program's source files by path relative to root."""
    files = {}
    for entry in sorted(os.listdir(root)):
        top = os.path.join(root, entry)
        if not os.path.isdir(top) or entry.startswith((".", "build")) or entry in NOT_ROOMS:
            continue
        for folder, dirs, names in os.walk(top):
            dirs[:] = [d for d in dirs if not d.startswith(".")]
            for name in names:
                if name.endswith(SOURCE_ENDINGS):
                    path = os.path.join(folder, name)
                    files[os.path.relpath(path, root)] = path
    return files


def room_of(rel):
    return rel.split(os.sep)[0]


def read_arrows(files):
    """The arrows between rooms, each with the headers it reaches, and the stray curses
    includes."""
    arrows = defaultdict(set)
    strays = []
    for rel, path in files.items():
        src = room_of(rel)
        with open(path, errors="replace") as source:
            for line_number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                if kind == "<":
                    if CURSES.search(name) and src != PLATFORM_ROOM:
                        strays.append(f"{rel}:{line_number}: includes <{name}>")
                    continue
                target = os.path.normpath(os.path.join(os.path.dirname(rel), name))
                if target not in files:
                    target = os.path.normpath(name)
                if target not in files:
                    continue
                dst = room_of(target)
                if dst != src:
                    arrows[(src, dst)].add(target)
    return arrows, strays


def circles(arrows):
    """The strongly connected groups of more than one room (Tarjan's algorithm)."""
    graph = defaultdict(set)
    for src, dst in arrows:
        graph[src].add(dst)
    nodes = sorted(set(graph) | {d for ds in graph.values() for d in ds})
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.add(w)
                if w == v:
                    break
            if len(group) > 1:
                groups.append(frozenset(group))

    for v in nodes:
        if v not in index:
            visit(v)
    return groups


def check(root):
    files = room_sources(root)
    arrows, problems = read_arrows(files)
    for (src, dst), targets in sorted(arrows.items()):
        if src in ROOMS_ON_THE_FLOOR:
            problems.append(f"{src}/ includes {dst}/ ({', '.join(sorted(targets))}): it may include no other room")
    for group in circles(arrows):
        inner = sorted((s, d) for (s, d) in arrows if s in group and d in group)
        shown = " ".join(f"{s}->{d}" for s, d in inner)
        for rooms in NEVER_IN_ONE_CIRCLE:
            together = sorted(set(rooms) & group)
            if len(together) >= 2:
                problems.append(f"{' and '.join(r + '/' for r in together)} in one circle ({shown})")
        problems.append(f"circle between rooms: {', '.join(sorted(group))} ({shown})")
    return len(files), problems


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    count, problems = check(sys.argv[1])
    if count == 0:
        sys.exit(f"no sources under {sys.argv[1]}")
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
