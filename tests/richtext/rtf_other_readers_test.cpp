// The RTF Tovra writes, as LibreOffice and pandoc read it: each case's input is read as Tovra
// reads a paste, written as Tovra writes the clipboard, and the written file converted by
// `soffice --convert-to txt` (one start for all cases) and `pandoc -t markdown`.
//
// LibreOffice's text shows a list paragraph's level as four spaces per level before its marker.
// Skipped (exit code 77) when soffice or pandoc is not installed.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"

namespace {

const QString kFixtures = QStringLiteral(TOVRA_RICH_TEXT_FIXTURES);

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Input { rtf, html, file };

struct Case
{
    const char* name;
    Input kind;
    const char* input; // RTF or HTML text, or a path below the fixtures folder
    // Lines LibreOffice's text must hold, in this order (other lines may come between), and
    // lines it must not hold anywhere.
    std::vector<const char*> office;
    std::vector<const char*> notOffice;
    // The same for pandoc's Markdown.
    std::vector<const char*> pandoc;
    std::vector<const char*> notPandoc;
    // Makes the document from what was read, as an edit in the editor would; none: as read.
    std::function<void(QTextDocument&)> edit = {};
    // Bytes Tovra's RTF must hold.
    std::vector<const char*> rtfHolds = {};
    // LibreOffice reads the same words from Tovra's RTF as from the input file.
    bool sameWordsAsInput = false;
};

// Character-level header shared by the hand-written inputs.
#define RTF_HEAD "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"

std::vector<Case> corpusCases();

const std::vector<Case>& cases()
{
    static const std::vector<Case> all = [] {
    std::vector<Case> fixed = {
        // A citation or exponent ending its paragraph stays in it and keeps its text.
        {"script-at-paragraph-end", Input::rtf,
         RTF_HEAD "\\pard Residents.{\\super [2]}\\par\\pard E = mc{\\super 2}\\par\\pard H{\\sub 2}\\par"
                  "\\pard Next paragraph.}",
         {"Residents.[2]", "E = mc2", "H2", "Next paragraph."},
         {},
         {"Residents.^\\[2\\]^", "E = mc^2^", "H~2~", "Next paragraph."},
         {}},
        {"script-in-pasted-html", Input::html,
         "<p>Residents.<sup>[2]</sup></p><p>E = mc<sup>2</sup></p><p>Water is H<sub>2</sub>O</p>",
         {"Residents.[2]", "E = mc2", "Water is H2O"},
         {},
         {"Residents.^\\[2\\]^", "E = mc^2^", "Water is H~2~O"},
         {}},
        // Two lists of their own, the second between the first's items: each keeps its numbers.
        {"separate-lists", Input::rtf,
         RTF_HEAD "{\\*\\listtable"
                  "{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid10}"
                  "{\\list{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid20}}"
                  "{\\*\\listoverridetable{\\listoverride\\listid10\\ls1}{\\listoverride\\listid20\\ls2}}"
                  "\\pard\\ls1\\ilvl0 {\\listtext 1.\\tab}a\\par"
                  "\\pard\\ls2\\ilvl0 {\\listtext 1.\\tab}aa\\par"
                  "\\pard\\ls2\\ilvl0 {\\listtext 2.\\tab}ab\\par"
                  "\\pard\\ls1\\ilvl0 {\\listtext 2.\\tab}b\\par"
                  "\\pard\\ls1\\ilvl0 {\\listtext 3.\\tab}c}",
         {"    1. a", "    1. aa", "    2. ab", "    2. b", "    3. c"},
         {},
         {"1.  a", "1.  aa", "2.  ab", "2.  b", "3.  c"},
         {}},
        // A numbered list going on after a nested one, and one that starts at 5.
        {"numbers-after-nested-items", Input::file, "corpus/html/pandoc-nested-lists.html",
         {"    1. a", "        ◦ aa", "        ◦ ab", "    2. b", "    3. c", "    5. five", "    6. six",
          "        1. six point one", "        2. six point two", "    7. seven", "    • back to top"},
         {},
         {"1.  a", "    -   aa", "2.  b", "3.  c", "5.  five", "6.  six", "    1.  six point one",
          "    2.  six point two", "7.  seven", "-   back to top"},
         {}},
        // The document's last paragraph, nested, keeps its level.
        {"nested-last-paragraph-html", Input::html,
         "<ul><li>top<ul><li>nested one</li><li>nested last</li></ul></li></ul>",
         {"    • top", "        ◦ nested one", "        ◦ nested last"},
         {"    ◦ nested last", "    • nested last"},
         {"-   top", "    -   nested one", "    -   nested last"},
         {}},
        {"nested-last-paragraph-numbered", Input::html,
         "<ol><li>one<ol><li>one point one<ol><li>deepest</li></ol></li></ol></li></ol>",
         {"    1. one", "        1. one point one", "            1. deepest"},
         {},
         {"1.  one", "    1.  one point one", "        1.  deepest"},
         {}},
        // Old-style numbering (\pn) with a \ls that no list table describes, as some converters
        // write it: only the first item of each list carries its marker as text.
        {"legacy-numbering", Input::rtf,
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}{\\f2 Symbol;}}"
         "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pnstart1\\pndec\\ls3\\ilvl0\\pnhang{\\pntxta .}}"
         "\\ls3\\ilvl0\\fi-360\\li360 One\\par Two\\par Three\\par"
         "\\pard{\\pntext\\f2 \\'b7\\tab}{\\*\\pn\\pnlvlblt\\ls5\\ilvl0\\pnhang\\pnf2{\\pntxtb \\'b7}}"
         "\\ls5\\ilvl0\\fi-360\\li360 Red\\par Green\\par Blue\\par}",
         {"    1. One", "    2. Two", "    3. Three", "    • Red", "    • Green", "    • Blue"},
         {},
         {"1.  One", "2.  Two", "3.  Three", "-   Red", "-   Green", "-   Blue"},
         {}},
        // Bullets in symbol fonts, as Word and LibreOffice write them, go out as bullets.
        {"symbol-font-bullets", Input::rtf,
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Symbol;}{\\f2\\fnil\\fcharset0 Wingdings;}}"
         "\\pard{\\f1 \\'b7}\\tab Dot\\par\\pard{\\f2 \\'a7}\\tab Square\\par\\pard{\\f2 \\u-3844 ?}\\tab Tick\\par"
         "\\pard{\\f0 \\u-3913 ?}\\tab Private\\par\\pard after}",
         {"•\tDot", "▪\tSquare", "✔\tTick", "•\tPrivate"},
         {},
         {"• Dot", "▪ Square", "✔ Tick", "• Private"},
         {}},
        {"word-html-nested-lists-rtf", Input::file, "corpus/rtf/libreoffice-word-html-nested-lists.rtf",
         {"•         Nested List A", "▪  Nested Lists A2a"},
         {"·         Nested List A", "§  Nested Lists A2a"},
         {"•         Nested List A", "▪  Nested Lists A2a"},
         {}},
        // A footnote's number stands apart from its text.
        {"footnote-number", Input::rtf,
         "{\\rtf1 Body{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn}See the notes.}\\par}",
         {"1 See the notes."},
         {"1See the notes."},
         {"^1^ See the notes."},
         {}},
        // Link targets go out byte for byte: a Windows path keeps its backslashes, a space stays.
        {"link-targets", Input::rtf,
         "{\\rtf1\\ansi {\\field{\\*\\fldinst{HYPERLINK \"..\\\\\\\\..\\\\\\\\docs\\\\\\\\plan.doc\"}}{\\fldrslt plan}}"
         "\\par{\\field{\\*\\fldinst{HYPERLINK \"docs/a b.html\"}}{\\fldrslt notes}}}",
         {"plan", "notes"},
         {},
         {"[notes](docs/a b.html)"},
         {},
         {},
         {"HYPERLINK \"..\\\\\\\\..\\\\\\\\docs\\\\\\\\plan.doc\"", "HYPERLINK \"docs/a b.html\""}},
        // A list pasted into a bulleted line joins it, one marker per item.
        {"list-pasted-into-bulleted-line", Input::html, "<ul><li>alpha</li><li>beta</li></ul>",
         {"    • alpha", "    • beta"},
         {"    • • alpha", "    • \t• alpha"},
         {"-   alpha", "-   beta"},
         {},
         [](QTextDocument& doc) {
             std::unique_ptr<QTextDocument> pasted(doc.clone());
             doc.clear();
             QTextCursor cursor(&doc);
             RichTextLists lists(doc);
             lists.toggleList(cursor, RichTextLists::discFormat, QTextCharFormat());
             cursor.movePosition(QTextCursor::End);
             lists.insertPasted(cursor, *pasted);
         }},
    };
    for (Case& c : corpusCases())
        fixed.push_back(std::move(c));
    return fixed;
    }();
    return all;
}

// Every RTF file of the corpus, written again by Tovra: LibreOffice finds the same words in it.
std::vector<Case> corpusCases()
{
    // Known differences: text in drawing shapes is not read; endnote marks are numbered 1, 2
    // where LibreOffice shows i, ii.
    const QStringList differ{QStringLiteral("libreoffice-text-box.rtf"), QStringLiteral("libreoffice-endnotes.rtf")};
    static std::vector<QByteArray> names;
    std::vector<Case> result;
    const QDir dir(kFixtures + QStringLiteral("/corpus/rtf"));
    for (const QString& file : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name)) {
        names.push_back(QByteArray("corpus/rtf/") + file.toUtf8());
        Case c{nullptr, Input::file, names.back().constData(), {}, {}, {}, {}};
        c.sameWordsAsInput = !differ.contains(file);
        result.push_back(std::move(c));
    }
    for (Case& c : result) {
        names.push_back(QByteArray("corpus-") + QByteArray(c.input).mid(11).chopped(4));
        c.name = names.back().constData();
    }
    return result;
}

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

struct Result
{
    QByteArray rtf;
    // Tovra's own reading of what it wrote: the same paragraphs and text, none added.
    bool readsBack = false;
    QString office;
    QString pandoc;
    QString officeOfInput;
};

QString run(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(program, args);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("(%1 did not finish)").arg(program);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class RtfOtherReadersTest : public testing::TestWithParam<Case>
{
public:
    static void SetUpTestSuite()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        const QString pandoc = QStandardPaths::findExecutable(QStringLiteral("pandoc"));
        if (soffice.isEmpty() || pandoc.isEmpty()) {
            std::fprintf(stderr, "soffice or pandoc is not installed: skipped\n");
            std::exit(77);
        }
        s_dir = std::make_unique<QTemporaryDir>();
        const QString in = s_dir->filePath(QStringLiteral("in"));
        const QString out = s_dir->filePath(QStringLiteral("out"));
        QDir().mkpath(in);
        QDir().mkpath(out);
        QStringList files;
        for (const Case& c : cases()) {
            std::unique_ptr<QTextDocument> doc;
            switch (c.kind) {
            case Input::rtf:
                doc = RichText::readRtf(QByteArray(c.input));
                break;
            case Input::html:
                doc = RichText::readHtml(QString::fromUtf8(c.input));
                break;
            case Input::file: {
                const QString path = kFixtures + QLatin1Char('/') + QLatin1String(c.input);
                doc = path.endsWith(QLatin1String(".rtf")) ? RichText::readRtf(readAll(path))
                                                            : RichText::readHtml(QString::fromUtf8(readAll(path)));
                break;
            }
            }
            if (!doc)
                continue;
            // Pasted lists become the editor's own before they are stored or copied again.
            RichTextLists::adoptLists(*doc);
            if (c.edit)
                c.edit(*doc);
            Result& result = s_results[c.name];
            result.rtf = RichText::rtf(*doc).value_or(QByteArray());
            if (const std::unique_ptr<QTextDocument> back = RichText::readRtf(result.rtf))
                result.readsBack = back->blockCount() == doc->blockCount() && back->toPlainText() == doc->toPlainText();
            const QString file = in + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".rtf");
            QFile f(file);
            if (f.open(QIODevice::WriteOnly))
                f.write(result.rtf);
            files.append(file);
            if (c.sameWordsAsInput) {
                const QString input = in + QStringLiteral("/input-") + QLatin1String(c.name) + QStringLiteral(".rtf");
                QFile::copy(kFixtures + QLatin1Char('/') + QLatin1String(c.input), input);
                files.append(input);
            }
        }
        // LibreOffice takes seconds to start: once for every file.
        QStringList args = {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(s_dir->filePath(QStringLiteral("profile"))).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--norestore"),
                            QStringLiteral("--convert-to"), QStringLiteral("txt:Text (encoded):UTF8"),
                            QStringLiteral("--outdir"), out};
        run(soffice, args + files, 240000);
        for (const Case& c : cases()) {
            Result& result = s_results[c.name];
            QString text = QString::fromUtf8(readAll(out + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".txt")));
            if (text.startsWith(QChar(0xFEFF)))
                text.remove(0, 1);
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            result.office = text;
            if (c.sameWordsAsInput) {
                result.officeOfInput = QString::fromUtf8(
                    readAll(out + QStringLiteral("/input-") + QLatin1String(c.name) + QStringLiteral(".txt")));
            }
            result.pandoc = run(pandoc, {QStringLiteral("-f"), QStringLiteral("rtf"), QStringLiteral("-t"),
                                         QStringLiteral("markdown"), QStringLiteral("--wrap=none"),
                                         in + QLatin1Char('/') + QLatin1String(c.name) + QStringLiteral(".rtf")},
                                60000);
        }
    }

    static void TearDownTestSuite() { s_dir.reset(); }

protected:
    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::map<std::string, Result> s_results;
};

// The lines of `text` without the spaces LibreOffice leaves at their ends.
QStringList linesOf(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        line.replace(QChar::Nbsp, QLatin1Char(' '));
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
    }
    return lines;
}

// Each of `lines` is a whole line of `text`, in order.
testing::AssertionResult holdsInOrder(const QString& text, const std::vector<const char*>& lines)
{
    const QStringList have = linesOf(text);
    qsizetype at = 0;
    for (const char* line : lines) {
        const QString wanted = QString::fromUtf8(line);
        while (at < have.size() && have[at] != wanted)
            ++at;
        if (at == have.size())
            return testing::AssertionFailure() << "no line \"" << line << "\" (in order) in:\n" << text.toStdString();
        ++at;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult holdsNone(const QString& text, const std::vector<const char*>& lines)
{
    const QStringList have = linesOf(text);
    for (const char* line : lines) {
        if (have.contains(QString::fromUtf8(line)))
            return testing::AssertionFailure() << "line \"" << line << "\" in:\n" << text.toStdString();
    }
    return testing::AssertionSuccess();
}

// Every word of `input` (a word has a letter: list numbers and bullets are left to the cases
// above) comes in `copy` too, in the same order; the copy may have more, as Tovra keeps the
// footnotes LibreOffice's text leaves out.
testing::AssertionResult keepsWords(const QString& input, const QString& copy)
{
    const auto words = [](const QString& text) {
        QStringList result;
        for (const QString& word : text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); }))
                result.append(word);
        }
        return result;
    };
    const QStringList want = words(input);
    const QStringList have = words(copy);
    qsizetype at = 0;
    for (const QString& word : want) {
        while (at < have.size() && have[at] != word)
            ++at;
        if (at == have.size()) {
            return testing::AssertionFailure() << "\"" << word.toStdString() << "\" is missing from\n"
                                               << copy.toStdString() << "\nread from the input:\n" << input.toStdString();
        }
        ++at;
    }
    return testing::AssertionSuccess();
}

TEST_P(RtfOtherReadersTest, readsAsWritten)
{
    const Case& c = GetParam();
    const auto it = s_results.find(c.name);
    ASSERT_NE(it, s_results.end()) << "the input was not read";
    const Result& result = it->second;
    ASSERT_FALSE(result.rtf.isEmpty());
    SCOPED_TRACE(result.rtf.toStdString());
    if (qEnvironmentVariableIsSet("TOVRA_SHOW_READERS"))
        std::printf("=== %s\n%s\n--- LibreOffice\n%s\n--- pandoc\n%s\n", c.name, result.rtf.constData(),
                    result.office.toUtf8().constData(), result.pandoc.toUtf8().constData());
    EXPECT_TRUE(result.readsBack) << "Tovra";
    for (const char* bytes : c.rtfHolds)
        EXPECT_TRUE(result.rtf.contains(bytes)) << bytes;
    EXPECT_TRUE(holdsInOrder(result.office, c.office)) << "LibreOffice";
    EXPECT_TRUE(holdsNone(result.office, c.notOffice)) << "LibreOffice";
    EXPECT_TRUE(holdsInOrder(result.pandoc, c.pandoc)) << "pandoc";
    EXPECT_TRUE(holdsNone(result.pandoc, c.notPandoc)) << "pandoc";
    if (c.sameWordsAsInput)
        EXPECT_TRUE(keepsWords(result.officeOfInput, result.office)) << "LibreOffice";
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfOtherReadersTest, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

} // namespace
