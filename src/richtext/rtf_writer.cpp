#include "richtext/rtf_writer.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include "richtext/rich_text.h"
#include "richtext/rich_text_lists.h"
#include "richtext/rich_text_support.h"

namespace RichText::detail {

namespace {

constexpr size_t kMaxNumberedRuns = 1000;

struct RunProps
{
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int valign = 0; // 0 baseline, 1 superscript, 2 subscript

    bool operator==(const RunProps&) const = default;
};

// One level of a list as written to the list table.
struct LevelEntry
{
    QTextListFormat::Style style = QTextListFormat::ListDisc;
    QString prefix;
    QString suffix;
    QString markerFormat = QStringLiteral("{disc}"); // Cocoa's syntax: "{disc}", "{decimal}."
    int startAt = 1;
};

// One list: Qt's lists have one format at every level; the editor's stored markers set
// each level from the paragraphs at that level.
struct ListEntry
{
    std::array<LevelEntry, 9> levels;
    std::array<bool, 9> used{};
    // The number readers give the last item at each level; 0 before the first.
    std::array<int, 9> counters{};
    int indent = 1;
};

LevelEntry entryOf(const QTextListFormat& format)
{
    LevelEntry entry;
    entry.style = isBullet(format.style()) || namesOf(format.style()).style == format.style()
        ? format.style() : QTextListFormat::ListDisc;
    entry.prefix = format.numberPrefix();
    entry.suffix = format.hasProperty(QTextFormat::ListNumberSuffix) ? format.numberSuffix()
                                                                      : QStringLiteral(".");
    entry.markerFormat = markerFormatOf(entry.style, entry.prefix, entry.suffix);
    return entry;
}

LevelEntry entryOf(const QString& markerFormat)
{
    LevelEntry entry;
    entry.markerFormat = markerFormat;
    if (std::optional<MarkerFormatParts> parts = markerFormatParts(markerFormat)) {
        entry.style = parts->style;
        entry.prefix = std::move(parts->prefix);
        entry.suffix = std::move(parts->suffix);
    }
    return entry;
}

class RtfWriter final
{
public:
    explicit RtfWriter(const QTextDocument& doc)
        : m_doc(doc)
        , m_base(doc.defaultFont())
    {
        fontIndex(familyOf(m_base));
    }

    QByteArray write()
    {
        bool first = true;
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next()) {
            if (!first)
                m_body += "\\par\n";
            first = false;
            writeBlock(block);
        }

        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i) {
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
            appendEscaped(out, m_fonts[i]);
            out += ";}";
        }
        out += "}\n";
        if (!m_lastItemStyle.isEmpty())
            out += "{\\stylesheet{\\s0 Normal;}{\\s1" + m_lastItemStyle + " List Item;}}\n";
        writeListTables(out);
        out += m_body;
        out += "}\n";
        return out;
    }

private:
    struct BlockList
    {
        int id = 0; // 0: not a list paragraph
        int level = 0;
        bool storedMarker = false;
    };

    static QString familyOf(const QFont& font)
    {
        const QStringList families = font.families();
        return families.isEmpty() ? font.family() : families.first();
    }

    int fontIndex(const QString& family)
    {
        const auto it = m_fontIds.constFind(family);
        if (it != m_fontIds.constEnd())
            return *it;
        const int id = int(m_fonts.size());
        m_fonts.append(family);
        m_fontIds.insert(family, id);
        return id;
    }

    // What a run of a format writes. A document has few formats and many runs: each format is
    // looked at once, by its index in the document.
    struct FormatEntry
    {
        bool known = false;
        bool image = false;
        RunProps props;
        QString href;
    };

    const FormatEntry& formatEntry(int index, const QTextFragment& fragment)
    {
        if (index < 0 || index >= 1 << 20) {
            m_scratch = FormatEntry{};
            fill(m_scratch, fragment.charFormat());
            return m_scratch;
        }
        if (size_t(index) >= m_formats.size())
            m_formats.resize(size_t(index) + 1);
        FormatEntry& entry = m_formats[size_t(index)];
        if (!entry.known)
            fill(entry, fragment.charFormat());
        return entry;
    }

    void fill(FormatEntry& entry, const QTextCharFormat& format)
    {
        entry.known = true;
        entry.image = format.isImageFormat();
        if (entry.image)
            return;
        entry.props = propsOf(format);
        if (format.isAnchor())
            entry.href = format.anchorHref();
    }

    RunProps propsOf(const QTextCharFormat& format)
    {
        const QFont font = format.font().resolve(m_base);
        RunProps props;
        props.font = fontIndex(familyOf(font));
        double points = font.pointSizeF();
        if (points <= 0 && font.pixelSize() > 0)
            points = font.pixelSize() * 0.75;
        if (points <= 0)
            points = 12;
        props.halfPoints = qRound(std::clamp(points * 2, double(kMinHalfPoints), double(kMaxHalfPoints)));
        props.bold = font.weight() >= QFont::DemiBold;
        props.italic = font.italic();
        props.underline = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
        props.strike = font.strikeOut();
        switch (format.verticalAlignment()) {
        case QTextCharFormat::AlignSuperScript:
            props.valign = 1;
            break;
        case QTextCharFormat::AlignSubScript:
            props.valign = 2;
            break;
        default:
            break;
        }
        return props;
    }

    // Control words that take `current` to `wanted`; ends with the delimiting space when any.
    static void writeDiff(QByteArray& out, RunProps& current, const RunProps& wanted)
    {
        const qsizetype start = out.size();
        if (wanted.font != current.font)
            out += "\\f" + QByteArray::number(wanted.font);
        if (wanted.halfPoints != current.halfPoints)
            out += "\\fs" + QByteArray::number(wanted.halfPoints);
        if (wanted.bold != current.bold)
            out += wanted.bold ? "\\b" : "\\b0";
        if (wanted.italic != current.italic)
            out += wanted.italic ? "\\i" : "\\i0";
        if (wanted.underline != current.underline)
            out += wanted.underline ? "\\ul" : "\\ulnone";
        if (wanted.strike != current.strike)
            out += wanted.strike ? "\\strike" : "\\strike0";
        if (out.size() != start)
            out += ' ';
        const int valign = current.valign;
        current = wanted;
        current.valign = valign;
    }

    // A raised or lowered run is a group of its own: readers that keep the script on past a
    // paragraph's end (LibreOffice drops or moves the text then) or do not know \nosupersub
    // (pandoc) see it end with the run.
    void writeRun(const RunProps& props, QStringView text)
    {
        if (props.valign == 0) {
            writeDiff(m_body, m_state, props);
            appendEscaped(m_body, text);
            return;
        }
        m_body += props.valign == 1 ? "{\\super" : "{\\sub";
        RunProps inner = m_state;
        const qsizetype words = m_body.size();
        writeDiff(m_body, inner, props);
        if (m_body.size() == words)
            m_body += ' ';
        appendEscaped(m_body, text);
        m_body += '}';
    }

    // Qt lists are one RTF list each. The editor's paragraphs with stored markers form one
    // list per run of neighbours, its levels taken from the paragraphs, so that nesting and
    // numbers show in other programs as here; a run ends where a level changes its format.
    BlockList listOf(const QTextBlock& block)
    {
        BlockList result;
        const QTextBlockFormat format = block.blockFormat();
        const QString markerFormat = format.stringProperty(RichText::listMarkerFormatProperty);
        if (QTextList* list = block.textList()) {
            m_runListId = 0;
            const auto it = m_listIds.constFind(list);
            if (it != m_listIds.constEnd()) {
                result.id = *it;
            } else {
                ListEntry entry;
                entry.levels.fill(entryOf(list->format()));
                entry.used.fill(true);
                entry.indent = list->format().indent();
                m_entries.push_back(entry);
                result.id = int(m_entries.size());
                m_listIds.insert(list, result.id);
            }
            result.level = std::clamp(list->format().indent() - 1, 0, 8);
        } else if (!markerFormat.isEmpty()) {
            const int level = std::clamp(format.intProperty(RichText::listLevelProperty), 0, 8);
            const QString text = block.text();
            const qsizetype length = storedMarkerLength(text);
            const std::optional<int> number = length > 2
                ? RichTextLists::markerNumber(markerFormat, text.mid(1, length - 2)) : std::nullopt;
            if (m_runListId == 0 || !continuesRun(level, markerFormat, number)) {
                m_entries.emplace_back();
                m_runListId = int(m_entries.size());
            }
            ListEntry& entry = m_entries[size_t(m_runListId - 1)];
            if (!entry.used[size_t(level)]) {
                entry.used[size_t(level)] = true;
                entry.levels[size_t(level)] = entryOf(markerFormat);
                entry.levels[size_t(level)].startAt = number.value_or(1);
            }
            // Counted as readers count: a level goes on from its last item, deeper ones start again.
            int& counter = entry.counters[size_t(level)];
            counter = counter == 0 ? entry.levels[size_t(level)].startAt : counter + 1;
            std::fill(entry.counters.begin() + level + 1, entry.counters.end(), 0);
            m_runLevel = level;
            result.id = m_runListId;
            result.level = level;
            result.storedMarker = true;
        } else {
            m_runListId = 0;
        }
        return result;
    }

    // Whether a stored-marker paragraph goes on in the list of the paragraphs before it. It
    // starts a list of its own where a level changes its format, where its number is not the one
    // readers would count (a separate list, or one started again), and where a numbered level
    // comes back after deeper items: pandoc starts such a level again from its first number.
    bool continuesRun(int level, const QString& markerFormat, std::optional<int> number) const
    {
        const ListEntry& entry = m_entries[size_t(m_runListId - 1)];
        if (!entry.used[size_t(level)])
            return true;
        if (entry.levels[size_t(level)].markerFormat != markerFormat)
            return false;
        // Each list costs its table entry: a document of many short runs keeps to a bounded
        // table, its later runs numbered by their own markers only.
        if (!number || m_entries.size() >= kMaxNumberedRuns)
            return true;
        if (level < m_runLevel)
            return false;
        const int counter = entry.counters[size_t(level)];
        return (counter == 0 ? entry.levels[size_t(level)].startAt : counter + 1) == *number;
    }

    void writeParagraphProps(const QTextBlock& block, const BlockList& list)
    {
        const QTextBlockFormat format = block.blockFormat();
        m_body += "\\pard";
        const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            m_body += "\\qc";
        else if (align & Qt::AlignJustify)
            m_body += "\\qj";
        else if (align & (Qt::AlignRight | Qt::AlignTrailing))
            m_body += "\\qr";
        for (const QTextOption::Tab& tab : format.tabPositions()) {
            if (tab.type == QTextOption::RightTab)
                m_body += "\\tqr";
            else if (tab.type == QTextOption::CenterTab)
                m_body += "\\tqc";
            else if (tab.type == QTextOption::DelimiterTab)
                m_body += "\\tqdec";
            m_body += "\\tx" + QByteArray::number(toTwips(tab.position));
        }
        const auto twips = [&](const char* word, double points) {
            const int value = toTwips(points);
            if (value != 0)
                m_body += word + QByteArray::number(value);
        };
        twips("\\li", format.leftMargin());
        twips("\\fi", format.textIndent());
        twips("\\ri", format.rightMargin());
        twips("\\sb", format.topMargin());
        twips("\\sa", format.bottomMargin());
        if (list.id > 0) {
            // LibreOffice shows the document's last paragraph at its list's first level unless a
            // paragraph style gives the level as well.
            if (list.level > 0 && !block.next().isValid()) {
                m_lastItemStyle = "\\ls" + QByteArray::number(list.id) + "\\ilvl" + QByteArray::number(list.level);
                m_body += "\\s1";
            }
            m_body += "\\ls" + QByteArray::number(list.id);
            m_body += "\\ilvl" + QByteArray::number(list.level);
        }
        m_body += ' ';
    }

    void closeField()
    {
        if (m_openHref.isEmpty())
            return;
        m_body += "}}";
        m_state = m_fieldSaved;
        m_openHref.clear();
    }

    void openField(const QString& href)
    {
        // The target as it came, so that a relative or Windows path ("..\\x.doc") is the same
        // after any number of copies; only a quote would end the field's argument.
        QString target = href;
        target.replace(QLatin1Char('"'), QLatin1String("%22"));
        m_body += "{\\field{\\*\\fldinst{HYPERLINK \"";
        appendEscaped(m_body, target);
        m_body += "\"}}{\\fldrslt ";
        m_fieldSaved = m_state;
        m_openHref = href;
    }

    void writeBlock(const QTextBlock& block)
    {
        const BlockList list = listOf(block);
        writeParagraphProps(block, list);
        const QString text = block.text();
        qsizetype markerLength = 0;
        if (list.id > 0) {
            markerLength = storedMarkerLength(text);
            // Two tabs with nothing between them are text, not an empty marker, which readers
            // (this one too) fill in from the list; a stored-marker paragraph then says it has
            // no marker with an empty group.
            if (markerLength <= 2)
                markerLength = 0;
            if (markerLength > 0 || list.storedMarker) {
                // The stored marker goes where RTF keeps a list item's marker text: readers
                // that number lists themselves then do not show it twice.
                m_body += "{\\listtext";
                if (markerLength > 0) {
                    QTextCursor at(block);
                    at.setPosition(block.position() + 1);
                    RunProps inner = m_state;
                    writeDiff(m_body, inner, propsOf(at.charFormat()));
                    appendEscaped(m_body, QStringView(text).first(markerLength));
                }
                m_body += '}';
            }
        }

        bool wroteText = false;
        // A block's fragments follow each other without gaps: their places are counted here
        // rather than looked up in the document, which walks its tree for each.
        qsizetype end = 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const qsizetype start = end;
            end = start + fragment.length();
            const FormatEntry& format = formatEntry(fragment.charFormatIndex(), fragment);
            if (format.image)
                continue;
            const qsizetype from = std::max(start, markerLength);
            if (from >= end)
                continue;
            if (format.href != m_openHref) {
                closeField();
                if (!format.href.isEmpty())
                    openField(format.href);
            }
            writeRun(format.props, QStringView(text).sliced(from, end - from));
            wroteText = true;
        }
        closeField();
        // An empty paragraph still has a height, which comes from its own character format.
        if (!wroteText && markerLength == 0)
            writeDiff(m_body, m_state, propsOf(block.charFormat()));
    }

    void writeListTables(QByteArray& out) const
    {
        if (m_entries.empty())
            return;
        out += "{\\*\\listtable";
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const ListEntry& list = m_entries[i];
            const QByteArray id = QByteArray::number(qulonglong(i + 1));
            out += "\n{\\list\\listtemplateid" + id;
            // A level no paragraph uses takes the format of the nearest used level above it.
            const LevelEntry* inherited = nullptr;
            for (size_t level = 0; level < 9; ++level) {
                if (list.used[level]) {
                    inherited = &list.levels[level];
                    break;
                }
            }
            for (int level = 0; level < 9; ++level) {
                if (list.used[size_t(level)])
                    inherited = &list.levels[size_t(level)];
                const LevelEntry& entry = inherited ? *inherited : list.levels[0];
                const QByteArray nfc = QByteArray::number(namesOf(entry.style).nfc);
                out += "{\\listlevel\\levelnfc" + nfc + "\\levelnfcn" + nfc
                    + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat"
                    + QByteArray::number(list.used[size_t(level)] ? entry.startAt : 1) + "{\\*\\levelmarker ";
                appendEscaped(out, entry.markerFormat);
                out += '}';
                if (isBullet(entry.style)) {
                    out += "{\\leveltext\\'01";
                    appendEscaped(out, bulletCharacter(entry.style));
                    out += ";}{\\levelnumbers;}";
                } else {
                    // The level text counts its characters first; \\'0N stands for the number.
                    const qsizetype length = entry.prefix.size() + 1 + entry.suffix.size();
                    out += "{\\leveltext";
                    appendHexByte(out, int(std::min<qsizetype>(length, 255)));
                    appendEscaped(out, entry.prefix);
                    appendHexByte(out, level);
                    appendEscaped(out, entry.suffix);
                    out += ";}{\\levelnumbers";
                    appendHexByte(out, int(std::min<qsizetype>(entry.prefix.size() + 1, 255)));
                    out += ";}";
                }
                out += "\\fi-360\\li" + QByteArray::number(720 * (level + 1)) + "}";
            }
            out += "{\\listname ;}\\listid" + id;
            // The exact indent of lists whose level cannot say it, for our own reader.
            if (list.indent < 1 || list.indent > 9)
                out += "{\\*\\tovraindent" + QByteArray::number(list.indent) + "}";
            out += '}';
        }
        out += "}\n{\\*\\listoverridetable";
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const QByteArray id = QByteArray::number(qulonglong(i + 1));
            out += "{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + "}";
        }
        out += "}\n";
    }

    const QTextDocument& m_doc;
    QFont m_base;
    QStringList m_fonts;
    QHash<QString, int> m_fontIds;
    std::vector<ListEntry> m_entries;
    QHash<QTextList*, int> m_listIds;
    int m_runListId = 0; // the list of the current run of stored-marker paragraphs
    int m_runLevel = 0; // the level of the run's last paragraph
    QByteArray m_lastItemStyle; // the list and level of a nested last paragraph

    std::vector<FormatEntry> m_formats;
    FormatEntry m_scratch;

    QByteArray m_body;
    RunProps m_state;
    RunProps m_fieldSaved;
    QString m_openHref;
};

} // namespace

QByteArray writeRtf(const QTextDocument& doc)
{
    return RtfWriter(doc).write();
}

} // namespace RichText::detail
