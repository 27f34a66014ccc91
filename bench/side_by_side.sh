#!/usr/bin/env bash
# The copy program side by side with the tools people would use instead, in one run:
# every tool in every round, the rounds interleaved (round 1: ours, rsync, cp, ...; round 2
# in another order), so that a noisy moment of the machine falls on all of them alike.
# Builds nothing of the project:
#
#   bench/side_by_side.sh [path/to/ROBOCOPY.exe] [path/to/datensicherung]
#
# (defaults build/ROBOCOPY.exe and the datensicherung beside it; without the backup
# program its start-up figure is left out). Not part of CI: benchmarks never gate.
#
# Scenarios, on a tree of FILES small files made by bench/tree_tool.cpp:
#   first copy    into an empty folder. The program flushes the destination (syncfs) at
#                 its end, so every other tool is timed with a syncfs of the destination
#                 after it: "cp -a", "rsync -a", "rclone sync" and the floor (see below).
#                 Before each run the tool's destination is removed and the disk flushed,
#                 outside the timed part.
#   re-run        nothing changed; each tool over its own complete destination (the one
#                 its last first copy left): "rsync -a", "rclone sync", the floor.
#   N % changed   before each round CHANGED_PERCENT % of the files get a line appended
#                 (new size, content and time), the same files for every tool of the round;
#                 as the re-run, plus "rsync -a + sync", since the program flushes what it
#                 wrote.
#   start-up      ROBOCOPY.exe over an empty folder, and the backup program running one job
#                 that is cancelled at its question (as bench/program_bench.sh does), each
#                 against /bin/true; STARTUP_RUNS runs each, interleaved.
# The floor is the work's unavoidable system calls done by tree_tool on FLOOR_THREADS
# threads: for the first copy listing, mkdir, open/create and copy_file_range of each file;
# for the re-runs listing and one statx of each entry on each side.
#
# Every run is measured by "tree_tool run" (spawn, wait4; no shell in between): wall time,
# CPU time (user + system, children included) and peak resident memory. The report gives per tool the
# minimum and median of each, then the ratios ours / other on the minimum and on the
# median, and one line per goal: "met" when the median ratio meets it, "met on the
# minimum only", or "not met". After the copies each destination is compared with the
# source (names, types, sizes, contents, file times) so that a fast but wrong run fails
# the benchmark. ROBOCOPY.exe's exit codes below 8 are success; any other tool's must be 0.
#
# The page cache is kept warm: before every timed run the source's files are read and the
# tool's destination is listed (outside the timed part), so every tool meets the same warm
# tree, the usual case for a nightly backup over a working day's files. This matters:
# rclone asks the system to drop the pages it has read, and the tool after it would
# otherwise read the source from the disk. The load average is printed at the start
# and the end: on a shared machine single figures swing, the ratios much less.
#
# Settings through the environment:
#   FILES (200000)          files in the tree
#   ROUNDS (5)              rounds of each scenario
#   CHANGED_PERCENT (5)     files changed before each round of the changed scenario
#   FLOOR_THREADS (2)       threads of the floor; also the /MT:N row of the program
#   STARTUP_RUNS (100)      runs of each start-up measurement
#   SCALE (0)               1: afterwards a tree of SCALE_FILES (1000000) files, one first
#                           copy and one re-run of the program, for the memory-flat check
#                           against the FILES tree (about 20 minutes, 12 GB of disk)
#   SCENARIOS ("first rerun changed startup")  the scenarios to run
#   BENCH_DIR               the folder for the trees (default $TMPDIR or /tmp); a new
#                           folder inside it is removed at the end
# The "rclone sync" rows need rclone (Debian package rclone) and are skipped without it.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=${1:-$here/../build/ROBOCOPY.exe}
backup=${2:-$(dirname "$program")/datensicherung}
files=${FILES:-200000}
rounds=${ROUNDS:-5}
changed_percent=${CHANGED_PERCENT:-5}
threads=${FLOOR_THREADS:-2}
startup_runs=${STARTUP_RUNS:-100}
scale=${SCALE:-0}
scale_files=${SCALE_FILES:-1000000}
scenarios=" ${SCENARIOS:-first rerun changed startup} "

die() { echo "side_by_side: $*" >&2; exit 2; }
[[ -x $program ]] || die "no program at $program (build it first or pass its path)"
command -v c++ >/dev/null || die "a C++ compiler (c++) is needed for bench/tree_tool.cpp"
command -v rsync >/dev/null || die "rsync is needed"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
have_rclone=1
command -v rclone >/dev/null || have_rclone=0

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/side-by-side.XXXXXX")
trap 'rm -rf "$work"' EXIT
tool=$work/tree_tool
c++ -O2 -std=c++20 -pthread -o "$tool" "$here/tree_tool.cpp"
results=$work/results # one line per run: scenario tool wall cpu peak_kib

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "Machine: $(nproc) cores, load average $(load) at the start; $work on $(stat -f -c %T "$work")"
echo "Program: $program ($(stat -c %y "$program" | cut -d. -f1))"

# The command of each tool into a destination, in the array "command". The first copy's
# variants flush the destination's file system after the tool, inside the timed part.
quiet=(/E /NFL /NDL /NP /R:0 /W:0)
command_of() {
    local dest=$2
    case $1 in
    ours) command=("$program" "$src" "$dest" "${quiet[@]}") ;;
    mt) command=("$program" "$src" "$dest" "${quiet[@]}" "/MT:$threads") ;;
    cp) command=(--syncfs "$work" cp -a "$src" "$dest") ;;
    rsync) command=(rsync -a "$src/" "$dest/") ;;
    rsync_sync) command=(--syncfs "$work" rsync -a "$src/" "$dest/") ;;
    rclone) command=(rclone sync "$src" "$dest" --links --create-empty-src-dirs --config /dev/null) ;;
    rclone_sync) command_of rclone "$dest" && command=(--syncfs "$work" "${command[@]}") ;;
    floor_copy) command=(--syncfs "$work" "$tool" copy "$src" "$dest" "$threads") ;;
    floor_stat) command=("$tool" stat "$src" "$work/first-ours" "$threads") ;;
    esac
}

label() {
    case $1 in
    ours) echo "ROBOCOPY.exe" ;;
    mt) echo "ROBOCOPY.exe /MT:$threads" ;;
    cp) echo "cp -a + sync" ;;
    rsync) echo "rsync -a" ;;
    rsync_sync) echo "rsync -a + sync" ;;
    rclone) echo "rclone sync" ;;
    rclone_sync) echo "rclone sync + sync" ;;
    floor_copy) echo "floor, $threads threads + sync" ;;
    floor_stat) echo "floor, $threads threads" ;;
    true) echo "/bin/true" ;;
    robocopy_empty) echo "ROBOCOPY.exe, empty folder" ;;
    backup_cancel) echo "backup program, job cancelled" ;;
    esac
}

# Runs one tool into its destination and records the figures; exits on a failure.
measure() {
    local scenario=$1 name=$2 dest=$3 wall cpu peak code command
    command_of "$name" "$dest"
    "$tool" warm "$src" >/dev/null
    [[ ! -d $dest ]] || "$tool" stat "$dest" "" 1 >/dev/null
    sync # nothing left to write back from before, e.g. the changed files
    read -r wall cpu peak code < <("$tool" run "${command[@]}")
    if [[ $name == ours || $name == mt ]]; then
        ((code < 8)) || die "$(label "$name") exited with $code ($scenario)"
    elif [[ $name != floor_stat ]]; then
        ((code == 0)) || die "$(label "$name") exited with $code ($scenario)"
    fi
    echo "$scenario $name $wall $cpu $peak" >>"$results"
}

# The order of round r: the list rotated by r, so that no tool always goes first.
rotated() {
    local r=$1
    shift
    local list=("$@") n=$#
    for ((i = 0; i < n; i++)); do echo "${list[(i + r) % n]}"; done
}

verify() {
    local name=$1 dest=$2
    "$tool" same "$src" "$dest" >/dev/null || die "$(label "$name"): the copy differs from the source: $("$tool" same "$src" "$dest")"
}

tools_first=(ours mt cp rsync_sync floor_copy)
tools_again=(ours mt rsync floor_stat)
if ((have_rclone)); then
    tools_first+=(rclone_sync)
    tools_again+=(rclone)
fi

src=$work/src
echo "Tree: $("$tool" make "$src" "$files" 42) in $src ($(du -sh "$src" | cut -f1))"
sync
((have_rclone)) || echo "rclone is not installed: its rows are left out (apt-get install rclone)"

if [[ $scenarios == *" first "* || $scenarios == *" rerun "* || $scenarios == *" changed "* ]]; then
    for ((r = 0; r < rounds; r++)); do
        for name in $(rotated "$r" "${tools_first[@]}"); do
            rm -rf "${work:?}/first-$name"
            sync
            measure first "$name" "$work/first-$name"
        done
    done
    rm -rf "$work/first-floor_copy"
    for name in "${tools_first[@]}"; do
        [[ $name == floor_copy ]] || verify "$name" "$work/first-$name"
    done
fi
dest_of() {
    case $1 in
    rsync) echo "$work/first-rsync_sync" ;;
    rsync_sync) echo "$work/changed-rsync_sync" ;;
    rclone) echo "$work/first-rclone_sync" ;;
    *) echo "$work/first-$1" ;;
    esac
}
if [[ $scenarios == *" rerun "* ]]; then
    for ((r = 0; r < rounds; r++)); do
        for name in $(rotated "$r" "${tools_again[@]}"); do
            measure rerun "$name" "$(dest_of "$name")"
        done
    done
fi
# The program flushes what it changed; "rsync -a + sync" shows rsync doing the same, on a
# destination of its own (a copy of rsync's, made outside the timed part).
tools_changed=("${tools_again[@]}" rsync_sync)
if [[ $scenarios == *" changed "* ]]; then
    cp -a "$(dest_of rsync)" "$(dest_of rsync_sync)"
    for ((r = 0; r < rounds; r++)); do
        "$tool" change "$src" "$changed_percent" "$r" >/dev/null
        for name in $(rotated "$r" "${tools_changed[@]}"); do
            measure changed "$name" "$(dest_of "$name")"
        done
    done
    for name in "${tools_changed[@]}"; do
        [[ $name == floor_stat ]] || verify "$name" "$(dest_of "$name")"
    done
fi

# Start-up: the same measurer around every run, so its own cost is the same on each side.
startup_names=()
if [[ $scenarios == *" startup "* ]]; then
    mkdir -p "$work/startup/empty" "$work/startup/into"
    startup_names=(true robocopy_empty)
    if [[ -x $backup ]]; then
        startup_names+=(backup_cancel)
        cp "$backup" "$work/startup/datensicherung"
        printf '#!/bin/sh\nexit 0\n' >"$work/startup/ROBOCOPY.exe"
        chmod +x "$work/startup/ROBOCOPY.exe"
        printf '[1]\r\nquelle1\r\nziel1\r\n*.*\r\n/E\r\n[2]\r\n' >"$work/startup/datensicherung.txt"
        printf 'n\n\n' >"$work/startup/answers"
    else
        echo "No backup program at $backup: its start-up is left out"
    fi
    startup_cmd() {
        case $1 in
        true) echo /bin/true ;;
        robocopy_empty) echo "$program empty into ${quiet[*]}" ;;
        backup_cancel) echo "--in answers ./datensicherung" ;;
        esac
    }
    for ((r = 0; r < startup_runs; r++)); do
        for name in $(rotated "$r" "${startup_names[@]}"); do
            # shellcheck disable=SC2046 # the command's words
            read -r wall cpu peak code < <(cd "$work/startup" && "$tool" run $(startup_cmd "$name"))
            ((code < 8)) || die "$(label "$name") exited with $code"
            echo "startup $name $wall $cpu $peak" >>"$results"
        done
    done
fi

# --- The report ---------------------------------------------------------------------------
# stat SCENARIO TOOL COLUMN min|median: COLUMN 3 wall, 4 CPU, 5 peak KiB.
stat_of() {
    awk -v s="$1" -v t="$2" -v c="$3" '$1 == s && $2 == t { print $c }' "$results" | sort -g |
        awk -v which="$4" '{ v[NR] = $1 } END {
            if (NR == 0) { print "-"; exit }
            if (which == "min") print v[1];
            else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

table() {
    local scenario=$1 unit=$2 scale_by=1
    shift 2
    [[ $unit == ms ]] && scale_by=1000
    printf '  %-34s %10s %10s %10s %10s %9s\n' "" "min $unit" "median $unit" "CPU min" "CPU median" "peak KiB"
    for name in "$@"; do
        [[ $(stat_of "$scenario" "$name" 3 min) == - ]] && continue
        printf '  %-34s %10.3f %10.3f %10.3f %10.3f %9.0f\n' "$(label "$name")" \
            "$(awk -v v="$(stat_of "$scenario" "$name" 3 min)" -v k=$scale_by 'BEGIN { print v * k }')" \
            "$(awk -v v="$(stat_of "$scenario" "$name" 3 median)" -v k=$scale_by 'BEGIN { print v * k }')" \
            "$(awk -v v="$(stat_of "$scenario" "$name" 4 min)" -v k=$scale_by 'BEGIN { print v * k }')" \
            "$(awk -v v="$(stat_of "$scenario" "$name" 4 median)" -v k=$scale_by 'BEGIN { print v * k }')" \
            "$(stat_of "$scenario" "$name" 5 median)"
    done
}
ratios() {
    local scenario=$1 ours=$2
    shift 2
    for other in "$@"; do
        [[ $(stat_of "$scenario" "$other" 3 min) == - ]] && continue
        printf '  %-62s %6s %6s\n' "$(label "$ours") / $(label "$other")" \
            "$(ratio "$(stat_of "$scenario" "$ours" 3 min)" "$(stat_of "$scenario" "$other" 3 min)")" \
            "$(ratio "$(stat_of "$scenario" "$ours" 3 median)" "$(stat_of "$scenario" "$other" 3 median)")"
    done
}
goal_lines=()
goal() { # text scenario ours other limit
    local on_min on_median verdict
    [[ $(stat_of "$2" "$4" 3 min) == - || $(stat_of "$2" "$3" 3 min) == - ]] && return
    on_min=$(ratio "$(stat_of "$2" "$3" 3 min)" "$(stat_of "$2" "$4" 3 min)")
    on_median=$(ratio "$(stat_of "$2" "$3" 3 median)" "$(stat_of "$2" "$4" 3 median)")
    if awk -v r="$on_median" -v l="$5" 'BEGIN { exit !(r <= l) }'; then
        verdict="met"
    elif awk -v r="$on_min" -v l="$5" 'BEGIN { exit !(r <= l) }'; then
        verdict="met on the minimum only"
    else
        verdict="not met"
    fi
    goal_lines+=("$(printf '  %-62s %s (min %s, median %s)' "$1 <= $5" "$verdict" "$on_min" "$on_median")")
}

echo
echo "Figures: $rounds rounds, $files files, page cache warm; seconds, peak memory the median"
if [[ $scenarios == *" first "* ]]; then
    echo "First copy (every tool flushed at its end):"
    table first s "${tools_first[@]}"
fi
if [[ $scenarios == *" rerun "* ]]; then
    echo "Re-run, nothing changed:"
    table rerun s "${tools_again[@]}"
fi
if [[ $scenarios == *" changed "* ]]; then
    echo "Re-run, $changed_percent % of the files changed before each round:"
    table changed s "${tools_changed[@]}"
fi
if ((${#startup_names[@]})); then
    echo "Start-up, $startup_runs runs each (milliseconds):"
    table startup ms "${startup_names[@]}"
fi
echo
printf '  %-62s %6s %6s\n' "Ratios (below 1: ours is faster)" "min" "median"
for ours in ours mt; do
    if [[ $scenarios == *" first "* ]]; then
        echo " first copy"
        ratios first "$ours" cp rsync_sync rclone_sync floor_copy
    fi
    if [[ $scenarios == *" rerun "* ]]; then
        echo " re-run, nothing changed"
        ratios rerun "$ours" rsync rclone floor_stat
    fi
    if [[ $scenarios == *" changed "* ]]; then
        echo " re-run, $changed_percent % changed"
        ratios changed "$ours" rsync rsync_sync rclone floor_stat
    fi
done
if ((${#startup_names[@]})); then
    echo " start-up"
    ratios startup robocopy_empty true
    ratios startup backup_cancel true
fi

goal "first copy / cp -a + sync" first ours cp 0.8
goal "re-run, nothing changed / rsync -a" rerun ours rsync 0.35
goal "re-run, nothing changed / floor, $threads threads" rerun ours floor_stat 1.2
goal "re-run, $changed_percent % changed / rsync -a" changed ours rsync 0.6
goal "start-up, ROBOCOPY.exe on an empty folder / /bin/true" startup robocopy_empty true 1.5
goal "start-up, backup program's cancelled job / /bin/true" startup backup_cancel true 1.5

# Memory flat: the program's peak memory over SCALE_FILES files against that over FILES.
if ((scale)); then
    [[ $scenarios == *" first "* && $scenarios == *" rerun "* ]] ||
        die "SCALE needs the first and rerun scenarios for the FILES figures"
    for name in "${tools_first[@]}"; do rm -rf "${work:?}/first-$name"; done
    rm -rf "$src"
    src=$work/big
    echo
    echo "Scale tree: $("$tool" make "$src" "$scale_files" 42)"
    sync
    measure scale-first ours "$work/big-ours"
    measure scale-rerun ours "$work/big-ours"
    verify ours "$work/big-ours"
    echo "$scale_files files, one round:"
    printf '  %-34s %10s %12s %9s\n' "" "wall s" "us per file" "peak KiB"
    for scenario in first rerun; do
        read -r _ _ wall _ peak < <(grep "^scale-$scenario ours " "$results")
        printf '  %-34s %10.2f %12.1f %9d\n' "ROBOCOPY.exe, $scenario" "$wall" \
            "$(awk -v w="$wall" -v n="$scale_files" 'BEGIN { print w * 1e6 / n }')" "$peak"
        small=$(stat_of "$scenario" ours 5 median)
        verdict=$(awk -v b="$peak" -v s="$small" 'BEGIN { print (b <= s * 1.2 ? "met" : "not met") }')
        goal_lines+=("$(printf '  %-62s %s (%s KiB at %s files, %s KiB at %s)' \
            "memory flat, $scenario: peak at $scale_files / at $files <= 1.2" "$verdict" \
            "$peak" "$scale_files" "$small" "$files")")
    done
else
    goal_lines+=("$(printf '  %-62s %s' "memory flat to $scale_files files" "not measured (SCALE=1)")")
fi

echo
echo "Goals (ROBOCOPY.exe without /MT; met when the median ratio is):"
printf '%s\n' "${goal_lines[@]}"
echo
echo "Load average $(load) at the end"
