// Reading hostile clipboard HTML: deep nesting of each kind, and the busiest HTML still read as
// rich text. Each must be read well under a second (it runs off the UI thread when adding).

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
        {"busiest spans", QStringLiteral("<span style=\"font-weight:bold\">word</span> ").repeated(HtmlBounds::kMaxElements)},
        {"longest list", u"<ul>"_s + QStringLiteral("<li>item</li>").repeated(HtmlBounds::kMaxListItems) + u"</ul>"_s},
    };
    for (const auto& [name, html] : cases) {
        QMimeData data;
        data.setHtml(html);
        const double ms = bench::medianMs(3, [&] { RichText::read(data); });
        bench::report(QStringLiteral("pasted html %1 read").arg(QLatin1String(name)), ms, QStringLiteral("ms"), 500);
    }
    return 0;
}
