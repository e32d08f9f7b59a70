#!/usr/bin/env bash
# What a shelf must never lose or fake, tried on the real program: a file whose name is not
# UTF-8, stored files after the library file was emptied, a second process that cannot reach the
# first through the socket, a save on a full disk (banner, then the question at quit), and a
# library on a read-only disk.
# Usage: keep.sh <tovra binary> <folder for screenshots>
set -u
TOVRA=$1
SHOTS=${2:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool xclip openbox trayer import sqlite3

e2e_isolate
MOUNTED=
keep_cleanup() {
    [ -n "$MOUNTED" ] && umount -l "$MOUNTED" 2>/dev/null
    e2e_cleanup
}
trap keep_cleanup EXIT
e2e_start_wm || exit 1
e2e_start_tray || exit 1
DATA="$XDG_DATA_HOME/Tovra"
STORE="$DATA/Tovra.store"
BLOBS="$DATA/Blobs"
e2e_tovra_config

gone() { ! kill -0 "$1" 2>/dev/null; }
window_named() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# The popup's notice banner is the only text drawn in the error colour (255, 155, 143) on the list.
error_pixels() {
    import -window "$(popup_window)" png:- 2>/dev/null \
        | convert - -fuzz 4% -fill black +opaque '#FF9B8F' -fill white -opaque '#FF9B8F' -format '%[fx:round(mean*w*h)]' info:
}
banner_shown() { [ "$(error_pixels)" -gt 20 ]; }
banner_gone() { [ "$(error_pixels)" -le 20 ]; }
# Opens the tray icon's menu and picks an entry by the keys given.
tray_menu() {
    local icon
    icon=$(wait_for 20 tray_icon && tray_icon) || return 1
    eval "$(xdotool getwindowgeometry --shell "$icon")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
    sleep 0.5
    xdotool key "$@"
}
# Open Tovra, New Item…, New Note, Add from Clipboard (the disabled line is skipped).
add_from_clipboard() { tray_menu Down Down Down Down Return; }
# Up from nothing selected lands on the last entry, "Quit Tovra".
quit_from_menu() { tray_menu Up Return; }
clipboard_is() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
query() { sqlite3 "$STORE" "$1" 2>/dev/null; }
store_state() { cat "$STORE" "$STORE-wal" 2>/dev/null | sha256sum | cut -d' ' -f1; ls -l --time-style=full-iso "$DATA" "$BLOBS" 2>/dev/null; }

# --- A file whose name is not UTF-8 is added with its bytes, and shown readably ---
mkdir -p "$E2E_ROOT/files"
RAW_NAME=$(printf 'bad\377\376name.txt')
printf 'kept bytes' > "$E2E_ROOT/files/$RAW_NAME"
start_tovra
check "the tray icon docks" wait_for 20 tray_icon
printf 'file://%s/files/bad%%FF%%FEname.txt\r\n' "$E2E_ROOT" | xclip -selection clipboard -t text/uri-list
add_from_clipboard
check "Add from Clipboard shows the popup" wait_for 5 popup_visible
check "a saved addition shows no failure banner" banner_gone
check "the file is stored under its own name's bytes" \
    wait_for 5 bash -c "[ \"\$(sqlite3 '$STORE' 'select hex(fileName) from items')\" = 626164FFFE6E616D652E747874 ]"
sleep 0.5
import -window root "$SHOTS/e2e-keep-name.png" 2>/dev/null
BLOB=$(ls "$BLOBS" | head -n1)
check "its bytes are in the blob folder" test "$(cat "$BLOBS/$BLOB" 2>/dev/null)" = 'kept bytes'
xdotool key Escape
check "SIGTERM ends Tovra" stop_tovra

# --- An emptied library file costs no stored file, and the person is told where they are ---
: > "$STORE"
rm -f "$STORE-wal" "$STORE-shm"
start_tovra
check "the kept files are logged" wait_for 20 grep -q "Tovra: kept 1 stored files that the library does not list, in $BLOBS" "$LOG"
check "an alert says so" wait_for 20 window_named "^Tovra kept stored files"
import -window root "$SHOTS/e2e-keep-emptied.png" 2>/dev/null
check "the stored file is still there" test "$(cat "$BLOBS/$BLOB" 2>/dev/null)" = 'kept bytes'
xdotool key Return
check "the alert closes" wait_for 5 bash -c "! xdotool search --onlyvisible --name '^Tovra kept stored files' >/dev/null"
check "SIGTERM ends Tovra" stop_tovra
start_tovra
wait_for 20 tray_icon
check "told once: the next start says nothing" bash -c "! grep -q 'Tovra: kept' '$LOG'"
check "and the file is still kept" test "$(cat "$BLOBS/$BLOB" 2>/dev/null)" = 'kept bytes'
stop_tovra

# --- A second process that cannot reach the first leaves the store alone ---
second_launch_case() { # <what> <runtime folder for both>
    local what=$1 runtime=$2 second_log="$E2E_ROOT/second-$RANDOM.log" before pid rc
    XDG_RUNTIME_DIR=$runtime start_tovra
    wait_for 20 tray_icon
    wait_for 20 test -e "$DATA/Tovra.lock"
    sleep 0.5
    before=$(store_state)
    XDG_RUNTIME_DIR=${3:-$runtime} "$TOVRA" >"$second_log" 2>&1 &
    pid=$!
    check "$what: the second process says Tovra is already running" wait_for 20 window_named '^Tovra is already running$'
    check "$what: and logs it" grep -q 'Tovra: already running' "$second_log"
    import -window root "$SHOTS/e2e-keep-second-$4.png" 2>/dev/null
    xdotool key Return
    wait_for 20 gone "$pid"
    wait "$pid"
    rc=$?
    check "$what: it exits with status 1" test "$rc" -eq 1
    check "$what: the store is untouched" test "$(store_state)" = "$before"
    check "$what: the first process still runs" kill -0 "$TOVRA_PID"
    stop_tovra
}
mkdir -p "$E2E_ROOT/runtime2" && chmod 700 "$E2E_ROOT/runtime2"
second_launch_case "another XDG_RUNTIME_DIR" "$XDG_RUNTIME_DIR" "$E2E_ROOT/runtime2" other
LONG="$E2E_ROOT/$(printf 'r%.0s' $(seq 1 110))"
mkdir -p "$LONG" && chmod 700 "$LONG"
second_launch_case "a socket path over 107 bytes" "$LONG" "$LONG" long
mkdir -p "$E2E_ROOT/runtime3/tovra.socket" && chmod 700 "$E2E_ROOT/runtime3"
second_launch_case "a folder at the socket's path" "$E2E_ROOT/runtime3" "$E2E_ROOT/runtime3" folder

# --- A full disk: the failed save shows in the popup, and quitting asks before losing it ---
if [ "$(id -u)" -ne 0 ] || ! mount -t tmpfs -o size=4m tovra-e2e "$XDG_DATA_HOME" 2>/dev/null; then
    echo "SKIP: full and read-only disks need to mount a tmpfs (run as root)"
    e2e_finish
    exit $?
fi
MOUNTED=$XDG_DATA_HOME
start_tovra
check "Tovra starts on the small disk" wait_for 20 tray_icon
wait_for 20 sqlite3 "$STORE" "select count(*) from items"
dd if=/dev/zero of="$XDG_DATA_HOME/filler" bs=64k 2>/dev/null
dd if=/dev/zero of="$XDG_DATA_HOME/filler2" bs=1 2>/dev/null
printf 'typed on a full disk' | xclip -selection clipboard
add_from_clipboard
check "the popup shows" wait_for 5 popup_visible
check "the failed save is logged" wait_for 5 grep -q 'Tovra: save failed: ' "$LOG"
check "the popup shows the failure in its banner" wait_for 5 banner_shown
import -window root "$SHOTS/e2e-keep-full.png" 2>/dev/null
check "the banner goes after its time" wait_for 20 banner_gone
check "nothing reached the store" test "$(query 'select count(*) from items')" = 0
xdotool key Escape
wait_for 3 popup_hidden
quit_from_menu
check "quitting asks before the change is lost" wait_for 20 window_named "^Tovra couldn't save your latest changes$"
import -window root "$SHOTS/e2e-keep-quit.png" 2>/dev/null
check "and waits for the answer" kill -0 "$TOVRA_PID"
rm -f "$XDG_DATA_HOME/filler" "$XDG_DATA_HOME/filler2"
xdotool key Return # Try Again
check "with room again, Try Again saves and quits" wait_for 20 gone "$TOVRA_PID"
check "the change is stored" test "$(query "select content from items")" = 'typed on a full disk'

# --- A read-only disk: the items are shown, and changes are refused saying why ---
mount -o remount,ro "$XDG_DATA_HOME"
BEFORE=$(store_state)
start_tovra
check "the read-only library is logged" wait_for 20 grep -q 'Tovra: library is read-only: ' "$LOG"
check "an alert says it is read-only" wait_for 20 window_named "^Tovra's library is read-only$"
import -window root "$SHOTS/e2e-keep-readonly.png" 2>/dev/null
xdotool key Return
wait_for 20 tray_icon
printf 'elsewhere' | xclip -selection clipboard
check "the popup shows" summon_popup
import -window root "$SHOTS/e2e-keep-readonly-popup.png" 2>/dev/null
xdotool key Return
check "its item is there: Return copies it" wait_for 5 clipboard_is 'typed on a full disk'
wait_for 3 popup_hidden
sleep 0.3
printf 'not on a read-only disk' | xclip -selection clipboard
add_from_clipboard
check "adding shows the popup" wait_for 5 popup_visible
check "with the refusal in its banner" wait_for 5 banner_shown
import -window root "$SHOTS/e2e-keep-readonly-refused.png" 2>/dev/null
xdotool key Escape
wait_for 3 popup_hidden
# A second launch hands over: the Library window opens in the first process, noting the state.
"$TOVRA" >/dev/null 2>&1
check "a second launch still hands over" test $? -eq 0
check "the Library window opens" wait_for 20 bash -c "xdotool search --onlyvisible --name '^Tovra$' getwindowgeometry 2>/dev/null | grep -q 'Geometry: [0-9]\{3,\}x'"
sleep 0.5
import -window root "$SHOTS/e2e-keep-readonly-library.png" 2>/dev/null
check "the store is untouched" test "$(store_state)" = "$BEFORE"
check "SIGTERM ends Tovra" stop_tovra

e2e_finish
