/*
 * Reads RTF bytes into a QTextDocument in one pass. run() walks the bytes and dispatches braces,
 * control sequences and text. Each group pushes a State copied from its parent (destination,
 * character and paragraph properties), and closing the group pops it and ends any destination that
 * group opened. Text bytes collect in m_bytes and are decoded with the code page of the current
 * font or of the document whenever a control word, a group edge or the end of the data arrives.
 * Body text then collects in m_runText and goes into the document in runs through the
 * DocumentAppender. The font, list and list override tables are stored as they are read and
 * consulted when a paragraph ends, and footnotes are gathered aside and added as paragraphs by
 * finish().
 */
#include "richtext/rtf_reader.h"

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFont>
#include <QHash>
#include <QSet>
#include <QStringConverter>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "richtext/document_appender.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"
#include "richtext/rich_text_support.h"

namespace RichText::detail {

namespace {

// Deeper groups are parsed but their content dropped, so hostile nesting costs nothing.
constexpr int kMaxDepth = 1000;
// Paragraphs joined into one insertion stay within a buffer that is reused, not grown.
constexpr qsizetype kMaxJoinedRun = 16 * 1024;

// The control words the reader acts on. Every name not in wordTable() is Unknown, and several
// names share one word: all underline kinds are Ul, and \sect and \page are Par.
enum class Word {
    Unknown,
    // document
    Rtf, Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Uc, U, Bin,
    // destinations
    SkipDest, FontTbl, Field, FldInst, FldRslt, ListTable, ListOverrideTable, List, ListLevel,
    LevelText, LevelMarker, ListOverride, ListText, PnText, Pn, TovraIndent, Footnote, NestTableProps,
    // font table and lists
    FCharset, Cpg, ListId, LevelNfc, LevelStartAt, Ls, Ilvl,
    PnLvlBlt, PnLvlBody, PnLvl, PnStart, PnDec, PnLcLtr, PnUcLtr, PnLcRm, PnUcRm,
    // characters
    Plain, F, Fs, B, I, Ul, UlNone, Strike, Super, Sub, NoSuperSub, V,
    // paragraphs
    Pard, Ql, Qc, Qr, Qj, Li, Fi, Ri, Sb, Sa, Tx, Tqr, Tqc, Tqdec,
    // text
    Par, Line, Tab, Cell, Row, EmDash, EnDash, EmSpace, EnSpace, Bullet, LQuote, RQuote,
    LDblQuote, RDblQuote, Zwj, Zwnj, Chftn,
};

// Built once on first use and read-only afterwards. Skipped destinations all map to SkipDest, so
// their whole group is passed over.
const QHash<QByteArray, Word>& wordTable()
{
    static const QHash<QByteArray, Word> table = [] {
        QHash<QByteArray, Word> t;
        const std::pair<const char*, Word> words[] = {
            {"rtf", Word::Rtf}, {"ansi", Word::Ansi}, {"mac", Word::Mac}, {"pc", Word::Pc},
            {"pca", Word::Pca}, {"ansicpg", Word::AnsiCpg}, {"deff", Word::Deff}, {"uc", Word::Uc},
            {"u", Word::U}, {"bin", Word::Bin},
            {"fonttbl", Word::FontTbl}, {"field", Word::Field}, {"fldinst", Word::FldInst},
            {"fldrslt", Word::FldRslt}, {"listtable", Word::ListTable},
            {"listoverridetable", Word::ListOverrideTable}, {"list", Word::List},
            {"listlevel", Word::ListLevel}, {"leveltext", Word::LevelText},
            {"levelmarker", Word::LevelMarker}, {"listoverride", Word::ListOverride},
            {"listtext", Word::ListText}, {"pntext", Word::PnText}, {"pn", Word::Pn},
            {"tovraindent", Word::TovraIndent}, {"footnote", Word::Footnote},
            {"nesttableprops", Word::NestTableProps}, {"chftn", Word::Chftn},
            {"levelstartat", Word::LevelStartAt},
            {"fcharset", Word::FCharset}, {"cpg", Word::Cpg}, {"listid", Word::ListId},
            {"levelnfc", Word::LevelNfc}, {"levelnfcn", Word::LevelNfc}, {"ls", Word::Ls},
            {"ilvl", Word::Ilvl}, {"pnlvlblt", Word::PnLvlBlt}, {"pnlvlbody", Word::PnLvlBody},
            {"pnlvl", Word::PnLvl}, {"pnstart", Word::PnStart}, {"pndec", Word::PnDec}, {"pnlcltr", Word::PnLcLtr},
            {"pnucltr", Word::PnUcLtr}, {"pnlcrm", Word::PnLcRm}, {"pnucrm", Word::PnUcRm},
            {"plain", Word::Plain}, {"f", Word::F}, {"fs", Word::Fs}, {"b", Word::B},
            {"i", Word::I}, {"ul", Word::Ul}, {"uld", Word::Ul}, {"uldash", Word::Ul},
            {"uldashd", Word::Ul}, {"uldashdd", Word::Ul}, {"uldb", Word::Ul}, {"ulth", Word::Ul},
            {"ulw", Word::Ul}, {"ulwave", Word::Ul}, {"ulhwave", Word::Ul}, {"ulldash", Word::Ul},
            {"ulthd", Word::Ul}, {"ulthdash", Word::Ul}, {"ulnone", Word::UlNone},
            {"strike", Word::Strike}, {"striked", Word::Strike}, {"super", Word::Super},
            {"sub", Word::Sub}, {"nosupersub", Word::NoSuperSub}, {"v", Word::V},
            {"pard", Word::Pard}, {"ql", Word::Ql}, {"qc", Word::Qc}, {"qr", Word::Qr},
            {"qj", Word::Qj}, {"li", Word::Li}, {"lin", Word::Li}, {"fi", Word::Fi},
            {"ri", Word::Ri}, {"rin", Word::Ri}, {"sb", Word::Sb}, {"sa", Word::Sa},
            {"tx", Word::Tx}, {"tb", Word::Tx}, {"tqr", Word::Tqr}, {"tqc", Word::Tqc},
            {"tqdec", Word::Tqdec},
            {"par", Word::Par}, {"sect", Word::Par}, {"page", Word::Par}, {"row", Word::Row},
            {"nestrow", Word::Row}, {"line", Word::Line}, {"tab", Word::Tab},
            {"cell", Word::Cell}, {"nestcell", Word::Cell}, {"emdash", Word::EmDash},
            {"endash", Word::EnDash}, {"emspace", Word::EmSpace}, {"enspace", Word::EnSpace},
            {"qmspace", Word::EnSpace}, {"bullet", Word::Bullet}, {"lquote", Word::LQuote},
            {"rquote", Word::RQuote}, {"ldblquote", Word::LDblQuote},
            {"rdblquote", Word::RDblQuote}, {"zwj", Word::Zwj}, {"zwnj", Word::Zwnj},
        };
        // A name listed twice would keep its last entry; each name appears once.
        for (const auto& [name, word] : words)
            t.insert(QByteArray(name), word);
        // Groups whose content is never text of the document.
        const char* skipped[] = {
            "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr",
            "headerf", "footer", "footerl", "footerr", "footerf", "annotation",
            "nonshppict", "shppict", "shp", "shpinst", "xe", "tc", "txe", "rxe", "template",
            // Plain-text copies of nested tables, whose cells are read where they stand.
            "nonesttables",
            "revtbl", "rsidtbl", "themedata", "colorschememapping", "datastore", "latentstyles",
            "xmlnstbl", "generator", "pgdsctbl", "filetbl", "userprops", "docvar", "listname",
            "levelnumbers", "lfolevel", "pntxta", "pntxtb", "bkmkstart", "bkmkend", "fldtype",
            "mmathPr", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "atnid", "atnauthor",
            "expandedcolortbl", "panose", "falt",
        };
        // These go in after the words, so a name in both lists would end up skipped.
        for (const char* name : skipped)
            t.insert(QByteArray(name), Word::SkipDest);
        return t;
    }();
    return table;
}

// Maps a Windows code page number to a name QStringDecoder knows. The range 28592 to 28605 maps to
// ISO-8859-(n - 28590), so 28595 gives "ISO-8859-5", and any other number gives "windows-n", such
// as "windows-1251". decode() falls back when the name is unknown.
QByteArray decoderName(int codepage)
{
    switch (codepage) {
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 10000: return "macintosh";
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 65001: return "UTF-8";
    case 20127: return "US-ASCII";
    case 28591: return "ISO-8859-1";
    default:
        if (codepage >= 28592 && codepage <= 28605)
            return "ISO-8859-" + QByteArray::number(codepage - 28590);
        return "windows-" + QByteArray::number(codepage);
    }
}

// A marker value that no code page number takes, so flushBytes and decode can tell a symbol
// character set apart.
constexpr int kSymbolCodepage = -2;

// Maps \fcharset numbers to code pages. 0 means none of its own: flushBytes then uses the
// document's code page.
int codepageForCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 2: return kSymbolCodepage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0; // the document's code page
    }
}

// Fonts whose characters are pictures, not the letters of their code points.
enum class SymbolFont : quint8 { none, symbol, wingdings };

// Spaces around the name are ignored and case does not matter: only "Symbol" exactly, but any name
// starting "Wingdings", counts.
SymbolFont symbolFontNamed(QStringView name)
{
    const QStringView trimmed = name.trimmed();
    if (trimmed.compare(u"Symbol", Qt::CaseInsensitive) == 0)
        return SymbolFont::symbol;
    if (trimmed.startsWith(u"Wingdings", Qt::CaseInsensitive))
        return SymbolFont::wingdings;
    return SymbolFont::none;
}

// What a symbol font's character stands for, by its code (also at U+F0xx, where Word puts
// them); 0 where it has no well-known meaning.
char16_t symbolMeaning(SymbolFont font, char16_t code)
{
    // This folds Word's private-use copies onto the font's own codes, so U+F0B7 and 0xB7 look up
    // the same entry.
    if (code >= 0xF000 && code <= 0xF0FF)
        code -= 0xF000;
    // Only the Symbol font uses this first table; every other font value falls through to the
    // Wingdings table below.
    if (font == SymbolFont::symbol) {
        switch (code) {
        case 0xB7: return 0x2022;
        case 0xA7: return 0x2663;
        case 0xA8: return 0x2666;
        case 0xA9: return 0x2665;
        case 0xAA: return 0x2660;
        case 0xAB: return 0x2194;
        case 0xAC: return 0x2190;
        case 0xAE: return 0x2192;
        case 0xAF: return 0x2193;
        case 0xA3: return 0x2264;
        case 0xB3: return 0x2265;
        case 0xA5: return 0x221E;
        case 0xB4: return 0x00D7;
        case 0xB8: return 0x00F7;
        case 0xB9: return 0x2260;
        case 0xBA: return 0x2261;
        case 0xBB: return 0x2248;
        case 0xD6: return 0x221A;
        case 0xE0: return 0x25CA;
        // Its letters are Greek, but text pasted as Unicode may name the font too: left as is.
        default: return 0;
        }
    }
    switch (code) {
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x6F: return 0x25A1;
    case 0x71: return 0x2751;
    case 0x75: return 0x25C6;
    case 0x76: return 0x2756;
    case 0x77: return 0x2B25;
    case 0x9F: return 0x2022;
    case 0xA1: return 0x25CB;
    case 0xA7: return 0x25AA;
    case 0xA8: return 0x25FB;
    case 0xD8: return 0x27A2;
    case 0xE8: return 0x2794;
    case 0xF0: return 0x21E8;
    case 0xFB: return 0x2718;
    case 0xFC: return 0x2714;
    case 0xFD: return 0x2612;
    case 0xFE: return 0x2611;
    default: return 0;
    }
}

// The first character above a space decides: those of the first case group, or 'o', give a circle,
// those of the second a square, and any other a disc. Characters at or below a space, such as the
// level placeholders 0 to 8, are passed over, and text without any other character gives a disc.
QTextListFormat::Style bulletStyleFor(QStringView text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x25E6: case 0x25CB: case 'o':
            return QTextListFormat::ListCircle;
        case 0x25AA: case 0x25A0: case 0xF0A7: case 0x00A7: case 0x25FB: case 0x25A1: case 0x2751:
            return QTextListFormat::ListSquare;
        default:
            if (c.unicode() > 0x20)
                return QTextListFormat::ListDisc;
        }
    }
    return QTextListFormat::ListDisc;
}

// The target of a HYPERLINK field instruction, with a \l bookmark as fragment.
QString hyperlinkTarget(const QString& instruction)
{
    // The instruction is split into arguments: a quoted one runs to the next quote (or to the end
    // when unclosed), any other to the next space.
    QStringList args;
    const QString text = instruction.trimmed();
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size())
            break;
        QString arg;
        if (text[i] == QLatin1Char('"')) {
            const qsizetype close = text.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = close < 0 ? text.size() : close;
            arg = text.mid(i + 1, stop - i - 1);
            // This steps past the closing quote; when the quote is unclosed, i goes past the end
            // and the loop stops.
            i = stop + 1;
        } else {
            const qsizetype start = i;
            while (i < text.size() && !text[i].isSpace())
                ++i;
            arg = text.mid(start, i - start);
        }
        args.append(arg);
    }
    // Any other field instruction gives an empty string, which FldRslt treats as no link.
    if (args.isEmpty() || args.first().compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return QString();
    QString url;
    QString bookmark;
    for (qsizetype k = 1; k < args.size(); ++k) {
        const QString& arg = args[k];
        // A switch is a backslash and one letter. \l takes the next argument as the bookmark, \o
        // and \t consume theirs, and other switches stand alone. For HYPERLINK "page.html" \l
        // "part" the result is "page.html#part".
        if (arg.size() == 2 && arg[0] == QLatin1Char('\\')) {
            const QChar sw = arg[1].toLower();
            if (sw == QLatin1Char('l') && k + 1 < args.size())
                bookmark = args[++k];
            else if ((sw == QLatin1Char('o') || sw == QLatin1Char('t')) && k + 1 < args.size())
                ++k;
            continue;
        }
        // Only the first argument that is not a switch is the target; later ones are ignored.
        if (url.isEmpty())
            url = arg;
    }
    if (!bookmark.isEmpty())
        url += QLatin1Char('#') + bookmark;
    return url;
}

// One pass over the bytes with an explicit group stack, so nesting never recurses; groups
// past the depth limit are skipped, and a cut-off document ends where the bytes end.
class RtfReader final
{
public:
    // parseRtf makes a new reader for each call, and the reader keeps no state from one document
    // to another. The byte pointers refer into `data` only while this runs.
    std::unique_ptr<QTextDocument> read(const QByteArray& data)
    {
        m_doc = std::make_unique<QTextDocument>();
        m_cursor = QTextCursor(m_doc.get());
        m_appender.emplace(m_cursor);
        m_p = data.constData();
        m_end = m_p + data.size();
        // Building the document is not an edit anyone undoes.
        m_doc->setUndoRedoEnabled(false);
        // All insertion happens in one edit block, so the document lays itself out once at the end
        // rather than after each insertion.
        m_cursor.beginEditBlock();
        run();
        // finish() has to come after run(): it flushes text still held in m_bytes and m_runText,
        // applies the last paragraph's format and adds the footnotes.
        finish();
        cursor().endEditBlock();
        m_doc->setUndoRedoEnabled(true);
        return std::move(m_doc);
    }

private:
    // Where the text of the current group goes. Only Body, Footnote and ListText hold the person's
    // text; the others feed the tables, and Skip drops everything.
    enum class Dest : quint8 {
        Body, Skip, FontTable, ListTable, ListOverrideTable, LevelText, LevelMarker, ListText,
        FieldInst, Pn, Footnote,
    };

    // Character properties as RTF sets them, turned into a QTextCharFormat by makeCharFormat.
    // halfPoints 24 is RTF's default of 12 points, and valign is 0 for normal, 1 for superscript
    // and 2 for subscript. Equality lets runs with the same properties merge and lets charFormat()
    // reuse a cached format.
    struct CharProps
    {
        int font = -1; // -1: the document's default font
        int halfPoints = 24;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        bool hidden = false;
        int valign = 0;
        QString href;

        bool operator==(const CharProps&) const = default;
    };

    // Paragraph properties, with lengths in twips. ls and ilvl describe a list through the list
    // tables, while the pn fields describe an old-style list: pnStyle is 0 for none, otherwise a
    // QTextListFormat::Style value, and pnLevel starts at 0.
    struct ParaProps
    {
        Qt::Alignment align = Qt::AlignLeft;
        int li = 0;
        int fi = 0;
        int ri = 0;
        int sb = 0;
        int sa = 0;
        QList<QTextOption::Tab> tabs;
        QTextOption::TabType nextTab = QTextOption::LeftTab;
        int ls = 0;
        int ilvl = 0;
        int pnStyle = 0;
        int pnLevel = 0;
        int pnStart = 1;

        bool operator==(const ParaProps&) const = default;
    };

    // One entry per open group, copied from its parent when the group opens. destOwner is true
    // only in the group that set the destination, so endDestination runs once, when that group
    // closes, and not for groups nested in it. field, fontEntry, list, level and override are
    // indices into the reader's vectors, or -1 for none.
    struct State
    {
        Dest dest = Dest::Body;
        bool destOwner = false;
        CharProps chars;
        ParaProps para;
        int uc = 1;
        int field = -1;
        int fontEntry = -1;
        // Where a field's result goes: the body, or the footnote it stands in.
        Dest fieldDest = Dest::Body;
        int list = -1;
        int level = -1;
        int override = -1;
    };

    // named turns true at the first ';' of the entry, after which the name stops growing.
    struct FontDef
    {
        QString name;
        int codepage = 0;
        bool named = false;
        SymbolFont symbol = SymbolFont::none;
    };

    // nfc defaults to 23, a bullet. text holds the level's \leveltext and marker its \levelmarker,
    // Cocoa's name of the format.
    struct LevelDef
    {
        int nfc = 23;
        int startAt = 1;
        QString text;
        QString marker;
    };

    // An indent of -1 means the list gave no \tovraindent, and the paragraph's level decides.
    struct ListDef
    {
        int id = 0;
        std::vector<LevelDef> levels;
        int indent = -1;
    };

    struct OverrideDef
    {
        int listId = 0;
    };

    // The stack must not be empty: callers check m_stack.empty() first, or run only while a group
    // is open.
    State& top() { return m_stack.back(); }
    const State& top() const { return m_stack.back(); }

    // Marks this group as the owner, so closing it ends the destination.
    void setDest(Dest dest)
    {
        top().dest = dest;
        top().destOwner = true;
    }

    void run()
    {
        while (m_p < m_end && !m_done) {
            const char c = *m_p++;
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                controlSequence();
                break;
            case '\r':
            case '\n':
                break;
            default:
                if (m_skip > 0)
                    textByte(c);
                else
                    textRun(m_p - 1);
                break;
            }
        }
    }

    // Plain text up to the next markup, taken in one piece: most of a document is this.
    void textRun(const char* start)
    {
        // The run has to stop at a bare CR or LF as well, since those are not text.
        while (m_p < m_end && *m_p != '\\' && *m_p != '{' && *m_p != '}' && *m_p != '\r' && *m_p != '\n')
            ++m_p;
        // Text ends the start of a group, so a \* after it no longer marks the group as a
        // destination.
        m_ignorable = false;
        m_groupStart = false;
        // The bytes are consumed even when dropped, so the position still moves past them.
        if (m_overflow > 0 || m_stack.empty() || top().dest == Dest::Skip)
            return;
        m_bytes.append(start, m_p - start);
    }

    void openGroup()
    {
        flushBytes();
        m_skip = 0;
        m_ignorable = false;
        m_groupStart = true;
        // Past the depth limit nothing is pushed; only a count is kept, so the matching braces pop
        // nothing and everything in between is dropped.
        if (m_overflow > 0 || int(m_stack.size()) >= kMaxDepth) {
            ++m_overflow;
            return;
        }
        // The outermost group starts from default properties; every other group inherits its
        // parent's, except that it does not own the destination it inherits.
        if (m_stack.empty()) {
            m_stack.emplace_back();
        } else {
            State child = m_stack.back();
            child.destOwner = false;
            m_stack.push_back(std::move(child));
        }
    }

    void closeGroup()
    {
        flushBytes();
        m_skip = 0;
        m_ignorable = false;
        m_groupStart = false;
        // Groups past the depth limit are closed by counting back down, before anything on the
        // stack is touched.
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        // A '}' before any '{' is ignored.
        if (m_stack.empty())
            return;
        State popped = std::move(m_stack.back());
        m_stack.pop_back();
        // Closing the outermost group ends the document, and run() stops.
        if (m_stack.empty()) {
            m_done = true;
            return;
        }
        // The destination ends only when its owning group closes, and the popped state is passed
        // on because its properties (the marker's format, the \pn values) die with it.
        if (popped.destOwner)
            endDestination(popped);
    }

    void endDestination(const State& popped)
    {
        switch (popped.dest) {
        case Dest::ListText: {
            // Kept as the editor keeps markers: a tab, the marker, a tab.
            // Control characters would not survive the writer; the body drops them too.
            const bool spaced = !m_listText.isEmpty();
            m_listText.removeIf([](QChar c) {
                return c.unicode() < 0x20 || c == QChar::ObjectReplacementCharacter || c.unicode() == 0xFEFF;
            });
            const QString marker = m_listText.trimmed();
            m_listText.clear();
            // A marker counts only when the group stood directly in the body; in a footnote or
            // elsewhere it is dropped.
            if (top().dest != Dest::Body)
                break;
            if (marker.isEmpty() && spaced) {
                // Writers such as LibreOffice leave just a tab and the marker to the list
                // table: it is made from the list when the paragraph ends.
                m_paraEmptyListText = true;
                m_paraListTextFormat = charFormat(popped.chars);
                break;
            }
            m_paraListText = true;
            // A list paragraph whose marker the person deleted is stored with an empty group;
            // it reads back as it was, without a marker.
            if (marker.isEmpty())
                break;
            // The pending run goes in first, so earlier text stays before the marker.
            flushRun();
            cursor().insertText(QLatin1Char('\t') + marker + QLatin1Char('\t'), charFormat(popped.chars));
            touchParagraph();
            break;
        }
        case Dest::Pn:
            // The \pn group's properties are copied out to the enclosing group, where the
            // paragraph keeps them; they would otherwise be lost with the popped state.
            top().para.pnStyle = popped.para.pnStyle;
            top().para.pnLevel = popped.para.pnLevel;
            top().para.pnStart = popped.para.pnStart;
            break;
        default:
            break;
        }
    }

    void textByte(char c)
    {
        m_ignorable = false;
        m_groupStart = false;
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_overflow > 0 || m_stack.empty() || top().dest == Dest::Skip)
            return;
        m_bytes += c;
    }

    // Reads a control word's numeric parameter, saturating instead of overflowing.
    std::optional<int> readParam()
    {
        // A '-' counts as a sign only when a digit follows it.
        bool negative = false;
        if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        // Without digits there is no parameter: the word then acts as if on (a bare "\b"), with 0
        // as its value.
        if (m_p >= m_end || !isDigit(*m_p))
            return std::nullopt;
        qint64 value = 0;
        while (m_p < m_end && isDigit(*m_p)) {
            // The value saturates instead of overflowing: "\fs99999999999" reads as INT_MAX, which
            // the Fs case then clamps. A negative value stops at -INT_MAX.
            value = std::min<qint64>(value * 10 + (*m_p - '0'), qint64(INT_MAX));
            ++m_p;
        }
        return int(negative ? -value : value);
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void controlSequence()
    {
        // A backslash at the very end of the data is ignored.
        if (m_p >= m_end)
            return;
        const char c = *m_p;
        // Any character other than a letter forms a control symbol.
        if (!isLetter(c)) {
            ++m_p;
            controlSymbol(c);
            return;
        }
        const char* nameStart = m_p;
        while (m_p < m_end && isLetter(*m_p))
            ++m_p;
        // Looked up in place: a control word costs no allocation.
        const QByteArray name = QByteArray::fromRawData(nameStart, qsizetype(std::min<std::ptrdiff_t>(m_p - nameStart, 32)));
        const std::optional<int> param = readParam();
        // One space after a control word only delimits it and is not text.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        controlWord(name, param);
    }

    void controlSymbol(char c)
    {
        m_ignorable = false;
        // \* leaves m_groupStart set, so "{\*\word" still sees \word at the start of its group.
        if (c != '*')
            m_groupStart = false;
        if (c == '\'') {
            // \'hh needs two hex digits; otherwise nothing is consumed and no byte is added,
            // though it still counts as one skipped character.
            int value = -1;
            if (m_end - m_p >= 2) {
                const int hi = hexValue(m_p[0]);
                const int lo = hexValue(m_p[1]);
                if (hi >= 0 && lo >= 0) {
                    value = hi * 16 + lo;
                    m_p += 2;
                }
            }
            if (m_skip > 0) {
                --m_skip;
                return;
            }
            // The byte joins the undecoded bytes rather than becoming a character at once, so a
            // character of several bytes, such as \'82\'a0 under Shift_JIS, decodes as a whole
            // when the bytes are flushed.
            if (value >= 0 && m_overflow == 0 && !m_stack.empty() && top().dest != Dest::Skip)
                m_bytes += char(value);
            return;
        }
        if (c == '*') {
            m_ignorable = true;
            return;
        }
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_overflow > 0 || m_stack.empty())
            return;
        switch (c) {
        // Escaped backslashes and braces are plain text bytes.
        case '\\':
        case '{':
        case '}':
            textByte(c);
            break;
        case '~':
            emitChar(0x00A0);
            break;
        case '-':
            emitChar(0x00AD);
            break;
        case '_':
            emitChar(0x2011);
            break;
        // A backslash followed by a line break is a paragraph break.
        case '\n':
        case '\r':
            flushBytes();
            paragraphBreak();
            break;
        case '\t':
            emitChar('\t');
            break;
        default:
            break;
        }
    }

    void controlWord(const QByteArray& name, std::optional<int> param)
    {
        // Both flags are read before they are cleared, since any control word ends them.
        const bool ignorable = m_ignorable;
        // \* marks a destination only as the first thing in its group; elsewhere it marks
        // just the one control word that follows.
        const bool atGroupStart = m_groupStart;
        m_ignorable = false;
        m_groupStart = false;
        const auto found = wordTable().constFind(name);
        const Word word = found == wordTable().constEnd() ? Word::Unknown : *found;

        // \bin is handled before everything else because its data bytes must never be parsed, not
        // even in a skipped group or as a fallback. Its length is clamped to the bytes left, and a
        // negative length skips nothing.
        if (word == Word::Bin) {
            // Binary data is skipped by length whatever group it is in.
            flushBytes();
            const qint64 length = std::max(0, param.value_or(0));
            m_p += std::min<qint64>(length, m_end - m_p);
            return;
        }
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_overflow > 0 || m_stack.empty())
            return;
        // Pending text is decoded and placed before the word changes any property it was read
        // under.
        flushBytes();
        State& s = top();
        // In a skipped group only groups, \bin and fallbacks are still tracked.
        if (s.dest == Dest::Skip)
            return;

        const int value = param.value_or(0);
        // "\b" and "\b1" turn bold on and "\b0" turns it off; any value other than 0 counts as on.
        const bool on = !param || *param != 0;

        switch (word) {
        case Word::Unknown:
            if (ignorable && atGroupStart)
                setDest(Dest::Skip);
            return;
        case Word::SkipDest:
            setDest(Dest::Skip);
            return;
        case Word::Rtf:
            return;
        case Word::Ansi:
            m_docCodepage = 1252;
            return;
        case Word::Mac:
            m_docCodepage = 10000;
            return;
        case Word::Pc:
            m_docCodepage = 437;
            return;
        case Word::Pca:
            m_docCodepage = 850;
            return;
        case Word::AnsiCpg:
            if (value > 0)
                m_docCodepage = value;
            return;
        case Word::Deff:
            // Cached formats carry the old default font's family, so they are dropped.
            m_charFormats.clear();
            m_defaultFont = value;
            return;
        case Word::Uc:
            s.uc = std::clamp(value, 0, 16);
            return;
        case Word::U: {
            int code = value;
            if (code < 0)
                code += 0x10000;
            emitCodePoint(code);
            m_skip = s.uc;
            return;
        }
        case Word::FontTbl:
            // Text read so far takes its fonts as they were when it was read, not as a later
            // table names them.
            flushRun();
            setDest(Dest::FontTable);
            return;
        case Word::Field:
            m_fields.emplace_back();
            s.field = int(m_fields.size()) - 1;
            // A field inside a footnote has its result kept in that footnote.
            s.fieldDest = s.dest == Dest::Footnote ? Dest::Footnote : Dest::Body;
            return;
        case Word::FldInst:
            // An instruction without a \field before it still gets a slot, so its text has
            // somewhere to go.
            if (s.field < 0) {
                m_fields.emplace_back();
                s.field = int(m_fields.size()) - 1;
            }
            setDest(Dest::FieldInst);
            return;
        case Word::FldRslt:
            setDest(s.fieldDest);
            // The link is set on the result group's own properties, so it ends when that group
            // closes.
            if (s.field >= 0) {
                const QString href = hyperlinkTarget(m_fields[size_t(s.field)]);
                if (!href.isEmpty())
                    s.chars.href = href;
            }
            return;
        case Word::ListTable:
            setDest(Dest::ListTable);
            return;
        case Word::ListOverrideTable:
            setDest(Dest::ListOverrideTable);
            return;
        case Word::List:
            // A list is registered only inside the list table. level resets to -1, so a \listid
            // that follows belongs to the list and not to one of its levels.
            if (s.dest == Dest::ListTable) {
                m_lists.emplace_back();
                s.list = int(m_lists.size()) - 1;
                s.level = -1;
            }
            return;
        case Word::ListLevel:
            if (s.dest == Dest::ListTable && s.list >= 0) {
                m_lists[size_t(s.list)].levels.emplace_back();
                s.level = int(m_lists[size_t(s.list)].levels.size()) - 1;
            }
            return;
        case Word::LevelText:
            // Level text outside a list level has no entry to go to, so its group is skipped.
            setDest(s.dest == Dest::ListTable && s.level >= 0 ? Dest::LevelText : Dest::Skip);
            return;
        case Word::LevelMarker:
            setDest(s.dest == Dest::ListTable && s.level >= 0 ? Dest::LevelMarker : Dest::Skip);
            return;
        case Word::TovraIndent:
            // The value becomes the list's Qt indent, clamped to 0 to 100. The rest of the group
            // holding it is then skipped.
            if (s.dest == Dest::ListTable && s.list >= 0 && param)
                m_lists[size_t(s.list)].indent = std::clamp(*param, 0, 100);
            setDest(Dest::Skip);
            return;
        case Word::ListOverride:
            if (s.dest == Dest::ListOverrideTable) {
                m_overrides.emplace_back();
                s.override = int(m_overrides.size()) - 1;
            }
            return;
        case Word::ListText:
        case Word::PnText:
            // One buffer serves each paragraph's marker; endDestination empties it again.
            m_listText.clear();
            setDest(Dest::ListText);
            return;
        case Word::Pn:
            // The group starts from no old-style list; endDestination copies its values to the
            // enclosing group when it closes.
            s.para.pnStyle = 0;
            s.para.pnLevel = 0;
            s.para.pnStart = 1;
            setDest(Dest::Pn);
            return;
        case Word::FCharset:
            // Only the entry being defined takes a character set, and the character set gives that
            // font's code page.
            if (s.dest == Dest::FontTable && s.fontEntry >= 0)
                m_fonts[size_t(s.fontEntry)].codepage = codepageForCharset(value);
            return;
        case Word::Cpg:
            // An explicit code page replaces the one the character set gave.
            if (s.dest == Dest::FontTable && s.fontEntry >= 0 && value > 0)
                m_fonts[size_t(s.fontEntry)].codepage = value;
            return;
        case Word::ListId:
            if (s.dest == Dest::ListTable && s.list >= 0 && s.level < 0) {
                m_lists[size_t(s.list)].id = value;
                // When two lists share an id, the first one is found.
                if (!m_listById.contains(value))
                    m_listById.insert(value, s.list);
            } else if (s.dest == Dest::ListOverrideTable && s.override >= 0)
                m_overrides[size_t(s.override)].listId = value;
            return;
        case Word::LevelStartAt:
            if (s.dest == Dest::ListTable && s.list >= 0 && s.level >= 0)
                m_lists[size_t(s.list)].levels[size_t(s.level)].startAt = std::clamp(value, 0, 32767);
            return;
        // The footnote starts as an empty list of runs; its text collects there until finish()
        // adds it after the body.
        case Word::Footnote:
            // The person's text: kept, and added as paragraphs after the body.
            if (s.dest == Dest::Body) {
                flushRun();
                m_footnotes.emplace_back();
                m_footnoteNumberEnds = false;
                setDest(Dest::Footnote);
            } else {
                // A footnote that is not in the body, such as one nested in another footnote, is
                // dropped with its whole group.
                setDest(Dest::Skip);
            }
            return;
        case Word::NestTableProps:
            // Its group holds the nested row's properties and end; the cells came before it.
            return;
        case Word::Chftn:
            // Inside a footnote its own entry already exists, so the count is its number; in the
            // body the mark comes before \footnote adds the entry, so the number is one more. The
            // first footnote reads "1" at both places.
            if (s.dest == Dest::Footnote) {
                emitText(QString::number(m_footnotes.size()));
                m_footnoteNumberEnds = true;
            } else
                emitText(QString::number(m_footnotes.size() + 1));
            return;
        case Word::LevelNfc:
            if (s.dest == Dest::ListTable && s.list >= 0 && s.level >= 0)
                m_lists[size_t(s.list)].levels[size_t(s.level)].nfc = value;
            return;
        case Word::Ls:
            // In the override table \ls names the override, and the first override to use a number
            // wins. Anywhere else it places the paragraph in that list.
            if (s.dest == Dest::ListOverrideTable) {
                if (s.override >= 0 && !m_overrideByLs.contains(value))
                    m_overrideByLs.insert(value, s.override);
            } else {
                s.para.ls = value;
                touchParagraphProps();
            }
            return;
        case Word::Ilvl:
            // Levels run from 0 to 8, the size of the item number arrays.
            s.para.ilvl = std::clamp(value, 0, 8);
            touchParagraphProps();
            return;
        case Word::PnLvlBlt:
            // A bullet list replaces any numbered style, while \pnlvlbody sets decimal only when
            // no style is set yet.
            s.para.pnStyle = QTextListFormat::ListDisc;
            return;
        case Word::PnLvlBody:
            if (s.para.pnStyle == 0)
                s.para.pnStyle = QTextListFormat::ListDecimal;
            return;
        case Word::PnLvl:
            // \pnlvl counts from 1: \pnlvl3 is level 2.
            s.para.pnLevel = std::clamp(value - 1, 0, 8);
            if (s.para.pnStyle == 0)
                s.para.pnStyle = QTextListFormat::ListDecimal;
            return;
        case Word::PnStart:
            s.para.pnStart = std::clamp(value, 0, 32767);
            return;
        case Word::PnDec:
            s.para.pnStyle = QTextListFormat::ListDecimal;
            return;
        case Word::PnLcLtr:
            s.para.pnStyle = QTextListFormat::ListLowerAlpha;
            return;
        case Word::PnUcLtr:
            s.para.pnStyle = QTextListFormat::ListUpperAlpha;
            return;
        case Word::PnLcRm:
            s.para.pnStyle = QTextListFormat::ListLowerRoman;
            return;
        case Word::PnUcRm:
            s.para.pnStyle = QTextListFormat::ListUpperRoman;
            return;
        case Word::Plain: {
            // The link survives \plain, so plain text inside a field result is still part of the
            // link.
            const QString href = s.chars.href;
            s.chars = CharProps();
            s.chars.href = href;
            return;
        }
        case Word::F:
            // In the font table \fN starts entry N, or returns to it when N was seen before;
            // anywhere else it selects the font for the text.
            if (s.dest == Dest::FontTable) {
                const auto it = m_fontIds.constFind(value);
                if (it == m_fontIds.constEnd()) {
                    m_fonts.emplace_back();
                    s.fontEntry = int(m_fonts.size()) - 1;
                    m_fontIds.insert(value, s.fontEntry);
                } else {
                    s.fontEntry = *it;
                }
            } else {
                s.chars.font = value;
            }
            return;
        case Word::Fs:
            // A missing or zero size means the default 24 half points (12 points). Other sizes are
            // clamped to 2 to 3276 half points, 1 to 1638 points.
            s.chars.halfPoints = value > 0 ? std::clamp(value, kMinHalfPoints, kMaxHalfPoints) : 24;
            return;
        case Word::B:
            s.chars.bold = on;
            return;
        case Word::I:
            s.chars.italic = on;
            return;
        case Word::Ul:
            s.chars.underline = on;
            return;
        case Word::UlNone:
            s.chars.underline = false;
            return;
        case Word::Strike:
            s.chars.strike = on;
            return;
        case Word::Super:
            s.chars.valign = 1;
            return;
        case Word::Sub:
            s.chars.valign = 2;
            return;
        case Word::NoSuperSub:
            s.chars.valign = 0;
            return;
        case Word::V:
            s.chars.hidden = on;
            return;
        case Word::Pard:
            // This also ends any list membership of the paragraph.
            s.para = ParaProps();
            touchParagraphProps();
            return;
        case Word::Ql:
            s.para.align = Qt::AlignLeft;
            touchParagraphProps();
            return;
        case Word::Qc:
            s.para.align = Qt::AlignHCenter;
            touchParagraphProps();
            return;
        case Word::Qr:
            s.para.align = Qt::AlignRight;
            touchParagraphProps();
            return;
        case Word::Qj:
            s.para.align = Qt::AlignJustify;
            touchParagraphProps();
            return;
        case Word::Li:
            s.para.li = value;
            touchParagraphProps();
            return;
        case Word::Fi:
            s.para.fi = value;
            touchParagraphProps();
            return;
        case Word::Ri:
            s.para.ri = value;
            touchParagraphProps();
            return;
        case Word::Sb:
            s.para.sb = value;
            touchParagraphProps();
            return;
        case Word::Sa:
            s.para.sa = value;
            touchParagraphProps();
            return;
        case Word::Tqr:
            // The tab type applies only to the next \tx.
            s.para.nextTab = QTextOption::RightTab;
            return;
        case Word::Tqc:
            s.para.nextTab = QTextOption::CenterTab;
            return;
        case Word::Tqdec:
            s.para.nextTab = QTextOption::DelimiterTab;
            return;
        case Word::Tx:
            // Bounded: a tab stop list is short in any real document.
            if (s.para.tabs.size() < 64) {
                QTextOption::Tab tab;
                tab.position = std::clamp(value, 0, 31680) / kTwipsPerPoint;
                tab.type = s.para.nextTab;
                if (tab.type == QTextOption::DelimiterTab)
                    tab.delimiter = QLatin1Char('.');
                s.para.tabs.append(tab);
            }
            s.para.nextTab = QTextOption::LeftTab;
            touchParagraphProps();
            return;
        // The end of a table row ends a paragraph, and each cell ends with a tab, so a table reads
        // as one tab-separated line per row.
        case Word::Par:
        case Word::Row:
            paragraphBreak();
            return;
        case Word::Line:
            emitChar(QChar::LineSeparator);
            return;
        case Word::Tab:
        case Word::Cell:
            emitChar('\t');
            return;
        case Word::EmDash:
            emitChar(0x2014);
            return;
        case Word::EnDash:
            emitChar(0x2013);
            return;
        case Word::EmSpace:
            emitChar(0x2003);
            return;
        case Word::EnSpace:
            emitChar(0x2002);
            return;
        case Word::Bullet:
            emitChar(0x2022);
            return;
        case Word::LQuote:
            emitChar(0x2018);
            return;
        case Word::RQuote:
            emitChar(0x2019);
            return;
        case Word::LDblQuote:
            emitChar(0x201C);
            return;
        case Word::RDblQuote:
            emitChar(0x201D);
            return;
        case Word::Zwj:
            emitChar(0x200D);
            return;
        case Word::Zwnj:
            emitChar(0x200C);
            return;
        // Already handled before the switch; this case keeps the switch complete.
        case Word::Bin:
            return;
        }
    }

    // --- text ---

    // By the name alone, which the text keeps and is written with again: a symbol character set
    // under another name only has its bullet read as one (in decode()).
    static void updateSymbolFont(FontDef& font) { font.symbol = symbolFontNamed(font.name); }

    // A negative id means the document's default font. The pointer refers into m_fonts, so it is
    // used before any other font entry is added.
    const FontDef* fontDef(int id) const
    {
        const auto it = m_fontIds.constFind(id < 0 ? m_defaultFont : id);
        return it == m_fontIds.constEnd() ? nullptr : &m_fonts[size_t(*it)];
    }

    // Text in a symbol font, or Word's private-use copies of symbol characters in any font, as
    // the characters they show: "•" rather than "·" or U+F0B7.
    static QString withSymbolsMapped(QString text, SymbolFont font)
    {
        // Only in a symbol font are the low codes pictures. In any other font only the private-use
        // block is mapped, U+F0B7 directly to a bullet and the rest through the Wingdings table. A
        // character with no known meaning is left as it is.
        for (QChar& c : text) {
            const char16_t code = c.unicode();
            char16_t meaning = 0;
            if (font != SymbolFont::none)
                meaning = symbolMeaning(font, code);
            else if (code >= 0xF020 && code <= 0xF0FF)
                meaning = code == 0xF0B7 ? char16_t(0x2022) : symbolMeaning(SymbolFont::wingdings, code);
            if (meaning != 0)
                c = QChar(meaning);
        }
        return text;
    }

    // Where text is the person's: the body, footnotes and list markers.
    static bool isTextDest(Dest dest) { return dest == Dest::Body || dest == Dest::Footnote || dest == Dest::ListText; }

    // Code pages whose bytes below 0x80 always stand for ASCII (not the ISO-2022 family,
    // whose escape sequences are ASCII bytes too).
    static bool asciiCompatible(int codepage)
    {
        // The code pages for which QString::fromLatin1 reads pure ASCII bytes correctly.
        return (codepage >= 1250 && codepage <= 1258) || (codepage >= 28591 && codepage <= 28605)
            || codepage == 874 || codepage == 932 || codepage == 936 || codepage == 949 || codepage == 950
            || codepage == 10000 || codepage == 437 || codepage == 850 || codepage == 65001 || codepage == 20127;
    }

    // Most text is ASCII (or Latin-1 in Windows-1252), which needs no converter.
    static bool readsAsLatin1(const QByteArray& bytes, int codepage)
    {
        // ASCII bytes read the same under every such code page. Windows-1252 also matches Latin-1
        // above 0x9F, so its text needs a converter only when a byte falls in 0x80 to 0x9F.
        if (!asciiCompatible(codepage))
            return false;
        const auto high = [](char c) { return (uchar(c) & 0x80) != 0; };
        const auto control = [](char c) { return uchar(c) >= 0x80 && uchar(c) < 0xA0; };
        return std::none_of(bytes.begin(), bytes.end(), high)
            || (codepage == 1252 && std::none_of(bytes.begin(), bytes.end(), control));
    }

    QString decode(const QByteArray& bytes, int codepage)
    {
        // The symbol character set takes its bytes as Latin-1, with the middle dot read as a
        // bullet.
        if (codepage == kSymbolCodepage) {
            QString text = QString::fromLatin1(bytes);
            text.replace(QChar(0xB7), QChar(0x2022));
            return text;
        }
        if (readsAsLatin1(bytes, codepage))
            return QString::fromLatin1(bytes);
        // One decoder per code page, kept for the whole document. It is stateless, so each flush
        // decodes on its own.
        auto it = m_decoders.find(codepage);
        if (it == m_decoders.end()) {
            auto decoder = std::make_unique<QStringDecoder>(decoderName(codepage).constData(),
                                                            QStringConverter::Flag::Stateless);
            // A code page unknown to Qt falls back to Windows-1252; if even that is not available,
            // the bytes are read as Latin-1.
            if (!decoder->isValid())
                decoder = std::make_unique<QStringDecoder>("windows-1252", QStringConverter::Flag::Stateless);
            it = m_decoders.emplace(codepage, std::move(decoder)).first;
        }
        if (!it->second->isValid())
            return QString::fromLatin1(bytes);
        return it->second->decode(bytes);
    }

    void flushBytes()
    {
        // The bytes stay held while there is no group to decode them for.
        if (m_bytes.isEmpty() || m_stack.empty())
            return;
        const State& s = top();
        int codepage = 0;
        // A font table name is decoded with the code page of its own entry. Level text has no font
        // of its own and uses the document's code page, so its number placeholders come through as
        // raw values.
        if (s.dest == Dest::FontTable && s.fontEntry >= 0) {
            codepage = m_fonts[size_t(s.fontEntry)].codepage;
        } else if (s.dest != Dest::LevelText) {
            if (const FontDef* font = fontDef(s.chars.font)) {
                if (font->symbol != SymbolFont::none && isTextDest(s.dest)) {
                    // A symbol font's bytes are its own codes, whatever the code page.
                    const QString text = withSymbolsMapped(QString::fromLatin1(m_bytes), font->symbol);
                    m_bytes.resize(0);
                    emitText(text);
                    return;
                }
                codepage = font->codepage;
            }
        }
        if (codepage == 0)
            codepage = m_docCodepage;
        // Body text that needs no converter goes straight into the run without becoming a string
        // of its own. resize(0) keeps the buffer's capacity for the next bytes.
        if (s.dest == Dest::Body && readsAsLatin1(m_bytes, codepage)) {
            appendBodyLatin1(m_bytes);
            m_bytes.resize(0);
            return;
        }
        const QString text = decode(m_bytes, codepage);
        m_bytes.resize(0);
        emitText(text);
    }

    void emitChar(char16_t c)
    {
        // Bytes read before the character go in first, so the order is kept.
        flushBytes();
        emitText(QString(QChar(c)));
    }

    void emitCodePoint(int code)
    {
        // A value outside Unicode becomes U+FFFD, and one above U+FFFF becomes a surrogate pair.
        if (code < 0 || code > 0x10FFFF)
            code = QChar::ReplacementCharacter;
        if (code > 0xFFFF) {
            const char32_t ucs4 = char32_t(code);
            emitText(QString::fromUcs4(&ucs4, 1));
            return;
        }
        QString text = QString(QChar(char16_t(code)));
        // Only codes a symbol font could mean, below 0x100 or in the private-use block, are
        // mapped, and only where text is the person's.
        if (!m_stack.empty() && isTextDest(top().dest) && (code < 0x100 || (code >= 0xF020 && code <= 0xF0FF))) {
            const FontDef* font = fontDef(top().chars.font);
            text = withSymbolsMapped(std::move(text), font ? font->symbol : SymbolFont::none);
        }
        emitText(text);
    }

    void emitText(const QString& text)
    {
        if (m_stack.empty() || text.isEmpty())
            return;
        State& s = top();
        switch (s.dest) {
        case Dest::Body:
            appendBody(text);
            break;
        case Dest::Footnote:
            appendFootnote(text);
            break;
        case Dest::FontTable:
            m_charFormats.clear();
            // The entry's name runs up to the first ';' and stops at 256 characters; text after
            // the ';' is ignored. Spaces around the name are trimmed where it is used. Cached
            // formats are dropped because the names they took may have changed.
            if (s.fontEntry >= 0) {
                FontDef& font = m_fonts[size_t(s.fontEntry)];
                for (const QChar c : text) {
                    if (c == QLatin1Char(';'))
                        font.named = true;
                    else if (!font.named && font.name.size() < 256)
                        font.name += c;
                }
                // Decided from the name as it stands, which is also the name the text gets.
                updateSymbolFont(font);
            }
            break;
        // These are read again for every paragraph or link that uses them: kept short.
        case Dest::LevelText:
            // The list and level indices are valid here, since LevelText is set only inside a
            // level of a list.
            appendCapped(m_lists[size_t(s.list)].levels[size_t(s.level)].text, text, 256);
            break;
        case Dest::LevelMarker:
            appendCapped(m_lists[size_t(s.list)].levels[size_t(s.level)].marker, text, 256);
            break;
        case Dest::ListText:
            appendCapped(m_listText, text, 256);
            break;
        case Dest::FieldInst:
            if (s.field >= 0)
                appendCapped(m_fields[size_t(s.field)], text, 65536);
            break;
        default:
            break;
        }
    }

    static void appendCapped(QString& to, const QString& text, qsizetype cap)
    {
        // The text is cut so that the total never exceeds the cap: with a cap of 256 and 250
        // characters held, 6 of a 10-character text are added.
        if (to.size() < cap)
            to += QStringView(text).first(std::min(text.size(), cap - to.size()));
    }

    // Text as the writer can write it again: tabs and line breaks, no other control characters.
    static QString cleaned(const QString& text)
    {
        const auto kept = [](QChar c) {
            const char16_t u = c.unicode();
            return u == '\t' || (u >= 0x20 && u != QChar::ParagraphSeparator && u != QChar::ObjectReplacementCharacter
                                 && u != 0xFEFF);
        };
        // Usually nothing to clean: the text is shared, not copied.
        if (std::all_of(text.begin(), text.end(), kept))
            return text;
        QString clean;
        clean.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Line breaks of any kind become line separators within the paragraph. All other
            // control characters, U+FFFC and U+FEFF are dropped.
            if (u == '\t' || u == QChar::LineSeparator)
                clean += c;
            else if (u == '\n' || u == '\r' || u == QChar::ParagraphSeparator)
                clean += QChar(QChar::LineSeparator);
            else if (u >= 0x20 && u != QChar::ObjectReplacementCharacter && u != 0xFEFF)
                clean += c;
        }
        return clean;
    }

    void appendFootnote(const QString& text)
    {
        const State& s = top();
        // Hidden text is dropped, and text with no footnote open has nowhere to go.
        if (s.chars.hidden || m_footnotes.empty())
            return;
        QString clean = cleaned(text);
        if (clean.isEmpty())
            return;
        // The note's number and its text are apart, however the file wrote them.
        if (std::exchange(m_footnoteNumberEnds, false) && !clean.front().isSpace())
            clean.prepend(QLatin1Char(' '));
        std::vector<FootnoteRun>& runs = m_footnotes.back();
        // A run grows while the properties stay the same, and a change starts a new one.
        if (!runs.empty() && runs.back().chars == s.chars)
            runs.back().text += clean;
        else
            runs.push_back({clean, s.chars});
    }

    void appendBody(const QString& text)
    {
        const State& s = top();
        if (s.chars.hidden)
            return;
        const QString clean = cleaned(text);
        if (clean.isEmpty())
            return;
        // A change of properties ends the pending run, which goes into the document with its own
        // format.
        if (!(m_runChars == s.chars)) {
            flushRun();
            m_runChars = s.chars;
        }
        m_runText += clean;
        // Recording the paragraph's properties here lets finish() format a last paragraph that has
        // no \par.
        touchParagraph();
    }

    // Body text as appendBody() takes it, without a string of its own: most of a document.
    void appendBodyLatin1(const QByteArray& bytes)
    {
        const State& s = top();
        if (s.chars.hidden)
            return;
        // Below U+0100, cleaning only concerns control characters.
        const auto control = [](char c) { return uchar(c) < 0x20 && c != '\t'; };
        // Any control byte sends the text through appendBody, which cleans it. Bytes from 0x80 up
        // are Latin-1 here, since flushBytes checked readsAsLatin1.
        if (std::any_of(bytes.begin(), bytes.end(), control)) {
            appendBody(QString::fromLatin1(bytes));
            return;
        }
        if (!(m_runChars == s.chars)) {
            flushRun();
            m_runChars = s.chars;
        }
        m_runText += QLatin1StringView(bytes);
        touchParagraph();
    }

    // Formats are reused while the properties repeat: Qt then finds them in its format
    // collection without hashing them again, which is most of the cost of a long document.
    // Valid until the next call.
    const QTextCharFormat& charFormat(const CharProps& props)
    {
        // The cache holds at most 16 formats, searched in order; when it is full, the oldest is
        // dropped.
        for (const auto& [cached, format] : m_charFormats) {
            if (cached == props)
                return format;
        }
        QTextCharFormat format = makeCharFormat(props);
        if (m_charFormats.size() >= 16)
            m_charFormats.erase(m_charFormats.begin());
        return m_charFormats.emplace_back(props, std::move(format)).second;
    }

    QTextCharFormat makeCharFormat(const CharProps& props) const
    {
        QTextCharFormat format;
        // A font that is not in the table, or that has an empty name, leaves the family unset.
        const auto it = m_fontIds.constFind(props.font < 0 ? m_defaultFont : props.font);
        if (it != m_fontIds.constEnd()) {
            const QString name = m_fonts[size_t(*it)].name.trimmed();
            if (!name.isEmpty())
                format.setFontFamilies({name});
        }
        // Half points become points: \fs21 is 10.5 points. The weight and the other traits are
        // always set, so plain text is plain even where the document around it is not.
        format.setFontPointSize(props.halfPoints / 2.0);
        format.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(props.italic);
        format.setFontUnderline(props.underline);
        format.setFontStrikeOut(props.strike);
        if (props.valign == 1)
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (props.valign == 2)
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        if (!props.href.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(props.href);
        }
        return format;
    }

    void flushRun()
    {
        if (m_runText.isEmpty())
            return;
        // The run keeps its own format and can span many paragraphs joined by canJoinBreak.
        m_appender->insertText(m_runText, charFormat(m_runChars));
        m_runText.resize(0); // keeps its capacity for the next run
    }

    // --- paragraphs ---

    void touchParagraph()
    {
        // These properties are the ones finish() applies to a last paragraph with no break after
        // it.
        m_paraSnapshot = top().para;
        m_paraTouched = true;
    }

    void touchParagraphProps()
    {
        // Paragraph properties set in a footnote or a table do not touch the body's paragraph.
        if (top().dest == Dest::Body)
            touchParagraph();
    }

    void paragraphBreak()
    {
        // A break inside a footnote becomes a line break, except before the footnote's first text.
        if (top().dest == Dest::Footnote) {
            // Paragraphs of one footnote stay one paragraph of the text, as lines.
            if (!m_footnotes.empty() && !m_footnotes.back().empty())
                appendFootnote(QString(QChar(QChar::LineSeparator)));
            return;
        }
        // Breaks in any other destination are dropped.
        if (top().dest != Dest::Body)
            return;
        // The separator stays in the run, so the whole run of paragraphs goes in with one
        // insertion.
        if (canJoinBreak()) {
            // Qt makes the block from the separator with the format of the block before it and
            // of the run, which is what this one needs: no call of its own for the break.
            m_runText += QChar(QChar::ParagraphSeparator);
            m_paraTouched = false;
            return;
        }
        // Otherwise the pending run goes in, the ending paragraph gets its own format, and a new
        // block is made for the next one.
        flushRun();
        const QTextCharFormat chars = charFormat(top().chars);
        // An empty paragraph made by the last break already has that break's format, which in a
        // run of empty paragraphs is this one's: the call into the document is then skipped.
        const bool madeWithChars = m_breakBlocks == m_doc->blockCount() && m_breakChars == chars;
        // A block length of 1 means the block holds only its separator: an empty paragraph takes
        // the format its text would have had.
        if (!madeWithChars && cursor().block().length() <= 1)
            cursor().setBlockCharFormat(chars);
        applyParagraph(top().para);
        // The next paragraph starts with the last plain one's format, which it most likely
        // keeps: then it needs no change of its own.
        m_blockHasLastPlainFormat = m_lastPlainPara.has_value();
        // The new block takes the last plain paragraph's format ahead of time; applyParagraph then
        // needs no call when the next paragraph matches it.
        m_appender->insertBlock(m_blockHasLastPlainFormat ? m_lastPlainFormat : QTextBlockFormat(), chars);
        m_breakChars = chars;
        m_breakBlocks = m_doc->blockCount();
        m_paraTouched = false;
        // List markers belong to one paragraph, so both flags start over with the next one.
        m_paraListText = false;
        m_paraEmptyListText = false;
    }

    // A break can go into the pending run when nothing about it differs from the run and from
    // the paragraph it ends: a plain paragraph like the last, ending in the format of its text.
    // Most of a long document is such paragraphs, and each call into the document costs.
    bool canJoinBreak() const
    {
        // The run must not already end with a break: two breaks in a row make an empty paragraph,
        // which needs its own call for its format. kMaxJoinedRun keeps the reused buffer from
        // growing. The paragraph must be plain, have no marker, and match both the last plain
        // paragraph and the block's preset format.
        const State& s = top();
        return !m_runText.isEmpty() && m_runText.back() != QChar::ParagraphSeparator
            && m_runText.size() < kMaxJoinedRun && m_runChars == s.chars && m_blockHasLastPlainFormat
            && !m_paraListText && !m_paraEmptyListText && !listKey(s.para) && m_lastPlainPara
            && *m_lastPlainPara == s.para;
    }

    void finish()
    {
        flushBytes();
        flushRun();
        // A last paragraph without \par still gets its properties. A block made by the last break
        // but never filled loses the format given to it ahead of time.
        if (m_paraTouched)
            applyParagraph(m_paraSnapshot);
        else if (m_blockHasLastPlainFormat)
            cursor().setBlockFormat(QTextBlockFormat());
        appendFootnotes();
    }

    void appendFootnotes()
    {
        for (std::vector<FootnoteRun>& runs : m_footnotes) {
            // Leading and trailing space and breaks are layout, not text.
            while (!runs.empty()) {
                QString& first = runs.front().text;
                qsizetype n = 0;
                while (n < first.size() && (first[n].isSpace() || first[n] == QChar::LineSeparator))
                    ++n;
                first.remove(0, n);
                if (!first.isEmpty())
                    break;
                runs.erase(runs.begin());
            }
            while (!runs.empty()) {
                QString& last = runs.back().text;
                while (!last.isEmpty() && (last.back().isSpace() || last.back() == QChar::LineSeparator))
                    last.chop(1);
                if (!last.isEmpty())
                    break;
                runs.pop_back();
            }
            if (runs.empty())
                continue;
            // Each footnote becomes a paragraph of its own after the body. An empty document
            // reuses its first block instead, with a default format.
            if (!m_doc->isEmpty() || cursor().block().length() > 1)
                cursor().insertBlock(QTextBlockFormat(), charFormat(runs.front().chars));
            else
                cursor().setBlockFormat(QTextBlockFormat());
            for (const FootnoteRun& run : runs)
                cursor().insertText(run.text, charFormat(run.chars));
        }
    }

    void applyParagraph(const ParaProps& p)
    {
        // Most paragraphs of a long document look alike: reuse the last plain one's format.
        if (!listKey(p) && m_lastPlainPara && *m_lastPlainPara == p) {
            // The block may already have this format from its break; otherwise it is set, and
            // nothing else has to be built.
            if (!m_blockHasLastPlainFormat)
                cursor().setBlockFormat(m_lastPlainFormat);
            return;
        }
        QTextBlockFormat format;
        if (p.align != Qt::AlignLeft)
            format.setAlignment(p.align);
        // Twips are clamped to 22 inches and turned into points: \li720 is a left margin of 36
        // points.
        const auto points = [](int twips) { return std::clamp(twips, -31680, 31680) / kTwipsPerPoint; };
        if (p.li != 0)
            format.setLeftMargin(points(p.li));
        if (p.fi != 0)
            format.setTextIndent(points(p.fi));
        if (p.ri != 0)
            format.setRightMargin(points(p.ri));
        if (p.sb != 0)
            format.setTopMargin(points(p.sb));
        if (p.sa != 0)
            format.setBottomMargin(points(p.sa));
        if (!p.tabs.isEmpty())
            format.setTabPositions(p.tabs);

        const std::optional<std::pair<int, int>> key = listKey(p);
        if (!key) {
            // Only plain paragraphs serve as the format that later paragraphs reuse.
            m_lastPlainPara = p;
            m_lastPlainFormat = format;
        }
        const std::optional<ListStyle> list = key ? listStyleFor(p) : std::nullopt;
        if (list) {
            std::array<int, 9>& numbers = m_itemNumbers.try_emplace(key->first).first->second;
            const int level = key->second;
            // A level's number is 0 until its first item, which takes the level's start number;
            // every later item adds one, and deeper levels start over. With items at levels 0, 0,
            // 1, 0 and a start of 1, they are numbered 1, 2, 1, 3, and a level 1 item after that
            // is 1 again.
            numbers[size_t(level)] = numbers[size_t(level)] == 0 ? list->startAt : numbers[size_t(level)] + 1;
            std::fill(numbers.begin() + level + 1, numbers.end(), 0);
            // An old-style list whose first marker came as text gets its later markers as text
            // too: such files give only the first item's.
            const bool oldStyle = !listDefFor(p.ls);
            // A marker is made here only when none came as text and the level shows one. That
            // happens after a \listtext group holding only spacing, or in an old-style list that
            // had its marker as text earlier.
            if (!m_paraListText && list->visible
                && (m_paraEmptyListText || (oldStyle && m_textMarkerLists.contains(key->first)))) {
                // The marker goes in at the start of the block, before the paragraph's text.
                QTextCursor start(cursor().block());
                QTextCharFormat markerFormat = m_paraListTextFormat;
                if (!m_paraEmptyListText) {
                    // The character before the cursor gives its format, so one step on takes the
                    // format of the paragraph's first character.
                    QTextCursor first(start);
                    first.movePosition(QTextCursor::NextCharacter);
                    markerFormat = first.charFormat();
                }
                // As for markers that come as text: no control characters, which the writer
                // could not keep.
                QString marker = RichTextLists::markerText(list->markerFormat, numbers[size_t(level)]);
                marker.removeIf([](QChar c) {
                    return c.unicode() < 0x20 || c == QChar::ObjectReplacementCharacter || c.unicode() == 0xFEFF;
                });
                start.insertText(QLatin1Char('\t') + marker + QLatin1Char('\t'), markerFormat);
                m_paraListText = true;
            }
            // Later paragraphs of this list then also get their markers as text.
            if (m_paraListText)
                m_textMarkerLists.insert(key->first);
        }
        // A paragraph whose marker arrived as text must not get a second, drawn one.
        if (list && m_paraListText) {
            // The editor's list properties replace a Qt list: tab stops for the marker when the
            // paragraph gave none, the marker format, and the level only when it is nested, since
            // levelOf reads a missing level as 0.
            if (p.tabs.isEmpty())
                format.setTabPositions(markerTabs(points(p.li), points(p.fi)));
            format.setProperty(RichText::listMarkerFormatProperty, list->markerFormat);
            if (key->second > 0)
                format.setProperty(RichText::listLevelProperty, key->second);
        }
        // The block format is set before the block is added to a list, since setting it afterwards
        // would replace the list it joined.
        cursor().setBlockFormat(format);
        // A paragraph with a marker as text must stay out of a QTextList, or Qt would draw a
        // second marker.
        if (!list || m_paraListText)
            return;
        // One QTextList per list and level: the first paragraph creates it and later ones join it,
        // even with other paragraphs between them.
        const auto it = m_textLists.find(*key);
        if (it != m_textLists.end())
            it->second->add(cursor().block());
        else
            m_textLists.emplace(*key, cursor().createList(list->format));
    }

    // Word and LibreOffice write a marker's paragraph without tab stops: their hanging indent
    // serves as one. Qt's default stops are far wider, which would set the marker and its text
    // wide apart; they are laid out as the editor's own list paragraphs instead, the marker a
    // little in from the first line's start and the text at the hanging indent.
    static QList<QTextOption::Tab> markerTabs(qreal left, qreal firstLine)
    {
        // Without a hanging indent the stops are those of the editor's own list paragraphs: a left
        // margin of 36 gives stops at 44 and 64. With \li720\fi-360 (36 and -18 points) the first
        // line starts at 18, the lead is min(8, 18 / 8) = 2.25, and the stops fall at 20.25 and
        // 36.
        const qreal start = std::max<qreal>(0, left + firstLine);
        if (firstLine >= 0)
            return {QTextOption::Tab(start + RichTextLists::firstTabStop, QTextOption::LeftTab),
                    QTextOption::Tab(start + RichTextLists::headIndent, QTextOption::LeftTab)};
        // Imported hanging indents are narrower than the editor's own: a smaller lead keeps room
        // for a number.
        const qreal lead = std::min(RichTextLists::firstTabStop, (left - start) / 8);
        return {QTextOption::Tab(start + lead, QTextOption::LeftTab), QTextOption::Tab(left, QTextOption::LeftTab)};
    }

    std::optional<std::pair<int, int>> listKey(const ParaProps& p) const
    {
        // A \ls that no list table describes leaves the paragraph to its old-style description.
        if (p.ls > 0 && (p.pnStyle == 0 || listDefFor(p.ls)))
            return std::make_pair(p.ls, p.ilvl);
        if (p.pnStyle != 0)
            return std::make_pair(-100 + p.pnStyle, p.pnLevel); // apart from every \ls number
        return std::nullopt;
    }

    const ListDef* listDefFor(int ls) const
    {
        // Both links must exist, from \ls to the override and from its \listid to a list; if
        // either is missing the paragraph has no list table entry.
        const auto override = m_overrideByLs.constFind(ls);
        if (override == m_overrideByLs.constEnd())
            return nullptr;
        const auto list = m_listById.constFind(m_overrides[size_t(*override)].listId);
        return list == m_listById.constEnd() ? nullptr : &m_lists[size_t(*list)];
    }

    struct ListStyle
    {
        QTextListFormat format;
        QString markerFormat;
        int startAt = 1;
        // False for a level that shows no marker (no number, no bullet character).
        bool visible = true;
    };

    static ListStyle withMarkerFormat(const QTextListFormat& format)
    {
        // A format with no suffix of its own gets a full stop; bullets drop prefix and suffix in
        // markerFormatOf.
        const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix)
            ? format.numberSuffix() : QStringLiteral(".");
        return {format, markerFormatOf(format.style(), format.numberPrefix(), suffix)};
    }

    std::optional<ListStyle> listStyleFor(const ParaProps& p) const
    {
        QTextListFormat format;
        const ListDef* list = p.ls > 0 ? listDefFor(p.ls) : nullptr;
        // Old-style lists have no table entry: their style, level and start number come from the
        // paragraph itself.
        if (!list && p.pnStyle != 0) {
            format.setStyle(QTextListFormat::Style(p.pnStyle));
            format.setIndent(p.pnLevel + 1);
            ListStyle result = withMarkerFormat(format);
            result.startAt = p.pnStart;
            return result;
        }
        if (!list)
            return std::nullopt;
        // Without \tovraindent the indent follows the level: level 0 is indent 1.
        format.setIndent(list->indent >= 0 ? list->indent : p.ilvl + 1);
        if (list->levels.empty()) {
            format.setStyle(QTextListFormat::ListDisc);
            return withMarkerFormat(format);
        }
        // A level past the list's last takes the last one: level 5 of a list with 3 levels uses
        // the third.
        const LevelDef& level = list->levels[std::min<size_t>(size_t(p.ilvl), list->levels.size() - 1)];

        // Level text: a length character, then text with the level numbers as characters 0..8.
        QString text = level.text;
        // "{\leveltext\'02\'00.;}" becomes "\x00." here: the ';' and the length character are
        // dropped, leaving the placeholder for the level 0 number and a full stop.
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        if (!text.isEmpty())
            text.remove(0, 1);
        // nfc 255 shows nothing. Any other level shows a marker only when its text has a printable
        // character or a number placeholder.
        const bool visible = level.nfc != 255
            && std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0x20 || c.unicode() < 9; });

        QTextListFormat::Style style;
        // Any number format not listed is read as decimal.
        switch (level.nfc) {
        case 0: style = QTextListFormat::ListDecimal; break;
        case 1: style = QTextListFormat::ListUpperRoman; break;
        case 2: style = QTextListFormat::ListLowerRoman; break;
        case 3: style = QTextListFormat::ListUpperAlpha; break;
        case 4: style = QTextListFormat::ListLowerAlpha; break;
        case 23:
        case 255: style = bulletStyleFor(text); break;
        default: style = QTextListFormat::ListDecimal; break;
        }
        const qsizetype open = level.marker.indexOf(QLatin1Char('{'));
        const qsizetype close = level.marker.indexOf(QLatin1Char('}'), open + 1);
        // A Cocoa name in the \levelmarker replaces the style the number format gave.
        if (open >= 0 && close > open) {
            if (const auto named = styleForCocoaName(QStringView(level.marker).sliced(open + 1, close - open - 1)))
                style = *named;
        }
        format.setStyle(style);

        if (style != QTextListFormat::ListDisc && style != QTextListFormat::ListCircle
            && style != QTextListFormat::ListSquare) {
            // The prefix is the text before the first placeholder and the suffix the text after
            // the last, so "(\x00)" gives "(" and ")", and "\x00.\x01." gives "" and "." with the
            // text between the numbers dropped.
            qsizetype first = -1;
            qsizetype last = -1;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i].unicode() < 9) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            if (first >= 0) {
                const QString prefix = text.left(first);
                const QString suffix = text.mid(last + 1);
                if (!prefix.isEmpty())
                    format.setNumberPrefix(prefix);
                // A suffix of "." is left unset, since withMarkerFormat supplies one. An empty
                // suffix is set, so "\x00" gives "{decimal}" without a full stop.
                if (suffix != QLatin1String("."))
                    format.setNumberSuffix(suffix);
            }
        }
        ListStyle result = withMarkerFormat(format);
        result.startAt = level.startAt;
        result.visible = visible;
        // Cocoa names the format itself; keep its words for the editor.
        if (open >= 0 && close > open)
            result.markerFormat = level.marker.trimmed();
        return result;
    }

    // The document is built here and handed to the caller at the end of read().
    std::unique_ptr<QTextDocument> m_doc;
    QTextCursor m_cursor;
    // Runs of text and plain paragraph breaks, the bulk of a document, go in through this;
    // anything else reaches the document through cursor(), which the appender puts in place.
    std::optional<DocumentAppender> m_appender;

    // Every change to the document outside the appender goes through this cursor, so it stays
    // where the appender expects it.
    QTextCursor& cursor() { return m_appender->cursor(); }
    // The read position and the end of the data; they point into the caller's bytes only during
    // read().
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    // Set when the outermost group closes.
    bool m_done = false;
    // Set by \* and cleared by whatever comes next.
    bool m_ignorable = false;
    // True from a '{' until the next token other than \*.
    bool m_groupStart = false;
    int m_skip = 0;
    // How many groups are open past the depth limit.
    int m_overflow = 0;
    std::vector<State> m_stack;
    // Text bytes not yet decoded, kept until the properties they were read under change.
    QByteArray m_bytes;
    // Windows-1252 unless the document names another code page.
    int m_docCodepage = 1252;
    int m_defaultFont = 0;
    // Created on first use of each code page.
    std::unordered_map<int, std::unique_ptr<QStringDecoder>> m_decoders;

    // Font entries in the order the table defines them; m_fontIds maps a font number to its index.
    std::vector<FontDef> m_fonts;
    QHash<int, int> m_fontIds;
    // Lists and overrides in table order; the lookups below map \ls and \listid numbers to their
    // indices.
    std::vector<ListDef> m_lists;
    std::vector<OverrideDef> m_overrides;
    // Lookups by number, so that many lists cannot make every paragraph slow.
    QHash<int, int> m_overrideByLs;
    QHash<int, int> m_listById;
    // Each field's instruction text, capped at 65536 characters.
    std::vector<QString> m_fields;
    struct FootnoteRun
    {
        QString text;
        CharProps chars;
    };
    // One list of runs per footnote, in the order they came.
    std::vector<std::vector<FootnoteRun>> m_footnotes;
    bool m_footnoteNumberEnds = false; // the footnote's text so far ends with its number
    // The current paragraph's \listtext, capped at 256 characters.
    QString m_listText;
    // The Qt list of each list and level, for paragraphs whose markers Qt draws.
    std::map<std::pair<int, int>, QTextList*> m_textLists;

    // The pending body run and the properties it was read under; its text may span several joined
    // paragraphs.
    CharProps m_runChars;
    QString m_runText;
    // The properties of the paragraph that last had content, for finish().
    ParaProps m_paraSnapshot;
    // Whether the current paragraph has content or properties of its own since the last break.
    bool m_paraTouched = false;
    // Whether the current paragraph already has its marker as text (or an empty \listtext group
    // stood for it).
    bool m_paraListText = false;
    // Whether the paragraph's \listtext held only spacing, so its marker is made from the list
    // table.
    bool m_paraEmptyListText = false;
    // The formats cached by charFormat().
    std::vector<std::pair<CharProps, QTextCharFormat>> m_charFormats;
    // The last plain paragraph's properties and, in m_lastPlainFormat, its format;
    // m_blockHasLastPlainFormat tells whether the current block was made with that format.
    std::optional<ParaProps> m_lastPlainPara;
    bool m_blockHasLastPlainFormat = false;
    // The character format of the last paragraph break and the block count it left.
    QTextCharFormat m_breakChars;
    int m_breakBlocks = -1;
    QTextBlockFormat m_lastPlainFormat;
    // The format for a marker made from the list table, taken from the \listtext group that held
    // only spacing.
    QTextCharFormat m_paraListTextFormat;
    // Item numbers per list and level, for markers made from the list table.
    std::map<int, std::array<int, 9>> m_itemNumbers;
    // Lists some of whose paragraphs had their marker as text.
    QSet<int> m_textMarkerLists;
};

} // namespace

// Each call uses a reader of its own, so calls never share state.
std::unique_ptr<QTextDocument> parseRtf(const QByteArray& data)
{
    return RtfReader().read(data);
}

} // namespace RichText::detail
