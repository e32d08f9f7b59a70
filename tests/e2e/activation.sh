#!/usr/bin/env bash
# A later launch raises the Library window with its launcher's startup id: the window carries
# the id and takes the focus from the window the person used last.
# Usage: activation.sh <tovra binary> <server time helper>
set -u
TOVRA=$1
SERVER_TIME=$2
source "$(dirname "$0")/lib.sh"

e2e_need xdotool openbox xprop xev

e2e_isolate
e2e_start_wm || exit 1
e2e_tovra_config

# Another program for the person to work in.
xev -name Other -geometry 300x200+40+40 >/dev/null 2>&1 &
E2E_PIDS+=($!)
check "another program's window shows" wait_for 20 xdotool search --onlyvisible --name '^Other$'

start_tovra
check "Tovra starts" wait_for 20 xdotool search --name '^Tovra Popup$'

library_window() { xdotool search --onlyvisible --name '^Tovra$' 2>/dev/null | head -n1; }
focused() { [ -n "$1" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
OTHER=$(xdotool search --onlyvisible --name '^Other$' | head -n1)
work_in_other() {
    local WINDOW X Y WIDTH HEIGHT SCREEN
    xdotool windowactivate --sync "$OTHER" 2>/dev/null
    eval "$(xdotool getwindowgeometry --shell "$OTHER")"
    xdotool mousemove $((X + 20)) $((Y + 20)) click 1
    wait_for 20 focused "$OTHER"
}

# The person works in the other window, then starts Tovra again from a launcher.
check "the person works in the other program" work_in_other
TIME=$("$SERVER_TIME")
DESKTOP_STARTUP_ID="launcher-1_TIME$TIME" "$TOVRA" --show-library >/dev/null 2>&1
check "the later launch opens the Library window" wait_for 20 library_window
WINDOW=$(library_window)
check "the Library window takes the focus" wait_for 20 focused "$WINDOW"
startup_id_set() { xprop -id "$WINDOW" _NET_STARTUP_ID 2>/dev/null | grep -q "\"launcher-1_TIME$TIME\""; }
check "the window carries the launcher's startup id" startup_id_set

# Once more while the Library window is open behind the other window.
check "the person goes back to the other program" work_in_other
TIME=$("$SERVER_TIME")
DESKTOP_STARTUP_ID="launcher-2_TIME$TIME" "$TOVRA" >/dev/null 2>&1
check "a second later launch brings the open Library window back" wait_for 20 focused "$WINDOW"

check "Tovra quits cleanly" stop_tovra
e2e_finish
