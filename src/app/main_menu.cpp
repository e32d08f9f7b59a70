/*
 * Builds the application menu bar (Tovra, File, Edit, Format, Window) and finds its actions again
 * by name. Each action gets an objectName that mainMenuAction() matches against, so code elsewhere
 * can reach "openLibrary" or "undo:" without holding pointers. Edit and Format items are enabled
 * or disabled only between a menu's aboutToShow and aboutToHide, and are re-enabled on hide so
 * their shortcuts keep reaching widgets. The Window menu rebuilds its list of open windows each
 * time it opens, from the same window filter that the Hide command uses.
 */
#include "app/main_menu.h"

#include <optional>
#include <utility>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "app/about_box.h"
#include "ui/edit_actions.h"
#include "ui/rich_text_editor.h"

namespace {

// "Undo" names the step it takes back when that is one of the window's own ("Undo Delete Item");
// a text field's typing stays plain "Undo".
QString undoTitle()
{
    // A step name containing '&' is doubled to "&&" so it shows literally instead of becoming a
    // mnemonic: "Cut & Paste" gives "&Undo Cut && Paste", which displays as "Undo Cut & Paste".
    if (const QString step = EditActions::undoStepName(); !step.isEmpty())
        return QStringLiteral("&Undo ") + QString(step).replace(u'&', QStringLiteral("&&"));
    return QStringLiteral("&Undo");
}

// The person's windows only: popups, tool panels, dialogs and the tray icon (a frameless
// window that the window manager never sees) are not among them.
QList<QWidget*> documentWindows()
{
    // Built from the live top-level widgets on each call, so the result reflects the windows shown
    // at that moment.
    QList<QWidget*> result;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Dialogs, popups and tool windows carry other window types, so comparing the type with
        // Qt::Window drops them.
        const Qt::WindowType type = widget->windowType();
        const bool unmanaged = widget->windowFlags() & (Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        if (widget->isVisible() && type == Qt::Window && !unmanaged)
            result.append(widget);
    }
    return result;
}

// The objectName is the key that mainMenuAction() looks for. An empty key sequence leaves the
// action with no shortcut.
QAction* addItem(QMenu* menu, const QString& title, const char* name, const QKeySequence& key = {})
{
    QAction* action = menu->addAction(title);
    action->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        action->setShortcut(key);
    return action;
}

// `last` is the final fixed item (Minimize). Everything after it is treated as the old window list
// and replaced.
void fillWindowList(QMenu* menu, QAction* last)
{
    // Everything after the fixed items is the list of open windows, made anew each time.
    const QList<QAction*> actions = menu->actions();
    // If the menu holds Minimize, a separator and two window entries, i starts just past Minimize
    // and the three trailing actions are removed. deleteLater defers their deletion to the event
    // loop instead of deleting them inside the aboutToShow handler.
    for (qsizetype i = actions.indexOf(last) + 1; i < actions.size(); ++i) {
        menu->removeAction(actions[i]);
        actions[i]->deleteLater();
    }
    const QList<QWidget*> windows = documentWindows();
    // With no document window, neither the separator nor any entries are added, so the menu ends
    // at Minimize.
    if (windows.isEmpty())
        return;
    menu->addSeparator();
    for (QWidget* window : windows) {
        // Titles are escaped like the Undo title, so a '&' in a window title is not taken as a
        // mnemonic. The entry for the active window is shown checked.
        QAction* entry = menu->addAction(QString(window->windowTitle()).replace(u'&', QStringLiteral("&&")));
        entry->setCheckable(true);
        entry->setChecked(window == QApplication::activeWindow());
        // The QPointer becomes null if the window is destroyed after the menu was filled, and the
        // entry then does nothing.
        QPointer<QWidget> target(window);
        QObject::connect(entry, &QAction::triggered, menu, [target] {
            if (!target)
                return;
            // Clearing only the minimized flag keeps any other state, such as maximized, before
            // the window is shown, raised and activated.
            if (target->isMinimized())
                target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
            target->show();
            target->raise();
            target->activateWindow();
        });
    }
}

} // namespace

// Callbacks are connected with `context`, which is `target` when one is given and the bar
// otherwise. Qt drops those connections when the context object is destroyed, so the Settings and
// Open Library callbacks stop firing once `target` is gone.
QMenuBar* tovraMainMenu(QObject* target, std::function<void()> openLibrary, std::function<void()> openSettings,
                        QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    QObject* context = target ? target : bar;

    auto* app = new QMenu(QStringLiteral("&Tovra"), bar);
    // Names such as "orderFrontStandardAboutPanel:" serve only as lookup keys for
    // mainMenuAction().
    QObject::connect(addItem(app, QStringLiteral("&About Tovra"), "orderFrontStandardAboutPanel:"), &QAction::triggered,
                     bar, [] { showAboutBox(); });
    app->addSeparator();
    QObject::connect(addItem(app, QStringLiteral("&Settings…"), "openSettings", QKeySequence(Qt::CTRL | Qt::Key_Comma)),
                     &QAction::triggered, context, [openSettings = std::move(openSettings)] { openSettings(); });
    app->addSeparator();
    // "Hide" minimizes every document window instead of hiding it, so each window stays in the
    // taskbar and can be restored.
    QObject::connect(addItem(app, QStringLiteral("&Hide Tovra"), "hide:", QKeySequence(Qt::CTRL | Qt::Key_H)),
                     &QAction::triggered, bar, [] {
                         for (QWidget* window : documentWindows())
                             window->showMinimized();
                     });
    QObject::connect(addItem(app, QStringLiteral("&Quit Tovra"), "terminate:", QKeySequence(Qt::CTRL | Qt::Key_Q)),
                     &QAction::triggered, bar, [] { QCoreApplication::quit(); });

    auto* file = new QMenu(QStringLiteral("&File"), bar);
    QObject::connect(addItem(file, QStringLiteral("&Open Library"), "openLibrary", QKeySequence(Qt::CTRL | Qt::Key_L)),
                     &QAction::triggered, context, [openLibrary = std::move(openLibrary)] { openLibrary(); });
    QAction* closeWindow = addItem(file, QStringLiteral("&Close Window"), "performClose:", QKeySequence(Qt::CTRL | Qt::Key_W));
    // Acts on whichever window is active, and beeps when none is.
    QObject::connect(closeWindow, &QAction::triggered, bar, [] {
        if (QWidget* window = QApplication::activeWindow())
            window->close();
        else
            QApplication::beep();
    });

    auto* edit = new QMenu(QStringLiteral("&Edit"), bar);
    // A row with a null title stands for a separator. That is why `action` is optional: separator
    // rows carry none.
    const struct
    {
        const char* title;
        const char* name;
        std::optional<EditAction> action;
        QKeySequence key;
    } editCommands[] = {
        {"&Undo", "undo:", EditAction::undo, QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"&Redo", "redo:", EditAction::redo, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {nullptr, nullptr, std::nullopt, {}},
        {"Cu&t", "cut:", EditAction::cut, QKeySequence(Qt::CTRL | Qt::Key_X)},
        {"&Copy", "copy:", EditAction::copy, QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"&Paste", "paste:", EditAction::paste, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {"Select &All", "selectAll:", EditAction::selectAll, QKeySequence(Qt::CTRL | Qt::Key_A)},
    };
    // Keeps each action paired with its EditAction for the show and hide handlers below.
    QList<std::pair<QAction*, EditAction>> editActions;
    for (const auto& command : editCommands) {
        if (!command.title) {
            edit->addSeparator();
            continue;
        }
        QAction* action = addItem(edit, QString::fromLatin1(command.title), command.name, command.key);
        // Each row that has a title also has an action, so the optional holds a value here.
        const EditAction editAction = *command.action;
        QObject::connect(action, &QAction::triggered, bar, [editAction] {
            // perform() reports whether anything handled the command; a beep signals that nothing
            // did.
            if (!EditActions::perform(editAction))
                QApplication::beep();
        });
        editActions.append({action, editAction});
    }
    // Disabled only while the menu is open: a disabled action would also swallow its shortcut
    // for widgets that gain focus later.
    QAction* undo = editActions.front().first;
    // On opening, each item is enabled according to canPerform() and Undo takes the name of the
    // step it would take back.
    QObject::connect(edit, &QMenu::aboutToShow, bar, [editActions, undo] {
        for (const auto& [action, editAction] : editActions)
            action->setEnabled(EditActions::canPerform(editAction));
        undo->setText(undoTitle());
    });
    // On closing, everything is re-enabled and Undo's text returns to plain "&Undo", so shortcuts
    // behave the same whether or not the menu was ever opened.
    QObject::connect(edit, &QMenu::aboutToHide, bar, [editActions, undo] {
        for (const auto& entry : editActions)
            entry.first->setEnabled(true);
        undo->setText(QStringLiteral("&Undo"));
    });

    auto* format = new QMenu(QStringLiteral("F&ormat"), bar);
    const struct
    {
        const char* title;
        std::optional<RichTextView::Action> action;
        QKeySequence key;
    } formatCommands[] = {
        {"&Bold", RichTextView::Action::toggleBoldface, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {"&Italic", RichTextView::Action::toggleItalics, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"&Underline", RichTextView::Action::underline, QKeySequence(Qt::CTRL | Qt::Key_U)},
        {nullptr, std::nullopt, {}},
        {"Bulleted &List", RichTextView::Action::toggleBulletList, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_7)},
        {"&Numbered List", RichTextView::Action::toggleNumberedList, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_9)},
    };
    QList<QAction*> formatActions;
    for (const auto& command : formatCommands) {
        if (!command.title) {
            format->addSeparator();
            continue;
        }
        // The objectName comes from RichTextView::actionName(), so Format actions are looked up
        // under the view's own action names.
        const RichTextView::Action formatAction = *command.action;
        QAction* action = addItem(format, QString::fromLatin1(command.title),
                                  RichTextView::actionName(formatAction).toLatin1().constData(), command.key);
        formatActions.append(action);
        QObject::connect(action, &QAction::triggered, bar, [formatAction] {
            if (!RichTextView::sendToFocused(formatAction))
                QApplication::beep();
        });
    }

    QObject::connect(format, &QMenu::aboutToShow, bar, [formatActions] {
        bool richText = false;
        // Walks from the focus widget up through its parents, stopping at the window boundary. A
        // focused child inside a RichTextView therefore still enables Format, while a rich-text
        // view in another window does not.
        for (QWidget* w = QApplication::focusWidget(); w && !richText; w = w->isWindow() ? nullptr : w->parentWidget())
            richText = qobject_cast<RichTextView*>(w) != nullptr;
        for (QAction* action : formatActions)
            action->setEnabled(richText);
    });
    QObject::connect(format, &QMenu::aboutToHide, bar, [formatActions] {
        for (QAction* action : formatActions)
            action->setEnabled(true);
    });

    auto* window = new QMenu(QStringLiteral("&Window"), bar);
    QAction* minimize = addItem(window, QStringLiteral("&Minimize"), "performMiniaturize:", QKeySequence(Qt::CTRL | Qt::Key_M));
    QObject::connect(minimize, &QAction::triggered, bar, [] {
        if (QWidget* active = QApplication::activeWindow())
            active->showMinimized();
        else
            QApplication::beep();
    });

    // When the menu opens, Close and Minimize are enabled only if some window is active. When it
    // closes, both are re-enabled so that Ctrl+W and Ctrl+M stay live.
    const auto windowActionsShown = [closeWindow, minimize](bool open) {
        const bool hasWindow = !open || QApplication::activeWindow();
        closeWindow->setEnabled(hasWindow);
        minimize->setEnabled(hasWindow);
    };
    // Close sits in File and Minimize in Window, but opening either menu updates both actions.
    for (QMenu* menu : {file, window}) {
        QObject::connect(menu, &QMenu::aboutToShow, bar, [windowActionsShown] { windowActionsShown(true); });
        QObject::connect(menu, &QMenu::aboutToHide, bar, [windowActionsShown] { windowActionsShown(false); });
    }
    // Connected after the enable handler, so each time the menu opens, the window list is rebuilt
    // after Minimize.
    QObject::connect(window, &QMenu::aboutToShow, window, [window, minimize] { fillWindowList(window, minimize); });

    for (QMenu* menu : {app, file, edit, format, window})
        bar->addMenu(menu);
    return bar;
}

// Searches one level of submenus in menu-bar order and returns the first action whose objectName
// matches. A null bar or an unknown name yields nullptr.
QAction* mainMenuAction(const QMenuBar* menuBar, const QString& name)
{
    if (!menuBar)
        return nullptr;
    for (QAction* top : menuBar->actions()) {
        if (!top->menu())
            continue;
        for (QAction* action : top->menu()->actions()) {
            if (action->objectName() == name)
                return action;
        }
    }
    return nullptr;
}
