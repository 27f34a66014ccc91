#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr, as the package does) and
# runs the installed program as a person would: through the link in usr/bin, from a folder
# of their own holding a copy of the installed example, with answers on standard input.
# Checks that everything lands where it belongs, that the program finds its copy program
# beside its own file (not in the current folder, not on PATH) and that the example's
# files arrive in the backup.
#
#   tests/install/install_test.sh BUILD_DIR VERSION
set -euo pipefail

build=$1
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

DESTDIR=$stage timeout 120 cmake --install "$build" --prefix /usr >"$work/install.log" ||
    { cat "$work/install.log" >&2; exit 1; }
usr=$stage/usr

# Everything in its usual place.
[ "$(readlink "$usr/bin/datensicherung")" = ../lib/datensicherung/datensicherung ] ||
    fail "usr/bin/datensicherung is not the link to ../lib/datensicherung/datensicherung"
for program in lib/datensicherung/datensicherung lib/datensicherung/ROBOCOPY.exe; do
    [ -f "$usr/$program" ] && [ -x "$usr/$program" ] || fail "$program missing or not executable"
done
entry=$usr/share/applications/datensicherung.desktop
if command -v desktop-file-validate >/dev/null; then
    problems=$(desktop-file-validate "$entry" 2>&1) || fail "desktop entry: $problems"
else
    echo "desktop-file-validate (desktop-file-utils) not installed: the entry is not validated"
fi
grep -qx 'Icon=datensicherung' "$entry" || fail "desktop entry: Icon is not the program's own"
for size in 16 24 32 48 64 128 256; do
    icon=$usr/share/icons/hicolor/${size}x${size}/apps/datensicherung.png
    # A PNG of the size its folder names: the width and height in the header.
    if [ "$(od -An -tx1 -j16 -N8 "$icon" 2>/dev/null | tr -d ' \n')" != \
        "$(printf '%08x%08x' "$size" "$size")" ]; then
        fail "icon $icon missing or not $size by $size"
    fi
done
manual=$(ls "$usr"/share/man/man1/datensicherung.1* 2>/dev/null | head -n 1)
if [ -z "$manual" ]; then
    fail "manual page missing"
elif command -v groff >/dev/null; then
    # Rendered without a warning, with the folders it was installed with.
    text=$( (zcat -f "$manual" | groff -k -man -Tutf8 -ww -z) 2>&1)
    [ -z "$text" ] || fail "manual page: $text"
    zcat -f "$manual" | grep -q '/usr/lib/datensicherung/ROBOCOPY.exe' ||
        fail "manual page does not name the installed copy program"
    ! zcat -f "$manual" | grep -q '@' || fail "manual page: a placeholder is left"
fi
examples=$usr/share/doc/datensicherung/examples
[ -f "$examples/datensicherung.txt" ] || fail "example job file missing"

# --version: the program's own version.
out=$(env -i PATH=/usr/bin:/bin "$usr/bin/datensicherung" --version) || fail "--version failed"
[ "$out" = "datensicherung $version" ] || fail "--version printed: $out"

# The example as the desktop entry starts it: its command from another folder, with the
# example in the home folder; no copy program there or on PATH.
cp -r "$examples" "$work/buero"
command=$(sed -n 's/^Exec=//p' "$entry")
status=0
(cd / && printf 'j\n\nj\n\n' |
    env -i HOME="$work/buero" PATH="$usr/bin:/usr/bin:/bin" LANG=C.UTF-8 \
        timeout 60 sh -c 'eval "set -- $1"; exec "$@"' sh "$command" \
        >"$work/run.log" 2>&1) || status=$?
[ "$status" -eq 0 ] || fail "example run ended with $status: $(cat "$work/run.log")"
find_one() { find "$work/buero/sicherung/$1" -path "*/$2" -type f 2>/dev/null | head -n 1; }
for copied in "Dokumente:Brief.txt" "Dokumente:Rechnung 2026.txt" \
    "Dokumente:Verträge/Mietvertrag.txt" "Bilder:Liste.txt"; do
    job=${copied%%:*} file=${copied#*:}
    found=$(find_one "$job" "$file")
    if [ -z "$found" ]; then
        fail "example: $job/$file was not copied"
    else
        case $job in Dokumente) source_folder=Dokumente ;; *) source_folder="Eigene Bilder" ;; esac
        cmp -s "$found" "$work/buero/beispiel/$source_folder/$file" || fail "example: $found differs"
    fi
done
[ -z "$(find_one Bilder Foto.jpg)" ] || fail "example: Foto.jpg copied though the job takes *.txt"
[ ! -e "$work/buero/TVRERROR.LOG" ] || fail "example: error log written: $(cat "$work/buero/TVRERROR.LOG")"

if [ "$failures" -ne 0 ]; then
    echo "--- program output" >&2
    cat "$work/run.log" >&2 || true
    exit 1
fi
echo "installed into $stage; the installed program ran the example"
