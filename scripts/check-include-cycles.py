#!/usr/bin/env python3
"""Fails when core subsystems include each other in a circle, or a core file includes UI code.

A core subsystem is a top folder of src/ (its ui/ half and app/ are not core). An edge A -> B is
an `#include "B/..."` in a core file of A. Any cycle in that graph is reported with the include
lines that form it.
"""
import os
import re
import sys
from collections import defaultdict

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def core_edges():
    edges = defaultdict(lambda: defaultdict(list))
    ui_includes = []
    for folder, _, files in os.walk(SRC):
        for name in files:
            if not name.endswith(('.h', '.cpp')):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, SRC).split(os.sep)
            if rel[0] == 'app' or 'ui' in rel[1:-1]:
                continue
            with open(path, encoding='utf-8') as f:
                text = f.read()
            for target in INCLUDE.findall(text):
                parts = target.split('/')
                if len(parts) < 2:
                    continue
                if 'ui' in parts[1:-1]:
                    ui_includes.append(f'{"/".join(rel)} includes {target}')
                if parts[0] != rel[0]:
                    edges[rel[0]][parts[0]].append(f'{"/".join(rel)}: {target}')
    return edges, ui_includes


def cycles(edges):
    """Strongly connected components with more than one member (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in edges.get(v, {}):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for v in list(edges):
        if v not in index:
            visit(v)
    return found


def main():
    edges, ui_includes = core_edges()
    failed = False
    for line in ui_includes:
        print(f'core file includes UI code: {line}')
        failed = True
    for component in cycles(edges):
        failed = True
        print('core subsystems include each other in a circle: ' + ', '.join(component))
        for a in component:
            for b in component:
                for line in edges[a].get(b, []):
                    print(f'  {a} -> {b}  {line}')
    if not failed:
        print('include check: no cycles between core subsystems')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
