#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need.
# Idempotent: packages already present are left alone, and apt is only asked
# when something is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev libgl1-mesa-dev
  libsqlite3-dev libpcre2-dev libssl-dev libssh-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  python3 python3-cryptography python3-dbf python3-dbfread python3-oracledb
  libdbd-xbase-perl
  nodejs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The machine's nodejs may come with npm built in; Debian's own npm is only
# needed where it does not.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# node-oracledb for the Oracle test server's conformance scenarios, pinned by
# the committed package-lock.json; skipped when it is already in place.
CONFORMANCE="$(cd "$(dirname "$0")/.." && pwd)/tools/oracle-test-server/conformance"
if [ -f "$CONFORMANCE/package-lock.json" ] && [ ! -d "$CONFORMANCE/node_modules/oracledb" ]; then
  (cd "$CONFORMANCE" && npm ci --no-audit --no-fund --ignore-scripts) ||
    echo "warning: npm ci failed in $CONFORMANCE; the node-oracledb scenarios will be skipped" >&2
fi
