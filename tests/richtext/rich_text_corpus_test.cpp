// Real documents from other programs' test suites and from LibreOffice and pandoc (see
// fixtures/corpus/README.md): each reads to the text and list structure kept beside it, and
// survives being written and read again.
//
// TOVRA_UPDATE_CORPUS=1 rewrites the expected files from what is read now; review the diff.

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include "richtext/html_import.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"

namespace {

// The root is fixed at build time; the rtf and html folders sit under it.
const QString kCorpus = QStringLiteral(TOVRA_RICH_TEXT_FIXTURES "/corpus");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, not an error; for an expected file, the
    // test's isEmpty check catches that.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Tabs and line separators are written as \t and \n, so each paragraph stays on one line of the
// expected file and the marker tabs can be seen.
QString visible(QString text)
{
    text.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    text.replace(QChar::LineSeparator, QStringLiteral("\\n"));
    return text;
}

// One line per paragraph: the list it is in, then its text. "• L1 {disc}" is a paragraph with
// a stored marker at level 1; "Q2 decimal" one of Qt's own lists at indent 2.
QString structure(const QTextDocument& doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString head;
        const QString markerFormat = RichTextLists::markerFormatOf(block);
        // A stored marker takes precedence over a Qt list. A block with neither gets an empty
        // head, so its line starts with " | ".
        if (!markerFormat.isEmpty())
            head = QStringLiteral("L%1 %2").arg(RichTextLists::levelOf(block.blockFormat())).arg(markerFormat);
        else if (const QTextList* list = block.textList())
            head = QStringLiteral("Q%1 %2").arg(list->format().indent()).arg(int(list->format().style()));
        lines.append(head + QStringLiteral(" | ") + visible(block.text()));
    }
    // The trailing newline makes the result match, byte for byte, a file written in update mode.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Runs of the traits the writer keeps, as they show: fonts resolved against the document's.
QString formatting(const QTextDocument& doc)
{
    QStringList runs;
    QString text;
    QString last;
    // Adds the collected text with the traits it was gathered under, then starts a new run; empty
    // text adds nothing.
    const auto flush = [&] {
        if (!text.isEmpty())
            runs.append(visible(text) + QLatin1Char(' ') + last);
        text.clear();
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            // Resolving against the document's default font fills in the family and size a
            // fragment leaves unset, so an unset size and an explicit default size compare equal.
            const QFont font = f.font().resolve(doc.defaultFont());
            // Weights from DemiBold up count as bold. Alignments above AlignSubScript count as
            // normal (0). Sizes round to half points: 10.3 pt gives qRound(20.6) = 21, then 10.5.
            const QString traits = QStringLiteral("b%1 i%2 u%3 s%4 v%5 %6pt %7 <%8>")
                                       .arg(font.weight() >= QFont::DemiBold)
                                       .arg(font.italic())
                                       .arg(f.fontUnderline())
                                       .arg(font.strikeOut())
                                       // RTF keeps super- and subscript, sizes in half points.
                                       .arg(f.verticalAlignment() <= QTextCharFormat::AlignSubScript
                                                ? int(f.verticalAlignment()) : 0)
                                       .arg(qRound(font.pointSizeF() * 2) / 2.0)
                                       .arg(font.families().value(0, font.family()))
                                       .arg(f.anchorHref());
            // A run ends only when the traits change, so a run split into several fragments with
            // equal traits shows as one.
            if (traits != last)
                flush();
            last = traits;
            text += fragment.text();
        }
        // Flushing at each block's end, followed by "¶", keeps runs from spanning paragraphs.
        flush();
        runs.append(QStringLiteral("¶"));
    }
    return runs.join(QLatin1Char('\n'));
}

struct Fixture
{
    QString path;
    bool html;
};

std::vector<Fixture> fixtures()
{
    std::vector<Fixture> result;
    // The RTF fixtures come first, then the HTML fixtures, each sorted by name.
    for (const auto& [folder, html] : {std::pair{QStringLiteral("rtf"), false}, std::pair{QStringLiteral("html"), true}}) {
        const QDir dir(kCorpus + QLatin1Char('/') + folder);
        for (const QString& name : dir.entryList({html ? QStringLiteral("*.html") : QStringLiteral("*.rtf")}, QDir::Files, QDir::Name))
            result.push_back({dir.filePath(name), html});
    }
    return result;
}

std::unique_ptr<QTextDocument> readFixture(const Fixture& fixture)
{
    const QByteArray bytes = readAll(fixture.path);
    // HTML bytes go through decodeHtml before reading; RTF bytes go straight to readRtf.
    return fixture.html ? RichText::readHtml(RichText::detail::decodeHtml(bytes)) : RichText::readRtf(bytes);
}

} // namespace

TEST(RichTextCorpus, ReadsToTheExpectedTextAndLists)
{
    // With the variable set to 1, the expected files are rewritten and nothing is compared.
    const bool update = qEnvironmentVariableIntValue("TOVRA_UPDATE_CORPUS") == 1;
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(QFileInfo(fixture.path).fileName().toStdString());
        const std::unique_ptr<QTextDocument> doc = readFixture(fixture);
        ASSERT_TRUE(doc);
        const QString expectedPath = fixture.path + QStringLiteral(".txt");
        const QString actual = structure(*doc);
        if (update) {
            QFile out(expectedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(actual.toUtf8());
            continue;
        }
        const QString expected = QString::fromUtf8(readAll(expectedPath));
        // An empty or missing expected file fails the test instead of being compared with empty
        // output.
        ASSERT_FALSE(expected.isEmpty()) << "no " << expectedPath.toStdString();
        // The strings are compared as std::string so that gtest can print both of them in the
        // failure message.
        EXPECT_EQ(actual.toStdString(), expected.toStdString());
    }
}

TEST(RichTextCorpus, WrittenAndReadAgainKeepsTextFormattingAndLists)
{
    for (const Fixture& fixture : fixtures()) {
        SCOPED_TRACE(QFileInfo(fixture.path).fileName().toStdString());
        const std::unique_ptr<QTextDocument> first = readFixture(fixture);
        ASSERT_TRUE(first);
        // The second reading must match the first reading's structure and formatting, not the
        // fixture file, so only what writing and reading RTF changes is measured.
        const std::optional<QByteArray> rtf = RichText::rtf(*first);
        ASSERT_TRUE(rtf);
        const std::unique_ptr<QTextDocument> again = RichText::readRtf(*rtf);
        ASSERT_TRUE(again);
        EXPECT_EQ(structure(*again).toStdString(), structure(*first).toStdString());
        EXPECT_EQ(formatting(*again).toStdString(), formatting(*first).toStdString());
    }
}
