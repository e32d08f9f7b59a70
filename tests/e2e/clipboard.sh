#!/usr/bin/env bash
# Copies a rich text, a link and a file item to the real X11 clipboard and reads each back
# with xclip, the way another program would paste them. Given Tovra, then also "Add from
# Clipboard" in the real program with an owner that trickles its text a byte every 4 s: the read
# gives up within its time limit and says so, a second request meanwhile says a read is running,
# and the next request reads as usual.
# Usage: clipboard.sh <clipboard_helper binary> [<tovra binary> <clipboard_source binary> <folder for screenshots>]
set -u

if [[ ${1:-} == --inner ]]; then
    shift
else
    for tool in xvfb-run Xvfb xclip; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed; the clipboard test needs Xvfb and xclip"
            exit 77
        fi
    done
    runner=()
    command -v dbus-run-session >/dev/null 2>&1 && runner=(dbus-run-session --)
    exec "${runner[@]}" xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" --inner "$@"
fi
helper=$1
TOVRA=${2:-}
SOURCE=${3:-}
SHOTS=${4:-.}
source "$(dirname "$0")/lib.sh"

e2e_isolate
work=$E2E_ROOT
mkdir -p "$work/out"

source_file="$work/Quarterly report.bin"
head -c 300000 /dev/urandom >"$source_file"

coproc HELPER { exec "$helper" "$source_file" "$work/out" 2>"$work/helper.log"; }
helper_pid=$HELPER_PID
E2E_PIDS+=($helper_pid)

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
wait "$helper_pid" 2>/dev/null

# --- "Add from Clipboard" in Tovra with an owner that trickles its text ---
if [ -z "$TOVRA" ]; then
    e2e_finish
    exit
fi
for tool in openbox trayer xdotool import convert sqlite3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed; Tovra's part is skipped"; e2e_finish; exit; }
done
e2e_start_wm || exit 1
e2e_start_tray || exit 1
e2e_tovra_config
STORE="$XDG_DATA_HOME/Tovra/Tovra.store"
start_tovra
alive() { kill -0 "$TOVRA_PID" 2>/dev/null; }
items_are() { [ "$(sqlite3 "$STORE" 'select count(*) from items' 2>/dev/null)" = "$1" ]; }
# The popup's notice banner is the only text drawn in the error colour (255, 155, 143) on the list.
error_pixels() {
    import -window "$(popup_window)" png:- 2>/dev/null \
        | convert - -fuzz 4% -fill black +opaque '#FF9B8F' -fill white -opaque '#FF9B8F' -format '%[fx:round(mean*w*h)]' info:
}
banner_shown() { popup_visible && [ "$(error_pixels)" -gt 20 ]; }
# The banner's text as "width height" in pixels: which message it is, roughly, from its shape.
banner_size() {
    import -window "$(popup_window)" png:- 2>/dev/null \
        | convert - -fuzz 4% -fill black +opaque '#FF9B8F' -fill white -opaque '#FF9B8F' -trim -format '%w %h' info:
}
# "Tovra is still reading the clipboard." takes one short line; the refusals of an empty clipboard
# and of a read past its time limit are wider, the latter two lines.
one_short_line() { local w h; read -r w h <<<"$(banner_size)"; [ "$h" -lt 18 ] && [ "$w" -lt 240 ]; }
two_lines() { local w h; read -r w h <<<"$(banner_size)"; [ "$h" -ge 18 ]; }
# Open Tovra, New Item…, New Note, Add from Clipboard (the disabled line is skipped).
add_from_clipboard() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$ICON")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    sleep 0.5
    xdotool key Down Down Down Down Return
}
hide_popup() {
    popup_visible && xdotool key Escape
    wait_for 5 popup_hidden
    sleep 0.3 # a press within 0.25 s of a hide is ignored on purpose
}
SOURCE_PID=
# owner <clipboard_source arguments…>: a new clipboard owner, once it holds the clipboard.
owner() {
    [ -n "$SOURCE_PID" ] && { kill "$SOURCE_PID" 2>/dev/null; wait "$SOURCE_PID" 2>/dev/null; }
    coproc CLIP { exec "$SOURCE" "$@" 2>"$work/source.log"; }
    SOURCE_PID=$CLIP_PID
    E2E_PIDS+=($SOURCE_PID)
    local line
    IFS= read -r -t 20 line <&"${CLIP[0]}" && [ "$line" = ready ]
}

ICON=$(wait_for 20 tray_icon && tray_icon)
[ -n "$ICON" ] || { check "tray icon docks" false; e2e_finish; exit 1; }
check "an owner trickling its text holds the clipboard" owner --trickle 'slowly sent text'
START=$SECONDS
add_from_clipboard
sleep 2
check "nothing shows while the read runs" popup_hidden
add_from_clipboard
check "asked again meanwhile, the popup says a read is running" wait_for 5 banner_shown
check "in one short line" one_short_line
import -window root "$SHOTS/e2e-clipboard-still-reading.png" 2>/dev/null
hide_popup
check "the read gives up within its time limit and says so" wait_for 15 banner_shown
check "in two lines, as the time limit's message is" two_lines
WAITED=$((SECONDS - START))
echo "the trickling read ended after about $WAITED s"
check "it gave up after about 10 s, not sooner" test "$WAITED" -ge 9
import -window root "$SHOTS/e2e-clipboard-timed-out.png" 2>/dev/null
check "nothing was added from the trickling owner" items_are 0
hide_popup

printf 'read at last' >"$work/plain.txt"
check "an ordinary owner holds the clipboard" owner text/plain "$work/plain.txt"
add_from_clipboard
check "the next Add from Clipboard adds its text" wait_for 10 bash -c \
    "sqlite3 '$STORE' \"select count(*) from items where content = 'read at last'\" | grep -qx 1"
check "the popup shows the new item" wait_for 5 popup_visible
import -window root "$SHOTS/e2e-clipboard-after.png" 2>/dev/null
check "Tovra is still running" alive
check "Tovra quits on SIGTERM" stop_tovra
e2e_finish
