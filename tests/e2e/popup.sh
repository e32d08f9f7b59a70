#!/usr/bin/env bash
# The popup's window as a person handles it: dragged by its search bar, clicked there without a
# drag (nothing moves, keys still arrive), a file dropped on the form from another program, and
# Space pressed twice quickly on a file row.
# Usage: popup.sh <tovra binary> <drag source binary> <folder for screenshots>
set -u
TOVRA=$1
DRAG_SOURCE=$2
SHOTS=${3:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool openbox import sqlite3

e2e_isolate
e2e_start_wm || exit 1
STORE="$XDG_DATA_HOME/Tovra/Tovra.store"
e2e_tovra_config

LOG="$E2E_ROOT/tovra.log"
"$TOVRA" >"$LOG" 2>&1 &
TOVRA_PID=$!
E2E_PIDS+=($TOVRA_PID)

# The panel's top-left corner on the screen, as "X Y".
popup_origin() {
    local X Y WINDOW SCREEN WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$(popup_window)")"
    echo "$X $Y"
}
origin_is() { [ "$(popup_origin)" = "$1" ]; }
query() { sqlite3 -separator '|' "$STORE" "$1" 2>/dev/null; }
shot() { import -window root "$SHOTS/e2e-popup-$1.png" 2>/dev/null; }

# Another program to drag a file from; started first, as it takes the focus when it appears.
DROPPED="$E2E_ROOT/Dropped notes.txt"
printf 'dropped from elsewhere\n' > "$DROPPED"
"$DRAG_SOURCE" "$DROPPED" >"$E2E_ROOT/drag.log" 2>&1 &
E2E_PIDS+=($!)
check "the drag source shows" wait_for 20 xdotool search --onlyvisible --name '^Drag Source$'
SOURCE_WINDOW=$(xdotool search --onlyvisible --name '^Drag Source$' | head -n1)

check "the hot key shows the popup" summon_popup
read -r PX PY <<<"$(popup_origin)"
shot list

# --- Dragging the search bar's empty space moves the panel, which stays shown and keeps keys ---
# The card lies 48 px inside the panel; the search bar's top padding is empty drag area.
GRAB_X=$((PX + 48 + 220)); GRAB_Y=$((PY + 48 + 6))
xdotool mousemove "$GRAB_X" "$GRAB_Y"
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((GRAB_X - step * 15)) $((GRAB_Y + step * 10))
    sleep 0.05
done
xdotool mouseup 1
# Where the window manager's move starts picking up the pointer varies by a step or so.
moved_with_pointer() {
    local x y
    read -r x y <<<"$(popup_origin)"
    [ $((PX - x)) -ge 90 ] && [ $((PX - x)) -le 120 ] && [ $((y - PY)) -ge 60 ] && [ $((y - PY)) -le 80 ]
}
check "a drag on the search bar moves the panel" wait_for 5 moved_with_pointer
check "the popup takes the keyboard back after the move" wait_for 5 popup_focused
# A stale deactivation would hide it within a second or so: it must not.
stays_shown() { ! wait_for 2 popup_hidden; }
check "the popup is still shown after the move" stays_shown
moved_with_pointer || echo "origin was $(popup_origin), from $PX $PY"
shot moved

# The next show from hidden centres it again.
xdotool key Escape
check "Esc hides the popup" wait_for 3 popup_hidden
sleep 0.4
check "the hot key shows it again" summon_popup
check "centred again on the next show" origin_is "$PX $PY"

# --- A click on the search bar's padding, no drag: nothing moves and the keys still arrive ---
xdotool mousemove "$GRAB_X" "$GRAB_Y" click 1
sleep 0.3
xdotool mousemove $((GRAB_X - 120)) $((GRAB_Y + 90))
sleep 0.5
check "a click on the drag area leaves the panel where it was" origin_is "$PX $PY"
check "and the popup keeps the keyboard" popup_focused
shot clicked
# No item matches yet: Return opens the form with the typed text; a title, then Ctrl+Return keeps it.
xdotool type --delay 30 'typed after a click'
xdotool key Return
sleep 0.5
xdotool key Tab
xdotool type --delay 30 'Clicked'
shot typed
xdotool key ctrl+Return
check "keys typed after the click reach the search" wait_for 5 bash -c \
    "sqlite3 '$STORE' \"select count(*) from items where content = 'typed after a click'\" | grep -qx 1"
xdotool key Escape
wait_for 3 popup_hidden
sleep 0.4
check "the hot key shows it again" summon_popup

# --- A file dropped on the form from another program gives the popup the keyboard back ---
# The form for a new file item: Ctrl+N, then the kind picker's File segment.
xdotool key ctrl+n
sleep 0.5
shot form-text
xdotool mousemove $((PX + 48 + 219)) $((PY + 48 + 88)) click 1
sleep 0.5
shot form-file
# Press in the other program (it takes the keyboard; a form adding a file stays shown), drag
# onto the file zone and let go.
eval "$(xdotool getwindowgeometry --shell "$SOURCE_WINDOW")"
SX=$((X + 80)); SY=$((Y + 60))
ZX=$((PX + 48 + 219)); ZY=$((PY + 48 + 190))
xdotool mousemove "$SX" "$SY"
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((SX + (ZX - SX) * step / 10)) $((SY + (ZY - SY) * step / 10))
    sleep 0.1
done
sleep 0.3
xdotool mouseup 1
check "the drop is accepted" wait_for 5 grep -q 'drag ended: dropped' "$E2E_ROOT/drag.log"
check "the popup is still shown after the drop" popup_visible
check "the popup has the keyboard again after the drop" wait_for 5 popup_focused
shot dropped
xdotool key ctrl+Return
check "Ctrl+Return right after the drop stores the file" wait_for 5 bash -c \
    "sqlite3 '$STORE' \"select count(*) from items where kindRaw = 'file' and title = 'Dropped notes'\" | grep -qx 1"

# --- Space on a file row previews it; Space again closes it, however quickly ---
preview_visible() { xdotool search --onlyvisible --name '^Dropped notes.txt$' >/dev/null 2>&1; }
check "back on the list with the popup focused" wait_for 5 popup_focused
xdotool key space
check "Space opens the preview" wait_for 5 preview_visible
shot preview
xdotool key space
check "Space closes the preview" wait_for 5 eval '! preview_visible'
check "the popup has the keyboard again after the preview" wait_for 5 popup_focused
for round in 1 2 3; do
    xdotool key --delay 15 space space
    check "two quick Space presses leave the popup shown (round $round)" stays_shown
    check "and focused (round $round)" wait_for 5 popup_focused
    wait_for 5 eval '! preview_visible'
done

# --- Taken off the screen by the window manager while a preview has the keyboard, the popup
# counts as hidden: once the preview is closed, one press of the hot key shows it ---
check "the popup is focused before the preview" wait_for 5 popup_focused
xdotool key space
check "Space opens the preview again" wait_for 5 preview_visible
xdotool windowunmap "$(popup_window)"
check "the popup is off the screen" wait_for 3 popup_hidden
xdotool key Escape
check "Esc closes the preview" wait_for 5 eval '! preview_visible'
sleep 0.3
xdotool key ctrl+alt+space
check "one press of the hot key shows the popup again" wait_for 3 popup_visible
check "and it has the keyboard" wait_for 5 popup_focused
shot back-after-unmap

check "Tovra is still running" kill -0 "$TOVRA_PID"
kill -TERM "$TOVRA_PID" 2>/dev/null
wait_for 5 eval '! kill -0 "$TOVRA_PID"'
rm -rf "$E2E_ROOT"
e2e_finish
