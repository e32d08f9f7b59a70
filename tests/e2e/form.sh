#!/usr/bin/env bash
# The popup's item form driven from the keyboard in the real program: a new text item with a
# bulleted list, saved with Ctrl+Return, must land in the store with its list markers.
# Usage: form.sh <tovra binary> <folder for screenshots>
set -u
TOVRA=$1
SHOTS=${2:-.}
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

query() { sqlite3 -separator '|' "$STORE" "$1" 2>/dev/null; }

check "the hot key shows the popup" summon_popup
check "the popup takes the keyboard focus" wait_for 3 popup_focused

# Ctrl+N on the list page opens the form for a new text item; its text editor has the focus.
before=$(window_hash "$(popup_window)")
xdotool key ctrl+n
check "Ctrl+N redraws the popup with the form" wait_redrawn "$(popup_window)" "$before"

before=$(window_hash "$(popup_window)")
xdotool type --delay 15 'Groceries for Monday'
xdotool key Return
xdotool key ctrl+shift+7
xdotool type --delay 15 'Oat milk'
xdotool key Return
xdotool type --delay 15 'Rye bread'
wait_redrawn "$(popup_window)" "$before"

# Tab leaves the editor for the title field.
before=$(window_hash "$(popup_window)")
xdotool key Tab
xdotool type --delay 15 'Shopping list'
wait_redrawn "$(popup_window)" "$before"
import -window root "$SHOTS/e2e-form-list.png" 2>/dev/null
check "a screenshot of the form was saved" test -s "$SHOTS/e2e-form-list.png"
check "nothing is stored before saving" test "$(query 'select count(*) from items')" = 0

xdotool key ctrl+Return
check "Ctrl+Return stores the item" wait_for 5 bash -c "sqlite3 '$STORE' \"select count(*) from items where title = 'Shopping list'\" | grep -qx 1"
check "the popup stays open on the list after saving" popup_visible

check "the item is a text item" test "$(query "select kindRaw from items where title = 'Shopping list'")" = text
content=$(query "select content from items where title = 'Shopping list'")
expected=$(printf 'Groceries for Monday\n\t\xe2\x80\xa2\tOat milk\n\t\xe2\x80\xa2\tRye bread')
check "the content holds the text and both list lines with their bullet markers" test "$content" = "$expected"
[ "$content" = "$expected" ] || { echo "content was:"; printf '%s\n' "$content" | cat -A; }

rtf=$(query "select cast(richText as text) from items where title = 'Shopping list'")
check "the rich text is RTF" bash -c '[[ "$1" == "{\\rtf1"* ]]' _ "$rtf"
# A bullet (escaped either way, or literal), then at most a tab, right before a line's text.
bulleted() { local re="(\\\\u8226|\\\\'95|•)[^A-Za-z]*(\\\\tab[^A-Za-z]*)?$1"; [[ $rtf =~ $re ]]; }
both_bulleted() { bulleted 'Oat milk' && bulleted 'Rye bread'; }
check "the RTF carries both list lines with bullets" both_bulleted
check "the paragraph before the list carries no bullet" eval '! bulleted Groceries'
[ -n "$rtf" ] && ! both_bulleted && { echo "RTF was:"; printf '%s\n' "$rtf"; }

check "Tovra is still running" kill -0 "$TOVRA_PID"
# Runs without a tray: the line that says how to reach Tovra then is expected.
check "no failure was logged" bash -c "! grep '^Tovra: ' '$LOG' | grep -qv '^Tovra: no system tray'"
if [ -s "$LOG" ]; then
    echo "--- program log ---"; cat "$LOG"; echo "---"
fi

# The hot key hides the popup and opens it again: the key's release reaches the focused popup,
# not the root window, and must still end the key press.
xdotool key ctrl+alt+space
check "the hot key hides the popup" wait_for 3 eval '! popup_visible'
sleep 0.4 # a press within 0.25 s of a hide is ignored on purpose
xdotool key ctrl+alt+space
check "the hot key shows the popup again" wait_for 3 popup_visible

# Quitting must not depend on the popup being hidden first.
kill -TERM "$TOVRA_PID" 2>/dev/null
check "SIGTERM ends Tovra while the popup is shown" wait_for 5 eval '! kill -0 "$TOVRA_PID"'
kill -KILL "$TOVRA_PID" 2>/dev/null
wait "$TOVRA_PID" 2>/dev/null
rm -rf "$E2E_ROOT"
e2e_finish
