#!/usr/bin/env bash
# Drives the real program as a person would: hot key, tray menu, typing, clipboard, relaunch,
# SIGTERM with a draft open, and a store that cannot be opened.
# Usage: app.sh <tovra binary> <folder for screenshots>
set -u
TOVRA=$1
SHOTS=${2:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool xclip openbox trayer import sqlite3

e2e_isolate
e2e_start_wm || exit 1
e2e_start_tray || exit 1
STORE="$XDG_DATA_HOME/Tovra/Tovra.store"

# The first-run login offer is a modal dialog; it has its own tests.
e2e_tovra_config

library_visible() { xdotool search --onlyvisible --name '^Tovra$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: [0-9]\{3,\}x'; }
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }

# --- Hot key shows the popup and hides it again ---
start_tovra
check "hot key shows the popup" summon_popup
import -window root "$SHOTS/e2e-popup.png" 2>/dev/null
sleep 0.3
xdotool key ctrl+alt+space
check "hot key again hides it" wait_for 3 popup_hidden

# --- Add from Clipboard through the tray menu ---
add_from_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard
    eval "$(xdotool getwindowgeometry --shell "$ICON")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    sleep 0.5
    # Open Tovra, New Item…, New Note, Add from Clipboard (the disabled line is skipped).
    xdotool key Down Down Down Down Return
}
stored() { sqlite3 "$STORE" "select content from items" | grep -qx "$1"; }
ICON=$(wait_for 20 tray_icon && tray_icon)
if [ -n "$ICON" ]; then
    add_from_clipboard 'hello from the clipboard'
    check "Add from Clipboard shows the popup" wait_for 5 popup_visible
    check "the clipboard text is stored" wait_for 5 stored 'hello from the clipboard'
    xdotool key Escape
    wait_for 3 popup_hidden
    sleep 0.3
    add_from_clipboard 'second entry'
    check "a second text is stored" wait_for 5 stored 'second entry'
    check "the popup shows it" wait_for 5 popup_focused
    # The new item is selected; Down moves to the older one and Return copies it.
    xdotool key Down Return
    check "Down and Return copy the selected item" wait_for 5 clipboard_is 'hello from the clipboard'
    check "the popup closes after copying" wait_for 5 popup_hidden
    sleep 0.3
    summon_popup
    xdotool type --delay 20 'second en'
    xdotool key Return
    check "a typed search and Return copy the match" wait_for 5 clipboard_is 'second entry'
    check "and the popup closes" wait_for 5 popup_hidden
    sleep 0.3
    summon_popup
    xdotool mousemove 60 400 click 1
    check "a click outside the card hides the popup" wait_for 5 popup_hidden
else
    check "tray icon docks" false
fi

# --- --help and --version answer without asking the running Tovra anything ---
check "--version prints the version and exits 0" bash -c "'$TOVRA' --version | grep -qx 'Tovra [0-9][0-9.]*'"
check "--help prints usage and exits 0" bash -c "'$TOVRA' --help | grep -q -- '--show-popup'"
sleep 0.5 # a window they had asked for would be up by now
check "neither opened a window in the running Tovra" bash -c "! xdotool search --onlyvisible --name '^Tovra (Popup|Settings)?$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: [0-9]\{3,\}x'"

# --- A second launch with --show-popup toggles the popup only ---
"$TOVRA" --show-popup >/dev/null 2>&1
check "tovra --show-popup on a running Tovra shows its popup" wait_for 5 popup_visible
check "and does not open the Library" bash -c "! xdotool search --onlyvisible --name '^Tovra$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: [0-9]\{3,\}x'"
wait_for 3 popup_focused
sleep 0.3
"$TOVRA" --show-popup >/dev/null 2>&1
check "tovra --show-popup again hides it" wait_for 5 popup_hidden
check "the running Tovra took both" kill -0 "$TOVRA_PID"

# --- A second launch opens the Library window in the first process ---
"$TOVRA" >/dev/null 2>&1
check "a second launch exits 0" test $? -eq 0
check "the Library window opens in the first process" wait_for 20 library_visible
import -window root "$SHOTS/e2e-library.png" 2>/dev/null
check "the first process still runs" kill -0 "$TOVRA_PID"

# --- SIGTERM with a draft open keeps the draft ---
xdotool key Escape
check "popup for a new item" summon_popup
xdotool key ctrl+n
sleep 0.3
# The new item form starts in its text field; an untitled draft is dropped at quit.
xdotool type --delay 20 'A draft body'
xdotool key Tab
xdotool type --delay 20 'Kept on quit'
sleep 0.3
import -window root "$SHOTS/e2e-draft.png" 2>/dev/null
check "SIGTERM ends Tovra" stop_tovra
check "the draft was stored at quit" bash -c "sqlite3 '$STORE' \"select title from items\" | grep -qx 'Kept on quit'"

# --- Right after start, keys typed straight after the first hot key press reach the search ---
start_tovra
if wait_for 20 tray_icon; then
    printf 'none' | xclip -selection clipboard
    xdotool key ctrl+alt+space type --delay 20 'second en'
    xdotool key Return
    check "the first press after start takes the keys typed right after it" wait_for 5 clipboard_is 'second entry'
    # Ctrl+Q, as the tray menu shows it, quits while that menu is open.
    # The popup closes after copying; count Tovra's windows once it has gone.
    wait_for 5 popup_hidden
    ICON=$(tray_icon)
    eval "$(xdotool getwindowgeometry --shell "$ICON")"
    tovra_windows() { xdotool search --onlyvisible --class '^tovra$' 2>/dev/null | wc -l; }
    BEFORE=$(tovra_windows)
    menu_open() { [ "$(tovra_windows)" -gt "$BEFORE" ]; }
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    check "the tray menu opens" wait_for 5 menu_open
    xdotool key ctrl+q
    gone() { ! kill -0 "$TOVRA_PID" 2>/dev/null; }
    check "Ctrl+Q quits while the tray menu is open" wait_for 20 gone
else
    check "tray icon docks after a restart" false
fi
stop_tovra

# --- A store that cannot be opened: alert, in-memory library, file untouched ---
head -c 65536 /dev/urandom > "$STORE"
rm -f "$STORE-wal" "$STORE-shm"
BEFORE=$(sha256sum "$STORE" | cut -d' ' -f1)
start_tovra
check "the failure is logged" wait_for 20 grep -q 'Tovra: could not open library: ' "$LOG"
sleep 0.5
import -window root "$SHOTS/e2e-alert.png" 2>/dev/null
xdotool key Return
check "Tovra keeps working in memory" summon_popup
check "the store file's bytes are unchanged" test "$(sha256sum "$STORE" | cut -d' ' -f1)" = "$BEFORE"
stop_tovra

rm -rf "$E2E_ROOT"
e2e_finish
