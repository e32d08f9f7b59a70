// Copies a long rich text item (8 MB of RTF) to the real X11 clipboard and watches its own event
// loop while other programs paste it. Commands on stdin, one per line:
//   "copy"  copies the item, answers "copied";
//   "stall" answers "stall <ms>": the longest the event loop was held since the copy;
//   "html"  answers "html" once the formatted HTML is made (or "no html" after 60 s);
//   "quit".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextDocument>
#include <QTimer>

#include "library/item_actions.h"
#include "library/library.h"
#include "platform/pasteboard.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_mime.h"

namespace {

QByteArray longRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Helvetica;}}\n";
    for (int i = 0; i < 200000; ++i)
        rtf += "\\pard{\\b No " + QByteArray::number(i) + "} {\\i caf\\'e9} text\\par\n";
    return rtf + '}';
}

void say(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray rtf = longRtf();
    Library library(true);
    const ItemPtr text = library.add(ItemKind::text, QString(), RichText::readRtf(rtf)->toPlainText());
    text->setRichText(rtf);
    library.commitChanges();

    // A timer that should fire every 5 ms: the longest gap between two firings is the longest
    // the event loop was held.
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.restart());
    });

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            input.setEnabled(false);
            QGuiApplication::quit();
            return;
        }
        if (line == "copy") {
            const bool ok = ItemActions::copy(*text, library);
            longest = 0;
            sinceTick.start();
            ticker.start();
            say(ok ? "copied" : "failed");
        } else if (line == "stall") {
            longest = std::max(longest, sinceTick.elapsed());
            say("stall " + QByteArray::number(longest));
        } else if (line == "html") {
            const auto* data = dynamic_cast<const RichTextMimeData*>(Pasteboard::general().contents());
            QElapsedTimer waited;
            waited.start();
            // Waits in steps so that the clock keeps ticking for the stall figure meanwhile.
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [&, data, waited, poll]() mutable {
                if (data && data->htmlReady())
                    say("html");
                else if (waited.elapsed() > 60000)
                    say("no html");
                else
                    QTimer::singleShot(20, *poll);
            };
            (*poll)();
        }
    });
    say("started");
    return app.exec();
}
