#!/usr/bin/env bash
# Another program pastes a long rich text as HTML right after Tovra copied it: the paste is
# answered at once (with the plain text while the formatted HTML is being made), Tovra's event
# loop is never held for long, and a later paste gets the formatted HTML.
# Usage: rich_paste.sh <rich_paste_helper binary>
set -u

helper=$1
if [[ ${1:-} == --inner ]]; then
    helper=$2
else
    for tool in xvfb-run Xvfb xclip; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed; the paste test needs Xvfb and xclip"
            exit 77
        fi
    done
    runner=()
    command -v dbus-run-session >/dev/null 2>&1 && runner=(dbus-run-session --)
    exec "${runner[@]}" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" --inner "$helper"
fi

passed=0
failed=0
check() { # name, command...
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        echo "ok   $name"
    else
        failed=$((failed + 1))
        echo "FAIL $name"
    fi
}

work=$(mktemp -d)
export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config XDG_CACHE_HOME=$work/home/cache
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

coproc HELPER { exec "$helper" 2>"$work/helper.log"; }
helper_pid=$HELPER_PID
cleanup() {
    kill "$helper_pid" 2>/dev/null
    wait "$helper_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

answer=""
ask() { # command, seconds to wait for the answer
    echo "$1" >&"${HELPER[1]}"
    answer=""
    IFS= read -r -t "$2" answer <&"${HELPER[0]}"
}

expect() { # wanted answer, seconds
    local line=""
    IFS= read -r -t "$2" line <&"${HELPER[0]}"
    [[ $line == "$1" ]] || { echo "helper said '${line:-nothing}', wanted '$1'"; sed 's/^/  helper: /' "$work/helper.log"; return 1; }
}

check "helper starts with 8 MB of rich text" expect started 60
[[ $failed -eq 0 ]] || exit 1
ask copy 10
check "the text copies" test "$answer" = copied
# At once, as a program pastes right after the copy.
start=$(date +%s%N)
timeout 20 xclip -selection clipboard -o -t text/html >"$work/first.html"
first_ms=$(( ($(date +%s%N) - start) / 1000000 ))
echo "first paste answered in $first_ms ms"
check "the first paste is answered within seconds" test "$first_ms" -lt 5000
check "the first paste holds the whole text" grep -q "No 199999" "$work/first.html"
ask stall 10
stall=${answer#stall }
echo "longest event loop stall since the copy: $stall ms"
# Only a gross failure: the paste waited on the whole conversion (seconds) before.
check "the event loop was never held for a second" test "${stall:-99999}" -lt 1000
ask html 70
check "the formatted HTML is made" test "$answer" = html
timeout 20 xclip -selection clipboard -o -t text/html >"$work/later.html"
check "a later paste gets the formatted HTML" grep -q "<b>No 199999</b> <i>café</i> text" "$work/later.html"
ask stall 10
stall=${answer#stall }
echo "longest event loop stall overall: $stall ms"
check "the event loop was never held for a second, overall" test "${stall:-99999}" -lt 1000

echo quit >&"${HELPER[1]}"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
