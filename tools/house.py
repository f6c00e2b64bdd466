#!/usr/bin/python3
"""The house as the #include lines draw it: which top-level folder includes which.

Prints the folders, the floors (the longest chain of includes from a folder down to the
ground, so a folder stands one floor above the highest one it includes), every arrow, the
circles (folders that include each other, however far round) and the arrows that run up the
order the README's layer table gives. Exits 1 when there is a circle or an upward arrow.
    tools/house.py [SOURCE_DIR] [--quiet]
"""
import os
import re
import subprocess
import sys

# The README's layers, from the ground up: a folder may include its own floor's and those
# below. The rooms around the product (tests, benchmarks, fuzzing) stand on the top floor.
ORDER = [
    {"platform", "parse"},
    {"gfx", "record", "audio"},
    {"scene"},
    {"title", "game"},
    {"replay"},
    {"app", "server"},
    {"runner", "tools", "web", "packaging", "tests", "bench", "fuzz"},
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")


def tracked(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files"], check=True, capture_output=True, text=True).stdout
        return out.split()
    except (subprocess.CalledProcessError, FileNotFoundError):
        files = []
        for top, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build", "obj-"))]  # obj-*: the Debian build
            files += [os.path.relpath(os.path.join(top, n), root) for n in names]
        return files


def arrows(root):
    edges = {}
    folders = set()
    for path in tracked(root):
        if "/" not in path or not SOURCE.search(path):
            continue
        here = path.split("/", 1)[0]
        folders.add(here)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                target = m.group(1)
                there = target.split("/", 1)[0] if "/" in target else here
                if there == here or not os.path.isdir(os.path.join(root, there)):
                    continue  # its own room, or a header found beside it
                edges.setdefault((here, there), []).append(path)
    return folders, edges


def circles(folders, edges):
    """Strongly connected parts of more than one folder (Tarjan)."""
    out, index, low, stack, on = [], {}, {}, [], set()
    succ = {f: sorted(b for (a, b) in edges if a == f) for f in folders}

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in succ[v]:
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            part = []
            while True:
                w = stack.pop()
                on.discard(w)
                part.append(w)
                if w == v:
                    break
            if len(part) > 1:
                out.append(sorted(part))

    for f in sorted(folders):
        if f not in index:
            visit(f)
    return out


def floors(folders, edges, loops):
    in_loop = {f for part in loops for f in part}
    memo = {}

    def floor(f):
        if f in memo:
            return memo[f]
        memo[f] = 1  # a circle stops here
        below = [b for (a, b) in edges if a == f and b not in in_loop]
        memo[f] = 1 + max((floor(b) for b in below), default=0)
        return memo[f]

    return {f: floor(f) for f in folders}


def declared(folder):
    for level, names in enumerate(ORDER):
        if folder in names:
            return level
    return None


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    quiet = "--quiet" in sys.argv
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    folders, edges = arrows(root)
    loops = circles(folders, edges)
    level = floors(folders, edges, loops)
    upward = []
    unknown = sorted(f for f in folders if declared(f) is None)
    for (a, b), where in sorted(edges.items()):
        da, db = declared(a), declared(b)
        if da is not None and db is not None and db > da:
            upward.append((a, b, where))
    if not quiet:
        for f in sorted(folders, key=lambda f: (level[f], f)):
            below = sorted(b for (a, b) in edges if a == f)
            print(f"floor {level[f]}  {f + '/':<11} -> {' '.join(below) if below else '(the ground)'}")
    print(f"folders {len(folders)}, floors {max(level.values(), default=0)}, arrows {len(edges)}, "
          f"upward arrows {len(upward)}, circles {len(loops)}")
    for a, b, where in upward:
        print(f"upward: {a}/ -> {b}/ ({', '.join(where[:3])}{' ...' if len(where) > 3 else ''})")
    for part in loops:
        print("circle: " + " <-> ".join(part))
    for f in unknown:
        print(f"not in the layer table: {f}/")
    sys.exit(1 if upward or loops or unknown else 0)


if __name__ == "__main__":
    main()
