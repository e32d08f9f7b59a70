// HTML of copied rich text: how soon after a copy it is ready, how long a paste that asks at once
// holds the UI thread, and how large it is beside the RTF. Over three documents: 8 MB of short
// formatted paragraphs, 8 MB of long paragraphs with headings, fonts, links and nested lists, and
// 262,143 empty paragraphs.

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include "bench_support.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"
#include "richtext/rich_text_mime.h"

namespace {

// Long paragraphs as word processors write them, a fifth of them in nested numbered and bulleted
// lists, stored as Tovra stores a text: in its own RTF.
QByteArray documentRtf(qsizetype targetBytes)
{
    // Builds the document one paragraph at a time in a cycle of ten: kinds 0 and 1 are list items,
    // kind 2 a heading, kinds 3 to 9 body paragraphs. Every 1000 paragraphs it writes the whole
    // document to RTF and returns once that reaches targetBytes, so the result is at least that
    // large.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat body;
    body.setFontFamilies({QStringLiteral("Liberation Serif")});
    body.setFontPointSize(12);
    QTextCharFormat bold = body;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = body;
    italic.setFontItalic(true);
    QTextCharFormat mono = body;
    mono.setFontFamilies({QStringLiteral("Liberation Mono")});
    mono.setFontPointSize(10);
    QTextCharFormat link = body;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("https://example.com/case?id=17&part=2"));
    link.setFontUnderline(true);
    QTextCharFormat heading = bold;
    heading.setFontPointSize(16);
    const QString words = QStringLiteral(
        "The court finds that the parties agreed on the terms set out in the schedule, and that the "
        "later letters changed none of them; the claim for the second instalment therefore stands. ");
    // Indexed by list level: 0 decimal, 1 lower-alpha, 2 disc.
    const QString formats[] = {RichTextLists::decimalFormat, QStringLiteral("{lower-alpha}."), RichTextLists::discFormat};
    // One counter per level; counting at a level zeroes every deeper level.
    int number[3] = {0, 0, 0};
    bool first = true;
    QByteArray rtf;
    for (int i = 0;; ++i) {
        const int kind = i % 10;
        QTextBlockFormat block;
        if (kind < 2) {
            // Kind 0 is level 0; kind 1 alternates by group of ten, e.g. i=1 gives level 1 and
            // i=11 gives level 2.
            const int level = kind == 0 ? 0 : 1 + (i / 10) % 2;
            block = RichTextLists::listBlockFormat(formats[level], level);
            number[level] += 1;
            std::fill(number + level + 1, number + 3, 0);
            // A new QTextDocument already holds one empty block, so the first paragraph takes its
            // format instead of inserting a block, which would leave an empty paragraph at the
            // top.
            if (first)
                cursor.setBlockFormat(block);
            else
                cursor.insertBlock(block, body);
            // The marker sits between two tabs ahead of the item's text.
            cursor.insertText(QLatin1Char('\t') + RichTextLists::markerText(formats[level], number[level]) + QLatin1Char('\t'), body);
            cursor.insertText(words.left(90), body);
        } else if (kind == 2) {
            // `block` is still a default QTextBlockFormat here, so the heading belongs to no list.
            if (!first)
                cursor.insertBlock(block, heading);
            cursor.insertText(QStringLiteral("Part %1").arg(i), heading);
            // Each heading restarts the numbering, so the next group's items count from 1 again.
            std::fill(number, number + 3, 0);
        } else {
            if (!first)
                cursor.insertBlock(block, body);
            cursor.insertText(words, body);
            cursor.insertText(QStringLiteral("section %1").arg(i), bold);
            cursor.insertText(words, body);
            cursor.insertText(QStringLiteral("in good faith"), italic);
            cursor.insertText(words.left(60), body);
            cursor.insertText(QStringLiteral("the record"), link);
            cursor.insertText(QStringLiteral(" and "), body);
            cursor.insertText(QStringLiteral("clause_7(b)"), mono);
            cursor.insertText(QStringLiteral("."), body);
        }
        first = false;
        // Checking only every 1000 paragraphs keeps the repeated full writes few; the size may
        // pass the target by up to 999 paragraphs.
        if (i % 1000 == 999) {
            rtf = *RichText::rtf(doc);
            if (rtf.size() >= targetBytes)
                return rtf;
        }
    }
}

// One header, then paragraphs-1 "\par" separators, which split the body into `paragraphs`
// paragraphs: 262,143 gives 262,142 separators.
QByteArray emptyParagraphsRtf(int paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Helvetica;}}\n";
    for (int i = 1; i < paragraphs; ++i)
        rtf += "\\par\n";
    return rtf + '}';
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already chosen in the environment is kept; otherwise offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    struct Profile
    {
        QString name;
        QByteArray rtf;
    };
    // The long-paragraph document is grown to the short one's byte count so their figures compare
    // at about the same size.
    const QByteArray shortRtf = bench::formattedRtf(200000);
    const QByteArray longRtf = documentRtf(shortRtf.size());
    const std::vector<Profile> profiles = {
        {QStringLiteral("%1 MB of short paragraphs").arg(qRound(shortRtf.size() / 1048576.0)), shortRtf},
        {QStringLiteral("%1 MB of long paragraphs and lists").arg(qRound(longRtf.size() / 1048576.0)), longRtf},
        {QStringLiteral("262143 empty paragraphs"), emptyParagraphsRtf(262143)},
    };
    double longestWait = 0;
    double largestRatio = 0;
    for (const Profile& profile : profiles) {
        // The plain text comes from reading the same RTF, so both formats offered describe one
        // document.
        const QString plain = RichText::readRtf(profile.rtf)->toPlainText();
        // Copied and left alone until the HTML is made.
        {
            RichTextMimeData data(plain, profile.rtf);
            const auto start = std::chrono::steady_clock::now();
            const std::optional<QString> html = data.html(120000);
            bench::report(QStringLiteral("html ready after copying %1").arg(profile.name), bench::msSince(start),
                          QStringLiteral("ms"), 1000);
            // An absent result leaves the ratio unchanged. Example: 24 MB of UTF-8 HTML beside 8
            // MB of RTF gives 3, the report's bound.
            if (html)
                largestRatio = std::max(largestRatio, double(html->toUtf8().size()) / double(profile.rtf.size()));
        }
        // Copied and pasted at once: a new RTF, so that no earlier conversion answers.
        {
            // Dropping the closing brace and appending " }" changes the bytes but keeps the RTF
            // well formed.
            const QByteArray fresh = profile.rtf.chopped(1) + " }";
            RichTextMimeData data(plain, fresh);
            const auto start = std::chrono::steady_clock::now();
            // Asking for the MIME data directly is what a paste does; its time is the UI thread's
            // wait.
            const QByteArray html = data.data(QStringLiteral("text/html"));
            longestWait = std::max(longestWait, bench::msSince(start));
            // Asks again with the same limit before `data` leaves the scope; the result is not
            // used.
            data.html(120000);
            if (html.isEmpty())
                return 1;
        }
    }
    // The longest wait across all three documents, held to 100 ms.
    bench::report(QStringLiteral("longest UI wait for html pasted at once"), longestWait, QStringLiteral("ms"), 100);
    bench::report(QStringLiteral("largest html beside its rtf"), largestRatio, QStringLiteral("x"), 3);
    return 0;
}
