/*
 * Turns one Qt key press into a PopupKey. Ctrl and Shift become the Command and Shift bits, and
 * the few keys the map knows get their fixed codes. The characters come from the key for letters
 * and from the event's text otherwise.
 */
#include "popup/model/popup_key.h"

#include <QKeyEvent>

PopupKey popupKeyFromEvent(const QKeyEvent& event)
{
    PopupKey key;
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ControlModifier)
        key.modifierFlags |= PopupKey::kCommand;
    if (modifiers & Qt::ShiftModifier)
        key.modifierFlags |= PopupKey::kShift;

    // Keys this switch does not name keep kOther.
    switch (event.key()) {
    case Qt::Key_Return:
        key.keyCode = PopupKey::kReturn;
        break;
    case Qt::Key_Enter:
        key.keyCode = PopupKey::kKeypadEnter;
        break;
    case Qt::Key_Tab:
        key.keyCode = PopupKey::kTab;
        break;
    case Qt::Key_Backtab:
        // Qt reports Shift-Tab as its own key; some platforms drop the Shift flag with it.
        key.keyCode = PopupKey::kTab;
        key.modifierFlags |= PopupKey::kShift;
        break;
    case Qt::Key_Space:
        key.keyCode = PopupKey::kSpace;
        break;
    case Qt::Key_Backspace:
        key.keyCode = PopupKey::kDelete;
        break;
    case Qt::Key_Escape:
        key.keyCode = PopupKey::kEscape;
        break;
    case Qt::Key_Down:
        key.keyCode = PopupKey::kDownArrow;
        break;
    case Qt::Key_Up:
        key.keyCode = PopupKey::kUpArrow;
        break;
    default:
        break;
    }

    // With Ctrl held, text() is a control character (Ctrl-N gives U+000E), so letters come from
    // the key itself.
    const int qtKey = event.key();
    // Relies on Qt::Key_A to Key_Z being contiguous: Key_C gives 'a' + 2, which is "c".
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        key.charactersIgnoringModifiers = QString(QChar(u'a' + (qtKey - Qt::Key_A)));
    } else {
        const QString text = event.text();
        // Text counts only when its first character is neither null nor a control character.
        // Otherwise a key code in the printable ASCII range gives its own lower-cased character,
        // and any other key leaves the characters absent.
        const bool printable = !text.isEmpty() && !text.front().isNull() && text.front().category() != QChar::Other_Control;
        if (printable)
            key.charactersIgnoringModifiers = text;
        else if (qtKey >= 0x20 && qtKey < 0x7f)
            key.charactersIgnoringModifiers = QString(QChar(qtKey)).toLower();
    }
    return key;
}
