#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QTextEdit>
#include <QWidget>

class QMimeData;
class QTextDocument;
class QTimer;
class QToolButton;

// The rich-text field: bold, italic, underline, bulleted and numbered lists, and a Return
// that continues or ends a list. Formatting arrives as an Action from the format bar and the
// main menu, or from the keys Ctrl+B/I/U, Ctrl+Shift+7 and Ctrl+Shift+9.
class RichTextView final : public QTextEdit
{
    Q_OBJECT

public:
    // The formatting actions, in format bar order.
    enum class Action { toggleBoldface, toggleItalics, underline, toggleBulletList, toggleNumberedList };
    static constexpr Action kActions[] = {Action::toggleBoldface, Action::toggleItalics, Action::underline,
                                          Action::toggleBulletList, Action::toggleNumberedList};

    explicit RichTextView(QWidget* parent = nullptr);
    ~RichTextView() override;

    // The name the format bar's button and the main menu's item for `action` carry as their
    // objectName ("toggleBoldface:", "toggleItalics:", "underline:", "toggleBulletList:",
    // "toggleNumberedList:").
    static QString actionName(Action action);
    // The five names, in format bar order.
    static QStringList actionNames();
    // Sends the action to the focused RichTextView; false when none has focus.
    static bool sendToFocused(Action action);

    // Shows a copy of `text` without colours, in the system font at 14 px where it names no
    // font. Starts a fresh undo history and does not emit textDidChange.
    void load(const QTextDocument& text);
    // The same with `text` itself, which becomes the edited document: colours are taken out of
    // it in place. No copy is made, which matters for long texts.
    void adopt(std::shared_ptr<QTextDocument> text);
    // The document shown and edited; it goes on changing with the person's edits and outlives
    // the view while shared.
    std::shared_ptr<const QTextDocument> sharedDocument() const { return m_document; }

    // Puts the caret after the last character. Far down a long text that would lay out the
    // whole text at once, so the caret then stays hidden and goes there when the layout has
    // caught up, or at once when the person types, pastes or formats first; a click places it.
    void placeCaretAtEnd();
    bool isCaretAtEndPending() const { return m_caretAtEndPending; }

    // Where the edits since the last call changed characters or formats: from, to.
    std::pair<int, int> takeChangedRange();

    QSize sizeHint() const override;

    // A read-only view changes nothing.
    void performAction(Action action);

    void toggleBoldface();
    void toggleItalics();
    void underline();
    void toggleBulletList();
    void toggleNumberedList();
    void insertNewline();

Q_SIGNALS:
    // After every change the person made: typing, paste, Return and the formatting actions.
    // Not for setDocument or loading a value.
    void textDidChange();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    static std::optional<Action> shortcutFor(const QKeyEvent* event);
    void toggleTrait(bool bold);
    void toggleList(const QString& markerFormat);
    // Rich text larger than kLaterPasteBytes is read off the UI thread (reading it can take the
    // best part of a second) and inserted where the caret was when it arrives.
    void pasteLater(const QList<std::pair<QString, QByteArray>>& rich, const QString& plain);
    static constexpr qsizetype kLaterPasteBytes = 32 * 1024;
    bool isLaidOutToEnd() const;
    // A pending caret goes to the end now (`move`) or stays where it is; either way it shows.
    void settleCaret(bool move);

    std::shared_ptr<QTextDocument> m_document;
    bool m_loading = false;
    bool m_caretAtEndPending = false;
    int m_caretWidth = 1;
    QTimer* m_caretTimer = nullptr;
    int m_changedFrom = -1;
    int m_changedTo = -1;
};

// The view bound to a rich text value. All text shows in `textColor`; the value handed back
// never carries colours. setText() reloads only when the value differs from what is shown,
// so the person's own edits coming back never move the caret.
class RichTextEditor final : public QWidget
{
    Q_OBJECT

public:
    explicit RichTextEditor(QWidget* parent = nullptr);
    RichTextEditor(const QTextDocument& text, const QColor& textColor, QWidget* parent = nullptr);
    ~RichTextEditor() override;

    // Shows `text` unless it already equals (colours ignored) what the view holds.
    // Loading is not an undo step and does not call onTextChanged.
    void setText(const QTextDocument& text);
    // Shows `text` itself, without comparing or copying it: it becomes the document the person
    // edits (see RichTextView::adopt). Not an undo step; does not call onTextChanged.
    void adoptText(std::shared_ptr<QTextDocument> text);
    // The shown document itself (never coloured after an edit); it changes with every edit.
    std::shared_ptr<const QTextDocument> document() const { return m_view->sharedDocument(); }
    // Convenience: the RTF of a stored item (empty or unreadable data shows an empty text).
    void setRtf(const QByteArray& rtf);
    // A copy of the shown text without colours.
    std::unique_ptr<QTextDocument> text() const;

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);

    RichTextView* view() const { return m_view; }

    // After each edit by the person, with the shown text, without colours. That is the live
    // document, not a copy: keep a copy, or share document(), to hold on to it. Starts as a no-op.
    std::function<void(const QTextDocument&)> onTextChanged = [](const QTextDocument&) {};

Q_SIGNALS:
    // Emitted with onTextChanged; text() gives the value.
    void textEdited();

private:
    void handleEdit();
    void applyColour();

    RichTextView* m_view;
    QColor m_textColor;
    bool m_loading = false;
};

// Bold, italic, underline | bulleted list, numbered list. The buttons never take focus, so
// the action reaches the focused RichTextView.
class FormatBar final : public QWidget
{
    Q_OBJECT

public:
    explicit FormatBar(QWidget* parent = nullptr);

    // The button that sends `action`, for tests and accessibility checks.
    QToolButton* button(RichTextView::Action action) const;
};
