#!/usr/bin/env bash
# The tray icon on a real X server: docking, its look on light and dark panels, clicks, the menu,
# a file drop, a tray restart and a tray that offers an ARGB visual.
# Run under: dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash tray_e2e.sh PROBE OUTDIR ARGB_TRAY
set -u
PROBE=$1
OUTDIR=${2:-.}
ARGB_TRAY=${3:-}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool xwininfo openbox trayer import
e2e_isolate
e2e_start_wm || { echo "0 passed, 1 failed"; exit 1; }
e2e_start_tray || { echo "0 passed, 1 failed"; exit 1; }
check "window manager and tray are running" kill -0 "${E2E_PIDS[0]}" "$E2E_TRAY_PID"
LOG="$E2E_ROOT/tray.log"
"$PROBE" >"$LOG" 2>"$E2E_ROOT/tray.err" &
PROBE_PID=$!
E2E_PIDS+=($PROBE_PID)

has_line() { grep -q -- "$1" "$LOG"; }
count_lines() { grep -c -- "^$1\$" "$LOG"; }
at_least() { [ "$(count_lines "$1")" -ge "$2" ]; }
wait_count() { wait_for 20 at_least "$1" "$2"; }

check "an XEmbed icon is chosen on an X11 tray" wait_for 20 has_line '^icon xembed'
check "the icon docks" wait_for 20 has_line '^docked '
WIN=$(sed -n 's/^docked \(0x[0-9a-f]*\) .*/\1/p' "$LOG" | head -n1)

icon_info() { xwininfo -id "$WIN" 2>/dev/null; }
field() { icon_info | sed -n "s/^ *$1: *\(-\?[0-9]*\).*/\1/p"; }
viewable() { icon_info | grep -q 'Map State: IsViewable'; }
in_tray() {
    local parent root
    parent=$(xwininfo -children -id "$WIN" 2>/dev/null | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    root=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$parent" ] && [ "$parent" != "$root" ] && [ "$(field 'Absolute upper-left Y')" -lt 30 ] \
        && [ "$(field 'Absolute upper-left X')" -gt 640 ]
}
docked_in_tray() { viewable && in_tray; }
check "the icon is mapped inside the tray at the top right" wait_for 20 docked_in_tray

X=$(( $(field 'Absolute upper-left X') + $(field 'Width') / 2 ))
Y=$(( $(field 'Absolute upper-left Y') + $(field 'Height') / 2 ))
echo "icon $WIN at $X,$Y"

# The glyph sits on the panel's own background and contrasts with it. Pixels as AARRGGBB.
ROOT=$(xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
pixel_of() { "$ARGB_TRAY" --pixel "$1" "$2" "$3" | sed -n 's/^depth [0-9]* pixel \([0-9a-f]*\)$/\1/p'; }
depth_of() { "$ARGB_TRAY" --pixel "$1" 0 0 | sed -n 's/^depth \([0-9]*\) .*/\1/p'; }
luma() { local p=${1:-00000000}; echo $(( (299 * 0x${p:2:2} + 587 * 0x${p:4:2} + 114 * 0x${p:6:2}) / 1000 )); }
panel_look() {
    local left top
    left=$(field 'Absolute upper-left X'); top=$(field 'Absolute upper-left Y')
    PANEL=$(pixel_of "$ROOT" $((left + 11)) 0)
    CORNER=$(pixel_of "$ROOT" "$left" "$top")
    GLYPH=$(pixel_of "$ROOT" $((left + 11)) $((top + 11)))
    echo "panel $PANEL, icon corner $CORNER, glyph $GLYPH"
}
panel_around_glyph() { panel_look >/dev/null; [ -n "$PANEL" ] && [ "$CORNER" = "$PANEL" ]; }
check "trayer offers no visual: the icon window has the panel's depth" [ "$(depth_of "$WIN")" = 24 ]
check "the icon shows the light panel around the glyph" wait_for 5 panel_around_glyph
panel_look
check "the glyph is dark on the light panel" [ "$(luma "$GLYPH")" -lt 100 ]
check "docking leaves no warning from Qt" bash -c "! grep -q 'setNetWmStateOnUnmappedWindow' '$E2E_ROOT/tray.err'"

xdotool mousemove "$X" "$Y" click 1
check "a left click toggles the popup" wait_count togglePopup 1
# Strict window managers give the keyboard only to a window raised with the click's time.
check "the click's time goes with the toggle" has_line '^time togglePopup [1-9][0-9]*$'

xdotool mousemove "$X" "$Y" click 3
check "a right click opens the menu" wait_for 20 has_line '^menu shown'
check "the menu lists its entries" has_line 'menu shown .*| Open Tovra | Shortcut: ⌃⌥Space | - | New Item… | New Note (⌃⌥N) | Add from Clipboard | - | Open Library… | Settings… | - | Quit Tovra$'
check "a right click does not toggle the popup" [ "$(count_lines togglePopup)" -eq 1 ]
import -window root "$OUTDIR/tray_menu.png"
check "a screenshot of the icon and its menu is saved" test -s "$OUTDIR/tray_menu.png"
MENU_Y=$(sed -n 's/^menu shown -\?[0-9]* \(-\?[0-9]*\) .*/\1/p' "$LOG" | head -n1)
check "the menu opens below the icon" [ "${MENU_Y:-0}" -ge "$(( Y ))" ]

# The first enabled entry runs through the keyboard like any menu.
xdotool key Down Return
check "a menu entry runs its action" wait_for 20 has_line '^showPopup$'
check "the key press's time goes with the menu entry" has_line '^time showPopup [1-9][0-9]*$'
check "the menu closes" wait_for 20 has_line '^menu hidden'

xdotool mousemove "$X" "$Y" click 1
check "after the menu a left click toggles again" wait_count togglePopup 2

xdotool mousemove "$X" "$Y" keydown ctrl click 1 keyup ctrl
menus_shown() { [ "$(grep -c '^menu shown' "$LOG")" -ge "$1" ]; }
check "a Ctrl click opens the menu" wait_for 20 menus_shown 2
check "a Ctrl click does not toggle the popup" [ "$(count_lines togglePopup)" -eq 2 ]
xdotool key Escape
wait_count 'menu hidden' 2

# A file dragged from another program onto the icon.
DROPPED="$E2E_ROOT/dropped file.txt"
echo "from the drag" >"$DROPPED"
DLOG="$E2E_ROOT/drag.log"
"$PROBE" --drag-source "$DROPPED" >"$DLOG" 2>"$E2E_ROOT/drag.err" &
E2E_PIDS+=($!)
SRC=$(xdotool search --sync --onlyvisible --name '^TovraDragSource$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$SRC")"
SX=$((X + WIDTH / 2)); SY=$((Y + HEIGHT / 2))
# $X and $Y were reused by getwindowgeometry; read the icon's centre again.
IX=$(( $(field 'Absolute upper-left X') + $(field 'Width') / 2 ))
IY=$(( $(field 'Absolute upper-left Y') + $(field 'Height') / 2 ))
xdotool mousemove "$SX" "$SY" mousedown 1
if wait_for 20 grep -q '^drag-start' "$DLOG"; then
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((SX + (IX - SX) * i / 8)) $((SY + (IY - SY) * i / 8))
        sleep 0.05
    done
    # A few small moves over the icon leave time for the drop target's status reply.
    for i in 1 2 3 4 5; do xdotool mousemove $((IX + i % 2)) "$IY"; sleep 0.1; done
    xdotool mouseup 1
fi
check "a dropped file reaches addFiles" wait_for 20 grep -qx "addFiles $DROPPED" "$LOG"
check "the drag source sees the copy accepted" wait_for 20 grep -qx 'drag-result copy' "$DLOG"

# A restarted tray host gets the icon docked again; this one is a dark panel.
kill "$E2E_TRAY_PID"; wait "$E2E_TRAY_PID" 2>/dev/null
e2e_start_tray --transparent true --tint 0x203040 --alpha 0 || true
docks() { [ "$(grep -c '^docked ' "$LOG")" -ge "$1" ]; }
check "the icon docks again in a restarted tray" wait_for 20 docks 2
check "the re-docked icon is mapped inside the tray" wait_for 20 docked_in_tray
check "the icon shows the dark panel around the glyph" wait_for 5 panel_around_glyph
panel_look
import -window root "$OUTDIR/tray_redocked.png"
check "the glyph is light on the dark panel" [ "$(luma "$GLYPH")" -gt 180 ]

# A tray that offers an ARGB visual and names its icon colour gets a see-through icon in that colour.
kill "$E2E_TRAY_PID"; wait "$E2E_TRAY_PID" 2>/dev/null
"$ARGB_TRAY" 30c0ff >"$E2E_ROOT/argb.log" 2>&1 &
E2E_PIDS+=($!)
check "the icon docks in the ARGB tray" wait_for 20 docks 3
WIN=$(sed -n 's/^docked \(0x[0-9a-f]*\) .*/\1/p' "$LOG" | tail -n1)
check "the ARGB tray maps the icon" wait_for 20 viewable
check "the icon window is 32 bits deep" [ "$(depth_of "$WIN")" = 32 ]
glyph_in() { [ "$(pixel_of "$WIN" 12 12)" = "$1" ]; }
check "the glyph is drawn in the tray's colour" wait_for 5 glyph_in ff30c0ff
check "the icon's background is transparent" [ "$(pixel_of "$WIN" 0 0)" = 00000000 ]
import -window root "$OUTDIR/tray_argb.png"

check "the probe is still running" kill -0 "$PROBE_PID"
e2e_finish
