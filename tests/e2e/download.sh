#!/usr/bin/env bash
# Web addresses dropped on the popup form, from a local server that sends an endless body, a body
# announced far too large, and a small file: Tovra's memory stays flat, the error shows, the
# transfer stops, nothing is left behind, and downloads live in a private folder that is emptied
# once the item is stored, when its draft is dropped, at quit and at the next start.
# Usage: download.sh <tovra binary> <drag source binary> <folder for screenshots>
set -u
TOVRA=$1
DRAG_SOURCE=$2
SHOTS=${3:-.}
source "$(dirname "$0")/lib.sh"

e2e_need xdotool openbox trayer import convert sqlite3 python3

e2e_isolate
# Anything written to the temporary folder would show here.
export TMPDIR="$E2E_ROOT/tmp"
mkdir -p "$TMPDIR"
e2e_start_wm || exit 1
e2e_start_tray || exit 1
STORE="$XDG_DATA_HOME/Tovra/Tovra.store"
DOWNLOADS="$XDG_CACHE_HOME/Tovra/Downloads"
e2e_tovra_config

# --- The server: /endless.bin (chunked, for ever), /huge.bin (says 1 GB, sends for ever), and
# /slow.bin (a byte every half second) and /Field%20Notes.txt. It logs each closed connection
# with the bytes it had sent. ---
SERVER_LOG="$E2E_ROOT/server.log"
cat >"$E2E_ROOT/server.py" <<'EOF'
import http.server, socketserver, sys, time

LOG = sys.argv[1]
CHUNK = b'z' * 65536

def log(line):
    with open(LOG, 'a') as f:
        f.write(line + '\n')

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'

    def log_message(self, *args):
        pass

    def pour(self, chunked):
        sent = 0
        try:
            while True:
                if chunked:
                    self.wfile.write(b'%x\r\n' % len(CHUNK) + CHUNK + b'\r\n')
                else:
                    self.wfile.write(CHUNK)
                sent += len(CHUNK)
        except OSError:
            log('closed %s after %d' % (self.path, sent))
        self.close_connection = True

    def do_GET(self):
        if self.path == '/endless.bin':
            self.send_response(200)
            self.send_header('Content-Type', 'application/octet-stream')
            self.send_header('Transfer-Encoding', 'chunked')
            self.end_headers()
            self.pour(True)
        elif self.path == '/huge.bin':
            self.send_response(200)
            self.send_header('Content-Type', 'application/octet-stream')
            self.send_header('Content-Length', str(1 << 30))
            self.end_headers()
            self.pour(False)
        elif self.path == '/slow.bin':
            self.send_response(200)
            self.send_header('Content-Type', 'application/octet-stream')
            self.send_header('Transfer-Encoding', 'chunked')
            self.end_headers()
            sent = 0
            try:
                while True:
                    self.wfile.write(b'1\r\nz\r\n')
                    self.wfile.flush()
                    sent += 1
                    time.sleep(0.5)
            except OSError:
                log('closed %s after %d' % (self.path, sent))
            self.close_connection = True
        elif self.path == '/Field%20Notes.txt':
            body = b'notes from the field\n'
            self.send_response(200)
            self.send_header('Content-Type', 'text/plain')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        else:
            self.send_error(404)

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

server = Server(('127.0.0.1', 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
EOF
: >"$SERVER_LOG"
coproc SERVER { exec python3 "$E2E_ROOT/server.py" "$SERVER_LOG"; }
E2E_PIDS+=($SERVER_PID)
IFS= read -r -t 10 PORT <&"${SERVER[0]}"
check "the local server runs" test -n "${PORT:-}"
BASE="http://127.0.0.1:${PORT:-0}"

shot() { import -window root "$SHOTS/e2e-download-$1.png" 2>/dev/null; }
alive() { kill -0 "$TOVRA_PID" 2>/dev/null; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$TOVRA_PID/status" 2>/dev/null; }
mode_of() { stat -c %a "$1" 2>/dev/null; }
# The form's error line is the only text drawn in the error colour (255, 155, 143) on the form.
error_pixels() {
    import -window "$(popup_window)" png:- 2>/dev/null \
        | convert - -fuzz 4% -fill black +opaque '#FF9B8F' -fill white -opaque '#FF9B8F' -format '%[fx:round(mean*w*h)]' info:
}
error_shown() { [ "$(error_pixels)" -gt 20 ]; }
closed_after() { grep -q "^closed $1 after" "$SERVER_LOG"; }
files_left() { find "$DOWNLOADS" "$TMPDIR" -type f 2>/dev/null | grep -c .; }
no_files_left() { [ "$(files_left)" -eq 0 ]; }

# The panel's top-left corner on the screen.
popup_origin() {
    local X Y WINDOW SCREEN WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$(popup_window)")"
    echo "$X $Y"
}

DRAG_PID=
# drop <address>: drags the address from another program onto the form's file zone.
drop() {
    [ -n "$DRAG_PID" ] && { kill "$DRAG_PID" 2>/dev/null; wait "$DRAG_PID" 2>/dev/null; }
    "$DRAG_SOURCE" "$1" >"$E2E_ROOT/drag.log" 2>&1 &
    DRAG_PID=$!
    E2E_PIDS+=($DRAG_PID)
    wait_for 20 xdotool search --onlyvisible --name '^Drag Source$' || { echo "no drag source window"; return 1; }
    local source X Y WIDTH HEIGHT SCREEN WINDOW PX PY
    source=$(xdotool search --onlyvisible --name '^Drag Source$' | head -n1)
    # The drag source takes the focus as it appears; the form adding a file stays shown.
    sleep 0.5
    read -r PX PY <<<"$(popup_origin)"
    eval "$(xdotool getwindowgeometry --shell "$source")"
    local sx=$((X + 80)) sy=$((Y + 60)) zx=$((PX + 48 + 219)) zy=$((PY + 48 + 190)) step
    xdotool mousemove "$sx" "$sy"
    xdotool mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((sx + (zx - sx) * step / 10)) $((sy + (zy - sy) * step / 10))
        sleep 0.1
    done
    sleep 0.3
    xdotool mouseup 1
    wait_for 5 grep -q 'drag ended: dropped' "$E2E_ROOT/drag.log" || { sed 's/^/drag source: /' "$E2E_ROOT/drag.log"; return 1; }
}
# A new file item's form: Ctrl+N, then the kind picker's File segment.
open_file_form() {
    summon_popup || return 1
    local PX PY
    read -r PX PY <<<"$(popup_origin)"
    xdotool key ctrl+n
    sleep 0.5
    xdotool mousemove $((PX + 48 + 219)) $((PY + 48 + 88)) click 1
    sleep 0.5
}
# watch_rss <seconds>: the largest resident size seen meanwhile, in kB.
watch_rss() {
    local end=$((SECONDS + $1)) most=0 now
    while [ $SECONDS -lt $end ]; do
        now=$(rss_kb)
        [ -n "$now" ] && [ "$now" -gt "$most" ] && most=$now
        sleep 0.2
    done
    echo "$most"
}

# --- A leftover of an earlier run is removed at start ---
mkdir -p "$DOWNLOADS/0F6C6B9E-0000-4000-8000-000000000000"
printf 'left behind' >"$DOWNLOADS/0F6C6B9E-0000-4000-8000-000000000000/old.txt"
start_tovra
check "the tray icon docks" wait_for 20 tray_icon
check "a download left by an earlier run is removed at start" wait_for 10 bash -c "[ ! -e '$DOWNLOADS/0F6C6B9E-0000-4000-8000-000000000000' ]"

# --- An endless chunked body, then a body announced as 1 GB: memory stays flat ---
check "the form for a new file opens" open_file_form
shot form
sleep 1
BASELINE=$(rss_kb)
for path in /endless.bin /huge.bin; do
    check "$path is dropped on the file zone" drop "$BASE$path"
    MOST=$(watch_rss 8)
    echo "resident: ${BASELINE} kB before, at most ${MOST} kB in the 8 s after dropping $path"
    # A download may hold a few MB; the old way grew by over 100 MB a second.
    check "memory stays flat while $path pours in" test $((MOST - BASELINE)) -lt 40000
    check "the server's connection for $path is closed" wait_for 5 closed_after "$path"
    check "the error shows in the form for $path" wait_for 5 error_shown
    shot "error-${path#/}"
    check "Tovra is still running after $path" alive
    check "no partial file of $path is left" no_files_left
    sleep 2
    AFTER=$(rss_kb)
    check "memory is not held after $path" test $((AFTER - BASELINE)) -lt 40000
done
sed 's/^/server: /' "$SERVER_LOG"
check "the downloads folder is private to the user" test "$(mode_of "$DOWNLOADS")" = 700

# --- A file that downloads: private while it waits, gone once stored ---
check "a small file's address is dropped" drop "$BASE/Field%20Notes.txt"
downloaded() { find "$DOWNLOADS" -type f -name 'Field Notes.txt' | grep -q .; }
check "the file is downloaded into the downloads folder" wait_for 10 downloaded
FILE=$(find "$DOWNLOADS" -type f -name 'Field Notes.txt' | head -n1)
check "its own folder is private" test "$(mode_of "$(dirname "$FILE")")" = 700
check "the file is readable by its owner only" test "$(mode_of "$FILE")" = 600
shot downloaded
summon_popup
xdotool key ctrl+Return
check "Ctrl+Return stores the downloaded file" wait_for 10 bash -c \
    "sqlite3 '$STORE' \"select count(*) from items where kindRaw = 'file' and title = 'Field Notes'\" | grep -qx 1"
check "the download is removed once stored" wait_for 5 bash -c "[ ! -e '$FILE' ] && [ ! -e '$(dirname "$FILE")' ]"
check "nothing is left in the downloads folder" no_files_left

# --- A downloaded file in a draft that is dropped goes with it ---
check "the form for another new file opens" open_file_form
check "the small file's address is dropped again" drop "$BASE/Field%20Notes.txt"
check "it is downloaded again" wait_for 10 downloaded
summon_popup
# Emptied title: Esc leaves the form without storing, and the next new item drops the draft.
read -r PX PY <<<"$(popup_origin)"
xdotool mousemove $((PX + 48 + 219)) $((PY + 48 + 343)) click 1
xdotool key ctrl+a BackSpace
sleep 0.3
shot untitled
xdotool key Escape
sleep 0.5
check "the untitled draft's file is kept while the draft is" test "$(files_left)" -eq 1
summon_popup
xdotool key ctrl+n
check "the download of the dropped draft is removed" wait_for 5 no_files_left
check "the dropped draft was not stored" bash -c \
    "sqlite3 '$STORE' \"select count(*) from items where kindRaw = 'file'\" | grep -qx 1"

# --- Quitting while a download runs: it stops at once and leaves nothing ---
check "the form for a third new file opens" open_file_form
check "a slow download's address is dropped" drop "$BASE/slow.bin"
partial() { [ "$(files_left)" -eq 1 ]; }
check "its partial file is being written" wait_for 10 partial
check "Tovra is still running" alive
check "Tovra quits on SIGTERM during the download" stop_tovra
check "the slow download's connection is closed" wait_for 5 closed_after /slow.bin
check "its partial file is removed" no_files_left
if [ -s "$LOG" ]; then
    echo "--- program log ---"; tail -n 30 "$LOG"; echo "---"
fi
e2e_finish
