#!/usr/bin/env bash
# "Add from Clipboard" in the real program with hostile or unlucky clipboard contents: deeply
# nested HTML, a pasted list then emptied in the editor, and very large texts.
# Usage: paste.sh <tovra binary> <clipboard_source binary> <folder for screenshots>
set -u
TOVRA=$1
SOURCE=$2
SHOTS=${3:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool openbox trayer import sqlite3

e2e_isolate
e2e_start_wm || exit 1
e2e_start_tray || exit 1
STORE="$XDG_DATA_HOME/Tovra/Tovra.store"
e2e_tovra_config
DATA="$E2E_ROOT/clips"
mkdir -p "$DATA"

LOG="$E2E_ROOT/tovra.log"
"$TOVRA" >"$LOG" 2>&1 &
TOVRA_PID=$!
E2E_PIDS+=($TOVRA_PID)

query() { sqlite3 -separator '|' "$STORE" "$1" 2>/dev/null; }
count_items() { query 'select count(*) from items'; }
items_are() { [ "$(count_items)" = "$1" ]; }
alive() { kill -0 "$TOVRA_PID" 2>/dev/null; }

SOURCE_PID=
# offer <mime> <file> [<mime> <file>…]: a clipboard owner with these formats.
offer() {
    [ -n "$SOURCE_PID" ] && { kill "$SOURCE_PID" 2>/dev/null; wait "$SOURCE_PID" 2>/dev/null; }
    coproc CLIP { exec "$SOURCE" "$@" 2>"$E2E_ROOT/source.log"; }
    SOURCE_PID=$CLIP_PID
    E2E_PIDS+=($SOURCE_PID)
    local line
    IFS= read -r -t 20 line <&"${CLIP[0]}" && [ "$line" = ready ]
}
# Open Tovra, New Item…, New Note, Add from Clipboard (the disabled line is skipped).
add_from_clipboard() {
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

ICON=$(wait_for 20 tray_icon && tray_icon)
[ -n "$ICON" ] || { check "tray icon docks" false; e2e_finish; exit 1; }

# --- Deeply nested HTML is read quickly, with its text ---
python3 - "$DATA" <<'EOF'
import sys
d = sys.argv[1]
open(d + '/tables.html', 'w').write('<table><tr><td>' * 20000 + 'deep tables' + '</td></tr></table>' * 20000)
open(d + '/divs.html', 'w').write('<div>' * 100000 + 'deep divs')
open(d + '/lists.html', 'w').write('<ul><li>' * 20000 + 'deep lists')
open(d + '/list.html', 'w').write('<ul><li>alpha</li><li>beta</li></ul>')
open(d + '/list.txt', 'w').write('alpha\nbeta')
for name in ('tables', 'divs', 'lists'):
    open(d + '/' + name + '.txt', 'w').write('deep ' + name)
EOF
expected=0
for shape in tables divs lists; do
    check "the clipboard holds deep $shape" offer text/plain "$DATA/$shape.txt" text/html "$DATA/$shape.html"
    add_from_clipboard
    expected=$((expected + 1))
    check "deep $shape are added within seconds" wait_for 20 items_are "$expected"
    check "the popup shows the new item" wait_for 5 popup_visible
    check "the deep $shape keep their text in the rich form" \
        bash -c "sqlite3 '$STORE' \"select cast(richText as text) from items where content = 'deep $shape'\" | grep -q 'deep $shape'"
    [ "$shape" = tables ] && import -window root "$SHOTS/e2e-paste-deep.png" 2>/dev/null
    hide_popup
done
check "Tovra is still running after the deep HTML" alive

# --- A pasted list, edited and emptied whole ---
check "the clipboard holds a pasted list" offer text/plain "$DATA/list.txt" text/html "$DATA/list.html"
add_from_clipboard
expected=$((expected + 1))
check "the list is added" wait_for 20 items_are "$expected"
check "the popup takes the focus" wait_for 5 popup_focused
before=$(window_hash "$(popup_window)")
xdotool key ctrl+e
check "Ctrl+E opens the editor" wait_redrawn "$(popup_window)" "$before" 10
import -window root "$SHOTS/e2e-paste-edit.png" 2>/dev/null
before=$(window_hash "$(popup_window)")
xdotool key ctrl+a Delete
wait_redrawn "$(popup_window)" "$before" 10
check "emptying the pasted list in the editor does not crash" alive
before=$(window_hash "$(popup_window)")
xdotool type --delay 20 'still here'
xdotool key Tab
xdotool type --delay 20 'Edited list'
wait_redrawn "$(popup_window)" "$before" 10
import -window root "$SHOTS/e2e-paste-emptied.png" 2>/dev/null
xdotool key ctrl+Return
check "the edited text is saved" wait_for 10 bash -c "sqlite3 '$STORE' \"select content from items where title = 'Edited list'\" | grep -qx 'still here'"
hide_popup

# --- Very large texts: refused by name past the limit, added below it ---
head -c 20000000 /dev/zero | tr '\0' 'a' >"$DATA/big.txt"
head -c 5000000 /dev/zero | tr '\0' 'b' >"$DATA/fair.txt"
check "the clipboard holds 20 MB of text" offer text/plain "$DATA/big.txt"
add_from_clipboard
check "the popup shows the refusal" wait_for 20 popup_visible
sleep 0.5
import -window root "$SHOTS/e2e-paste-too-large.png" 2>/dev/null
check "20 MB of text is not added" items_are "$expected"
hide_popup
check "the clipboard holds 5 MB of text" offer text/plain "$DATA/fair.txt"
add_from_clipboard
expected=$((expected + 1))
check "5 MB of text is added" wait_for 20 items_are "$expected"
check "whole" test "$(query "select length(content) from items where content like 'bbb%'")" = 5000000
hide_popup

check "Tovra is still running" alive
check "no failure was logged" bash -c "! grep -q '^Tovra: ' '$LOG'"
if [ -s "$LOG" ]; then
    echo "--- program log ---"; tail -n 30 "$LOG"; echo "---"
fi
kill -TERM "$TOVRA_PID" 2>/dev/null
wait_for 20 eval '! alive'
e2e_finish
