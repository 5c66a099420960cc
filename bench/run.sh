#!/usr/bin/env bash
# Runs every benchmark and prints one line per aim: the figure, the aim, and
# whether it holds. Every aim is a ratio or a time measured side by side with
# its yardstick in the same run, so a loaded machine moves both.
# Usage: bash bench/run.sh [--quick | --report FOLDER]
#   --quick   smaller years, files and tables (about a minute; the figures are
#             rougher and the fixed costs weigh more)
#   --report  prints the aims again from an earlier run's raw output
# The benchmarks needing PostgreSQL use the server VEXMIR_PG_* names, or a
# throwaway one started here (scripts/pg-test-server.sh); the start-up and
# window ones (windows, reports, pick list) use DISPLAY, or an Xvfb started
# here, and run offscreen only when no X display can be had (the line "window
# benches ran on" says which). The raw output of each benchmark is kept in
# the folder named at the end (VEXMIR_BENCH_OUTPUT to choose it).
# VEXMIR_BUILD_DIR names another build than build/ (its bench/ and bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${VEXMIR_BUILD_DIR:-$root/build}
bench=$build/bench
quick=0 report=
[ "${1:-}" = "--quick" ] && quick=1
[ "${1:-}" = "--report" ] && report=${2:?the folder of an earlier run}

run_all() {
    if [ ! -x "$bench/bench_startup" ] || [ ! -x "$build/bin/vexmir" ]; then
        [ -n "${VEXMIR_BUILD_DIR:-}" ] && { echo "no benchmarks built in $build" >&2; exit 1; }
        bash scripts/build.sh
    fi

    out=${VEXMIR_BENCH_OUTPUT:-$(mktemp -d /tmp/vexmir-bench.XXXXXX)}
    mkdir -p "$out"
    cleanup=()
    finish() {
        local step
        for step in "${cleanup[@]}"; do eval "$step"; done
    }
    trap finish EXIT

    if [ -z "${VEXMIR_PG_PORT:-}" ]; then
        pgdir=$(mktemp -d /tmp/vexmir-bench-pg.XXXXXX)
        eval "$(bash scripts/pg-test-server.sh start "$pgdir")"
        cleanup+=("bash '$root/scripts/pg-test-server.sh' stop '$pgdir'")
    fi
    if [ -z "${DISPLAY:-}" ]; then
        display=90
        while [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
        Xvfb :$display -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
        cleanup+=("kill $!; wait $! 2>/dev/null || true")
        for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
        if [ -e /tmp/.X11-unix/X$display ]; then
            export DISPLAY=:$display
        else
            echo "no X display could be started: the window benches run offscreen" >&2
            export QT_QPA_PLATFORM=offscreen
        fi
    fi

    if [ $quick = 1 ]; then
        visits=20000 stays=20000 lines=200000 jetrows=100000 month=5000 platform=10000
    else
        visits=100000 stays=100000 lines=1000000 jetrows=300000 month=20000 platform=50000
    fi

    run() {
        local name=$1
        shift
        printf 'running %s ...\n' "$name" >&2
        "$bench/$name" "$@" >"$out/$name.txt" 2>"$out/$name.err" ||
            printf '%s failed (see %s)\n' "$name" "$out/$name.err" >&2
    }
    run bench_startup 7
    run bench_outpatient $visits
    run bench_receipt $stays
    run bench_imports $lines
    run bench_otherfiles $jetrows "$root/tests/fixtures/jet/DateTestDatabase.mdb"
    run bench_exchange $month
    run bench_reports
    run bench_picklist
    run bench_otherplatform $platform
    run bench_dataaccess
}

if [ -n "$report" ]; then
    out=$report
else
    run_all
fi

# aim LABEL FIGURE HOLDS AIM: one line; HOLDS is 1, 0, or empty when the
# figure is missing.
aim() {
    local verdict=missing
    [ "$3" = 1 ] && verdict=holds
    [ "$3" = 0 ] && verdict=MISSED
    [ "$3" = info ] && verdict=-
    printf '%-44s %-34s %-22s %s\n' "$1" "$2" "$4" "$verdict"
}
# first FILE AWK-PROGRAM: the first line the program prints for the file;
# last FILE AWK-PROGRAM: what it prints at the end. Empty when nothing matched.
first() { awk "$2" "$out/$1.txt" 2>/dev/null | head -n 1 || true; }
last() { awk "$2" "$out/$1.txt" 2>/dev/null || true; }
holds() { awk "BEGIN { print ($1) ? 1 : 0 }"; }

echo
printf '%-44s %-34s %-22s %s\n' "aim" "figure" "aim" "holds"

ratio=$(first bench_startup '/^  ratio/ { sub("x", "", $2); print $2 }')
empty=$(first bench_startup '/empty main window/ { print $(NF-1) }')
ours=$(first bench_startup '/network edition/ { print $(NF-1) }')
if [ -n "$ratio" ]; then
    aim "start-up to first paint / empty window" "${ratio}x (${ours} vs ${empty} ms)" \
        "$(holds "$ratio <= 1.5")" "<= 1.5x"
else aim "start-up to first paint / empty window" "-" "" "<= 1.5x"; fi

# Window steps: "<step>   <ms> ms   <bare> ms   <ratio>x".
step() {
    local label=$1 pattern=$2 most=$3 line ms ratio
    line=$(first bench_outpatient "/^$pattern  / { print \$(NF-4), \$NF }")
    if [ -z "$line" ]; then aim "$label" "-" "" "<= 100 ms, <= ${most}x bare"; return; fi
    read -r ms ratio <<<"$line"
    ratio=${ratio%x}
    aim "$label" "$ms ms, ${ratio}x bare" "$(holds "$ms <= 100 && $ratio <= $most")" \
        "<= 100 ms, <= ${most}x bare"
}
shownon=$(first bench_outpatient '/^\(windows on the / { print $4 }')
aim "window benches ran on" "${shownon:--}" info "(X display unless none)"
# The first opening of a kind of window in the run: "<what>, first   <ms> ms".
firstopening() {
    local label=$1 pattern=$2 ms
    ms=$(first bench_outpatient "index(\$0, \"$pattern\") == 1 { print \$(NF-1) }")
    aim "$label" "${ms:--}${ms:+ ms}" "${ms:+$(holds "$ms <= 100")}" "<= 100 ms"
}
firstopening "open the per-visit window, first" "open the window, first "
step "open the per-visit window, warmed" "open the window, traced" 3
firstopening "open the inpatient window, first" "open the inpatient window, first "
step "open the inpatient window, warmed" "open the inpatient window" 3
# The yardstick of opening: showing again a window already built, the paint any
# window spends; "(showing the built window again: <ms> ms, <share>% of opening)",
# the per-visit window's line first.
yardstick() {
    local label=$1 nth=$2 line
    line=$(last bench_outpatient '/^\(showing the built window again:/ { print $6, $8 }' |
        sed -n "${nth}p")
    if [ -n "$line" ]; then
        aim "$label" "${line% *} ms, ${line#* } of opening" info "(yardstick)"
    else aim "$label" "-" "" "(yardstick)"; fi
}
yardstick "show the built per-visit window again" 1
yardstick "show the built inpatient window again" 2
step "save one visit" "save one visit" 2
step "30-minute check" "30-minute check" 2
step "duplicate check" "duplicate check" 2
step "visit number" "visit number" 2
step "load a visit" "load a visit" 2
step "list the mode's visits" "list the mode's visits" 2
step "save one admission" "save one admission" 2
step "duplicate-stay check" "duplicate-stay check" 2
step "load an admission" "load an admission" 2

# "receipt / COPY:  0.52x (new)  0.61x (found again)"
new=$(first bench_receipt '/^receipt \/ COPY/ { sub("x", "", $4); print $4 }')
again=$(first bench_receipt '/^receipt \/ COPY/ { sub("x", "", $6); print $6 }')
aim "agency receipt, all new / COPY" "${new:--}${new:+x}" "${new:+$(holds "$new >= 0.5")}" ">= 0.5x"
aim "agency receipt, found again / COPY" "${again:--}${again:+x}" \
    "${again:+$(holds "$again >= 0.5")}" ">= 0.5x"
# "stale statistics, receipt / COPY: 0.52x (new)  0.61x (found again)"
snew=$(first bench_receipt '/^stale statistics, receipt/ { sub("x", "", $6); print $6 }')
sagain=$(first bench_receipt '/^stale statistics, receipt/ { sub("x", "", $8); print $8 }')
aim "receipt, stale stats, all new / COPY" "${snew:--}${snew:+x}" \
    "${snew:+$(holds "$snew >= 0.5")}" ">= 0.5x"
aim "receipt, stale stats, found again / COPY" "${sagain:--}${sagain:+x}" \
    "${sagain:+$(holds "$sagain >= 0.5")}" ">= 0.5x"
# "services renumbered, stale statistics, receipt / COPY: 0.31x": every chronic
# service moved to another's number costs lookups of its own, but never a pass
# over the held rows for each one (a floor only such a plan falls below).
renum=$(first bench_receipt '/^services renumbered, stale/ { sub("x", "", $8); print $8 }')
aim "receipt, stale stats, all renumbered / COPY" "${renum:--}${renum:+x}" \
    "${renum:+$(holds "$renum >= 0.1")}" ">= 0.1x"

# The full list's line is followed by the plain inserts' ("keeps NN% of that rate").
kept=$(first bench_imports '/keeps/ { for (i = 1; i <= NF; ++i) if ($i == "keeps") { sub("%", "", $(i+1)); printf "%.2f", $(i+1) / 100 } }')
aim "insured-person list, kept rows / plain" "${kept:--}${kept:+x}" \
    "${kept:+$(holds "$kept >= 0.5")}" ">= 0.5x"
icd=$(first bench_imports '/^ICD10 from a file/ { n = 0; for (i = 2; i <= NF; ++i) if ($i ~ /^rows\/s/) rate[++n] = $(i-1); if (n == 2 && rate[2] > 0) printf "%.2f", rate[1] / rate[2] }')
aim "ICD10 replacement / plain" "${icd:--}${icd:+x}" "${icd:+$(holds "$icd >= 0.5")}" ">= 0.5x"

jet=$(first bench_otherfiles '/reader \/ mdb-export/ { sub("x", "", $NF); print $NF }')
aim "libmdb reader into SQLite / mdb-export" "${jet:--}${jet:+x}" "${jet:+$(holds "$jet >= 0.5")}" \
    ">= 0.5x"

# Exchange: the larger month's lines ("..., 0.62 of plain, ...").
exchange() {
    local label=$1 pattern=$2 value
    value=$(awk -v p="$pattern" 'index($0, p) { for (i = 1; i <= NF; ++i) if ($i == "of" && $(i+1) == "plain,") v = $(i-1) } END { print v }' "$out/bench_exchange.txt" 2>/dev/null || true)
    aim "$label" "${value:--}${value:+x}" "${value:+$(holds "$value >= 0.5")}" ">= 0.5x plain"
}
exchange "exchange: copy into the transfer file" "copy into the transfer file"
exchange "exchange: export (file, zip, copies)" "export (file, zip, copies)"
exchange "exchange: check and merge, new month" "check and merge, new month"
exchange "exchange: check and merge, all held" "check and merge, all held"
# The larger month's chronic services asked about: Yes (moved) as fast as No.
yes=$(last bench_exchange '/merge, answered Yes/ { v = $4 } END { print v }')
no=$(last bench_exchange '/merge, answered No/ { v = $4 } END { print v }')
moved=$([ -n "$yes" ] && [ -n "$no" ] && awk -v y="$yes" -v n="$no" 'BEGIN { printf "%.2f", y / n }')
aim "exchange: chronic merge, Yes / No" "${moved:--}${moved:+x}" "${moved:+$(holds "$moved >= 0.8")}" \
    ">= 0.8x"

page=$(first bench_reports '/preview.s first page after/ { print $(NF-9) }')
aim "reports: preview's first page, first report" "${page:--}${page:+ s}" \
    "${page:+$(holds "$page < 1")}" "< 1 s"
page=$(last bench_reports '/preview.s first page after/ { v = $(NF-9) } END { print v }')
aim "reports: preview's first page, 20,000 visits" "${page:--}${page:+ s}" \
    "${page:+$(holds "$page < 1")}" "< 1 s"

for what in "open (first list)" "find =" "find >" filter expand sort "open (again)"; do
    ms=$(first bench_picklist "index(\$0, \"$what\") == 1 { for (i = 1; i <= NF; ++i) if (\$i == \"ms\") print \$(i-1) }")
    aim "pick list on 14,000 rows: $what" "${ms:--}${ms:+ ms}" "${ms:+$(holds "$ms < 100")}" \
        "< 100 ms"
done

platform=$(last bench_otherplatform '/visits  check/ { for (i = 1; i <= NF; ++i) if ($i == "ratio") v = $(i+1) } END { print v }')
aim "other-platform visits import / plain" "${platform:--}${platform:+x}" \
    "${platform:+$(holds "$platform >= 0.333")}" ">= 0.33x plain"

for engine in SQLite PostgreSQL; do
    copy=$(first bench_dataaccess "\$1 == \"$engine\" && /month copy, batch mode/ { print \$NF }")
    aim "data helpers: month copy on $engine" "${copy:--}${copy:+x}" \
        "${copy:+$(holds "$copy >= 0.5")}" ">= 0.5x plain"
done

echo
echo "raw output: $out"
