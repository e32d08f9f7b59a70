#!/usr/bin/env bash
# Start-up in the real program: a later launch while the start-up alert is open, a store that a
# newer Tovra made, and a new draft asked for while the popup holds a titled one.
# Usage: start_up.sh <tovra binary> <folder for screenshots>
set -u
TOVRA=$1
SHOTS=${2:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool openbox trayer import sqlite3 md5sum

e2e_isolate
e2e_start_wm || exit 1
e2e_start_tray || exit 1
e2e_tovra_config
FOLDER="$XDG_DATA_HOME/Tovra"
STORE="$FOLDER/Tovra.store"

window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
shown() { [ -n "$(window_named "$1")" ]; }
library_visible() { xdotool search --onlyvisible --name '^Tovra$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: [0-9]\{3,\}x'; }
running() { kill -0 "$1" 2>/dev/null; }
# dismiss <title>: Return on the alert with that title.
dismiss() { local w; w=$(window_named "$1"); [ -n "$w" ] && xdotool windowactivate --sync "$w" key Return; }
query() { sqlite3 -separator '|' "$STORE" "$1" 2>/dev/null; }

# --- A later launch while "Tovra couldn't open its library" is shown waits for the alert ---
mkdir -p "$STORE" # a folder where the store should be: it can't be opened
start_tovra
FIRST=$TOVRA_PID
check "the start-up alert shows" wait_for 20 shown "Tovra couldn't open its library"
sleep 0.5
import -window root "$SHOTS/e2e-startup-alert.png" 2>/dev/null
"$TOVRA" >"$E2E_ROOT/second.log" 2>&1 &
SECOND=$!
E2E_PIDS+=($SECOND)
check "the later launch hands over and leaves" wait_for 10 eval '! running $SECOND'
sleep 1
check "the first Tovra lives on while its alert is open" running "$FIRST"
check "nothing opens behind the alert" eval '! library_visible'
dismiss "Tovra couldn't open its library"
check "the alert closes" wait_for 5 eval '! shown "Tovra couldn'"'"'t open its library"'
check "then the later launch is acted on: the Library window opens" wait_for 10 library_visible
check "the first Tovra is still running" running "$FIRST"
import -window root "$SHOTS/e2e-startup-after-alert.png" 2>/dev/null
check "Tovra quits on SIGTERM" stop_tovra
rmdir "$STORE"

# --- A store made by a newer Tovra is shown read-only and left byte for byte ---
start_tovra
check "Tovra makes a store" wait_for 20 eval "[ \"\$(query 'select count(*) from items')\" = 0 ]"
check "and quits" stop_tovra
sqlite3 "$STORE" <<'SQL'
INSERT INTO items VALUES ('0b7f1a52-8a0e-4c47-9d1e-6f2b8d1c3a90', 'note', 'Kept by a newer Tovra', 'body', NULL, 0, NULL,
                          0, NULL, '', 1700000000000000, 1700000000000000);
BEGIN;
CREATE TABLE later (id TEXT NOT NULL UNIQUE, kindRaw TEXT NOT NULL, title TEXT NOT NULL, content TEXT NOT NULL,
                    fileName TEXT, fileSize INTEGER NOT NULL, fileData TEXT, isPinned INTEGER NOT NULL, richText BLOB,
                    tagsRaw TEXT NOT NULL, createdAt INTEGER NOT NULL, lastUsedAt INTEGER NOT NULL, colour TEXT NOT NULL);
INSERT INTO later SELECT *, 'red' FROM items;
DROP TABLE items;
ALTER TABLE later RENAME TO items;
CREATE INDEX items_lastUsedAt ON items (lastUsedAt);
COMMIT;
PRAGMA user_version = 7;
SQL
fingerprint() { (cd "$FOLDER" && find . -type f | sort | xargs md5sum); }
BEFORE=$(fingerprint)
start_tovra
NEWER="Tovra's library was made by a newer Tovra"
check "the alert says a newer Tovra made the library" wait_for 20 shown "$NEWER"
sleep 0.5
import -window root "$SHOTS/e2e-startup-newer.png" 2>/dev/null
dismiss "$NEWER"
check "the alert closes" wait_for 5 eval '! shown "$NEWER"'
# Use it: the popup lists the item, a quick note is refused, the Library window says why.
check "the hot key shows the popup" summon_popup
xdotool key ctrl+alt+n
sleep 0.5
xdotool type --delay 15 'Not to be written'
sleep 0.3
# Escape leaves the editor: its note can't be written, and the popup says so.
xdotool key Escape
sleep 0.8
import -window root "$SHOTS/e2e-startup-newer-note.png" 2>/dev/null
xdotool key Escape
wait_for 3 popup_hidden
"$TOVRA" --show-library >/dev/null 2>&1
check "the Library window opens" wait_for 10 library_visible
sleep 0.8
import -window root "$SHOTS/e2e-startup-newer-library.png" 2>/dev/null
check "Tovra is still running" running "$TOVRA_PID"
check "Tovra quits on SIGTERM" stop_tovra
check "every file of the store is byte for byte as the newer Tovra left it" test "$(fingerprint)" = "$BEFORE"
check "its version is still the newer one" test "$(query 'pragma user_version')" = 7
check "its item is still there" test "$(query 'select title from items')" = 'Kept by a newer Tovra'
check "the log says why nothing was written" grep -q 'library was made by a newer Tovra' "$LOG"
rm -rf "$FOLDER"

# --- The quick-note key over a titled draft keeps the draft ---
start_tovra
check "the hot key shows the popup" summon_popup
xdotool key ctrl+n
sleep 0.5
xdotool type --delay 15 'Body of the draft'
xdotool key Tab
xdotool type --delay 15 'Titled draft'
sleep 0.3
check "nothing is stored yet" test "$(query 'select count(*) from items')" = 0
xdotool key ctrl+alt+n
check "Ctrl+Alt+N stores the open draft first" wait_for 5 eval "[ \"\$(query \"select content from items where title = 'Titled draft'\")\" = 'Body of the draft' ]"
check "and the popup stays open for the new note" popup_visible
sleep 0.5
import -window root "$SHOTS/e2e-startup-quick-note.png" 2>/dev/null
xdotool type --delay 15 'Quick note'
sleep 0.3
# Escape leaves the editor for the list, a second one hides the popup.
xdotool key Escape
sleep 0.4
popup_visible && xdotool key Escape
check "the popup hides" wait_for 3 popup_hidden
check "the quick note is stored too" wait_for 5 eval "[ \"\$(query \"select count(*) from items where title = 'Quick note'\")\" = 1 ]"
check "Tovra is still running" running "$TOVRA_PID"
check "Tovra quits on SIGTERM" stop_tovra
check "no failure was logged" bash -c "! grep -q '^Tovra: ' '$LOG'"

e2e_finish
