#!/usr/bin/env bash
# Copies a rich text, a link and a file item to the real X11 clipboard and reads each back
# with xclip, the way another program would paste them.
# Usage: clipboard.sh <clipboard_helper binary>
set -u

helper=$1
if [[ ${1:-} == --inner ]]; then
    helper=$2
else
    for tool in xvfb-run Xvfb xclip; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed; the clipboard test needs Xvfb and xclip"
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
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR" "$work/out"
chmod 700 "$XDG_RUNTIME_DIR"

source_file="$work/Quarterly report.bin"
head -c 300000 /dev/urandom >"$source_file"

coproc HELPER { exec "$helper" "$source_file" "$work/out" 2>"$work/helper.log"; }
helper_pid=$HELPER_PID
cleanup() {
    kill "$helper_pid" 2>/dev/null
    wait "$helper_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

expect_line() { # wanted line, within 10 s
    local line
    if IFS= read -r -t 10 line <&"${HELPER[0]}" && [[ $line == "$1" ]]; then
        return 0
    fi
    echo "helper said '${line:-nothing}', wanted '$1'"
    sed 's/^/  helper: /' "$work/helper.log"
    return 1
}

copy() { # item name
    echo "$1" >&"${HELPER[1]}"
    expect_line "ready $1"
}

clip() { # target
    timeout 10 xclip -selection clipboard -o -t "$1"
}

same_bytes() { # expected file, target
    cmp -s "$1" <(clip "$2")
}

has_target() { # target
    clip TARGETS | grep -qx -- "$1"
}

check "helper starts" expect_line started

check "text copies" copy text
check "text offers text/plain" has_target text/plain
check "text offers text/rtf" has_target text/rtf
check "text offers text/html" has_target text/html
check "text/rtf is the stored RTF, byte for byte" same_bytes "$work/out/text.stored-rtf" text/rtf
check "text/plain is the content" same_bytes "$work/out/text.text_plain" text/plain
check "UTF8_STRING is the content" same_bytes "$work/out/text.text_plain" UTF8_STRING
check "text/html is what was put" same_bytes "$work/out/text.text_html" text/html

check "link copies" copy link
check "link offers text/uri-list" has_target text/uri-list
check "link uri-list" same_bytes <(printf 'https://www.example.com/a/b?q=1\r\n') text/uri-list
check "link plain text" same_bytes <(printf 'https://www.example.com/a/b?q=1') UTF8_STRING
check "link has no rtf" bash -c '! xclip -selection clipboard -o -t TARGETS | grep -qx text/rtf'

check "file copies" copy file
check "file offers text/uri-list" has_target text/uri-list
check "file offers gnome-copied-files" has_target x-special/gnome-copied-files
check "file uri-list is what was put" same_bytes "$work/out/file.text_uri-list" text/uri-list
check "gnome-copied-files is what was put" same_bytes "$work/out/file.x-special_gnome-copied-files" x-special/gnome-copied-files
pasted_path() {
    python3 -c 'import sys, urllib.parse; u = sys.stdin.read().split("\r\n")[0]; print(urllib.parse.unquote(urllib.parse.urlparse(u).path))'
}
file_matches() {
    local path
    path=$(clip text/uri-list | pasted_path)
    [[ -f $path && $path == "$XDG_CACHE_HOME/Tovra/Files/"*"/Quarterly report.bin" ]] &&
        [[ $(sha256sum <"$path") == $(sha256sum <"$source_file") ]]
}
check "pasted file address is the cached copy with the stored bytes" file_matches

echo quit >&"${HELPER[1]}"
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
