#!/usr/bin/env bash
# What the percentage counted up on each file's line costs: times ROBOCOPY.exe
# with its progress against the same copy with /NP, best of several rounds, on
# many small files and on one big file, the output read through a pipe as a
# progress window reads it. Builds nothing.
#
#   bench/progress_bench.sh [path/to/ROBOCOPY.exe]
#
# Settings through the environment: FILES (20000 small files), BIG_MB (512),
# ROUNDS (5), BENCH_DIR (where the trees go; default a new temporary folder).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/ROBOCOPY.exe}
files=${FILES:-20000}
big_mb=${BIG_MB:-512}
rounds=${ROUNDS:-5}
# shellcheck source=timing.sh
source "$here/timing.sh"

if [[ ! -x $program ]]; then
    echo "progress_bench: no program at $program (build it first or pass its path)" >&2
    exit 2
fi
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/progress-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/small" "$work/big"
for ((i = 0; i < files; i++)); do
    d="$work/small/d$((i % 200))"
    [[ -d $d ]] || mkdir "$d"
    head -c $((200 + i % 4000)) /dev/zero >"$d/f$i"
done
head -c $((big_mb * 1024 * 1024)) /dev/urandom >"$work/big/big.bin"

# Copies "tree" once with the given options, output through a pipe.
copy() {
    local tree=$1
    shift
    rm -rf "$work/out"
    "$program" "$work/$tree" "$work/out" /E "$@" | cat >/dev/null
}

for tree in small big; do
    with=() without=()
    for ((r = 0; r < rounds; r++)); do
        with+=("$(timed copy "$tree")")
        without+=("$(timed copy "$tree" /NP)")
    done
    best_with=$(min "${with[@]}")
    best_without=$(min "${without[@]}")
    printf '%-6s progress %8.3f s   /NP %8.3f s   ratio %s\n' "$tree" "$best_with" \
        "$best_without" "$(ratio "$best_with" "$best_without")"
done
