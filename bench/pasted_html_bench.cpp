// Reading clipboard HTML: deep nesting of each kind, busy HTML, and large ordinary documents, all
// read as rich text. Each must be read in well under a second or two (it runs off the UI thread).

#include <cstdio>

#include <QGuiApplication>
#include <QMimeData>
#include <QTextDocument>

#include "bench_support.h"
#include "richtext/html_bounds.h"
#include "richtext/rich_text.h"

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::pair<const char*, QString> cases[] = {
        {"20000 nested tables", QStringLiteral("<table><tr><td>").repeated(20000) + u"x"_s
                                    + QStringLiteral("</td></tr></table>").repeated(20000)},
        {"100000 nested divs", QStringLiteral("<div>").repeated(100000) + u"x"_s},
        {"20000 nested lists", QStringLiteral("<ul><li>").repeated(20000) + u"x"_s},
        {"busiest spans", QStringLiteral("<span style=\"font-weight:bold\">word</span> ").repeated(10000)},
        {"longest list", u"<ul>"_s + QStringLiteral("<li>item</li>").repeated(1000) + u"</ul>"_s},
    };
    for (const auto& [name, html] : cases) {
        QMimeData data;
        data.setHtml(html);
        const double ms = bench::medianMs(3, [&] { RichText::read(data); });
        bench::report(QStringLiteral("pasted html %1 read").arg(QLatin1String(name)), ms, QStringLiteral("ms"), 500);
    }
    // Large but ordinary HTML, read as rich text (off the UI thread): a 2 MB document saved from a
    // browser, and lists far longer than Qt reads quickly in one piece.
    const std::pair<const char*, QString> large[] = {
        {"2 MB document", u"<h2>Reasons</h2>"_s
                              + QStringLiteral("<p>The <b>court</b> finds, as the <a href=\"https://example.com/r\">record"
                                               "</a> shows, that the <i>parties</i> agreed on the terms.</p>")
                                    .repeated(16000)},
        {"20000 list items", u"<ol>"_s + QStringLiteral("<li>item <b>bold</b></li>").repeated(20000) + u"</ol>"_s},
    };
    for (const auto& [name, html] : large) {
        QMimeData data;
        data.setHtml(html);
        bool rich = false;
        const double ms = bench::medianMs(3, [&] { rich = RichText::read(data) != nullptr; });
        if (!rich)
            return 1;
        bench::report(QStringLiteral("pasted html %1 read").arg(QLatin1String(name)), ms, QStringLiteral("ms"), 1500);
    }
    return 0;
}
