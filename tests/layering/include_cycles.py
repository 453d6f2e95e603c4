#!/usr/bin/env python3
"""Include cycles between units: fails when a unit joins one.

Usage: include_cycles.py ROOT [ALLOWED]

A unit is a file pair without its ending (core/Item.h and core/Item.cpp are
the unit core/Item). Unit A depends on unit B when a file of A includes a
file of B with #include "..." (looked up beside the including file first,
then from ROOT, as the compiler does). A cycle is a set of units that reach
each other; the cycles are the strongly connected components of that graph.

ALLOWED (include_cycles.txt beside this script by default) lists the cycles
that are there already, one a line, its units separated by spaces; # starts
a comment. The check fails when
  - a cycle is not inside one line of the list (a unit joined a cycle, or two
    cycles became one), or
  - a unit of the list is in no cycle any more (it left: take it off the
    list, so that it cannot come back unnoticed).
The list only ever shrinks.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
ENDINGS = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")


def build_folder(root, top):
    return top.startswith("build") or os.path.exists(os.path.join(root, top, "CMakeCache.txt"))


def source_files(root):
    """Our sources, relative to root: hidden and build folders left out."""
    out = []
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if top.startswith(".") or not os.path.isdir(path) or build_folder(root, top):
            continue
        for folder, subfolders, names in os.walk(path):
            subfolders.sort()
            for name in sorted(names):
                if name.endswith(ENDINGS):
                    out.append(os.path.relpath(os.path.join(folder, name), root))
    return out


def unit_of(path):
    return os.path.splitext(path)[0]


def dependencies(root, files):
    """unit -> the set of other units its files include."""
    known = set(files)
    deps = {unit_of(f): set() for f in files}
    for f in files:
        with open(os.path.join(root, f), encoding="utf-8", errors="replace") as text:
            for line in text:
                m = INCLUDE.match(line)
                if not m:
                    continue
                beside = os.path.normpath(os.path.join(os.path.dirname(f), m.group(1)))
                target = beside if beside in known else os.path.normpath(m.group(1))
                if target in known and unit_of(target) != unit_of(f):
                    deps[unit_of(f)].add(unit_of(target))
    return deps


def cycles(deps):
    """The strongly connected components of more than one unit (Tarjan's
    algorithm, without recursion), each a sorted list."""
    index = {}
    low = {}
    on_stack = set()
    stack = []
    found = []
    counter = 0
    for start in sorted(deps):
        if start in index:
            continue
        work = [(start, iter(sorted(deps[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(deps[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    unit = stack.pop()
                    on_stack.discard(unit)
                    component.append(unit)
                    if unit == node:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return sorted(found)


def read_allowed(path):
    allowed = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            units = line.split("#", 1)[0].split()
            if units:
                allowed.append(set(units))
    return allowed


def problems(found, allowed):
    out = []
    in_cycles = set()
    for component in found:
        in_cycles.update(component)
        if any(set(component) <= line for line in allowed):
            continue
        listed = set().union(*allowed) if allowed else set()
        new = [u for u in component if u not in listed]
        why = ("new in a cycle: " + " ".join(new)) if new else "cycles of the list have become one"
        out.append("an include cycle that the list does not allow (" + why + "):\n    " + " ".join(component))
    for line in allowed:
        for unit in sorted(line - in_cycles):
            out.append(unit + ": in no include cycle any more; take it off the list")
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    root = os.path.abspath(sys.argv[1])
    allowed_path = sys.argv[2] if len(sys.argv) > 2 else \
        os.path.join(os.path.dirname(os.path.abspath(__file__)), "include_cycles.txt")
    found = cycles(dependencies(root, source_files(root)))
    bad = problems(found, read_allowed(allowed_path))
    if bad:
        print("\n".join(bad))
        print(f"include cycles: {len(bad)} against {allowed_path}")
        sys.exit(1)
    print(f"include cycles: {len(found)}, each on the list")


if __name__ == "__main__":
    main()
