#!/usr/bin/env bash
# Installs the Debian packages that a target needs, and only those that are missing. Quiet when
# everything is there.
#
#   scripts/setup.sh run     build and run the programs (make run)
#   scripts/setup.sh test    and run the test suite and the benchmarks (make test, make bench)
#   scripts/setup.sh fuzz    and build the fuzz targets (make fuzz)
#
# Several groups may be named at once (CI: scripts/setup.sh test fuzz), so that the package lists
# are fetched once.
set -euo pipefail

run_packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools
    libgl-dev   # Qt's GUI module looks for OpenGL's headers at configure time
    libpq-dev   # the PostgreSQL client library that the customer store links
    libsqlite3-dev  # SQLite's C API, which the database file store talks to
    libgmime-3.0-dev  # GMime: the MIME structure, transfer encodings and charsets of mail
    libetpan-dev      # libetpan: the IMAP protocol (commands, responses, literals, IDLE)
    liblockfile-dev   # the dot-lock of an mbox, as mail programs take it
    qtkeychain-qt6-dev  # the desktop's keyring for mailbox passwords
)
test_packages=(
    dovecot-imapd       # a throwaway IMAP server for the mail sources' tests
    gnome-keyring dbus-daemon  # a keyring on a session bus of the test's own
    sqlite3             # the tests play another program with the sqlite3 shell
    libqt6sql6-sqlite   # and look into a database file through Qt SQL
    postgresql openssl  # a throwaway server for the PostgreSQL store's tests, with a TLS certificate
    pgbouncer           # and a connection pooler in front of it
    python3             # reads exports back with its csv module
    dpkg-dev file       # cpack -G DEB: dpkg-shlibdeps computes the Depends, file finds the binaries
    lintian desktop-file-utils appstream  # the checkers the package test runs on the package
)
fuzz_packages=(
    clang libclang-rt-dev  # libFuzzer and the sanitizers' runtime of Debian's default clang
    llvm                   # llvm-symbolizer, for file and line in the fuzz targets' crash reports
)

packages=("${run_packages[@]}")
for group in "${@:-test}"; do
    case "$group" in
        run) ;;
        test) packages+=("${test_packages[@]}") ;;
        fuzz) packages+=("${fuzz_packages[@]}") ;;
        *)
            echo "usage: scripts/setup.sh [run|test|fuzz]..." >&2
            exit 2
            ;;
    esac
done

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
# Another install on the machine (the package test of another build, say) holds dpkg's lock for
# a moment: wait for it rather than fail.
wait_for_lock=(-o DPkg::Lock::Timeout=300)
"${runner[@]}" apt-get "${wait_for_lock[@]}" update -qq
"${runner[@]}" apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
