#!/usr/bin/env bash
# A compositing manager that starts after Tovra, and stops again, while the popup is shown: the
# card turns see-through with a blended margin, then back to an opaque card in a shaped window.
# Never a dark rectangle around the card.
# Usage: compositor.sh <tovra binary> <folder for screenshots>
set -u
TOVRA=$1
SHOTS=${2:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool openbox import convert display xcompmgr

e2e_isolate
e2e_start_wm || exit 1
e2e_tovra_config

shot() { import -window root "$SHOTS/e2e-compositor-$1.png" 2>/dev/null; }
# pixel <x> <y>: "R G B" of the screen as composed.
pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 rgb:- 2>/dev/null | od -An -tu1 | awk '{print $1, $2, $3}'
}
near() { # near "R G B" "R G B": every channel within 12
    local a b
    read -r -a a <<<"$1"; read -r -a b <<<"$2"
    for i in 0 1 2; do
        local d=$((a[i] - b[i])); [ ${d#-} -le 12 ] || return 1
    done
}
# The corner of the panel's transparent margin, the card just inside its rounded corner (cut
# away), and the middle of the card's empty list.
margin_shows_backdrop() { near "$(pixel $((PX + 8)) $((PY + 8)))" "48 112 192"; }
corner_shows_backdrop() { near "$(pixel $((PX + 49)) $((PY + 49)))" "48 112 192"; }
# The dark card lets a fifth or so of the blue through where blended: blue stands out of red.
card_rgb() { pixel $((PX + 120)) $((PY + 330)); }
card_blended() { local c; read -r -a c <<<"$(card_rgb)"; [ $((c[2] - c[0])) -ge 12 ]; }
card_opaque() { local c; read -r -a c <<<"$(card_rgb)"; [ $((c[2] - c[0])) -le 8 ] && [ "${c[2]}" -le 60 ]; }
# Shadow and blending darken the backdrop around the card a little; never to black.
no_dark_frame() { local c; read -r -a c <<<"$(pixel $((PX + 8)) $((PY + 8)))"; [ "${c[2]}" -ge 120 ]; }

# A bright backdrop under the popup, so blending shows in the card's colour.
BACKDROP="$E2E_ROOT/backdrop.png"
convert -size 1280x800 xc:'#3070c0' "$BACKDROP"
display -title Backdrop -geometry +0+0 "$BACKDROP" >/dev/null 2>&1 &
E2E_PIDS+=($!)
backdrop_shows() { near "$(pixel 640 400)" "48 112 192"; }
check "the backdrop shows" wait_for 20 backdrop_shows

start_tovra
# The panel is made once the hot keys are held; a press before that would reach the backdrop.
check "Tovra starts" wait_for 20 xdotool search --name '^Tovra Popup$'

check "the hot key shows the popup" summon_popup
eval "$(xdotool getwindowgeometry --shell "$(popup_window)")"
PX=$X PY=$Y
shot none
check "without a compositor the margin shows what lies beneath" margin_shows_backdrop
check "without a compositor the card's corner is cut away" corner_shows_backdrop
check "without a compositor the card is opaque" card_opaque

xcompmgr >/dev/null 2>&1 &
COMPOSITOR=$!
E2E_PIDS+=($COMPOSITOR)
check "a compositor started afterwards blends the card" wait_for 20 card_blended
shot started
check "the margin is see-through, not a dark frame" no_dark_frame
check "the card's corner is blended with what lies beneath" corner_shows_backdrop

xdotool key Escape
wait_for 5 bash -c "! xdotool search --onlyvisible --name '^Tovra Popup$' >/dev/null"
check "shown again, the popup is still blended" summon_popup
check "blended after a new show" wait_for 5 card_blended

kill "$COMPOSITOR"
check "with the compositor gone the card is opaque again" wait_for 20 card_opaque
shot stopped
check "with the compositor gone the margin shows what lies beneath" wait_for 5 margin_shows_backdrop
check "with the compositor gone the card's corner is cut away" corner_shows_backdrop

check "Tovra quits cleanly" stop_tovra
e2e_finish
