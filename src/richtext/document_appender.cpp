#include "richtext/document_appender.h"

#include <atomic>

#include <QTextBlock>
#include <QTextDocument>

#ifdef TOVRA_QT_GUI_PRIVATE
// Built against the same Qt as it runs with: the private headers come in the same Debian
// release as the library, and nothing here keeps a layout of them beyond the call.
#include <private/qtextdocument_p.h>
#endif

namespace RichText {

namespace {

std::atomic<DocumentAppender::Mode> g_mode = DocumentAppender::Mode::automatic;

bool isBreak(QChar ch)
{
    // The characters QTextCursor::insertText turns into paragraphs.
    return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator
        || ch == QChar(0xfdd0) || ch == QChar(0xfdd1);
}

} // namespace

bool DocumentAppender::directAvailable()
{
#ifdef TOVRA_QT_GUI_PRIVATE
    return true;
#else
    return false;
#endif
}

void DocumentAppender::setMode(Mode mode)
{
    g_mode = mode;
}

DocumentAppender::DocumentAppender(QTextCursor& cursor)
    : m_cursor(cursor)
    , m_direct(directAvailable() && g_mode == Mode::automatic)
{
}

int DocumentAppender::formatIndex(const QTextFormat& format)
{
#ifdef TOVRA_QT_GUI_PRIVATE
    for (const auto& [known, index] : m_indexes) {
        if (known == format)
            return index;
    }
    const int index = QTextDocumentPrivate::get(m_cursor.document())->formatCollection()->indexForFormat(format);
    if (m_indexes.size() >= 32)
        m_indexes.erase(m_indexes.begin());
    m_indexes.emplace_back(format, index);
    return index;
#else
    Q_UNUSED(format);
    return -1;
#endif
}

QTextCursor& DocumentAppender::cursor()
{
    if (m_pending >= 0) {
        m_cursor.setPosition(m_pending);
        m_pending = -1;
    }
    return m_cursor;
}

#ifdef TOVRA_QT_GUI_PRIVATE
namespace {

// Qt moves every cursor of the document along with each change, and walks the whole table it
// keeps them in to do so, even for one cursor; the appender's own is put in place when asked for.
class Inserts final
{
public:
    Inserts(QTextCursor& cursor, int pending)
        : m_doc(QTextDocumentPrivate::get(cursor.document()))
        , m_pos(pending)
    {
        if (m_pos < 0)
            m_pos = cursor.position();
        m_doc->blockCursorAdjustment = true;
    }
    ~Inserts() { m_doc->blockCursorAdjustment = false; }
    Inserts(const Inserts&) = delete;
    Inserts& operator=(const Inserts&) = delete;

    void text(const QString& text, int format)
    {
        m_doc->insert(m_pos, text, format);
        m_pos += int(text.size());
    }
    void block(int blockFormat, int charFormat)
    {
        m_doc->insertBlock(m_pos, blockFormat, charFormat);
        ++m_pos;
    }
    int blockFormatHere() const { return m_doc->blocksFind(m_pos).blockFormatIndex(); }
    int position() const { return m_pos; }

private:
    QTextDocumentPrivate* m_doc;
    int m_pos;
};

} // namespace
#endif

void DocumentAppender::insertText(const QString& text, const QTextCharFormat& format)
{
#ifdef TOVRA_QT_GUI_PRIVATE
    if (m_direct && !text.isEmpty() && !format.hasProperty(QTextFormat::ObjectIndex)
        && (m_pending >= 0 || !m_cursor.hasSelection())) {
        const int chars = formatIndex(format);
        if (m_pending < 0)
            m_blockFormat = -1; // the cursor was out: the paragraph may have changed
        Inserts at(m_cursor, m_pending);
        int& blockFormat = m_blockFormat; // looked up on the first break only
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype end = i;
            QChar ch = text[i];
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ch = text[++i];
            if (!isBreak(ch))
                continue;
            if (end > start)
                at.text(text.mid(start, end - start), chars);
            if (blockFormat < 0)
                blockFormat = at.blockFormatHere();
            at.block(blockFormat, chars);
            start = i + 1;
        }
        if (start == 0)
            at.text(text, chars);
        else if (start < text.size())
            at.text(text.mid(start), chars);
        m_pending = at.position();
        return;
    }
#endif
    cursor().insertText(text, format);
}

void DocumentAppender::insertBlock(const QTextBlockFormat& format, const QTextCharFormat& chars)
{
#ifdef TOVRA_QT_GUI_PRIVATE
    if (m_direct && !chars.hasProperty(QTextFormat::ObjectIndex) && (m_pending >= 0 || !m_cursor.hasSelection())) {
        const int blockFormat = formatIndex(format);
        const int charFormat = formatIndex(chars);
        Inserts at(m_cursor, m_pending);
        at.block(blockFormat, charFormat);
        m_pending = at.position();
        m_blockFormat = blockFormat;
        return;
    }
#endif
    cursor().insertBlock(format, chars);
}

} // namespace RichText
