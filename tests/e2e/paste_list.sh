#!/usr/bin/env bash
# A list copied from a web page, pasted into a bulleted line of an item's text in the real program:
# one marker per item on screen, in what is copied out (read back with xclip and, where
# installed, LibreOffice) and in what is stored.
# Usage: paste_list.sh <tovra binary> <clipboard_source binary> <folder for screenshots>
set -u
TOVRA=$1
SOURCE=$2
SHOTS=${3:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool openbox trayer import sqlite3 xclip

e2e_isolate
e2e_start_wm || exit 1
e2e_start_tray || exit 1
STORE="$XDG_DATA_HOME/Tovra/Tovra.store"
e2e_tovra_config
DATA="$E2E_ROOT/clips"
mkdir -p "$DATA"
start_tovra
alive() { kill -0 "$TOVRA_PID" 2>/dev/null; }

SOURCE_PID=
offer() {
    [ -n "$SOURCE_PID" ] && { kill "$SOURCE_PID" 2>/dev/null; wait "$SOURCE_PID" 2>/dev/null; }
    coproc CLIP { exec "$SOURCE" "$@" 2>"$E2E_ROOT/source.log"; }
    SOURCE_PID=$CLIP_PID
    E2E_PIDS+=($SOURCE_PID)
    local line
    IFS= read -r -t 20 line <&"${CLIP[0]}" && [ "$line" = ready ]
}

ICON=$(wait_for 20 tray_icon && tray_icon)
[ -n "$ICON" ] || { check "tray icon docks" false; e2e_finish; exit 1; }

printf '<ul><li>first</li></ul>' >"$DATA/first.html"
printf 'first' >"$DATA/first.txt"
printf '<ul><li>alpha</li><li>beta</li></ul>' >"$DATA/list.html"
printf 'alpha\nbeta' >"$DATA/list.txt"
check "the clipboard holds a one-item list" offer text/plain "$DATA/first.txt" text/html "$DATA/first.html"

# Tray menu: Open Tovra, New Item…, New Note, Add from Clipboard.
eval "$(xdotool getwindowgeometry --shell "$ICON")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
sleep 0.5
xdotool key Down Down Down Down Return
check "the list is added" wait_for 20 bash -c "sqlite3 '$STORE' 'select count(*) from items' | grep -qx 1"
check "the popup takes the focus" wait_for 5 popup_focused
before=$(window_hash "$(popup_window)")
xdotool key ctrl+e
check "Ctrl+E opens the editor" wait_redrawn "$(popup_window)" "$before" 10

# A new bulleted line after "first", then a list from a web page pasted into it.
check "the clipboard holds a list from a web page" offer text/plain "$DATA/list.txt" text/html "$DATA/list.html"
before=$(window_hash "$(popup_window)")
xdotool key End Return
xdotool key ctrl+v
xdotool key Return
xdotool type --delay 20 'gamma'
wait_redrawn "$(popup_window)" "$before" 10
sleep 0.5
import -window root "$SHOTS/e2e-paste-list.png" 2>/dev/null

# Copied out as RTF: three items, each with one marker.
xdotool key ctrl+a ctrl+c
sleep 0.5
xclip -o -selection clipboard -t text/rtf >"$DATA/copied.rtf" 2>/dev/null
check "the copy offers RTF" grep -q '^{\\rtf' "$DATA/copied.rtf"
check "each item has one marker in the copy" test "$(grep -o 'listtext' "$DATA/copied.rtf" | wc -l)" = 4
# Paragraph text outside the marker groups holds no bullet of its own.
markers_as_text() { grep '^\\pard' "$1" | sed 's/{\\listtext[^}]*}//g' | grep -c 'u8226'; }
check "no marker is written as text" test "$(markers_as_text "$DATA/copied.rtf")" = 0
if command -v soffice >/dev/null; then
    soffice -env:UserInstallation="file://$E2E_ROOT/office" --headless --convert-to 'txt:Text (encoded):UTF8' \
        --outdir "$DATA" "$DATA/copied.rtf" >/dev/null 2>&1
    check "LibreOffice reads four bulleted items" \
        bash -c "sed 's/\xef\xbb\xbf//' '$DATA/copied.txt' | sed 's/ *$//' | tr '\n' '|' | grep -q '^    • first|    • alpha|    • beta|    • gamma|$'"
fi

# Stored as shown, with a title.
xdotool key ctrl+End Tab
xdotool type --delay 20 'Pasted list'
xdotool key ctrl+Return
check "the edited list is stored" wait_for 10 bash -c "sqlite3 '$STORE' \"select content from items\" | grep -q gamma"
stored=$(sqlite3 "$STORE" "select cast(richText as text) from items where content like '%gamma%'")
check "each stored item has one marker" test "$(grep -o 'listtext' <<<"$stored" | wc -l)" = 4
printf '%s\n' "$stored" >"$DATA/stored.rtf"
check "no stored marker is text" test "$(markers_as_text "$DATA/stored.rtf")" = 0

check "Tovra is still running" alive
check "no failure was logged" bash -c "! grep -q '^Tovra: ' '$LOG'"
stop_tovra
e2e_finish
