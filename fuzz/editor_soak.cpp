// Random editing of rich text that came from the clipboard: select all, delete, type, Return,
// lists, bold, undo and redo, paste, driven through the editor's keys and actions as a person
// would. Built with the address and undefined-behaviour sanitizers by scripts/fuzz and run by
// `scripts/fuzz --ci`; also run by ctest.
// Usage: editor_soak <fixture folder> [steps] [seed]

#include <cstdio>
#include <iterator>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "richtext/rich_text.h"
#include "richtext/rich_text_colours.h"
#include "ui/rich_text_editor.h"

using namespace Qt::StringLiterals;

namespace {

struct Source
{
    QString name;
    std::unique_ptr<QMimeData> data;
    // Loaded as this document rather than as the stored form of `data`.
    std::unique_ptr<QTextDocument> document;
};

std::unique_ptr<QMimeData> html(const QString& markup, const QString& plain)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(plain);
    data->setHtml(markup);
    return data;
}

std::vector<Source> sources(const QString& fixtures)
{
    std::vector<Source> out;
    out.push_back({u"list"_s, html(u"<ul><li>alpha</li><li>beta</li></ul>"_s, u"alpha\nbeta"_s)});
    out.push_back({u"numbered"_s, html(u"<ol><li>one<ol><li>inner</li></ol></li><li>two</li></ol><p>after</p>"_s, u"one"_s)});
    out.push_back({u"empty items"_s, html(u"<ul><li></li><li></li></ul>"_s, u""_s)});
    out.push_back({u"table"_s, html(u"<table><tr><td>a</td><td><b>b</b></td></tr><tr><td><ul><li>c</li></ul></td></tr></table>"_s, u"a b c"_s)});
    out.push_back({u"deep"_s, html(QStringLiteral("<div><ul><li>").repeated(200) + u"x"_s, u"x"_s)});
    out.push_back({u"colours"_s, html(u"<p style='color:red;background:yellow'>red <a href='https://example.com'>link</a></p>"_s, u"red link"_s)});
    {
        // One of Qt's own lists, which the readers no longer make but a document set on the
        // editor can hold: emptied whole, Qt 6.4 can't clone it.
        auto document = std::make_unique<QTextDocument>();
        QTextCursor cursor(document.get());
        cursor.insertText(u"alpha"_s);
        cursor.createList(QTextListFormat::ListDisc);
        cursor.insertBlock();
        cursor.insertText(u"beta"_s);
        out.push_back({u"qt list"_s, html(u"<ul><li>alpha</li><li>beta</li></ul>"_s, u"alpha\nbeta"_s), std::move(document)});
    }
    for (const QString& name : QDir(fixtures).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
        QFile file(QDir(fixtures).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        auto data = std::make_unique<QMimeData>();
        data->setText(name);
        data->setData(QStringLiteral("text/rtf"), file.readAll());
        out.push_back({name, std::move(data), nullptr});
    }
    return out;
}

int failures = 0;

void expect(bool ok, const char* what, const QString& source, int step)
{
    if (ok)
        return;
    ++failures;
    std::fprintf(stderr, "editor_soak: %s (source %s, step %d)\n", what, qPrintable(source), step);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <fixture folder> [steps] [seed]\n", argv[0]);
        return 2;
    }
    const int steps = argc > 2 ? std::atoi(argv[2]) : 4000;
    const quint32 seed = argc > 3 ? quint32(std::atoi(argv[3])) : 16u;
    QRandomGenerator random(seed);
    const std::vector<Source> all = sources(QString::fromLocal8Bit(argv[1]));
    if (all.size() < 9) {
        std::fprintf(stderr, "editor_soak: fixtures missing in %s\n", argv[1]);
        return 2;
    }

    QWidget window;
    auto* editor = new RichTextEditor(&window);
    editor->resize(400, 300);
    std::unique_ptr<QTextDocument> value;
    // The value handed back is copied as the program copies it: QTextDocument::clone() of a
    // document emptied of one of Qt's lists crashes in Qt 6.4, RichText's copy steps around it.
    editor->onTextChanged = [&](const QTextDocument& text) { value = RichText::withoutColours(text); };
    window.show();
    RichTextView* view = editor->view();

    const int perSource = std::max(1, steps / int(all.size()));
    int step = 0;
    for (const Source& source : all) {
        if (source.document) {
            editor->setText(*source.document);
        } else {
            // As stored by "Add from Clipboard", then opened for editing.
            const std::unique_ptr<QTextDocument> read = RichText::read(*source.data);
            expect(read != nullptr, "rich text read", source.name, step);
            const std::optional<QByteArray> stored = read ? RichText::rtf(*read) : std::nullopt;
            editor->setRtf(stored.value_or(QByteArray()));
        }
        value.reset();
        // Each text first meets the edits that once emptied a list as Qt 6.4 can't copy it:
        // Ctrl+A, redo, Ctrl+A, bold, Backspace; then random ones.
        const int scripted[] = {0, 9, 0, 7, 2};
        for (int i = 0; i < perSource; ++i, ++step) {
            const int length = view->document()->characterCount() - 1;
            switch (i < int(std::size(scripted)) ? scripted[i] : int(random.bounded(14))) {
            case 0: QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); break;
            case 1: QTest::keyClick(view, Qt::Key_Delete); break;
            case 2: QTest::keyClick(view, Qt::Key_Backspace); break;
            case 3: QTest::keyClicks(view, QStringLiteral("word ")); break;
            case 4: QTest::keyClick(view, Qt::Key_Return); break;
            case 5: view->toggleBulletList(); break;
            case 6: view->toggleNumberedList(); break;
            case 7: view->toggleBoldface(); break;
            case 8: QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); break;
            case 9: QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); break;
            case 10: {
                QTextCursor cursor = view->textCursor();
                cursor.setPosition(int(random.bounded(length + 1)));
                view->setTextCursor(cursor);
                break;
            }
            case 11: {
                QTextCursor cursor = view->textCursor();
                cursor.setPosition(int(random.bounded(length + 1)));
                cursor.setPosition(int(random.bounded(length + 1)), QTextCursor::KeepAnchor);
                view->setTextCursor(cursor);
                break;
            }
            case 12: {
                // A paste of one of the sources into the middle of the text.
                const Source& pasted = all[size_t(random.bounded(int(all.size())))];
                QApplication::clipboard()->setMimeData(
                    [&] {
                        auto* copy = new QMimeData;
                        for (const QString& format : pasted.data->formats())
                            copy->setData(format, pasted.data->data(format));
                        return copy;
                    }());
                QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            default: QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier); break;
            }
            const std::unique_ptr<QTextDocument> shown = editor->text();
            expect(shown != nullptr, "editor text", source.name, step);
            if (value && shown)
                expect(value->toPlainText() == shown->toPlainText(), "handed back text equals shown text",
                       source.name, step);
            if (shown)
                expect(RichText::rtf(*shown).has_value(), "stored form written", source.name, step);
        }
    }
    std::printf("editor_soak: seed %u, %d steps over %zu sources, %d failures\n", seed, step, all.size(), failures);
    return failures == 0 ? 0 : 1;
}
