#!/usr/bin/env bash
# Runs an end-to-end script on a private X server inside its own D-Bus session. Where either
# cannot be had, it exits with the skip code (77), so ctest shows the test as skipped, not passed.
# Usage: under_xvfb.sh <command...>
for tool in dbus-run-session xvfb-run Xvfb xauth; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIP: $tool is not installed"; exit 77; }
done
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
