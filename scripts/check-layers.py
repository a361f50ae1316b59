#!/usr/bin/python3
"""Checks every #include "<folder>/..." in src/ against the layer order in
cmake/layers.txt: a folder may include itself and the folders listed before
it. Prints each violation as file:line and exits 1 when there is one.

Usage: check-layers.py [--root DIR] [--layers FILE]   (default: this checkout)
       check-layers.py --self-test
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKOUT = os.path.dirname(HERE)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/')
SOURCES = ('.h', '.hpp', '.cpp', '.c', '.inc')


def read_layers(path):
    with open(path, encoding='utf-8') as f:
        return [s for s in (line.split('#', 1)[0].strip() for line in f) if s]


def check(src, layers):
    rank = {name: i for i, name in enumerate(layers)}
    problems = []
    for folder in sorted(os.listdir(src)):
        top = os.path.join(src, folder)
        if not os.path.isdir(top):
            continue
        if folder not in rank:
            problems.append(f'{top}: folder is not listed in the layer order')
            continue
        for dirpath, _, files in os.walk(top):
            for name in sorted(files):
                if not name.endswith(SOURCES):
                    continue
                path = os.path.join(dirpath, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1)
                        if target not in rank:
                            if os.path.isdir(os.path.join(src, target)):
                                problems.append(f'{path}:{number}: includes "{target}/", which is not in the layer order')
                        elif rank[target] > rank[folder]:
                            problems.append(f'{path}:{number}: {folder} includes "{target}/", a layer above it')
    return problems


def self_test():
    """A wrong include in a copy of the layer list must fail, the checkout must pass."""
    layers_file = os.path.join(CHECKOUT, 'cmake', 'layers.txt')
    layers = read_layers(layers_file)
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, 'src')
        for name in layers:
            os.makedirs(os.path.join(src, name))
        low, high = layers[1], layers[-2]
        with open(os.path.join(src, high, 'UHigh.h'), 'w') as f:
            f.write('#pragma once\n')
        with open(os.path.join(src, low, 'ULow.cpp'), 'w') as f:
            f.write(f'#include "{low}/ULow.h"\n#include "{high}/UHigh.h"\n')
        run = lambda: subprocess.run([sys.executable, os.path.abspath(__file__), '--root', tmp, '--layers', layers_file],
                                     capture_output=True, text=True)
        bad = run()
        if bad.returncode != 1 or f'{low} includes "{high}/"' not in bad.stdout or 'ULow.cpp:2' not in bad.stdout:
            failures.append('a downward include was not reported:\n' + bad.stdout + bad.stderr)
        os.remove(os.path.join(src, low, 'ULow.cpp'))
        with open(os.path.join(src, high, 'UHigh.cpp'), 'w') as f:
            f.write(f'#include "{low}/ULow.h"\n')
        good = run()
        if good.returncode != 0:
            failures.append('an upward include was refused:\n' + good.stdout + good.stderr)
        os.makedirs(os.path.join(src, 'stray'))
        stray = run()
        if stray.returncode != 1 or 'not listed' not in stray.stdout:
            failures.append('a folder missing from the order was not reported:\n' + stray.stdout)
        shutil.rmtree(os.path.join(src, 'stray'))
    real = check(os.path.join(CHECKOUT, 'src'), layers)
    if real:
        failures.append('the checkout violates the layer order:\n' + '\n'.join(real))
    for f in failures:
        print('FAIL:', f)
    print('self-test', 'failed' if failures else 'passed')
    return 1 if failures else 0


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--root', default=CHECKOUT)
    p.add_argument('--layers')
    p.add_argument('--self-test', action='store_true')
    a = p.parse_args()
    if a.self_test:
        return self_test()
    layers = read_layers(a.layers or os.path.join(a.root, 'cmake', 'layers.txt'))
    problems = check(os.path.join(a.root, 'src'), layers)
    for line in problems:
        print(line)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
