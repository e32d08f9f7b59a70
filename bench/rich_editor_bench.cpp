// The rich-text editor over a long text item: an 8 MB RTF of 200,000 short formatted
// paragraphs opened for editing in the popup's form (as Ctrl+E does) and in the Library
// window's detail editor, and a keystroke typed at its end.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include "bench_items.h"
#include "bench_support.h"
#include "library/library.h"
#include "library_window/item_detail_view.h"
#include "platform/clock.h"
#include "popup/model/popup_model.h"
#include "popup/pages/item_form_view.h"
#include "ui/rich_text_editor.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kParagraphs = 200000;

// Runs the event loop until `done`, and gives the longest time the loop was held up meanwhile
// (a 1 ms timer that fires late by that much).
double pumpUntil(const std::function<bool()>& done, int limitMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    double longest = 0;
    qint64 last = clock.elapsed();
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, double(now - last));
        last = now;
    });
    probe.start();
    while (!done() && clock.elapsed() < limitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return std::max(longest, double(clock.elapsed() - last));
}

// Waits until the caret sits after the last character, its place known.
bool caretAtEnd(const RichTextView* view)
{
    return view->hasFocus() && view->textCursor().position() == view->document()->characterCount() - 1;
}

// The median time of typing one character at the end, after the layout caught up.
double keystrokeMs(RichTextView* view)
{
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
        const auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, u"a"_s);
        QApplication::sendEvent(view, &release);
        QApplication::processEvents();
        times.push_back(bench::msSince(start));
    }
    return bench::median(times);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    bench::isolateHome(home.path());
    QApplication app(argc, argv);

    Library library(true);
    const QByteArray rtf = bench::formattedRtf(kParagraphs);
    QString plain;
    plain.reserve(kParagraphs * 20);
    for (int i = 0; i < kParagraphs; ++i)
        plain += u"No "_s + QString::number(i) + u" café text\n"_s;
    const ItemPtr item = library.add(ItemKind::text, u"Big"_s, plain);
    item->setRichText(rtf);
    library.commitChanges();
    const QString megabytes = QString::number(qRound(rtf.size() / (1024.0 * 1024.0)));

    // The popup: Ctrl+E makes the form's draft, the form shows the text with the caret at its
    // end. The open counts until the editor has the keyboard; the caret's place may follow.
    PopupModel model(library, QStringLiteral("⌃⌥Space"));
    model.pointerLocation = [] { return QPointF(); };
    model.prepareForShow(std::nullopt);
    double open = 0;
    double openStall = 0;
    double caretMs = 0;
    double keystroke = 0;
    {
        const auto start = std::chrono::steady_clock::now();
        model.beginEdit(item);
        ItemFormView view(model);
        view.resize(440, 560);
        view.show();
        QApplication::setActiveWindow(&view);
        RichTextView* editor = view.textEditor()->view();
        pumpUntil([&] { return editor->hasFocus(); });
        open = bench::msSince(start);
        // Qt lays the rest out in steps meanwhile; the caret goes to the end when it is done.
        openStall = pumpUntil([&] { return caretAtEnd(editor); });
        caretMs = bench::msSince(start);
        keystroke = keystrokeMs(editor);
        if (model.draft().content.size() < plain.size())
            return 1;
    }
    bench::report(u"rich editor open %1 MB"_s.arg(megabytes), open, u"ms"_s, 1500);
    bench::report(u"rich editor layout longest stall %1 MB"_s.arg(megabytes), openStall, u"ms"_s, 250);
    bench::report(u"rich editor caret at end %1 MB"_s.arg(megabytes), caretMs, u"ms"_s, 5000);
    bench::report(u"rich editor keystroke %1 MB"_s.arg(megabytes), keystroke, u"ms"_s, 50);

    // The Library window's detail editor for the same item: built when its card is selected.
    // Each change is saved at once, so a keystroke there writes the RTF and the store.
    double detailOpen = 0;
    double detailKeystroke = 0;
    {
        const auto start = std::chrono::steady_clock::now();
        ItemDetailView view(item, library, [] {}, [] {});
        view.resize(420, 700);
        view.show();
        QApplication::setActiveWindow(&view);
        RichTextView* editor = view.richTextEditor()->view();
        pumpUntil([&] { return view.isVisible(); });
        detailOpen = bench::msSince(start);
        editor->setFocus();
        QApplication::processEvents();
        editor->moveCursor(QTextCursor::End);
        detailKeystroke = keystrokeMs(editor);
    }
    bench::report(u"library detail open %1 MB"_s.arg(megabytes), detailOpen, u"ms"_s, 1500);
    bench::report(u"library detail keystroke %1 MB"_s.arg(megabytes), detailKeystroke, u"ms"_s, 1000);
    return 0;
}
