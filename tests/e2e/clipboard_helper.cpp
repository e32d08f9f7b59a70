// Puts library items on the real X11 clipboard, one at a time, for xclip to read back.
// Commands on stdin, one per line: "text", "link", "file", "quit". After each copy it writes
// the bytes a paste must give into <out>/<name>.* and answers "ready <name>" (or "failed <name>").

#include <cstdio>
#include <iostream>

#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include "library/item_actions.h"
#include "library/library.h"
#include "richtext/rich_text.h"
#include "platform/pasteboard.h"

using namespace Qt::StringLiterals;

namespace {

// Truncates any existing file; a file that cannot be opened is skipped without any report.
void save(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file to add> <out folder>\n", argv[0]);
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);

    Library library(true);
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p><b>Bold</b> and <i>italic</i> words · “quoted”</p>"));
    // The plain text and the stored RTF both come from the same document, so what each format
    // pastes can be compared with it.
    const ItemPtr text = library.add(ItemKind::text, QString(), doc.toPlainText());
    text->setRichText(RichText::rtf(doc));
    library.commitChanges();
    const ItemPtr link = library.add(ItemKind::link, QString(), QStringLiteral("https://www.example.com/a/b?q=1"));
    const ItemPtr file = library.addFile(QUrl::fromLocalFile(source));

    // Each activation reads one line from stdin and copies the item it names.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        std::string line;
        // The notifier is disabled first because at end of input stdin stays readable and would
        // keep firing until quit takes effect.
        if (!std::getline(std::cin, line) || line == "quit") {
            input.setEnabled(false);
            QGuiApplication::quit();
            return;
        }
        const QString name = QString::fromStdString(line);
        // An unknown name maps to nullptr, so ok stays false and "failed <name>" is printed.
        const ItemPtr item = name == u"text"_s ? text : name == u"link"_s ? link : name == u"file"_s ? file : nullptr;
        bool ok = item && ItemActions::copy(*item, library);
        if (ok) {
            const QMimeData* put = Pasteboard::general().contents();
            ok = put != nullptr;
            if (ok) {
                // Every format the clipboard now offers is saved; '/' is replaced so a format is
                // one file name, e.g. "text/plain" for the text item becomes text.text_plain.
                for (const QString& format : put->formats()) {
                    QString safe = format;
                    safe.replace(u'/', u'_');
                    save(out + u'/' + name + u'.' + safe, put->data(format));
                }
            }
            // Records the local path of the library's cached copy of the file, so a check can
            // compare the pasted path with it.
            if (item == file)
                save(out + QStringLiteral("/file.cached"), library.cachedFileURL(*file)->toLocalFile().toUtf8());
            // The stored RTF is saved next to the clipboard bytes so the two can be compared.
            if (item == text)
                save(out + QStringLiteral("/text.stored-rtf"), *text->richText());
        }
        std::printf("%s %s\n", ok ? "ready" : "failed", line.c_str());
        std::fflush(stdout);
    });
    // Tells the driving test that stdin is being listened to.
    std::printf("started\n");
    std::fflush(stdout);
    return app.exec();
}
