#!/usr/bin/env python3
"""Area-to-area include graph of the engine and its cycles.

An area is a top folder of the engine (base, 2d, renderer, ...). Every
'#include "area/..."' line of a file in another area is an edge. Prints the
edges with their line counts, the groups of areas that reach each other
(strongly connected components) and the simple cycles between areas.

  tools/include_graph.py [root] [--files]

root defaults to platform/engine; --files lists the including files of every
edge that lies on a cycle.
"""
import argparse
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"/]+)/[^"]+"')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inl")
CYCLE_LIMIT = 10000


def read_edges(root):
    """Returns {(from, to): [files]} for includes that cross areas."""
    areas = {d for d in os.listdir(root) if os.path.isdir(os.path.join(root, d))}
    edges = defaultdict(list)
    for area in sorted(areas):
        for folder, _, files in os.walk(os.path.join(root, area)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        m = INCLUDE.match(line)
                        if m and m.group(1) in areas and m.group(1) != area:
                            edges[(area, m.group(1))].append(os.path.relpath(path, root))
    return areas, edges


def strongly_connected(nodes, succ):
    """Tarjan's algorithm; returns the components of more than one node."""
    index, low, on_stack, stack, out = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(succ[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                out.append(sorted(group))

    sys.setrecursionlimit(10000)
    for v in sorted(nodes):
        if v not in index:
            visit(v)
    return sorted(out)


def simple_cycles(nodes, succ):
    """Each elementary cycle once, starting at its smallest node; stops at CYCLE_LIMIT."""
    order = sorted(nodes)
    cycles = []
    for i, start in enumerate(order):
        allowed = set(order[i:])
        path, blocked = [start], {start}

        def walk(v):
            for w in sorted(succ[v]):
                if len(cycles) >= CYCLE_LIMIT:
                    return
                if w == start:
                    cycles.append(list(path))
                elif w in allowed and w not in blocked:
                    path.append(w)
                    blocked.add(w)
                    walk(w)
                    blocked.discard(w)
                    path.pop()

        walk(start)
    return cycles


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default="platform/engine")
    parser.add_argument("--files", action="store_true")
    args = parser.parse_args()

    areas, edges = read_edges(args.root)
    succ = defaultdict(set)
    for a, b in edges:
        succ[a].add(b)

    print(f"areas: {len(areas)}, edges: {len(edges)}")
    for (a, b), files in sorted(edges.items()):
        print(f"  {a} -> {b}: {len(files)}")

    groups = strongly_connected(areas, succ)
    print(f"cyclic groups: {len(groups)}")
    for group in groups:
        print("  " + " ".join(group))

    cycles = simple_cycles(areas, succ)
    more = "+" if len(cycles) >= CYCLE_LIMIT else ""
    print(f"cycles: {len(cycles)}{more}")
    on_cycle = set()
    for cycle in sorted(cycles, key=lambda c: (len(c), c)):
        if len(cycle) <= 3:
            print("  " + " -> ".join(cycle + cycle[:1]))
        for a, b in zip(cycle, cycle[1:] + cycle[:1]):
            on_cycle.add((a, b))
    if len([c for c in cycles if len(c) > 3]):
        print(f"  ... and {len([c for c in cycles if len(c) > 3])} longer ones")

    if args.files:
        print("edges on a cycle:")
        for edge in sorted(on_cycle):
            files = sorted(set(edges[edge]))
            print(f"  {edge[0]} -> {edge[1]}: {', '.join(files)}")
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main())
