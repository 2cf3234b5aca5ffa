#!/usr/bin/env bash
# completion_test.sh COMPLETION_FILE BIN_DIR: what bash offers after each
# partial mvr2700-cli command line.
set -u
completion="$1"
bin=$(cd "$2" && pwd)
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch alarm.csv alarm.xlsx notes.txt MVR101.HEX
mkdir exports

failed=0
# expect "WORDS BEFORE THE CURSOR|WORD AT THE CURSOR" "OFFERED, SORTED"
expect() {
    local line=${1%|*} cur=${1#*|} want=$2 got
    read -r -a COMP_WORDS <<<"$line"
    COMP_WORDS[0]="$bin/mvr2700-cli"
    COMP_WORDS+=("$cur")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _mvr2700_cli
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$1' offered '$got', expected '$want'"
        failed=1
    fi
}

expect "mvr2700-cli --tcp 10.0.0.5|" "log status udp watch"
expect "mvr2700-cli --tcp 10.0.0.5|st" "status"
expect "mvr2700-cli --udp 10.0.0.5 udp|" "firmware log status"
expect "mvr2700-cli --serial /dev/ttyUSB0 log|" "alarm data event"
expect "mvr2700-cli --tcp 10.0.0.5 log alarm --out|" "alarm.csv alarm.xlsx exports/"
expect "mvr2700-cli --udp 10.0.0.5 udp firmware|" "MVR101.HEX exports/"
expect "mvr2700-cli --tcp 10.0.0.5|--ti" "--timeout"
expect "mvr2700-cli --tcp 10.0.0.5 --retries|" ""
expect "mvr2700-cli --udp 10.0.0.5 --give-up 30 udp|" "firmware log status"
expect "mvr2700-cli --tcp 10.0.0.5 watch --format|" "csv json text"
# Options come from the program's --help: every one it lists is offered.
expect "mvr2700-cli|--" "$("$bin/mvr2700-cli" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u | tr '\n' ' ' | sed 's/ $//')"
shopt -q extglob && { echo "FAIL: the completion left extglob switched on"; failed=1; }
exit "$failed"
