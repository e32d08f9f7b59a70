#!/usr/bin/env bash
# Files dropped from another program, as a person drops them: ten thousand at once on the tray
# icon while the hot key keeps answering, a quit in the middle of such a drop, and drags that
# propose a move, on the tray icon and on the popup's form.
# Usage: drops.sh <tovra binary> <drag source binary> <folder for screenshots>
set -u
TOVRA=$1
DRAG_SOURCE=$2
SHOTS=${3:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool openbox trayer import sqlite3

e2e_isolate
e2e_start_wm || exit 1
e2e_start_tray || exit 1
e2e_tovra_config
STORE="$XDG_DATA_HOME/Tovra/Tovra.store"
BLOBS="$XDG_DATA_HOME/Tovra/Blobs"
COUNT=10000

query() { sqlite3 "$STORE" "$1" 2>/dev/null; }
stored_files() { query "select count(*) from items where kindRaw = 'file'"; }
stored_at_least() { [ "$(stored_files)" -ge "$1" ] 2>/dev/null; }
shot() { import -window root "$SHOTS/e2e-drops-$1.png" 2>/dev/null; }
# The popup's notice as the person reads it is drawn, not exposed; the log says what was added.
blob_count() { find "$BLOBS" -maxdepth 1 -type f ! -name '.tmp-*' | wc -l; }

MANY="$E2E_ROOT/many"
mkdir -p "$MANY"
for ((i = 1; i <= COUNT; i++)); do echo "file $i" >"$MANY/f$i.txt"; done
ls -1 "$MANY" | sed "s|^|$MANY/|" >"$E2E_ROOT/many.list"

start_tovra
check "the tray icon appears" wait_for 20 tray_icon

# drag <drag log> <drag source arguments…>: presses in a new drag source, drags onto the tray icon
# and lets go.
drag_to_tray() {
    local dlog=$1 source icon X Y WIDTH HEIGHT SCREEN WINDOW
    shift
    "$DRAG_SOURCE" "$@" >"$dlog" 2>&1 &
    E2E_PIDS+=($!)
    wait_for 20 xdotool search --onlyvisible --name '^Drag Source$' || return 1
    source=$(xdotool search --onlyvisible --name '^Drag Source$' | tail -n1)
    icon=$(tray_icon)
    eval "$(xdotool getwindowgeometry --shell "$icon")"
    local ix=$((X + WIDTH / 2)) iy=$((Y + HEIGHT / 2))
    eval "$(xdotool getwindowgeometry --shell "$source")"
    local sx=$((X + 80)) sy=$((Y + 60)) i
    xdotool mousemove "$sx" "$sy" mousedown 1
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((sx + (ix - sx) * i / 8)) $((sy + (iy - sy) * i / 8))
        sleep 0.05
    done
    # A few small moves over the icon leave time for the drop target's status reply.
    for i in 1 2 3 4 5; do xdotool mousemove $((ix + i % 2)) "$iy"; sleep 0.1; done
    xdotool mouseup 1
}
close_drag_source() {
    local w
    for w in $(xdotool search --name '^Drag Source$' 2>/dev/null); do xdotool windowclose "$w" 2>/dev/null; done
}

# --- Ten thousand files: the popup shows their progress and the hot key answers throughout ---
drag_to_tray "$E2E_ROOT/drag-many.log" --list "$E2E_ROOT/many.list"
check "the drop of $COUNT files is accepted" wait_for 20 grep -q 'drag ended: dropped' "$E2E_ROOT/drag-many.log"
check "the popup shows while the files are being added" wait_for 5 popup_visible
check "the files are still being added when the popup shows" [ "$(stored_files)" -lt "$COUNT" ]
sleep 0.6 # the card springs in, then its notice says how far the drop has come
shot progress
# The hot key hides and shows the popup again while the import goes on.
xdotool key ctrl+alt+space
check "the hot key hides the popup during the import" wait_for 3 popup_hidden
sleep 0.4
xdotool key ctrl+alt+space
check "the hot key shows the popup again during the import" wait_for 3 popup_visible
check "and the import was still going on" [ "$(stored_files)" -lt "$COUNT" ]
sleep 0.6
shot progress-again
check "all $COUNT files are stored" wait_for 90 stored_at_least "$COUNT"
check "no file is stored twice" [ "$(stored_files)" -eq "$COUNT" ]
check "each stored file has its bytes" [ "$(blob_count)" -eq "$COUNT" ]
check "the newest item is the last file dropped" \
    [ "$(query "select fileName from items order by lastUsedAt desc, rowid desc limit 1")" = "$(tail -n1 "$E2E_ROOT/many.list" | xargs basename)" ]
sleep 0.5
shot done
check "the popup is shown at the end" popup_visible
close_drag_source

# --- A quit in the middle of a drop ends Tovra at once and keeps what was stored ---
xdotool key ctrl+alt+space
wait_for 3 popup_hidden
BEFORE=$(stored_files)
drag_to_tray "$E2E_ROOT/drag-quit.log" --list "$E2E_ROOT/many.list"
check "a second drop is accepted" wait_for 20 grep -q 'drag ended: dropped' "$E2E_ROOT/drag-quit.log"
check "its files start arriving" wait_for 20 stored_at_least $((BEFORE + 1))
kill -TERM "$TOVRA_PID"
QUIT_START=$(date +%s%N)
wait_for 10 eval '! kill -0 "$TOVRA_PID"'
QUIT_MS=$((($(date +%s%N) - QUIT_START) / 1000000))
echo "Tovra ended ${QUIT_MS} ms after SIGTERM"
check "SIGTERM during the import ends Tovra within 2 s" [ "$QUIT_MS" -lt 2000 ]
KEPT=$(stored_files)
check "the files stored before the quit are kept" [ "$KEPT" -gt "$BEFORE" ]
check "the import was cut short" [ "$KEPT" -lt $((BEFORE + COUNT)) ]
close_drag_source

start_tovra
check "Tovra starts again" wait_for 20 tray_icon
check "the kept files are all there" [ "$(stored_files)" -eq "$KEPT" ]
check "the bytes of the files cut short are swept at start" wait_for 10 eval '[ "$(blob_count)" -eq "$KEPT" ]'

# --- A drag that proposes a move is taken as a copy: the original stays where it was ---
MOVED="$E2E_ROOT/move me.txt"
echo "stay where you are" >"$MOVED"
BEFORE=$(stored_files)
drag_to_tray "$E2E_ROOT/drag-move.log" --move "$MOVED"
check "a move-only drag onto the tray icon is answered with a copy" \
    wait_for 20 grep -q 'drag ended: dropped' "$E2E_ROOT/drag-move.log"
check "the file dragged onto the tray icon is stored" wait_for 10 stored_at_least $((BEFORE + 1))
check "and left in place" test -f "$MOVED"
close_drag_source

# The popup form reads a dropped file only at Save: the original must still be there then.
xdotool key ctrl+alt+space
wait_for 3 popup_hidden
sleep 0.4
FORM_FILE="$E2E_ROOT/form drop.txt"
echo "kept until saved" >"$FORM_FILE"
"$DRAG_SOURCE" --move "$FORM_FILE" >"$E2E_ROOT/drag-form.log" 2>&1 &
E2E_PIDS+=($!)
wait_for 20 xdotool search --onlyvisible --name '^Drag Source$'
SOURCE_WINDOW=$(xdotool search --onlyvisible --name '^Drag Source$' | tail -n1)
check "the hot key shows the popup" summon_popup
eval "$(xdotool getwindowgeometry --shell "$(popup_window)")"
PX=$X PY=$Y
# The form for a new file item: Ctrl+N, then the kind picker's File segment.
xdotool key ctrl+n
sleep 0.5
xdotool mousemove $((PX + 48 + 219)) $((PY + 48 + 88)) click 1
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$SOURCE_WINDOW")"
SX=$((X + 80)) SY=$((Y + 60))
ZX=$((PX + 48 + 219)) ZY=$((PY + 48 + 190))
xdotool mousemove "$SX" "$SY" mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $((SX + (ZX - SX) * step / 10)) $((SY + (ZY - SY) * step / 10))
    sleep 0.1
done
sleep 0.3
xdotool mouseup 1
check "a move-only drag onto the form is answered with a copy" \
    wait_for 10 grep -q 'drag ended: dropped' "$E2E_ROOT/drag-form.log"
shot form-drop
wait_for 5 popup_focused
BEFORE=$(stored_files)
xdotool key ctrl+Return
check "Save stores the dropped file" wait_for 10 stored_at_least $((BEFORE + 1))
check "with its bytes" [ "$(query "select fileSize from items where fileName = 'form drop.txt'")" = 17 ]
check "and the original is still in place" test -f "$FORM_FILE"
close_drag_source

check "Tovra is still running" kill -0 "$TOVRA_PID"
check "Tovra ends on SIGTERM" stop_tovra
e2e_finish
