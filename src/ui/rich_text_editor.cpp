/*
 * RichTextView is a QTextEdit over a shared QTextDocument: it keeps colours out of the stored
 * text, turns Ctrl shortcuts into formatting and list actions, makes Return list-aware, pastes
 * rich formats (large ones parsed on a background thread) and records the span each edit touched.
 * RichTextEditor wraps one view, shows all text in one palette colour, strips colours that arrive
 * with an edit from just the touched span, then calls onTextChanged and emits textEdited;
 * m_loading in both classes keeps loads from counting as edits. FormatBar's buttons send their
 * action to the focused view through sendToFocused. A request to put the caret at the end waits,
 * with the caret hidden, until the last paragraph is laid out; most input settles it first.
 */
#include "ui/rich_text_editor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QThread>
#include <QTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/background.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_colours.h"
#include "richtext/rich_text_lists.h"
#include "ui/look.h"

namespace {

// X11 key codes (evdev + 8) of the digit keys, for layouts where Shift+7 is not '&'.
constexpr quint32 x11KeyCode7 = 16;
constexpr quint32 x11KeyCode9 = 18;

} // namespace

// ---------------------------------------------------------------------------------------------

RichTextView::RichTextView(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(true);
    setUndoRedoEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTabChangesFocus(false);
    setMinimumSize(0, 0);
    // Two pixels of room at the sides and six above and below the text.
    setViewportMargins(2, 6, 2, 6);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette p = palette();
    // Transparent Base and Window with no auto-fill let the glass card behind show through the
    // editor.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    setPalette(p);
    // Polls every 50 ms while a caret-at-end move is pending and makes the move once the last
    // paragraph has lines.
    m_caretTimer = new QTimer(this);
    m_caretTimer->setInterval(50);
    connect(m_caretTimer, &QTimer::timeout, this, [this] {
        if (isLaidOutToEnd())
            settleCaret(true);
    });
    // An empty document from the start, so m_document is never null once constructed.
    adopt(std::make_shared<QTextDocument>());
    // Changes caused by swapping documents in adopt are not reported, as m_loading is set around
    // setDocument.
    connect(this, &QTextEdit::textChanged, this, [this] {
        if (!m_loading)
            Q_EMIT textDidChange();
    });
}

RichTextView::~RichTextView()
{
    // The shown document may outlive the view with whoever shares it: let go of it first.
    disconnect(m_document.get(), nullptr, this, nullptr);
    // Detaching the document fires textChanged; m_loading keeps that from being reported as an
    // edit.
    m_loading = true;
    setDocument(nullptr);
}

QString RichTextView::actionName(Action action)
{
    // Each name ends in a colon; FormatBar uses these names as its buttons' object names, which is
    // how FormatBar::button finds them. An unlisted value yields an empty string.
    switch (action) {
    case Action::toggleBoldface: return QStringLiteral("toggleBoldface:");
    case Action::toggleItalics: return QStringLiteral("toggleItalics:");
    case Action::underline: return QStringLiteral("underline:");
    case Action::toggleBulletList: return QStringLiteral("toggleBulletList:");
    case Action::toggleNumberedList: return QStringLiteral("toggleNumberedList:");
    }
    return {};
}

QStringList RichTextView::actionNames()
{
    QStringList names;
    for (const Action action : kActions)
        names.append(actionName(action));
    return names;
}

bool RichTextView::sendToFocused(Action action)
{
    // Like a responder chain: the focused widget or the nearest RichTextView above it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* view = qobject_cast<RichTextView*>(w)) {
            view->performAction(action);
            return true;
        }
        if (w->isWindow())
            break;
    }
    return false;
}

void RichTextView::load(const QTextDocument& text)
{
    // Loads a colour-free copy, so the caller's document is not shared with the view.
    adopt(RichText::withoutColours(text));
}

void RichTextView::adopt(std::shared_ptr<QTextDocument> text)
{
    // A null document becomes a fresh empty one.
    if (!text)
        text = std::make_shared<QTextDocument>();
    // Shared ownership: a document with a parent would be deleted twice.
    text->setParent(nullptr);
    // Set-up, not edits: none of it may reach the undo history.
    text->setUndoRedoEnabled(false);
    // Colours, the 14 px default font and zero margin are applied with undo off, and both stacks
    // are cleared after, so Undo cannot revert the load.
    RichText::removeColours(*text);
    text->setDefaultFont(Look::font(14));
    text->setDocumentMargin(0);
    text->setUndoRedoEnabled(true);
    text->clearUndoRedoStacks();
    // Any pending caret move is dropped without moving, as it belonged to the previous text.
    settleCaret(false);
    const std::shared_ptr<QTextDocument> old = std::exchange(m_document, std::move(text));
    // The old document is held in `old` until this function returns, so it stays alive until
    // setDocument has switched the view away from it.
    if (old)
        disconnect(old.get(), nullptr, this, nullptr);
    m_loading = true;
    setDocument(m_document.get());
    m_loading = false;
    // -1 in both ends means no change since the range was last taken.
    m_changedFrom = m_changedTo = -1;
    // Merges every contentsChange into one span. Example: an insert of 3 at 10 gives 10–13; then
    // removing 2 at 5 moves the end to max(5, 13−2)=11 and the start to 5, giving 5–11, which
    // still covers the shifted first edit.
    connect(m_document.get(), &QTextDocument::contentsChange, this, [this](int at, int removed, int added) {
        if (m_changedFrom < 0) {
            m_changedFrom = at;
            m_changedTo = at + added;
            return;
        }
        // Later edits before the range move it.
        if (at <= m_changedTo)
            m_changedTo = std::max(at, m_changedTo + added - removed);
        m_changedFrom = std::min(m_changedFrom, at);
        m_changedTo = std::max(m_changedTo, at + added);
    });
}

std::pair<int, int> RichTextView::takeChangedRange()
{
    // Returns (-1, -1) when nothing changed, and resets so the next edit starts a new span.
    const std::pair<int, int> range{m_changedFrom, m_changedTo};
    m_changedFrom = m_changedTo = -1;
    return range;
}

bool RichTextView::isLaidOutToEnd() const
{
    // A laid-out paragraph has its lines; asking where the end is would lay out all before it.
    const QTextBlock last = document()->lastBlock();
    // Also true with no valid or no visible last block, as there is then nothing to wait for.
    return !last.isValid() || !last.isVisible() || (last.layout() && last.layout()->lineCount() > 0);
}

void RichTextView::placeCaretAtEnd()
{
    settleCaret(false);
    // Otherwise the caret is hidden by zero width, its width kept in m_caretWidth, and the timer
    // waits for layout.
    if (isLaidOutToEnd()) {
        moveCursor(QTextCursor::End);
        return;
    }
    m_caretAtEndPending = true;
    m_caretWidth = cursorWidth();
    setCursorWidth(0);
    m_caretTimer->start();
}

void RichTextView::settleCaret(bool move)
{
    if (!m_caretAtEndPending)
        return;
    m_caretAtEndPending = false;
    m_caretTimer->stop();
    // Restores the saved width; with `move` false the caret stays where it is, as after a click or
    // a new document.
    setCursorWidth(m_caretWidth);
    if (move)
        moveCursor(QTextCursor::End);
}

QSize RichTextView::sizeHint() const
{
    return QSize(300, 120);
}

void RichTextView::performAction(RichTextView::Action action)
{
    // A pending caret move completes first, so the action applies at the text's end.
    settleCaret(true);
    switch (action) {
    case Action::toggleBoldface: toggleBoldface(); break;
    case Action::toggleItalics: toggleItalics(); break;
    case Action::underline: underline(); break;
    case Action::toggleBulletList: toggleBulletList(); break;
    case Action::toggleNumberedList: toggleNumberedList(); break;
    }
}

void RichTextView::toggleBoldface()
{
    toggleTrait(true);
}

void RichTextView::toggleItalics()
{
    toggleTrait(false);
}

void RichTextView::toggleTrait(bool bold)
{
    QTextCursor cursor = textCursor();
    // With a selection a read-only view is left alone; whenever RichTextLists::toggleTrait returns
    // false, the `typing` format it updated becomes the format for what is typed next.
    if (cursor.hasSelection() && isReadOnly())
        return;
    QTextCharFormat typing = currentCharFormat();
    const auto trait = bold ? RichTextLists::FontTrait::bold : RichTextLists::FontTrait::italic;
    if (!RichTextLists::toggleTrait(cursor, trait, typing))
        setCurrentCharFormat(typing);
}

void RichTextView::underline()
{
    QTextCursor cursor = textCursor();
    if (cursor.hasSelection() && isReadOnly())
        return;
    QTextCharFormat typing = currentCharFormat();
    if (!RichTextLists::toggleUnderline(cursor, typing))
        setCurrentCharFormat(typing);
}

void RichTextView::toggleBulletList()
{
    toggleList(RichTextLists::discFormat);
}

void RichTextView::toggleNumberedList()
{
    toggleList(RichTextLists::decimalFormat);
}

void RichTextView::toggleList(const QString& markerFormat)
{
    // List changes rewrite paragraphs, so a read-only view refuses them even without a selection.
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    RichTextLists(*document()).toggleList(cursor, markerFormat, currentCharFormat());
    // The cursor is set back since the list change may have moved it.
    setTextCursor(cursor);
}

void RichTextView::insertNewline()
{
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    // When RichTextLists takes the newline its cursor is used; otherwise a plain paragraph break
    // is inserted.
    if (RichTextLists(*document()).insertNewline(cursor)) {
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    cursor.insertBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

std::optional<RichTextView::Action> RichTextView::shortcutFor(const QKeyEvent* event)
{
    // The keypad flag is dropped, and modifiers must match exactly, so Ctrl+Alt+B, for instance,
    // is no shortcut.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_B: return Action::toggleBoldface;
        case Qt::Key_I: return Action::toggleItalics;
        case Qt::Key_U: return Action::underline;
        default: return std::nullopt;
        }
    }
    if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        // With Shift held the key reads as its shifted symbol; the key code tells the digit.
        if (key == Qt::Key_7 || key == Qt::Key_Ampersand || event->nativeScanCode() == x11KeyCode7)
            return Action::toggleBulletList;
        if (key == Qt::Key_9 || key == Qt::Key_ParenLeft || event->nativeScanCode() == x11KeyCode9)
            return Action::toggleNumberedList;
    }
    return std::nullopt;
}

bool RichTextView::event(QEvent* event)
{
    // Claim our keys before any menu shortcut does, so each press acts exactly once.
    if (event->type() == QEvent::ShortcutOverride
        && shortcutFor(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void RichTextView::keyPressEvent(QKeyEvent* event)
{
    // A modifier held for a shortcut, or Tab leaving the field, does not need the caret's place.
    switch (event->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab only settles the caret when it types a tab, which is the case here since the
        // constructor turns tabChangesFocus off.
        if (!tabChangesFocus())
            settleCaret(true);
        break;
    default:
        settleCaret(true);
    }
    if (const std::optional<Action> shortcut = shortcutFor(event)) {
        performAction(*shortcut);
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Only unmodified Return or Enter goes through the list-aware insertNewline; with modifiers
    // QTextEdit handles it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && mods == Qt::NoModifier
        && !isReadOnly()) {
        insertNewline();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RichTextView::inputMethodEvent(QInputMethodEvent* event)
{
    settleCaret(true);
    QTextEdit::inputMethodEvent(event);
}

void RichTextView::mousePressEvent(QMouseEvent* event)
{
    // The click places the caret itself, so a pending move is dropped without moving.
    settleCaret(false);
    QTextEdit::mousePressEvent(event);
}

bool RichTextView::canInsertFromMimeData(const QMimeData* source) const
{
    // Text only: images are never imported.
    return source && (source->hasText() || source->hasHtml() || source->hasFormat(QStringLiteral("text/rtf"))
                      || source->hasFormat(QStringLiteral("application/rtf")));
}

void RichTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source || isReadOnly())
        return;
    settleCaret(true);
    QList<std::pair<QString, QByteArray>> rich;
    qsizetype richBytes = 0;
    // Collects each rich format present and sums their bytes; above kLaterPasteBytes the parse
    // runs in the background, with the plain text kept as a fallback.
    for (const char* type : {"text/rtf", "application/rtf", "text/richtext", "text/html"}) {
        const QString mime = QString::fromLatin1(type);
        if (source->hasFormat(mime)) {
            rich.append({mime, source->data(mime)});
            richBytes += rich.back().second.size();
        }
    }
    if (richBytes > kLaterPasteBytes) {
        pasteLater(rich, source->hasText() ? source->text() : QString());
        return;
    }
    QTextCursor cursor = textCursor();
    // A readable rich document goes in through the list-aware paste; failing that, plain text;
    // with neither, nothing changes and the cursor is not reset.
    if (std::unique_ptr<QTextDocument> rich = RichText::read(*source)) {
        // Pasted text takes the display colour: its own colours are dropped. Its lists become
        // the editor's own, so they look and continue like typed ones.
        // Pasted into a list item, pasted items join that list with one marker each.
        RichText::removeColours(*rich);
        RichTextLists::adoptLists(*rich);
        RichTextLists(*document()).insertPasted(cursor, *rich);
    } else if (source->hasText()) {
        cursor.insertText(source->text());
    } else {
        return;
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RichTextView::pasteLater(const QList<std::pair<QString, QByteArray>>& rich, const QString& plain)
{
    // The cursor follows the edits made meanwhile; it goes null with its document.
    QTextCursor at = textCursor();
    // The parsed document was created on the worker thread; it is moved to this view's thread
    // before being handed back.
    QThread* here = thread();
    runInBackground(
        this,
        [rich, here] {
            QMimeData data;
            for (const auto& [format, bytes] : rich)
                data.setData(format, bytes);
            std::unique_ptr<QTextDocument> doc = RichText::read(data);
            if (doc) {
                RichText::removeColours(*doc);
                doc->moveToThread(here);
            }
            return doc;
        },
        [this, at, plain](std::unique_ptr<QTextDocument> read) mutable {
            // The result is dropped when the cursor's document is gone, the view now shows another
            // document, or it became read-only.
            if (at.isNull() || at.document() != document() || isReadOnly())
                return;
            // Plain text is the fallback when parsing failed.
            if (read)
                at.insertFragment(QTextDocumentFragment(read.get()));
            else if (!plain.isEmpty())
                at.insertText(plain);
            else
                return;
            setTextCursor(at);
            ensureCursorVisible();
        });
}

QMimeData* RichTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return QTextEdit::createMimeDataFromSelection();
    // Qt's own copy names only its fixed formats to other programs, which would hide the RTF.
    QTextDocument selected;
    QTextCursor(&selected).insertFragment(cursor.selection());
    auto* data = new QMimeData;
    data->setText(cursor.selection().toPlainText());
    data->setHtml(RichText::html(selected));
    if (const std::optional<QByteArray> rtf = RichText::rtf(selected))
        data->setData(QStringLiteral("text/rtf"), *rtf);
    return data;
}

// ---------------------------------------------------------------------------------------------

RichTextEditor::RichTextEditor(QWidget* parent)
    : QWidget(parent)
    , m_view(new RichTextView(this))
    , m_textColor(Palette::primaryText())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Focus given to the editor goes straight to the view.
    setFocusProxy(m_view);
    applyColour();
    connect(m_view, &RichTextView::textDidChange, this, &RichTextEditor::handleEdit);
}

RichTextEditor::RichTextEditor(const QTextDocument& text, const QColor& textColor, QWidget* parent)
    : RichTextEditor(parent)
{
    // Colour first, then text, so the text never shows in the default colour.
    setTextColor(textColor);
    setText(text);
}

RichTextEditor::~RichTextEditor() = default;

void RichTextEditor::setText(const QTextDocument& text)
{
    // The person's own edits come back equal and must not reset the caret.
    if (RichTextLists::sameText(*m_view->document(), text))
        return;
    // While set, handleEdit ignores what the load triggers.
    m_loading = true;
    m_view->load(text);
    m_loading = false;
}

void RichTextEditor::adoptText(std::shared_ptr<QTextDocument> text)
{
    m_loading = true;
    // Unlike setText, the document itself is shared, not copied.
    m_view->adopt(std::move(text));
    m_loading = false;
}

void RichTextEditor::setRtf(const QByteArray& rtf)
{
    // Empty or unreadable RTF becomes an empty document, which setText shows unless the view is
    // already empty.
    std::unique_ptr<QTextDocument> text = rtf.isEmpty() ? nullptr : RichText::readRtf(rtf);
    if (!text)
        text = std::make_unique<QTextDocument>();
    setText(*text);
}

std::unique_ptr<QTextDocument> RichTextEditor::text() const
{
    // A colour-free copy; the caller owns it.
    return RichText::withoutColours(*m_view->document());
}

void RichTextEditor::setTextColor(const QColor& color)
{
    m_textColor = color;
    applyColour();
}

void RichTextEditor::applyColour()
{
    // All text shows in one colour through the palette, so no colour is ever stored in it.
    QPalette p = m_view->palette();
    // All three groups, so the text keeps its colour when the window is inactive or the view
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(group, QPalette::Text, m_textColor);
    m_view->setPalette(p);
}

void RichTextEditor::handleEdit()
{
    if (m_loading)
        return;
    // Colours that slipped in (a drop, an input method) are taken out with the edit itself;
    // only where the edit changed something, so a keystroke costs the same in any length.
    const auto [from, to] = m_view->takeChangedRange();
    m_loading = true;
    if (from >= 0)
        RichText::removeColours(*m_view->document(), from, to, true);
    m_loading = false;
    // The removal extended the recorded span; taking it again discards that.
    m_view->takeChangedRange(); // the colours' own change: the next edit starts afresh
    onTextChanged(*m_view->document());
    Q_EMIT textEdited();
}

// ---------------------------------------------------------------------------------------------

namespace {

// An icon button without chrome: the glyph alone, in the chip text colour.
class FormatButton final : public QToolButton
{
public:
    FormatButton(const QString& symbol, const QString& help, QWidget* parent)
        : QToolButton(parent)
        , m_symbol(symbol)
    {
        // Without focus, clicking leaves focus in the editor, so sendToFocused still finds the
        // view.
        setFixedSize(28, 26);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setToolTip(help);
        setAccessibleName(help);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pressed button is drawn at 0.6 opacity.
        if (isDown())
            p.setOpacity(0.6);
        const QColor color = Palette::chipText();
        const QPointF c = QRectF(rect()).center();
        QFont font = Look::font(12, QFont::DemiBold);
        if (m_symbol == QLatin1String("bold") || m_symbol == QLatin1String("italic")
            || m_symbol == QLatin1String("underline")) {
            QString letter = QStringLiteral("B");
            if (m_symbol == QLatin1String("bold")) {
                font.setWeight(QFont::Bold);
            } else if (m_symbol == QLatin1String("italic")) {
                letter = QStringLiteral("I");
                font.setItalic(true);
            } else {
                letter = QStringLiteral("U");
            }
            p.setFont(font);
            p.setPen(color);
            const QRectF box(c.x() - 8, c.y() - 8, 16, 15);
            p.drawText(box, Qt::AlignCenter, letter);
            if (m_symbol == QLatin1String("underline"))
                p.fillRect(QRectF(c.x() - 4.5, c.y() + 6.5, 9, 1.4), color);
            return;
        }
        // Three rows: a marker and a line each.
        const qreal rowGap = 4.5;
        for (int i = 0; i < 3; ++i) {
            // Rows lie at the centre and 4.5 px above and below it.
            const qreal y = c.y() + (i - 1) * rowGap;
            if (m_symbol == QLatin1String("list.bullet")) {
                p.setPen(Qt::NoPen);
                p.setBrush(color);
                // A dot of radius 1.4 for bullets; any other symbol draws the digits 1 to 3 in a 5
                // px bold font.
                p.drawEllipse(QPointF(c.x() - 6, y), 1.4, 1.4);
            } else {
                QFont digits = Look::font(5, QFont::Bold);
                p.setFont(digits);
                p.setPen(color);
                p.drawText(QRectF(c.x() - 9, y - 3, 5, 6), Qt::AlignCenter, QString::number(i + 1));
            }
            // Each row's line runs 10 px from 3 px left of the centre.
            p.fillRect(QRectF(c.x() - 3, y - 0.7, 10, 1.4), color);
        }
    }

private:
    QString m_symbol;
};

// The hairline between the character and the list buttons.
class Divider final : public QWidget
{
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(1, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::hairline()); }
};

} // namespace

FormatBar::FormatBar(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    struct Entry {
        const char* symbol;
        QString help;
        RichTextView::Action action;
    };
    using A = RichTextView::Action;
    // The entry with a null symbol stands for the divider between character and list buttons.
    const Entry entries[] = {
        {"bold", QStringLiteral("Bold (⌃B)"), A::toggleBoldface},
        {"italic", QStringLiteral("Italic (⌃I)"), A::toggleItalics},
        {"underline", QStringLiteral("Underline (⌃U)"), A::underline},
        {nullptr, {}, {}},
        {"list.bullet", QStringLiteral("Bulleted list (⇧⌃7)"), A::toggleBulletList},
        {"list.number", QStringLiteral("Numbered list (⇧⌃9)"), A::toggleNumberedList},
    };
    for (const Entry& entry : entries) {
        if (!entry.symbol) {
            layout->addWidget(new Divider(this), 0, Qt::AlignVCenter);
            continue;
        }
        auto* button = new FormatButton(QString::fromLatin1(entry.symbol), entry.help, this);
        // The action's name as object name lets button() find it later.
        button->setObjectName(RichTextView::actionName(entry.action));
        const RichTextView::Action action = entry.action;
        // The click goes to whichever view holds focus; with none, nothing happens.
        connect(button, &QToolButton::clicked, this, [action] { RichTextView::sendToFocused(action); });
        layout->addWidget(button, 0, Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QToolButton* FormatBar::button(RichTextView::Action action) const
{
    // Only direct children are searched; null when no button carries that action's name.
    return findChild<QToolButton*>(RichTextView::actionName(action), Qt::FindDirectChildrenOnly);
}
