#!/usr/bin/env bash
# Shared helpers for end-to-end scripts. Source it from a script that runs under
# `dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash script.sh`.
# Provides: e2e_need, e2e_isolate, e2e_tovra_config, e2e_start_wm, e2e_start_tray, start_tovra,
# stop_tovra, wait_for, check, e2e_finish, summon_popup and finders for the popup and tray icon.

E2E_PASSED=0
E2E_FAILED=0
E2E_PIDS=()

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "${E2E_ROOT:-}" ] && rm -rf "$E2E_ROOT"
}
trap e2e_cleanup EXIT

# Fresh HOME and XDG folders, so the program under test never sees the developer's data.
e2e_isolate() {
    E2E_ROOT=$(mktemp -d /tmp/tovra-e2e.XXXXXX)
    export HOME="$E2E_ROOT/home" XDG_DATA_HOME="$E2E_ROOT/data" XDG_CONFIG_HOME="$E2E_ROOT/config"
    export XDG_CACHE_HOME="$E2E_ROOT/cache" XDG_RUNTIME_DIR="$E2E_ROOT/runtime"
    mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export QT_QPA_PLATFORM=xcb
    unset QT_FORCE_STDERR_LOGGING
}

# The exit code ctest reads as "skipped" (SKIP_RETURN_CODE on every e2e entry).
E2E_SKIP=77

# e2e_need <tool...>: skips the whole script where a tool is missing; a check that could not run
# must not count as passed.
e2e_need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit "$E2E_SKIP"; }
    done
}

# Settings that keep Tovra from offering launch at login on its first start.
e2e_tovra_config() {
    mkdir -p "$XDG_CONFIG_HOME/Tovra"
    printf '[General]\ndidOfferLaunchAtLogin=true\n' > "$XDG_CONFIG_HOME/Tovra/Tovra.conf"
}

# start_tovra [args…]: runs $TOVRA in the background, its output in $LOG; stop_tovra ends it with
# SIGTERM and answers whether it went within 10 s.
TOVRA_PID=
start_tovra() {
    LOG="$E2E_ROOT/tovra-$RANDOM.log"
    "$TOVRA" "$@" >"$LOG" 2>&1 &
    TOVRA_PID=$!
    E2E_PIDS+=($TOVRA_PID)
}
stop_tovra() {
    kill -TERM "$TOVRA_PID" 2>/dev/null
    local end=$((SECONDS + 10))
    while kill -0 "$TOVRA_PID" 2>/dev/null && [ $SECONDS -lt $end ]; do sleep 0.1; done
    ! kill -0 "$TOVRA_PID" 2>/dev/null
}

# wait_for <seconds> <command...>: polls until the command succeeds.
wait_for() {
    local limit=$1; shift
    local end=$((SECONDS + limit))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

e2e_start_wm() {
    openbox >/dev/null 2>&1 &
    E2E_PIDS+=($!)
    wait_for 20 xprop -root _NET_SUPPORTING_WM_CHECK || { echo "window manager did not start"; return 1; }
}

# e2e_start_tray [trayer options…]: a light panel unless told otherwise (e.g. --transparent true --tint 0x203040 --alpha 0).
e2e_start_tray() {
    local look=("$@")
    [ ${#look[@]} -eq 0 ] && look=(--transparent false)
    trayer --edge top --align right --widthtype request --height 24 --SetDockType true "${look[@]}" >/dev/null 2>&1 &
    E2E_TRAY_PID=$!
    E2E_PIDS+=($E2E_TRAY_PID)
    wait_for 20 xdotool search --classname trayer || true
    kill -0 "$E2E_TRAY_PID" 2>/dev/null || { echo "tray host did not start"; return 1; }
}

# check <description> <command...>: one counted assertion.
check() {
    local what=$1; shift
    if "$@"; then
        echo "ok: $what"; E2E_PASSED=$((E2E_PASSED + 1))
    else
        echo "FAILED: $what"; E2E_FAILED=$((E2E_FAILED + 1))
    fi
}

e2e_finish() {
    echo "$E2E_PASSED passed, $E2E_FAILED failed"
    [ "$E2E_FAILED" -eq 0 ]
}

# Tovra's windows as a person finds them: the popup by its title, the tray icon as the small
# window named Tovra.
popup_window() { xdotool search --onlyvisible --name '^Tovra Popup$' 2>/dev/null | head -n1; }
popup_visible() { [ -n "$(popup_window)" ]; }
popup_hidden() { ! popup_visible; }
popup_focused() { [ -n "$(popup_window)" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(popup_window)" ]; }
tray_icon() {
    local w
    for w in $(xdotool search --name '^Tovra$' 2>/dev/null); do
        xdotool getwindowgeometry "$w" 2>/dev/null | grep -qE 'Geometry: [0-9]{2}x[0-9]{2}$' && { echo "$w"; return 0; }
    done
    return 1
}

# summon_popup: presses the hot key until the popup is shown and holds the keyboard focus. Early
# presses go nowhere while the grab is still being taken, and on a loaded machine a press handled
# late can hide the popup that an earlier one showed: so it must stay shown and focused a moment,
# and the key is pressed again only while no popup is on screen.
summon_popup() {
    local end=$((SECONDS + 20))
    while [ $SECONDS -lt $end ]; do
        popup_visible || xdotool key ctrl+alt+space
        # Qt hands keys to its own idea of the focused window, which follows the server's focus a
        # moment later; give it that moment before typing.
        if wait_for 2 popup_visible && wait_for 3 popup_focused; then
            sleep 0.4
            popup_focused && return 0
        fi
    done
    if [ -n "${SHOTS:-}" ]; then
        import -window root "$SHOTS/e2e-failed-summon.png" 2>/dev/null
        [ -n "${LOG:-}" ] && cp "$LOG" "$SHOTS/e2e-failed-summon.log"
    fi
    return 1
}

# window_hash <window>: a fingerprint of the window's pixels.
window_hash() { import -window "$1" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# wait_redrawn <window> <hash> [seconds]: waits until the window's pixels differ from <hash> and
# then hold still for two frames, so a page switch, a pane or a typed line has been drawn whole
# (a caret blink is slower than two frames).
wait_redrawn() {
    local window=$1 before=$2 prev= cur end=$((SECONDS + ${3:-5}))
    while [ $SECONDS -lt $end ]; do
        cur=$(window_hash "$window")
        if [ "$cur" != "$before" ] && [ "$cur" = "$prev" ]; then return 0; fi
        prev=$cur
        sleep 0.1
    done
    return 1
}
