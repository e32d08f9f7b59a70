#!/usr/bin/env bash
# The tray icon where only a StatusNotifierItem host runs: what a panel reads over D-Bus.
# Run under: dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash tray_sni.sh PROBE WATCHER
set -u
PROBE=$1
WATCHER=$2
source "$(dirname "$0")/lib.sh"

e2e_isolate
WLOG="$E2E_ROOT/watcher.log"
LOG="$E2E_ROOT/probe.log"
"$WATCHER" >"$WLOG" 2>"$E2E_ROOT/watcher.err" &
E2E_PIDS+=($!)
check "the watcher runs" wait_for 20 grep -q '^watcher ready' "$WLOG"
"$PROBE" >"$LOG" 2>"$E2E_ROOT/probe.err" &
PROBE_PID=$!
E2E_PIDS+=($PROBE_PID)

check "without an X11 tray the desktop's tray icon is used" wait_for 20 grep -q '^icon system-tray' "$LOG"
check "the item registers with the watcher" wait_for 20 grep -q '^registered ' "$WLOG"
check "the panel has read the item" wait_for 20 grep -q '^done' "$WLOG"
check "the tooltip promises no drops" grep -q '^item title=Tovra tooltip=Tovra ' "$WLOG"
check "the menu is complete before it is ever shown" \
    grep -qx 'layout | Open Tovra | !Shortcut: ⌃⌥Space | - | New Item… | New Note (⌃⌥N) | Add from Clipboard | - | Open Library… | Settings… | - | Quit Tovra' "$WLOG"

# The drawn icon reads on any panel: a light glyph, a dark rim, nothing around it.
PIXMAP=$(grep '^pixmap ' "$WLOG")
echo "$PIXMAP"
channel() { printf '%d' "0x${1:$2:2}"; }
light() { [ "$(channel "$1" 0)" -ge 200 ] && [ "$(channel "$1" 2)" -ge 200 ] && [ "$(channel "$1" 4)" -ge 200 ] && [ "$(channel "$1" 6)" -ge 200 ]; }
dark() { [ "$(channel "$1" 0)" -ge 120 ] && [ "$(channel "$1" 2)" -le 60 ] && [ "$(channel "$1" 4)" -le 60 ] && [ "$(channel "$1" 6)" -le 60 ]; }
see_through() { [ "$(channel "$1" 0)" -eq 0 ]; }
read -r _ _ _ CENTRE _ RIM _ CORNER <<<"$PIXMAP"
check "the glyph is light" light "${CENTRE:-00000000}"
check "the glyph has a dark outline" dark "${RIM:-00000000}"
check "the icon's background is transparent" see_through "${CORNER:-ff000000}"
# On a white panel the dark rim carries the shape, on a black one the light glyph: each must
# cover a good share of the icon, not a hairline.
STANDS=$(grep '^stands out' "$WLOG" | head -n1)
echo "$STANDS"
read -r _ _ _ _ ON_LIGHT _ _ ON_DARK <<<"$STANDS"
check "the icon stands out on a light panel" [ "${ON_LIGHT:-0}" -ge 35 ]
check "the icon stands out on a dark panel" [ "${ON_DARK:-0}" -ge 15 ]

check "a menu entry clicked in the panel runs its action" wait_for 20 grep -qx 'showPopup' "$LOG"
check "activating the item toggles the popup" wait_for 20 grep -qx 'togglePopup' "$LOG"
# Strict window managers give the keyboard only to a window raised with a user action's time.
check "the activation answers with the server's time" grep -qE '^time togglePopup [1-9][0-9]*$' "$LOG"
check "a menu entry answers with the server's time" grep -qE '^time showPopup [1-9][0-9]*$' "$LOG"
check "without an installed symbolic icon the item names none" grep -qx 'item title=Tovra tooltip=Tovra icon-name=' "$WLOG"

# Installed, the symbolic icon is named, for the panel to tint; the drawn pixmaps stay as they are.
kill "$PROBE_PID"; wait "$PROBE_PID" 2>/dev/null
mkdir -p "$XDG_DATA_HOME/icons/hicolor/scalable/apps"
cp "$(dirname "$0")/../../packaging/tovra-symbolic.svg" "$XDG_DATA_HOME/icons/hicolor/scalable/apps/"
"$PROBE" >"$LOG" 2>"$E2E_ROOT/probe.err" &
E2E_PIDS+=($!)
registrations() { [ "$(grep -c '^done' "$WLOG")" -ge 2 ]; }
check "a second item registers and is read" wait_for 20 registrations
check "the installed symbolic icon is named" grep -qx 'item title=Tovra tooltip=Tovra icon-name=tovra-symbolic' "$WLOG"
check "its drawn glyph is still light" light "$(grep '^pixmap ' "$WLOG" | tail -n1 | cut -d' ' -f4)"
e2e_finish
