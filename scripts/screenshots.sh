#!/usr/bin/env bash
# Renders every window of the program into PNG files under build/screenshots
# (offscreen, no display needed) by running the screenshot test.
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_BASEDIR="$PWD"
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target test_ui
QT_QPA_PLATFORM=offscreen build/tests/test_ui --gtest_filter='Screenshots.*'
ls -1 build/screenshots/*.png
