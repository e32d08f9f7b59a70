/*
 * Tests the main menu bar that tovraMainMenu builds: its menus, entries, shortcuts and mnemonics,
 * and where its actions send their commands. The fixture builds a fresh bar for each test. It
 * passes a bare QObject as target and two counting callbacks, so tests can check window-opening
 * requests and how they depend on that target's lifetime. Actions are found in one of two ways: by
 * shown title through submenu and describe, which strip mnemonic markers with shown, or by object
 * name through mainMenuAction, and are then triggered directly. Tests that route edit, format or
 * window commands first open a Scratch window. They emit aboutToShow and aboutToHide to act as
 * opening and closing a menu, because that is when enabled states and the Undo title change.
 */
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QUndoStack>

#include <gtest/gtest.h>

#include "app/main_menu.h"
#include "support/active_window.h"
#include "ui/edit_actions.h"
#include "ui/rich_text_editor.h"

using namespace Qt::StringLiterals;

namespace {

// A title as read: without its mnemonic marker ("&&" stands for "&").
QString shown(const QString& title)
{
    // Each '&' that has a character after it is dropped and that character kept, so "&File" gives
    // "File" and "A&&B" gives "A&B". A lone '&' at the end has nothing after it and stays.
    QString text;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&' && i + 1 < title.size())
            ++i;
        text += title[i];
    }
    return text;
}

// Top-level entries are matched by their shown title, so callers pass "Edit" rather than the
// marked title. The result is null when no entry matches, and also when the matching entry carries
// no menu.
QMenu* submenu(QMenuBar* bar, const QString& title)
{
    for (QAction* action : bar->actions()) {
        if (shown(action->text()) == title)
            return action->menu();
    }
    return nullptr;
}

// Each entry as "title|shortcut", separators as "-".
QStringList describe(QMenu* menu)
{
    // PortableText keeps expected strings such as "Ctrl+Z" free of the platform's native key
    // names. An entry without a shortcut ends in a bare "|", as "About Tovra|" does below.
    QStringList rows;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            rows << QStringLiteral("-");
        else
            rows << shown(action->text()) + u'|' + action->shortcut().toString(QKeySequence::PortableText);
    }
    return rows;
}

// A window with a line edit, a rich-text view and a button, shown and active.
struct Scratch : ActiveWindow
{
    // All three widgets are parented to the base's window, so they are deleted with it. The title
    // "Scratch" is what the Window menu test looks for among the listed windows.
    Scratch()
    {
        line = new QLineEdit(&window);
        rich = new RichTextView(&window);
        button = new QPushButton(QStringLiteral("OK"), &window);
        window.setWindowTitle(QStringLiteral("Scratch"));
        show({line, rich, button});
    }

    // Raw pointers; the window owns these widgets through Qt parenting.
    QLineEdit* line;
    RichTextView* rich;
    QPushButton* button;
};

class MainMenuTest : public ::testing::Test
{
protected:
    // Each test gets a new target and bar. The two lambdas count requests to open the library and
    // the settings, which WindowOpenersRunWhileTheirTargetLives expects to stop once target is
    // destroyed.
    void SetUp() override
    {
        target = std::make_unique<QObject>();
        bar.reset(tovraMainMenu(
            target.get(), [this] { ++libraryRequests; }, [this] { ++settingsRequests; }));
    }

    // Looks the action up by object name, not by title. A fatal ASSERT inside a void helper
    // returns only from the helper, so a missing name fails the test but the caller goes on.
    void trigger(const char* name)
    {
        QAction* action = mainMenuAction(bar.get(), QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    // bar is declared after target, so at teardown bar is destroyed first, while target still
    // exists.
    std::unique_ptr<QObject> target;
    std::unique_ptr<QMenuBar> bar;
    int libraryRequests = 0;
    int settingsRequests = 0;
};

// Checks the order of the top-level menus, then each menu's rows as title|shortcut. It also checks
// that every entry is enabled while no menu has been opened yet.
TEST_F(MainMenuTest, MenusItemsAndShortcutsInOrder)
{
    QStringList titles;
    for (QAction* action : bar->actions())
        titles << shown(action->text());
    EXPECT_EQ(titles, (QStringList{u"Tovra"_s, u"File"_s, u"Edit"_s, u"Format"_s, u"Window"_s}));

    // "Settings…" uses the single ellipsis character, so the comparison must match it exactly, not
    // three dots.
    const std::pair<QString, QStringList> menus[] = {
        {u"Tovra"_s,
         {u"About Tovra|"_s, u"-"_s, u"Settings…|Ctrl+,"_s, u"-"_s,
          u"Hide Tovra|Ctrl+H"_s, u"Quit Tovra|Ctrl+Q"_s}},
        {u"File"_s, {u"Open Library|Ctrl+L"_s, u"Close Window|Ctrl+W"_s}},
        {u"Edit"_s,
         {u"Undo|Ctrl+Z"_s, u"Redo|Ctrl+Shift+Z"_s, u"-"_s, u"Cut|Ctrl+X"_s, u"Copy|Ctrl+C"_s,
          u"Paste|Ctrl+V"_s, u"Select All|Ctrl+A"_s}},
        {u"Format"_s,
         {u"Bold|Ctrl+B"_s, u"Italic|Ctrl+I"_s, u"Underline|Ctrl+U"_s, u"-"_s,
          u"Bulleted List|Ctrl+Shift+7"_s, u"Numbered List|Ctrl+Shift+9"_s}},
        {u"Window"_s, {u"Minimize|Ctrl+M"_s}},
    };
    for (const auto& [title, rows] : menus) {
        QMenu* menu = submenu(bar.get(), title);
        ASSERT_NE(menu, nullptr) << title.toStdString();
        EXPECT_EQ(describe(menu), rows) << title.toStdString();
        for (QAction* action : menu->actions())
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    }
}

TEST_F(MainMenuTest, EveryTitleHasItsOwnMnemonic)
{
    // Menus and items alike: one marker each, no letter twice at the same level.
    const auto mnemonics = [](const QList<QAction*>& actions) {
        QStringList keys;
        for (QAction* action : actions) {
            if (action->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            // Counts single markers only: each "&&" contributes two '&' that are taken away again.
            // So "Select &All" gives 1, and "A && &B" gives 3 - 2 = 1.
            EXPECT_EQ(action->text().count(u'&') - 2 * action->text().count(QStringLiteral("&&")), 1)
                << action->text().toStdString();
            // The lambda runs once for the bar and once per menu, each time with a fresh keys
            // list. So a letter may repeat in different menus but not within one level.
            EXPECT_FALSE(keys.contains(key.toString())) << action->text().toStdString();
            keys << key.toString();
        }
        return keys;
    };
    EXPECT_EQ(mnemonics(bar->actions()), (QStringList{QStringLiteral("Alt+T"), QStringLiteral("Alt+F"),
                                                      QStringLiteral("Alt+E"), QStringLiteral("Alt+O"),
                                                      QStringLiteral("Alt+W")}));
    // The returned lists are thrown away; only the EXPECTs inside the lambda matter for the menus'
    // own entries.
    for (QAction* top : bar->actions())
        mnemonics(top->menu()->actions());

    // The marker is not read out: assistive tools get the plain title.
    QAction* selectAll = mainMenuAction(bar.get(), QStringLiteral("selectAll:"));
    ASSERT_NE(selectAll, nullptr);
    // text keeps the marker, while toolTip and iconText must carry the plain title.
    EXPECT_EQ(selectAll->text(), QStringLiteral("Select &All"));
    EXPECT_EQ(selectAll->toolTip(), QStringLiteral("Select All"));
    EXPECT_EQ(selectAll->iconText(), QStringLiteral("Select All"));
}

TEST_F(MainMenuTest, AltAndTheMnemonicOpensTheMenuInsteadOfTyping)
{
    QMainWindow window;
    auto* field = new QLineEdit(&window);
    window.setCentralWidget(field);
    // The window takes ownership of the released bar, and bar is left null, so the fixture does
    // not delete the bar a second time.
    window.setMenuBar(bar.release());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    // Alt+F sent to the focused field must open File as the active popup and leave the field's
    // text empty.
    QTest::keyClick(field, Qt::Key_F, Qt::AltModifier);
    QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(shown(open->title()), QStringLiteral("File"));
    EXPECT_EQ(field->text(), QString());
    // Closing the popup leaves no menu open once the test returns.
    open->close();
}

TEST_F(MainMenuTest, WindowOpenersRunWhileTheirTargetLives)
{
    // One library request and two settings requests give the counts 1 and 2 that are checked again
    // after target is gone.
    trigger("openLibrary");
    trigger("openSettings");
    trigger("openSettings");
    EXPECT_EQ(libraryRequests, 1);
    EXPECT_EQ(settingsRequests, 2);

    // Once target is destroyed, further triggers leave both counts unchanged, so the callbacks
    // only run while target lives.
    target.reset();
    trigger("openLibrary");
    trigger("openSettings");
    EXPECT_EQ(libraryRequests, 1);
    EXPECT_EQ(settingsRequests, 2);
}

TEST_F(MainMenuTest, EditCommandsGoToTheFocusedWidget)
{
    Scratch scratch;
    ASSERT_TRUE(scratch.active);
    scratch.focus(scratch.line);
    // Typed through key clicks, so the line edit's own undo history holds the text that undo and
    // redo act on below.
    QTest::keyClicks(scratch.line, QStringLiteral("shelf"));

    trigger("selectAll:");
    EXPECT_EQ(scratch.line->selectedText(), QStringLiteral("shelf"));
    trigger("cut:");
    EXPECT_EQ(scratch.line->text(), QString());
    // Cut must also place the text on the application clipboard, which paste relies on later.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("shelf"));
    trigger("undo:");
    EXPECT_EQ(scratch.line->text(), QStringLiteral("shelf"));
    trigger("redo:");
    EXPECT_EQ(scratch.line->text(), QString());

    // The same commands reach whichever widget has focus now.
    scratch.focus(scratch.rich);
    // Paste into the rich view depends on the clipboard still holding "shelf" from the cut above.
    trigger("paste:");
    EXPECT_EQ(scratch.rich->toPlainText(), QStringLiteral("shelf"));
    trigger("selectAll:");
    trigger("copy:");
    EXPECT_EQ(scratch.rich->textCursor().selectedText(), QStringLiteral("shelf"));
    // The line edit stays empty, showing that paste, select all and copy reached only the rich
    // view.
    EXPECT_EQ(scratch.line->text(), QString());
}

// Emitting aboutToShow sets each entry's enabled state from what the focused widget can do, and
// aboutToHide enables the entries again.
TEST_F(MainMenuTest, OpenMenusDisableWhatTheFocusedWidgetCannotDo)
{
    Scratch scratch;
    ASSERT_TRUE(scratch.active);
    QMenu* edit = submenu(bar.get(), QStringLiteral("Edit"));
    QMenu* format = submenu(bar.get(), QStringLiteral("Format"));
    const auto enabled = [](QMenu* menu) {
        QStringList names;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                names << action->objectName();
        }
        return names;
    };

    scratch.focus(scratch.button);
    Q_EMIT edit->aboutToShow();
    Q_EMIT format->aboutToShow();
    EXPECT_EQ(enabled(edit), QStringList());
    EXPECT_EQ(enabled(format), QStringList());
    Q_EMIT edit->aboutToHide();
    Q_EMIT format->aboutToHide();
    // Closed again, so the keys keep working for the next focused widget.
    EXPECT_EQ(enabled(edit).size(), 6);
    EXPECT_EQ(enabled(format).size(), 5);

    scratch.focus(scratch.line);
    Q_EMIT edit->aboutToShow();
    EXPECT_EQ(enabled(edit), (QStringList{u"cut:"_s, u"copy:"_s, u"paste:"_s, u"selectAll:"_s})); // nothing to undo yet
    Q_EMIT edit->aboutToHide();
    QTest::keyClicks(scratch.line, QStringLiteral("x"));
    Q_EMIT edit->aboutToShow();
    // After one typed character Undo joins the list; Redo stays off because nothing has been
    // undone.
    EXPECT_EQ(enabled(edit), (QStringList{u"undo:"_s, u"cut:"_s, u"copy:"_s, u"paste:"_s, u"selectAll:"_s}));
    Q_EMIT edit->aboutToHide();

    scratch.focus(scratch.rich);
    Q_EMIT format->aboutToShow();
    // All five Format entries apply to the rich view.
    EXPECT_EQ(enabled(format).size(), 5);
    Q_EMIT format->aboutToHide();
}

// A step that only counts how often it was taken back, like the Library window's deletions.
class CountingStep final : public QUndoCommand
{
public:
    // Keeps a reference to the caller's counter, so that counter must outlive the step. Because
    // undo marks the step obsolete, QUndoStack removes it after undoing, which is why redo stays
    // disabled below.
    CountingStep(const QString& name, int& undone) : QUndoCommand(name), m_undone(undone) {}
    void undo() override
    {
        ++m_undone;
        setObsolete(true); // no redo, as for deletions
    }

private:
    int& m_undone;
};

// A window's content with a history of its own, as the Library view has.
class HistoryPane final : public QWidget, public WindowUndoHistory
{
public:
    // Stores a reference to the stack it is given, so the stack must outlive every use of the
    // pane. Through undoStack the Undo entry can name this stack's steps, as the test below
    // expects.
    HistoryPane(QUndoStack& stack, QWidget* parent) : QWidget(parent), m_stack(stack) {}
    QUndoStack& undoStack() override { return m_stack; }

private:
    QUndoStack& m_stack;
};

TEST_F(MainMenuTest, UndoNamesTheWindowsOwnStepAndTypingStaysPlain)
{
    Scratch scratch;
    ASSERT_TRUE(scratch.active);
    // The pane is created as a child of the scratch window and is deleted with it; the stack and
    // the counter live on this test's stack.
    QUndoStack stack;
    new HistoryPane(stack, &scratch.window);
    int undone = 0;
    QMenu* edit = submenu(bar.get(), QStringLiteral("Edit"));
    QAction* undo = mainMenuAction(bar.get(), QStringLiteral("undo:"));
    QAction* redo = mainMenuAction(bar.get(), QStringLiteral("redo:"));
    // Hiding and then showing the Edit menu makes its entries update again; the lambda returns the
    // Undo title as shown.
    const auto open = [&] {
        Q_EMIT edit->aboutToHide();
        Q_EMIT edit->aboutToShow();
        return shown(undo->text());
    };

    scratch.focus(scratch.button);
    stack.push(new CountingStep(QStringLiteral("Delete Item"), undone));
    EXPECT_EQ(open(), QStringLiteral("Undo Delete Item"));
    stack.push(new CountingStep(QStringLiteral("Delete Items"), undone));
    EXPECT_EQ(open(), QStringLiteral("Undo Delete Items"));
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());

    // Typing in a field is what Undo takes back there, so it stays unnamed.
    scratch.focus(scratch.line);
    QTest::keyClicks(scratch.line, QStringLiteral("x"));
    EXPECT_EQ(open(), QStringLiteral("Undo"));

    scratch.focus(scratch.button);
    // Back on the button, the pane's top step names Undo again, even though the line edit now has
    // typing to undo.
    EXPECT_EQ(open(), QStringLiteral("Undo Delete Items"));
    Q_EMIT edit->aboutToHide();
    // The menu is closed before triggering, so entries that aboutToShow disabled are enabled again
    // first.
    trigger("undo:");
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(open(), QStringLiteral("Undo Delete Item"));
    EXPECT_FALSE(redo->isEnabled()); // nothing to redo after a deletion comes back
    Q_EMIT edit->aboutToHide();
    trigger("undo:");
    EXPECT_EQ(undone, 2);
    // Both steps were undone and dropped as obsolete, so the stack is empty; the title falls back
    // to plain "Undo" and the entry is disabled.
    EXPECT_EQ(open(), QStringLiteral("Undo"));
    EXPECT_FALSE(undo->isEnabled());
    Q_EMIT edit->aboutToHide();
}

TEST_F(MainMenuTest, FormatCommandsReachTheFocusedRichTextView)
{
    Scratch scratch;
    ASSERT_TRUE(scratch.active);
    scratch.focus(scratch.rich);
    QTest::keyClicks(scratch.rich, QStringLiteral("bold words"));
    // Selecting all first makes the bold and italic toggles cover the whole text.
    trigger("selectAll:");
    trigger("toggleBoldface:");
    trigger("toggleItalics:");
    QTextCursor cursor(scratch.rich->document());
    // Position 3 lies inside the first word, "bold", so charFormat reads a formatted character.
    cursor.setPosition(3);
    EXPECT_TRUE(cursor.charFormat().font().bold());
    EXPECT_TRUE(cursor.charFormat().font().italic());
    trigger("toggleBulletList:");
    // The bullet list is checked through the plain text, which must contain a bullet character.
    EXPECT_TRUE(scratch.rich->toPlainText().contains(u'•')) << scratch.rich->toPlainText().toStdString();

    // With a plain line edit focused nothing is formatted anywhere.
    scratch.focus(scratch.line);
    trigger("toggleBoldface:");
    cursor.setPosition(3);
    // The text is still bold, so the toggle sent while the line edit had focus did not reach the
    // rich view.
    EXPECT_TRUE(cursor.charFormat().font().bold());
}

TEST_F(MainMenuTest, WindowCommandsActOnTheActiveWindow)
{
    Scratch scratch;
    ASSERT_TRUE(scratch.active);
    QMenu* window = submenu(bar.get(), QStringLiteral("Window"));
    // Opening the menu rebuilds the window list; the menu keeps Minimize as its first entry.
    Q_EMIT window->aboutToShow();
    QStringList entries;
    for (QAction* action : window->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : shown(action->text()));
    EXPECT_TRUE(entries.contains(QStringLiteral("Scratch"))) << entries.join(u',').toStdString();
    EXPECT_EQ(entries.first(), QStringLiteral("Minimize"));
    Q_EMIT window->aboutToHide();

    // A docked tray icon (frameless, past the window manager) and a dialog are not listed.
    QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    // Given the same title as the app menu, yet it must still be left out of the list, along with
    // the Qt::Dialog below.
    trayIcon.setWindowTitle(QStringLiteral("Tovra"));
    trayIcon.resize(22, 22);
    trayIcon.show();
    QWidget dialog(nullptr, Qt::Dialog);
    dialog.setWindowTitle(QStringLiteral("About Tovra"));
    dialog.show();
    Q_EMIT window->aboutToShow();
    entries.clear();
    for (QAction* action : window->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : shown(action->text()));
    // Only Minimize, one separator and the scratch window remain.
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Minimize"), QStringLiteral("-"), QStringLiteral("Scratch")}));
    Q_EMIT window->aboutToHide();
    trayIcon.hide();
    dialog.hide();
    // The scratch window is made active again, because Minimize and Close act on whichever window
    // is active.
    scratch.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scratch.window));

    trigger("performMiniaturize:");
    EXPECT_TRUE(scratch.window.isMinimized());
    // The window is restored before it is closed, so performClose acts on a normal, active window.
    scratch.window.showNormal();
    scratch.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&scratch.window));
    trigger("performClose:");
    EXPECT_FALSE(scratch.window.isVisible());
}

TEST_F(MainMenuTest, AboutShowsNameVersionIconAndDescription)
{
    // Version and window icon are set before triggering, so the panel can show both.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    QPixmap icon(64, 64);
    icon.fill(Qt::blue);
    QApplication::setWindowIcon(QIcon(icon));
    trigger("orderFrontStandardAboutPanel:");
    // The panel is found among the top-level widgets by its object name, "aboutBox", and must be
    // visible.
    QDialog* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("aboutBox") && widget->isVisible())
            box = qobject_cast<QDialog*>(widget);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("About Tovra"));
    QStringList texts;
    for (QLabel* label : box->findChildren<QLabel*>())
        if (!label->text().isEmpty())
            texts << label->text();
    EXPECT_EQ(texts, (QStringList{QCoreApplication::applicationName(), QStringLiteral("Version 1.2.3"),
                                  QStringLiteral("Keep files, text, links, notes and lists at hand and get them "
                                                 "back with one keystroke.")}));
    auto* iconLabel = box->findChild<QLabel*>(QStringLiteral("aboutIcon"));
    ASSERT_NE(iconLabel, nullptr);
    EXPECT_FALSE(iconLabel->pixmap().isNull());
    // A second "About Tovra" brings the same panel forward.
    trigger("orderFrontStandardAboutPanel:");
    // This local shown hides the helper function of the same name for the rest of the test; it
    // counts visible about panels.
    int shown = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        shown += widget->objectName() == QStringLiteral("aboutBox") && widget->isVisible();
    EXPECT_EQ(shown, 1);
    box->close();
}

} // namespace
