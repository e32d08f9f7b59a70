#!/usr/bin/env bash
# Global hot keys against a real X server: ⌃⌥Space and ⌃⌥N fire their own action once per
# key-down, with Num Lock and Caps Lock on too, stop after unregistering, and report
# unavailable when another program holds the combination.
# Usage (from ctest): dbus-run-session -- xvfb-run -a -s "…" bash hot_keys.sh <hot_key_probe>
set -u
PROBE=$1
source "$(dirname "$0")/lib.sh"
e2e_need xdotool
e2e_isolate
[ -x "$PROBE" ] || { echo "FAILED: no probe at $PROBE"; echo "0 passed, 1 failed"; exit 1; }

# start_probe <name> <fd> [args…]: runs the probe with a FIFO on stdin held open on <fd>.
start_probe() {
    local name=$1 fd=$2; shift 2
    mkfifo "$E2E_ROOT/$name.in"
    "$PROBE" "$@" <"$E2E_ROOT/$name.in" >"$E2E_ROOT/$name.log" 2>&1 &
    E2E_PIDS+=($!)
    eval "exec $fd>\"\$E2E_ROOT/$name.in\""
}
count() { grep -cxF -- "$2" "$E2E_ROOT/$1.log"; }
has() { [ "$(count "$1" "$2")" -ge "${3:-1}" ]; }
is() { [ "$(count "$1" "$2")" -eq "$3" ]; }
# await <name> <line> [n]: waits until the probe has printed the line n times.
await() { wait_for 5 has "$@"; }
lock_on() { xset q | grep -q "$1: *on"; }

xset r on
xset r rate 150 40 # fast auto-repeat, so a held key repeats within the hold below

start_probe a 7
check "both hot keys register" await a "popup registered=1"
check "the quick-note hot key registers" await a "quicknote registered=1"
[ "$E2E_FAILED" -eq 0 ] || { cat "$E2E_ROOT/a.log"; e2e_finish; exit 1; }

xdotool key ctrl+alt+space
check "⌃⌥Space fires the popup" await a "fired popup" 1
xdotool key ctrl+alt+n
check "⌃⌥N fires the quick note" await a "fired quicknote" 1
check "each key fired only its own action" is a "fired popup" 1

xdotool key Num_Lock
wait_for 5 lock_on "Num Lock"
xdotool key ctrl+alt+space
check "⌃⌥Space fires with Num Lock on" await a "fired popup" 2
xdotool key Caps_Lock
wait_for 5 lock_on "Caps Lock"
xdotool key ctrl+alt+n
check "⌃⌥N fires with Num Lock and Caps Lock on" await a "fired quicknote" 2
xdotool key Num_Lock
xdotool key ctrl+alt+n
check "⌃⌥N fires with Caps Lock on" await a "fired quicknote" 3
xdotool key Caps_Lock
wait_for 5 bash -c '! xset q | grep -q "Caps Lock: *on"'

xdotool keydown ctrl+alt+space
sleep 1
xdotool keyup space alt ctrl
xdotool key ctrl+alt+n # a later event to wait on: everything before it has been read
await a "fired quicknote" 4
check "holding ⌃⌥Space fires once" is a "fired popup" 3

echo unregister >&7
check "unregister is acknowledged" await a "unregistered"
xdotool key ctrl+alt+space ctrl+alt+n
echo register >&7
await a "popup registered=1" 2
xdotool key ctrl+alt+n
await a "fired quicknote" 5
check "nothing fired while unregistered (popup)" is a "fired popup" 3
check "nothing fired while unregistered (quick note)" is a "fired quicknote" 5

echo quit >&7
exec 7>&-
wait_for 5 grep -q "^raw presses" "$E2E_ROOT/a.log"
presses=$(sed -n 's/^raw presses //p' "$E2E_ROOT/a.log")
check "the held key really auto-repeated ($presses presses seen)" test "${presses:-0}" -gt 12

# Another program holds ⌃⌥Space first.
start_probe other 8 --grab-only
check "the other program grabs ⌃⌥Space" await other "popup registered=1"
start_probe b 9
check "ours reports ⌃⌥Space unavailable" await b "popup registered=0"
check "with the log line" has b "Tovra: ⌃⌥Space is unavailable (another program holds it)"
check "⌃⌥N still registers" await b "quicknote registered=1"
xdotool key ctrl+alt+space
check "the press goes to the program that holds it" await other "fired popup"
check "ours stays silent" is b "fired popup" 0
echo quit >&8
echo quit >&9

# The same combination twice in one process: our registry refuses the second.
start_probe dup 6 --duplicate
check "a second ⌃⌥Space in one process is refused" await dup "quicknote registered=0"
check "with the log line for it" has dup "Tovra: ⌃⌥Space is unavailable (already one of Tovra's shortcuts)"
echo quit >&6

# No X11 display: unavailable, and said so.
QT_QPA_PLATFORM=offscreen "$PROBE" </dev/null >"$E2E_ROOT/offscreen.log" 2>&1
check "without X11 both report unavailable" is offscreen "popup registered=0" 1
check "without X11 the reason is logged" has offscreen "Tovra: ⌃⌥Space is unavailable (global shortcuts need an X11 session)"

e2e_finish
