// Owns the X11 clipboard with the given formats, as a browser or editor would after a copy.
// Usage: clipboard_source <mime type> <file with its bytes> [<mime type> <file>…]
//        clipboard_source --trickle <text>
// With --trickle it offers <text> as UTF-8 and sends it in the large-transfer protocol (INCR) one
// byte every 4 s, as a stuck or hostile owner might. Prints "ready" once the clipboard is ours;
// serves it until stdin closes or it is killed.

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

namespace {

// only_if_exists is false, so atoms such as INCR are created if the server lacks them.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, false, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

// One requestor being sent the text a byte at a time.
struct Transfer
{
    // Window whose property receives the chunks.
    xcb_window_t requestor;
    // Property the requestor named in its request; every chunk is written to it.
    xcb_atom_t property;
    // The requested target, used as the type of each chunk.
    xcb_atom_t type;
    // Count of bytes already written, also the offset of the next one.
    size_t sent = 0;
    bool waiting = true; // for the requestor to take (delete) what was written
    // Earliest time the next chunk may be written; set only when a deletion is seen.
    std::chrono::steady_clock::time_point next;
};

// Serves CLIPBOARD from a 1×1 input-only window with plain xcb; polling the X socket and stdin
// with a 100 ms timeout lets the 4 s schedule advance even when no events arrive.
int trickle(const std::string& text)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kEvery = std::chrono::seconds(4);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t clipboard = atom(c, "CLIPBOARD");
    const xcb_atom_t targets = atom(c, "TARGETS");
    const xcb_atom_t incr = atom(c, "INCR");
    const xcb_atom_t texts[] = {atom(c, "UTF8_STRING"), atom(c, "text/plain;charset=utf-8")};
    // SetSelectionOwner has no reply, so ownership is confirmed by reading the owner back.
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool ours = owner && owner->owner == window;
    std::free(owner);
    if (!ours) {
        std::fprintf(stderr, "the clipboard was not taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<Transfer> transfers;
    for (;;) {
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {0, POLLIN, 0}};
        poll(fds, 2, 100);
        // Data on stdin is read and discarded; end of input or a read error ends the program,
        // dropping the connection and with it the selection.
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            if (read(0, buffer, sizeof buffer) <= 0)
                return 0;
        }
        // Drains every queued event before any chunk is sent.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                const auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request->time;
                notify.requestor = request->requestor;
                notify.selection = request->selection;
                notify.target = request->target;
                notify.property = request->property;
                // TARGETS is answered with three atoms: TARGETS itself and both text names.
                if (request->target == targets) {
                    const xcb_atom_t offered[] = {targets, texts[0], texts[1]};
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, XCB_ATOM_ATOM,
                                        32, 3, offered);
                } else if (request->target == texts[0] || request->target == texts[1]) {
                    // Selecting PropertyChange on the requestor's window is what reports its
                    // deletions; the INCR property holds the total size, and the new Transfer
                    // starts waiting, so nothing is written until the requestor deletes that
                    // property.
                    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    xcb_change_window_attributes(c, request->requestor, XCB_CW_EVENT_MASK, &events);
                    const uint32_t size = uint32_t(text.size());
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, incr, 32, 1,
                                        &size);
                    transfers.push_back({request->requestor, request->property, request->target});
                } else {
                    // Any other target is refused by answering with property None.
                    notify.property = XCB_NONE;
                }
                // A notify is sent for every request; an empty event mask delivers it to the
                // client that created the requestor window.
                xcb_send_event(c, false, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            } else if (type == XCB_PROPERTY_NOTIFY) {
                const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
                // A deletion of a tracked property schedules the next chunk 4 s later, including
                // the first deletion of the INCR marker, so even the first byte is delayed.
                for (Transfer& t : transfers) {
                    if (t.waiting && property->window == t.requestor && property->atom == t.property
                        && property->state == XCB_PROPERTY_DELETE) {
                        t.waiting = false;
                        t.next = Clock::now() + kEvery;
                    }
                }
            }
            std::free(event);
        }
        const auto now = Clock::now();
        // For "ab": 4 s after the INCR marker is deleted 'a' is written, 4 s after its deletion
        // 'b', and 4 s later the zero-length chunk, which erases the transfer, about 12 s in all.
        for (auto it = transfers.begin(); it != transfers.end();) {
            if (it->waiting || now < it->next) {
                ++it;
                continue;
            }
            // A byte, or the empty chunk that ends the transfer.
            const uint32_t length = it->sent < text.size() ? 1 : 0;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type, 8, length,
                                text.data() + it->sent);
            it->sent += length;
            it->waiting = true;
            // erase returns the following element; otherwise the iterator steps past the current
            // transfer, which now waits for its deletion.
            it = length == 0 ? transfers.erase(it) : it + 1;
        }
        // One flush per pass sends all writes; a broken connection ends the program with 1.
        xcb_flush(c);
        if (xcb_connection_has_error(c))
            return 1;
    }
}

} // namespace

// The trickle mode is chosen before any Qt object exists, so only plain xcb serves it.
int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--trickle") == 0)
        return trickle(argv[2]);
    QGuiApplication app(argc, argv);
    // Arguments must come in type/file pairs after the program name, so argc must be odd and at
    // least 3, e.g. 5 for two pairs.
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s <mime type> <file> [<mime type> <file>…]\n", argv[0]);
        return 2;
    }
    // QClipboard::setMimeData takes ownership of this object.
    auto* data = new QMimeData;
    for (int i = 1; i + 1 < argc; i += 2) {
        QFile file(QString::fromLocal8Bit(argv[i + 1]));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i + 1]);
            return 2;
        }
        // A repeated mime type overwrites the earlier file's bytes.
        data->setData(QString::fromLatin1(argv[i]), file.readAll());
    }
    QGuiApplication::clipboard()->setMimeData(data);
    if (!QGuiApplication::clipboard()->ownsClipboard()) {
        std::fprintf(stderr, "the clipboard was not taken\n");
        return 1;
    }
    QSocketNotifier input(0, QSocketNotifier::Read);
    // Lines on stdin are read and ignored; only end of input quits.
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, stdin) == nullptr)
            QGuiApplication::quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
