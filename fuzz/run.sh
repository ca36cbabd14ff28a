#!/usr/bin/env bash
# Runs every fuzz target for a bounded time on a copy of its seed corpus in the build folder, so
# that what the fuzzer adds never lands in the repository. Usage: fuzz/run.sh BUILD_DIR SECONDS
# Inputs that crash or hang go to BUILD_DIR/fuzz/artifacts/<target>/; the exit status is 1 then.
set -euo pipefail

build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
failed=()

# fuzz NAME LIBFUZZER-OPTIONS...
fuzz() {
    local name=$1
    shift
    local corpus=$build/fuzz/corpus/$name
    local artifacts=$build/fuzz/artifacts/$name
    local log=$build/fuzz/$name.log
    mkdir -p "$corpus" "$artifacts"
    cp "$here/corpus/$name/"* "$corpus/"
    echo "fuzz: $name for ${seconds}s (log: $log)"
    if "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" "$@" "$corpus" >"$log" 2>&1; then
        grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 | sed "s/^/fuzz: $name: /"
    else
        failed+=("$name")
        echo "fuzz: $name FAILED; the end of its log:" >&2
        tail -40 "$log" >&2
    fi
}

fuzz noticeparsing -max_len=40000 -dict="$here/noticeparsing.dict"
fuzz textutil -max_len=40000
fuzz messagenotice -max_len=40000 -dict="$here/messagenotice.dict"

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzz: failed: ${failed[*]}; inputs in $build/fuzz/artifacts/" >&2
    exit 1
fi
