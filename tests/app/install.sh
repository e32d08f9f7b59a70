#!/usr/bin/env bash
# `cmake --install` puts a stripped program, its desktop entry and icons under a prefix, and the
# entry passes desktop-file-validate.
# Usage: install.sh <build folder>
set -u
BUILD=$1
source "$(dirname "$0")/../e2e/lib.sh"
PREFIX=$(mktemp -d /tmp/tovra-install.XXXXXX)
E2E_ROOT=$PREFIX

check "cmake --install --strip succeeds" cmake --install "$BUILD" --prefix "$PREFIX" --strip
check "the program is installed" test -x "$PREFIX/bin/tovra"
check "without debug information" bash -c "! readelf -S '$PREFIX/bin/tovra' | grep -q '\.debug_'"
check "the desktop entry is installed" test -f "$PREFIX/share/applications/tovra.desktop"
check "the icon is installed" test -f "$PREFIX/share/icons/hicolor/scalable/apps/tovra.svg"
check "the symbolic tray icon is installed" test -f "$PREFIX/share/icons/hicolor/scalable/apps/tovra-symbolic.svg"
if command -v desktop-file-validate >/dev/null; then
    check "the desktop entry is valid" desktop-file-validate "$PREFIX/share/applications/tovra.desktop"
fi
# Asked for usage and version, the installed program answers without a display.
check "--version prints the version" bash -c "env -u DISPLAY -u WAYLAND_DISPLAY '$PREFIX/bin/tovra' --version | grep -qx 'Tovra [0-9][0-9.]*'"
check "--help prints usage" bash -c "env -u DISPLAY -u WAYLAND_DISPLAY '$PREFIX/bin/tovra' --help | grep -q -- '--show-popup'"
e2e_finish
