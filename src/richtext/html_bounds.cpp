#include "richtext/html_bounds.h"

#include <algorithm>
#include <vector>

#include <QHash>
#include <QRegularExpression>

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

template <size_t N>
bool oneOf(const QString& name, const char* const (&names)[N])
{
    return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == QLatin1String(n); });
}

bool isVoid(const QString& name)
{
    static const char* const names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link",
                                        "meta", "param", "source", "track", "wbr", "basefont", "frame"};
    return oneOf(name, names);
}

// Elements whose content is not markup: skipped whole up to their end tag.
bool isRawText(const QString& name)
{
    // Qt's reader treats textarea and xmp as ordinary elements, so their content counts.
    static const char* const names[] = {"script", "style", "title"};
    return oneOf(name, names);
}

// Elements that start a new paragraph in Qt's reader: a flattened one leaves a line break.
bool isBlock(const QString& name)
{
    static const char* const names[] = {
        "address", "article", "aside", "blockquote", "center", "dd", "div", "dl", "dt", "figure", "footer",
        "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "li", "main", "nav", "ol", "p", "pre",
        "section", "table", "tbody", "td", "tfoot", "th", "thead", "tr", "ul", "caption", "body", "html"};
    return oneOf(name, names);
}

bool isTablePart(const QString& name)
{
    static const char* const names[] = {"tr", "td", "th", "tbody", "thead", "tfoot", "caption", "col", "colgroup"};
    return oneOf(name, names);
}

class Bounder final
{
public:
    explicit Bounder(QStringView html) : m_in(html) { m_out.reserve(html.size()); }

    std::optional<HtmlBounds::Result> run()
    {
        qsizetype i = 0;
        const qsizetype n = m_in.size();
        while (i < n) {
            if (m_elements > HtmlBounds::kMaxElements)
                return std::nullopt;
            const qsizetype lt = m_in.indexOf(u'<', i);
            const qsizetype textEnd = lt < 0 ? n : lt;
            text(i, textEnd);
            if (lt < 0)
                break;
            i = markup(lt);
        }
        return HtmlBounds::Result{m_out, m_changed};
    }

private:
    struct Open
    {
        QString name;
        bool kept;
        // A kept list: its start tag, the number its first item shows, and its items so far.
        QString tag = {};
        int start = 1;
        int items = 0;
    };

    void text(qsizetype from, qsizetype to)
    {
        if (from >= to)
            return;
        const QStringView chunk = m_in.mid(from, to - from);
        m_out += chunk;
        if (!m_textSinceBreak)
            m_textSinceBreak = std::any_of(chunk.begin(), chunk.end(), [](QChar c) { return !isSpace(c); });
    }

    // Copies or drops the markup starting at `lt`; returns where the text goes on.
    // Tags end where Qt's reader ends them, or a nesting could hide from the count: at their ">" or
    // just before the next "<", with quotes counting only where an attribute word starts.
    qsizetype markup(qsizetype lt)
    {
        const qsizetype n = m_in.size();
        qsizetype p = skipSpaces(lt + 1);
        if (m_in.mid(p).startsWith(u"!--")) {
            const qsizetype end = m_in.indexOf(u"-->", p + 3);
            const qsizetype stop = end < 0 ? n : end + 3;
            m_out += m_in.mid(lt, stop - lt);
            return stop;
        }
        if (p < n && (m_in[p] == u'!' || m_in[p] == u'?')) {
            const qsizetype stop = finish(p);
            m_out += m_in.mid(lt, stop - lt);
            return stop;
        }
        const bool closing = p < n && m_in[p] == u'/';
        if (closing)
            p = skipSpaces(p + 1);
        const QStringView nameWord = word(p);
        if (nameWord.isEmpty()) {
            // A lone "<" is text.
            text(lt, lt + 1);
            return lt + 1;
        }
        const QString name = nameWord.toString().toLower();
        if (!closing) {
            while (p < n) {
                p = skipSpaces(p);
                if (p >= n || m_in[p] == u'>' || m_in[p] == u'/')
                    break;
                if (word(p).isEmpty())
                    break;
                p = skipSpaces(p);
                if (p < n && m_in[p] == u'=') {
                    p = skipSpaces(p + 1);
                    word(p);
                }
            }
        }
        const qsizetype stop = finish(p);
        const QStringView tag = m_in.mid(lt, stop - lt);
        if (closing) {
            close(name, tag);
            return stop;
        }
        const bool selfClosing = tag.size() >= 2 && tag.back() == u'>' && tag[tag.size() - 2] == u'/';
        open(name, tag, selfClosing);
        if (isRawText(name)) {
            const QString endTag = QStringLiteral("</") + name;
            const qsizetype end = m_in.indexOf(endTag, stop, Qt::CaseInsensitive);
            const qsizetype contentEnd = end < 0 ? n : end;
            // Kept only when the element itself was kept; a dropped script or style vanishes whole.
            if (m_lastKept)
                m_out += m_in.mid(stop, contentEnd - stop);
            return contentEnd;
        }
        return stop;
    }

    qsizetype skipSpaces(qsizetype p) const
    {
        while (p < m_in.size() && m_in[p].isSpace())
            ++p;
        return p;
    }

    // One word of a tag from `p`, moving `p` past it: a quoted value whole, else up to a space, "=", "<",
    // ">" or "/>". A quote inside a word is just a character.
    QStringView word(qsizetype& p) const
    {
        const qsizetype n = m_in.size();
        if (p >= n)
            return {};
        const QChar quote = m_in[p];
        if (quote == u'"' || quote == u'\'') {
            const qsizetype close = m_in.indexOf(quote, p + 1);
            const qsizetype end = close < 0 ? n : close;
            const QStringView inside = m_in.mid(p + 1, end - p - 1);
            p = close < 0 ? n : close + 1;
            return inside;
        }
        const qsizetype from = p;
        while (p < n) {
            const QChar c = m_in[p];
            if (c == u'>' || c == u'<' || c == u'=' || c.isSpace() || (c == u'/' && p + 1 < n && m_in[p + 1] == u'>'))
                break;
            ++p;
        }
        return m_in.mid(from, p - from);
    }

    // The end of a tag's rest: past its ">", or at the "<" that starts the next one.
    qsizetype finish(qsizetype p) const
    {
        const qsizetype n = m_in.size();
        while (p < n && m_in[p] != u'>' && m_in[p] != u'<')
            ++p;
        return p < n && m_in[p] == u'>' ? p + 1 : p;
    }

    void open(const QString& name, QStringView tag, bool selfClosing)
    {
        closeImplied(name);
        const bool isTable = name == u"table";
        bool keep = m_keptDepth < HtmlBounds::kMaxDepth;
        if (isTable && m_keptTables >= HtmlBounds::kMaxTableDepth)
            keep = false;
        if (m_droppedTables > 0 && isTablePart(name))
            keep = false;
        m_lastKept = keep;
        if (keep) {
            ++m_elements;
            if (name == u"td" || name == u"th")
                m_elements += HtmlBounds::kTableCellWeight - 1;
            if (name == u"li")
                splitLongList();
            m_out += tag;
        } else {
            m_changed = true;
            if (isBlock(name))
                lineBreak();
        }
        if (isVoid(name) || selfClosing)
            return;
        m_stack.push_back({name, keep});
        if (keep && isList(name)) {
            m_stack.back().tag = tag.toString();
            m_stack.back().start = name == u"ol" ? startOf(tag) : 1;
        }
        ++m_counts[name];
        if (keep) {
            ++m_keptDepth;
            m_keptTables += isTable;
        } else {
            m_droppedTables += isTable;
        }
    }

    void close(const QString& name, QStringView tag)
    {
        if (m_counts.value(name) == 0) {
            // A stray end tag closes nothing in Qt's reader either.
            m_changed = true;
            return;
        }
        // The matching element is on the stack: pop it and whatever it implicitly closes.
        for (;;) {
            const Open top = pop();
            if (top.name == name) {
                if (top.kept)
                    m_out += tag;
                else if (isBlock(name))
                    lineBreak();
                return;
            }
        }
    }

    // Opening an item ends the previous one of its kind, as in HTML; looked for only near the
    // top, so that a pathological nesting costs no more than a few steps per tag.
    void closeImplied(const QString& name)
    {
        auto closeNearest = [&](std::initializer_list<const char*> closes, std::initializer_list<const char*> stops) {
            constexpr size_t kLook = 8;
            const size_t limit = std::min(m_stack.size(), kLook);
            for (size_t k = 0; k < limit; ++k) {
                const QString& open = m_stack[m_stack.size() - 1 - k].name;
                if (std::any_of(stops.begin(), stops.end(), [&](const char* s) { return open == QLatin1String(s); }))
                    return;
                if (std::any_of(closes.begin(), closes.end(), [&](const char* s) { return open == QLatin1String(s); })) {
                    for (size_t popped = 0; popped <= k; ++popped)
                        pop();
                    return;
                }
            }
        };
        if (!m_stack.empty() && m_stack.back().name == u"p" && isBlock(name))
            pop();
        if (name == u"li")
            closeNearest({"li"}, {"ul", "ol", "menu", "dir"});
        else if (name == u"dt" || name == u"dd")
            closeNearest({"dt", "dd"}, {"dl"});
        else if (name == u"td" || name == u"th")
            closeNearest({"td", "th"}, {"tr", "table"});
        else if (name == u"tr")
            closeNearest({"tr"}, {"table", "tbody", "thead", "tfoot"});
        else if (name == u"tbody" || name == u"thead" || name == u"tfoot")
            closeNearest({"tbody", "thead", "tfoot"}, {"table"});
        else if (name == u"option")
            closeNearest({"option"}, {"select"});
    }

    static bool isList(const QString& name)
    {
        return name == u"ul" || name == u"ol" || name == u"menu" || name == u"dir";
    }

    static int startOf(QStringView tag)
    {
        static const QRegularExpression start(QStringLiteral("\\bstart\\s*=\\s*[\"']?\\s*(-?\\d{1,6})"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = start.match(tag.toString());
        return match.hasMatch() ? std::max(0, match.capturedView(1).toInt()) : 1;
    }

    // Qt's reader takes time in proportion to the items already in a list for each new one: a
    // long list goes on in a new list of the same kind every kListChunk items, numbered on. The
    // importer makes one list of them again.
    void splitLongList()
    {
        if (m_stack.empty() || !m_stack.back().kept || !isList(m_stack.back().name))
            return;
        Open& list = m_stack.back();
        if (list.items > 0 && list.items % HtmlBounds::kListChunk == 0) {
            m_out += u"</" + list.name + u'>';
            if (list.name == u"ol") {
                static const QRegularExpression start(QStringLiteral("\\bstart\\s*=\\s*[\"']?\\s*-?\\d*[\"']?"),
                                                      QRegularExpression::CaseInsensitiveOption);
                QString tag = list.tag;
                tag.remove(start);
                tag.insert(tag.indexOf(u"ol", 0, Qt::CaseInsensitive) + 2, QStringLiteral(" start=\"%1\"").arg(list.start + list.items));
                m_out += tag;
            } else {
                m_out += list.tag;
            }
            ++m_elements;
        }
        ++list.items;
    }

    Open pop()
    {
        Open top = std::move(m_stack.back());
        m_stack.pop_back();
        --m_counts[top.name];
        const bool isTable = top.name == u"table";
        if (top.kept) {
            --m_keptDepth;
            m_keptTables -= isTable;
        } else {
            m_droppedTables -= isTable;
        }
        return top;
    }

    void lineBreak()
    {
        if (!m_textSinceBreak)
            return;
        // A break costs Qt as much as any element: thousands of flattened levels with text
        // count towards the element limit.
        ++m_elements;
        m_out += u"<br>";
        m_textSinceBreak = false;
    }

    QStringView m_in;
    QString m_out;
    std::vector<Open> m_stack;
    QHash<QString, int> m_counts;
    int m_keptDepth = 0;
    int m_keptTables = 0;
    int m_droppedTables = 0;
    int m_elements = 0;
    bool m_textSinceBreak = false;
    bool m_lastKept = true;
    bool m_changed = false;
};

} // namespace

namespace HtmlBounds {

std::optional<Result> bounded(QStringView html)
{
    if (html.size() > kMaxChars)
        return std::nullopt;
    return Bounder(html).run();
}

} // namespace HtmlBounds
