#!/usr/bin/env bash
# Recording a shortcut that another program or the window manager holds: while the recorder
# listens Tovra holds the keyboard, so the combination is recorded; registering it then fails
# and Tovra says so. Afterwards the other program gets its key again.
# Usage: shortcuts.sh <tovra binary> <key_holder> <folder for screenshots>
set -u
TOVRA=$1
HOLDER=$2
SHOTS=${3:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool xprop openbox trayer import
e2e_isolate
e2e_start_wm || exit 1
e2e_start_tray || exit 1
e2e_tovra_config
CONF="$XDG_CONFIG_HOME/Tovra/Tovra.conf"

HELD="$E2E_ROOT/holder.log"
"$HOLDER" p >"$HELD" 2>&1 &
E2E_PIDS+=($!)
check "another program holds Ctrl+Alt+P" wait_for 5 grep -qx held "$HELD"
presses() { grep -c '^pressed$' "$HELD"; }
presses_are() { [ "$(presses)" -eq "$1" ]; }

LOG="$E2E_ROOT/tovra.log"
"$TOVRA" >"$LOG" 2>&1 &
E2E_PIDS+=($!)

settings_window() { xdotool search --onlyvisible --name '^Tovra Settings$' 2>/dev/null | head -1; }
settings_focused() { [ -n "$(settings_window)" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(settings_window)" ]; }
logged() { grep -qF -- "$1" "$LOG"; }
# The stored popup shortcut's key code (the settings file holds it as JSON text).
stored_key() { grep '^popupShortcut=' "$CONF" | grep -q "keyCode[^0-9]*$1[^0-9]"; }

ICON=$(wait_for 20 tray_icon && tray_icon)
[ -n "$ICON" ] || { check "tray icon docks" false; e2e_finish; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$ICON")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
sleep 0.5
# Open Tovra, New Item…, New Note, Add from Clipboard, Open Library…, Settings…
xdotool key Down Down Down Down Down Down Return
check "Settings opens from the tray menu" wait_for 20 settings_focused
sleep 0.4

keyboard_grabbed() { "$HOLDER" --is-grabbed; }
keyboard_free() { ! keyboard_grabbed; }
check "nobody holds the whole keyboard before recording" keyboard_free

# The first recorder ("Open Tovra") has the focus; Space starts it.
xdotool key space
check "the listening recorder holds the keyboard" wait_for 5 keyboard_grabbed
xdotool key ctrl+alt+p
check "the held combination is recorded" wait_for 5 stored_key 35
check "registering it fails with the reason" wait_for 5 logged "Tovra: ⌃⌥P is unavailable (another program holds it)"
check "the other program did not see the press" presses_are 0
check "the keyboard is given back when recording ends" wait_for 5 keyboard_free
import -window root "$SHOTS/e2e-settings-held.png" 2>/dev/null

# Recording is over and the keyboard given back: the other program gets its key again.
xdotool key ctrl+alt+p
check "the other program gets its key after recording" wait_for 5 presses_are 1

# One the window manager holds (openbox switches desktops on Ctrl+Alt+Left): the second recorder.
DESKTOP=$(xprop -root _NET_CURRENT_DESKTOP | sed 's/.*= //')
xdotool key Tab space
wait_for 5 keyboard_grabbed
xdotool key ctrl+alt+Left
check "a window manager's combination is recorded" wait_for 5 logged "Tovra: ⌃⌥← is unavailable (another program holds it)"
check "the window manager did not act on it" test "$(xprop -root _NET_CURRENT_DESKTOP | sed 's/.*= //')" = "$DESKTOP"
import -window root "$SHOTS/e2e-settings-wm.png" 2>/dev/null

# Listening ends, and the keyboard is given back, when another window takes the focus.
xdotool key shift+Tab space
check "listening again" wait_for 5 keyboard_grabbed
library_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(xdotool search --onlyvisible --name '^Tovra$' 2>/dev/null | head -1)" ]; }
"$TOVRA" # a second launch opens the Library window
check "the Library window takes the focus" wait_for 20 library_focused
check "which ends listening and gives the keyboard back" wait_for 5 keyboard_free

[ "$E2E_FAILED" -eq 0 ] || cp "$LOG" "$SHOTS/e2e-shortcuts-failed.log"
e2e_finish
