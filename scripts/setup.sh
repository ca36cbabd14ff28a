#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the benchmarks need, and only those
# that are missing. Quiet when everything is there.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
    libgl-dev
    libbenchmark-dev
    sqlite3
    libpq-dev  # the PostgreSQL client library that the customer store links
    postgresql openssl  # a throwaway server for the PostgreSQL store's tests, with a TLS certificate
    clang libclang-rt-14-dev
    llvm  # llvm-symbolizer, for file and line in the fuzz targets' crash reports
)

missing=()
for pkg in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    runner=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    runner=(sudo -n)
else
    echo "setup: these Debian packages are missing: ${missing[*]}" >&2
    echo "setup: run this script as root, or give this user sudo rights, or install them by hand:" >&2
    echo "       apt-get install ${missing[*]}" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${runner[@]}" apt-get update -qq
"${runner[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
