#pragma once

#include <vector>

#include <QTextCharFormat>
#include <QTextCursor>

namespace RichText {

// Adds text and paragraphs at the end of a document being built, as QTextCursor::insertText
// and insertBlock do at a cursor there. A long document is built from hundreds of thousands of
// such calls, and most of the cursor's own cost per call is work a reader never needs: the
// paragraph's format looked up again, the format copied and hashed anew, the document's length
// measured, every cursor on it moved along. Where Qt's document internals were found at build
// time the calls go straight to the document, and the cursor is put after what they added only
// when it is asked for; elsewhere they go through the cursor.
//
// The cursor must be the only one at or after the place of the additions, and is reached
// through cursor() while the appender lives.
class DocumentAppender final
{
public:
    enum class Mode : quint8 { automatic, cursor };

    explicit DocumentAppender(QTextCursor& cursor);

    // Line and paragraph breaks in the text start paragraphs in the current one's format.
    void insertText(const QString& text, const QTextCharFormat& format);
    void insertBlock(const QTextBlockFormat& format, const QTextCharFormat& chars);
    // The cursor, after everything added so far.
    QTextCursor& cursor();

    // Whether this build can skip the cursor at all.
    static bool directAvailable();
    // For tests: appenders made afterwards go straight to the document where they can, or
    // through the cursor only.
    static void setMode(Mode mode);

private:
    int formatIndex(const QTextFormat& format);

    QTextCursor& m_cursor;
    bool m_direct = false;
    // While additions went straight to the document: where the next one goes, and the format
    // of the paragraph there when known (-1: to be looked up).
    int m_pending = -1;
    int m_blockFormat = -1;
    // Readers reuse a handful of formats; the document's index of each is kept by its value.
    std::vector<std::pair<QTextFormat, int>> m_indexes;
};

} // namespace RichText
