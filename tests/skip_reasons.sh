#!/bin/sh
# Run by CTest after the tests (CTestCustom.cmake in the build folder): prints why tests
# were skipped, one line per reason with the number of tests and one of them, since CTest
# itself only names them. The reasons are GoogleTest's ("file:line: Skipped" and the
# message up to "[  SKIPPED ]") in this run's log, which CTest still writes as
# LastTest.log.tmp while this runs.
#
#   tests/skip_reasons.sh BUILD_DIR
log=$1/Testing/Temporary/LastTest.log.tmp
[ -f "$log" ] || log=$1/Testing/Temporary/LastTest.log
[ -f "$log" ] || exit 0
awk '
/^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, " Test: ") + 7); next }
/: Skipped$/ || /^Skipped$/ { collecting = 1; reason = ""; next }
collecting && /^\[  SKIPPED \]/ {
    collecting = 0
    if (reason == "") reason = "(no reason given)"
    if (!(reason in count)) { order[++reasons] = reason; example[reason] = name }
    count[reason]++
    next
}
/^<end of output>$/ { collecting = 0; next }
collecting && NF { reason = reason (reason == "" ? "" : " ") $0 }
END {
    if (reasons == 0) exit
    print "Why tests were skipped:"
    for (i = 1; i <= reasons; i++) {
        r = order[i]
        if (count[r] == 1) printf "  %s: %s\n", example[r], r
        else printf "  %s and %d more: %s\n", example[r], count[r] - 1, r
    }
}' "$log"
exit 0
