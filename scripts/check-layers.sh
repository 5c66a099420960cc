#!/usr/bin/env bash
# Checks the layers of src/ from its include lines. Each module uses only those
# below it:
#
#   core  <-  yeardata  <-  features  <-  app
#
# core: framework, data access and seams; yeardata: the year's data model
# (schema, column facts, year database, year file); the features: admin, years,
# outpatient, inpatient, chronic, exchange, imports, reports; app: the main
# window, menus, the registration of every module's windows and jobs, start-up.
#
# Besides the order: a feature includes no window of another feature (a header
# named frm*.h or declaring a widget class) and no other feature's
# registration, and the year's data model includes no window at all. A higher
# module reaches a lower one's windows through the dispatcher or a hook that it
# installs at start.
#
# Usage: check-layers.sh [src folder]; prints each offending include, exits 1
# when there is one.
set -euo pipefail

src=${1:-"$(dirname "$0")/../src"}
features=" admin years outpatient inpatient chronic exchange imports reports "

rank() {
    case $1 in
    core) echo 0 ;;
    yeardata) echo 1 ;;
    app) echo 3 ;;
    *) if [[ $features == *" $1 "* ]]; then echo 2; else echo -1; fi ;;
    esac
}

is_feature() { [[ $features == *" $1 "* ]]; }

# A header of a window: named frm*.h, or declaring a class on a widget base.
is_window() {
    local header=$src/$1
    [[ $(basename "$1") == frm* ]] && return 0
    [[ -f $header ]] || return 1
    grep -qE 'class +[A-Za-z_]+( +final)? *: *public +(Q[A-Za-z]*(Widget|Dialog|Frame|Window|Label)|RecordWindow)\b' "$header"
}

faults=0
fault() {
    echo "$1: $2" >&2
    faults=$((faults + 1))
}

while IFS= read -r line; do
    file=${line%%:*}
    rest=${line#*:}
    number=${rest%%:*}
    included=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"${rest#*:}")
    [[ $included == */* ]] || continue
    from=${file#"$src"/}
    from=${from%%/*}
    to=${included%%/*}
    where="$file:$number includes $included"
    from_rank=$(rank "$from")
    to_rank=$(rank "$to")
    if ((from_rank < 0)); then
        fault "$where" "module $from has no layer"
    elif ((to_rank < 0)); then
        [[ -e $src/$included ]] && fault "$where" "module $to has no layer"
    elif ((to_rank > from_rank)); then
        fault "$where" "$from may not use the higher $to"
    elif [[ $from == yeardata ]] && is_window "$included"; then
        fault "$where" "the year's data model includes no window"
    elif [[ $from != "$to" ]] && is_feature "$from" && is_feature "$to"; then
        if is_window "$included"; then
            fault "$where" "a window of another feature: open it through the dispatcher or a hook"
        elif [[ $included == *registration.h ]]; then
            fault "$where" "only app registers the modules"
        fi
    fi
done < <(grep -rnE '^#include "' "$src" --include='*.h' --include='*.cpp')

if ((faults > 0)); then
    echo "$faults include(s) break the layers" >&2
    exit 1
fi
echo "layers hold: core <- yeardata <- features <- app"
