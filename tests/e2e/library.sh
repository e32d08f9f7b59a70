#!/usr/bin/env bash
# The Library window in the real program: Esc closes the detail pane after a plain click on a
# card, Ctrl+Backspace deletes the selection and Ctrl+Z brings it back.
# Usage: library.sh <tovra binary> <folder for screenshots>
set -u
TOVRA=$1
SHOTS=${2:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool xwininfo openbox trayer import sqlite3

e2e_isolate
e2e_start_wm || exit 1
STORE="$XDG_DATA_HOME/Tovra/Tovra.store"
e2e_tovra_config


# A first run, with no tray yet, makes the store; 48 notes go in while Tovra is down, newest
# first: Card 1 … 48.
start_tovra
# The file appears before its tables do: wait for the table the cards go into.
wait_for 20 sqlite3 "$STORE" "select count(*) from items" || { echo "no store"; exit 1; }
logged() { grep -qF "$1" "$LOG"; }
check "without a tray the log says how to reach Tovra" \
    wait_for 15 logged "Tovra: no system tray shows Tovra's icon; press ⌃⌥Space to open Tovra, or run tovra --show-library to open the Library"
stop_tovra
e2e_start_tray || exit 1
now=1765900000000000
for i in $(seq 1 48); do
    sqlite3 "$STORE" "insert into items values ('$(cat /proc/sys/kernel/random/uuid)','note','Card $i','',NULL,0,NULL,0,NULL,'',$((now - i * 1000000)),$((now - i * 1000000)))"
done

check "the cards are in the store" test "$(sqlite3 "$STORE" "select count(*) from items")" = 48

start_tovra
wait_for 20 xdotool search --name '^Tovra$'
library_window() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Tovra$' 2>/dev/null); do
        xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: [0-9]\{3,\}x' && { echo "$w"; return 0; }
    done
    return 1
}
"$TOVRA" --show-library >/dev/null 2>&1
check "a second launch opens the Library window" wait_for 20 library_window
WIN=$(library_window)
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WIN" ]; }
wait_for 5 focused
sleep 0.5
eval "$(xwininfo -id "$WIN" | awk '/Absolute upper-left X/{print "WX="$4} /Absolute upper-left Y/{print "WY="$4} /Width:/{print "WW="$2}')"
check "the window has its default width" test "$WW" = 980

# Card centres on the first row: four columns of a 980 grid, two beside the open pane. The
# row's middle leaves room for the menu bar's height, whatever the font.
ROW_Y=$((WY + 200))
column_x() { echo $((WX + 20 + $1 * ($2 + 14) + $2 / 2)); }
WIDE=$(( (980 - 10 - 40 - 3 * 14) / 4 ))
NARROW=$(( (546 - 10 - 40 - 14) / 2 ))
# Clicks and keys change what the window shows (selection, the pane sliding): the next step waits
# until that is drawn and still, however long a loaded machine takes.
settled_after() {
    local before
    before=$(window_hash "$WIN")
    "$@"
    wait_redrawn "$WIN" "$before" 10
}
click_at() { settled_after xdotool mousemove "$1" "$ROW_Y" click 1; }
titles() { sqlite3 "$STORE" "select title from items order by title" | tr '\n' ' '; }
has() { sqlite3 "$STORE" "select title from items" | grep -qx "$1"; }
lacks() { ! has "$1"; }

# Esc after a plain click closes the pane: the fourth column is a card again, not the pane.
click_at "$(column_x 0 "$WIDE")"
import -window root "$SHOTS/e2e-library-pane.png" 2>/dev/null
settled_after xdotool key Escape
import -window root "$SHOTS/e2e-library-closed.png" 2>/dev/null
click_at "$(column_x 3 "$WIDE")"
xdotool key ctrl+BackSpace
check "Esc closed the pane, so the fourth card was the one deleted" wait_for 5 lacks 'Card 4'
check "the card clicked before Esc stays" has 'Card 1'
settled_after xdotool key ctrl+z
check "Ctrl+Z brings the deleted card back" wait_for 5 has 'Card 4'

# Two cards deleted at once come back together with one undo.
click_at "$(column_x 0 "$WIDE")"
xdotool keydown ctrl
click_at "$(column_x 1 "$NARROW")"
xdotool keyup ctrl
xdotool key ctrl+BackSpace
check "Ctrl+Backspace deletes both selected cards" wait_for 5 bash -c "! sqlite3 '$STORE' 'select title from items' | grep -qx 'Card [12]'"
xdotool key ctrl+z
check "one undo brings both back" wait_for 5 bash -c "[ \$(sqlite3 '$STORE' \"select count(*) from items where title in ('Card 1','Card 2')\") = 2 ]"
echo "store: $(titles)"

# Deep in the grid: a card deleted from its pane comes back with Ctrl+Z in its old place, in view,
# so a click where it was finds it again.
DEEP_Y=$((WY + 420))
xdotool mousemove "$(column_x 1 "$WIDE")" "$DEEP_Y"
for i in 1 2 3 4 5 6 7 8 9 10; do xdotool click 5; sleep 0.05; done
sleep 0.5
deleted_now() { comm -23 <(echo "$ALL" | sort) <(sqlite3 "$STORE" "select title from items" | sort); }
ALL=$(sqlite3 "$STORE" "select title from items")
settled_after xdotool mousemove "$(column_x 1 "$WIDE")" "$DEEP_Y" click 1
settled_after xdotool key ctrl+BackSpace
wait_for 5 bash -c "[ \$(sqlite3 '$STORE' 'select count(*) from items') = 47 ]"
GONE=$(deleted_now)
check "a card deep in the grid is deleted ($GONE)" test -n "$GONE"
import -window root "$SHOTS/e2e-library-deep-deleted.png" 2>/dev/null
settled_after xdotool key ctrl+z
check "Ctrl+Z brings it back" wait_for 5 has "$GONE"
import -window root "$SHOTS/e2e-library-deep-restored.png" 2>/dev/null
settled_after xdotool mousemove "$(column_x 1 "$WIDE")" "$DEEP_Y" click 1
settled_after xdotool key ctrl+BackSpace
wait_for 5 bash -c "[ \$(sqlite3 '$STORE' 'select count(*) from items') = 47 ]"
check "the restored card is in view where it was" test "$(deleted_now)" = "$GONE"
settled_after xdotool key ctrl+z
wait_for 5 has "$GONE"

# Alt+F opens the File menu, even from the search field, and C in it closes the window.
xdotool mousemove $((WX + WW / 2)) $((WY + 50)) click 1
shown_windows() { xdotool search --onlyvisible --pid "$TOVRA_PID" 2>/dev/null | wc -l; }
BEFORE=$(shown_windows)
xdotool key alt+f
more_windows() { [ "$(shown_windows)" -gt "$BEFORE" ]; }
check "Alt+F opens a menu" wait_for 5 more_windows
import -window root "$SHOTS/e2e-library-file-menu.png" 2>/dev/null
xdotool key c
check "C in the File menu closes the Library window" wait_for 5 bash -c "! xdotool search --onlyvisible --name '^Tovra\$' | grep -qx '$WIN'"

check "SIGTERM ends Tovra" stop_tovra
e2e_finish
