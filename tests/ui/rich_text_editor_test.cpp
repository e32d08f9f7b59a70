/*
 * Tests for the rich text editor, its format bar and its view, driven through real focus, keys,
 * mouse clicks and the clipboard. EditorFixture shows a window holding a format bar, an editor and
 * a plain line edit, focuses the view, and records every edit the editor reports through
 * onTextChanged, keeping a clone of the last value. actionCases lists the five formatting actions
 * with their object names, help texts and a predicate telling whether the action took effect on
 * "ab". The tests check that buttons, selector names and keys reach only the focused view. They
 * also check that pasted text loses its colours, that typed and pasted list lines match, and how
 * outside values, adopted documents, deep pastes and long texts behave.
 */
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/rich_text_editor.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_colours.h"
#include "richtext/rich_text_lists.h"
#include "ui/look.h"

namespace {

// A window with a format bar, an editor and a plain field, the editor focused.
class EditorFixture : public testing::Test
{
protected:
    // The edit callback is set before the window is shown. Focus is requested only once the window
    // is active, and the fixture waits until the application reports the view as the focus widget,
    // because the focus-routing tests depend on it.
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        bar = new FormatBar(&window);
        editor = new RichTextEditor(&window);
        field = new QLineEdit(&window);
        layout->addWidget(bar);
        layout->addWidget(editor);
        layout->addWidget(field);
        editor->onTextChanged = [this](const QTextDocument& text) {
            ++edits;
            // clone gives lastValue a separate document, so it stays a snapshot of the reported
            // value while the shown document keeps changing.
            lastValue.reset(text.clone());
        };
        window.resize(420, 300);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view()->setFocus();
        ASSERT_TRUE(testsupport_waitFocus(view()));
    }

    // Polls every 10 ms until done holds or ms has passed (20 s by default), then checks done once
    // more so a condition met during the last wait still counts. With a predicate that is never
    // true it is a plain fixed wait.
    static bool testsupport_waitUntil(const std::function<bool()>& done, int ms = 20000)
    {
        for (int waited = 0; !done() && waited < ms; waited += 10)
            QTest::qWait(10);
        return done();
    }

    // Gives focus about half a second: at most 50 polls of 10 ms.
    static bool testsupport_waitFocus(QWidget* w)
    {
        for (int i = 0; i < 50 && QApplication::focusWidget() != w; ++i)
            QTest::qWait(10);
        return QApplication::focusWidget() == w;
    }

    RichTextView* view() const { return editor->view(); }
    QTextDocument* doc() const { return view()->document(); }

    void typeText(const QString& text) { QTest::keyClicks(view(), text); }
    // A fresh text, so no typing format carries over from the previous case.
    void freshText(const QString& text)
    {
        QTextDocument fresh;
        fresh.setPlainText(text);
        // load replaces the document. Selecting all afterwards makes each action below apply to
        // the whole text rather than to the typing format.
        view()->load(fresh);
        view()->selectAll();
    }
    void selectAll() { view()->selectAll(); }

    // True when every fragment's weight reaches Bold. An empty document has no fragments, so it
    // counts as all bold.
    bool allBold() const
    {
        for (QTextBlock b = doc()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().fontWeight() < QFont::Bold)
                    return false;
        return true;
    }

    // One entry per block. List lines include the marker the view keeps in the text, for example
    // "\t1.\tone".
    QStringList paragraphs() const
    {
        QStringList out;
        for (QTextBlock b = doc()->begin(); b.isValid(); b = b.next())
            out << b.text();
        return out;
    }

    QWidget window;
    FormatBar* bar = nullptr;
    RichTextEditor* editor = nullptr;
    QLineEdit* field = nullptr;
    int edits = 0;
    std::unique_ptr<QTextDocument> lastValue;
};

// What each action does to the text "ab" selected whole.
struct ActionCase {
    RichTextView::Action action;
    // The tool button and the test traces use this same name.
    QString name; // the objectName the menu and the format bar know it by
    QString help;
    // Run on the document after the action; true when the action took effect.
    std::function<bool(const QTextDocument&)> done;
};

std::vector<ActionCase> actionCases()
{
    // Reads the format of the first block's final fragment. For the plain "ab", that is the whole
    // text.
    auto firstFormat = [](const QTextDocument& d) {
        QTextBlock b = d.begin();
        return (--b.end()).fragment().charFormat(); // the last run: the text, not a marker
    };
    // List actions put the marker into the block text as tab, marker, tab, so those predicates
    // compare the first block's whole text.
    return {
        {RichTextView::Action::toggleBoldface, QStringLiteral("toggleBoldface:"), QStringLiteral("Bold (⌃B)"),
         [=](const QTextDocument& d) { return firstFormat(d).fontWeight() >= QFont::Bold; }},
        {RichTextView::Action::toggleItalics, QStringLiteral("toggleItalics:"), QStringLiteral("Italic (⌃I)"),
         [=](const QTextDocument& d) { return firstFormat(d).fontItalic(); }},
        {RichTextView::Action::underline, QStringLiteral("underline:"), QStringLiteral("Underline (⌃U)"),
         [=](const QTextDocument& d) { return firstFormat(d).fontUnderline(); }},
        {RichTextView::Action::toggleBulletList, QStringLiteral("toggleBulletList:"), QStringLiteral("Bulleted list (⇧⌃7)"),
         [](const QTextDocument& d) { return d.begin().text() == QStringLiteral("\t•\tab"); }},
        {RichTextView::Action::toggleNumberedList, QStringLiteral("toggleNumberedList:"), QStringLiteral("Numbered list (⇧⌃9)"),
         [](const QTextDocument& d) { return d.begin().text() == QStringLiteral("\t1.\tab"); }},
    };
}

} // namespace

TEST_F(EditorFixture, FormatBarButtonsReachTheFocusedView)
{
    // Five action names, matching the five cases below.
    EXPECT_EQ(RichTextView::actionNames().size(), 5);
    for (const ActionCase& c : actionCases()) {
        SCOPED_TRACE(c.name.toStdString());
        QToolButton* button = bar->button(c.action);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName(), c.name);
        EXPECT_EQ(button->toolTip(), c.help);
        EXPECT_EQ(button->accessibleName(), c.help);
        EXPECT_EQ(button->size(), QSize(28, 26));
        // NoFocus keeps the click from pulling focus out of the text. The focus check after the
        // click depends on it.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);

        freshText(QStringLiteral("ab"));
        const int before = edits;
        // The click must apply the action to the view, leave focus in the view, report at least
        // one edit, and report a value without colours.
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(c.done(*doc()));
        EXPECT_EQ(QApplication::focusWidget(), view()) << "the click leaves the focus in the text";
        EXPECT_GT(edits, before);
        EXPECT_FALSE(RichText::hasColours(*lastValue));
    }
}

TEST_F(EditorFixture, SelectorNamesReachOnlyAFocusedView)
{
    for (const ActionCase& c : actionCases()) {
        SCOPED_TRACE(c.name.toStdString());
        freshText(QStringLiteral("ab"));
        // With the view focused, sendToFocused returns true and the action takes effect.
        EXPECT_TRUE(RichTextView::sendToFocused(c.action));
        EXPECT_TRUE(c.done(*doc()));
    }

    freshText(QStringLiteral("ab"));
    field->setFocus();
    ASSERT_TRUE(testsupport_waitFocus(field));
    for (const ActionCase& c : actionCases())
        EXPECT_FALSE(RichTextView::sendToFocused(c.action));
    // A bar click then changes nothing: the text stays "ab" and is not bold.
    QTest::mouseClick(bar->button(RichTextView::Action::toggleBoldface), Qt::LeftButton);
    EXPECT_EQ(paragraphs(), QStringList{QStringLiteral("ab")});
    EXPECT_FALSE(allBold());
}

TEST_F(EditorFixture, KeysPerformTheActionsOnce)
{
    // A menu item holding the same key must not undo the view's own toggle.
    auto* menuBold = new QAction(&window);
    menuBold->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    window.addAction(menuBold);
    int menuTriggered = 0;
    // The menu action mimics a menu item sharing Ctrl+B. If it fired alongside the view's own
    // handling, bold would toggle twice and end where it started.
    QObject::connect(menuBold, &QAction::triggered, menuBold, [&] {
        ++menuTriggered;
        RichTextView::sendToFocused(RichTextView::Action::toggleBoldface);
    });

    struct KeyCase {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::function<bool(const QTextDocument&)> done;
    };
    const auto cases = actionCases();
    // Shifted digit keys can arrive as the symbol they produce or as the plain digit. Ctrl+Shift+7
    // is sent both as Key_Ampersand and as Key_7, and both must give a bulleted list.
    const KeyCase keys[] = {
        {"Ctrl+B", Qt::Key_B, Qt::ControlModifier, cases[0].done},
        {"Ctrl+I", Qt::Key_I, Qt::ControlModifier, cases[1].done},
        {"Ctrl+U", Qt::Key_U, Qt::ControlModifier, cases[2].done},
        {"Ctrl+Shift+7", Qt::Key_Ampersand, Qt::ControlModifier | Qt::ShiftModifier, cases[3].done},
        {"Ctrl+Shift+7 (unshifted key)", Qt::Key_7, Qt::ControlModifier | Qt::ShiftModifier, cases[3].done},
        {"Ctrl+Shift+9", Qt::Key_ParenLeft, Qt::ControlModifier | Qt::ShiftModifier, cases[4].done},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(k.name);
        freshText(QStringLiteral("ab"));
        QTest::keyClick(view(), k.key, k.mods);
        EXPECT_TRUE(k.done(*doc()));
    }
    // Across all six key cases, the view handles the key and the menu shortcut never fires.
    EXPECT_EQ(menuTriggered, 0);
}

TEST_F(EditorFixture, BoldWithoutSelectionOnlyChangesWhatIsTypedNext)
{
    typeText(QStringLiteral("ab"));
    const int before = edits;
    // With no selection, Ctrl+B changes only the typing format: no edit is reported and "ab" stays
    // regular.
    QTest::keyClick(view(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(edits, before) << "no text changed";
    EXPECT_FALSE(allBold());
    typeText(QStringLiteral("c"));
    QTextCursor c(doc());
    // A cursor's charFormat is that of the character before it. Position 2 reads "b", which is
    // regular, and position 3 reads the newly typed "c", which is bold.
    c.setPosition(2);
    EXPECT_LT(c.charFormat().fontWeight(), QFont::Bold);
    c.setPosition(3);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(EditorFixture, ReturnContinuesAndEndsAListFromTheKeyboard)
{
    // Ctrl+Shift+9 starts a numbered list. Return on a non-empty item adds the next number, and
    // Return on the empty item ends the list and leaves a plain paragraph.
    QTest::keyClick(view(), Qt::Key_ParenLeft, Qt::ControlModifier | Qt::ShiftModifier);
    typeText(QStringLiteral("one"));
    QTest::keyClick(view(), Qt::Key_Return);
    typeText(QStringLiteral("two"));
    QTest::keyClick(view(), Qt::Key_Return);
    QTest::keyClick(view(), Qt::Key_Return); // on the empty item 3: the list ends
    typeText(QStringLiteral("after"));
    EXPECT_EQ(paragraphs(), (QStringList{QStringLiteral("\t1.\tone"), QStringLiteral("\t2.\ttwo"), QStringLiteral("after")}));
    EXPECT_EQ(doc()->lastBlock().textList(), nullptr);

    // Undo takes back the typing, then the list's end, then the new item: whole steps.
    view()->undo();
    // The first undo removes "after", leaving the plain empty paragraph.
    EXPECT_EQ(paragraphs().last(), QString());
    view()->undo();
    EXPECT_EQ(paragraphs().last(), QStringLiteral("\t3.\t"));
    view()->undo();
    EXPECT_EQ(paragraphs().last(), QStringLiteral("\t2.\ttwo"));
}

TEST_F(EditorFixture, PasteDropsColours)
{
    auto* data = new QMimeData;
    // The HTML carries a foreground and a background colour plus a coloured bold run. The plain
    // text alternative matches the expected result.
    data->setHtml(QStringLiteral("<p><span style=\"color:#ff0000; background-color:#ffff00\">red</span> "
                                 "<b style=\"color:#00ff00\">green</b></p>"));
    data->setText(QStringLiteral("red green"));
    QApplication::clipboard()->setMimeData(data);
    const int before = edits;
    view()->paste();
    EXPECT_EQ(doc()->toPlainText(), QStringLiteral("red green"));
    EXPECT_FALSE(RichText::hasColours(*doc()));
    // The paste must report an edit, and that reported value is colour-free too.
    ASSERT_GT(edits, before);
    EXPECT_FALSE(RichText::hasColours(*lastValue));
    // Bold survives; the colour it came with does not.
    QTextCursor c(doc());
    // Position 6 reads "r", inside "green", so the bold from the "b" tag must have survived.
    c.setPosition(6);
    EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
    // The view's text colour is the editor's own, not anything the paste brought in.
    EXPECT_EQ(view()->palette().color(QPalette::Text), editor->textColor());

    // Copying out offers RTF made from the same text, which pastes back with its formatting.
    view()->selectAll();
    view()->copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Checks the RTF header.
    EXPECT_TRUE(copied->data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));
    // Named among the formats, or other programs never ask for it.
    EXPECT_TRUE(copied->formats().contains(QStringLiteral("text/rtf"))) << copied->formats().join(u' ').toStdString();
    EXPECT_EQ(copied->text(), QStringLiteral("red green"));
    EXPECT_TRUE(copied->hasHtml());
}

TEST_F(EditorFixture, ListLinesPastedFromHtmlMatchTypedOnes)
{
    // A bulleted line is typed, then ended by Return on an empty item. A two-item HTML list is
    // pasted, and Return after it must continue that list like a typed one.
    QTest::keyClick(view(), Qt::Key_Ampersand, Qt::ControlModifier | Qt::ShiftModifier);
    typeText(QStringLiteral("typed"));
    QTest::keyClick(view(), Qt::Key_Return);
    QTest::keyClick(view(), Qt::Key_Return); // ends the list
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<ul><li><span style=\"font-size:18pt\">pasted</span></li><li>second</li></ul>"));
    data->setText(QStringLiteral("pasted\nsecond"));
    QApplication::clipboard()->setMimeData(data);
    view()->paste();
    QTest::keyClick(view(), Qt::Key_Return);
    typeText(QStringLiteral("continued"));

    const QStringList lines = paragraphs();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(0), QStringLiteral("\t•\ttyped"));
    EXPECT_TRUE(lines.contains(QStringLiteral("\t•\tpasted")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\t•\tsecond")));
    EXPECT_EQ(lines.last(), QStringLiteral("\t•\tcontinued")); // Return continues it like a typed list
    const QTextBlock typed = doc()->begin();
    const auto effectiveFont = [&](const QTextBlock& block) {
        // The font is resolved against the document default, so a line with no explicit size
        // compares by the size it shows. The pasted 18pt span must not survive.
        return (--block.end()).fragment().charFormat().font().resolve(doc()->defaultFont());
    };
    for (QTextBlock block = typed.next(); block.isValid(); block = block.next()) {
        // Skips the empty paragraph the ended list leaves behind.
        if (block.text().isEmpty())
            continue;
        SCOPED_TRACE(qPrintable(block.text()));
        // Each pasted line must share the typed line's margins, indent, tab stops, spacing and
        // font size, with its marker in the text rather than a QTextList.
        EXPECT_EQ(block.textList(), nullptr); // no second marker drawn by Qt
        EXPECT_EQ(block.blockFormat().leftMargin(), typed.blockFormat().leftMargin());
        EXPECT_EQ(block.blockFormat().textIndent(), typed.blockFormat().textIndent());
        EXPECT_EQ(block.blockFormat().tabPositions(), typed.blockFormat().tabPositions());
        EXPECT_EQ(block.blockFormat().topMargin(), typed.blockFormat().topMargin());
        EXPECT_EQ(effectiveFont(block).pixelSize(), effectiveFont(typed).pixelSize());
        EXPECT_EQ(effectiveFont(block).pointSizeF(), effectiveFont(typed).pointSizeF());
    }
}

TEST_F(EditorFixture, BoundValueReloadsOnlyWhenChangedFromOutside)
{
    typeText(QStringLiteral("hello"));
    ASSERT_TRUE(lastValue);
    const int edited = edits;
    QTextDocument* shown = doc();
    QTextCursor caret = view()->textCursor();
    caret.setPosition(2);
    view()->setTextCursor(caret);

    // The person's own edit coming back: nothing reloads and the caret stays.
    editor->setText(*lastValue);
    // The same document pointer shows that nothing reloaded.
    EXPECT_EQ(doc(), shown);
    EXPECT_EQ(view()->textCursor().position(), 2);

    // A value from outside replaces the text without counting as an edit.
    QTextDocument other;
    other.setHtml(QStringLiteral("<p><span style=\"color:#123456\">other</span></p>"));
    editor->setText(other);
    EXPECT_EQ(doc()->toPlainText(), QStringLiteral("other"));
    EXPECT_FALSE(RichText::hasColours(*doc()));
    // Loading the outside value reports no edit.
    EXPECT_EQ(edits, edited);
    // Typing into it still reports edits, and undo does not bring the old text back.
    typeText(QStringLiteral("!"));
    EXPECT_EQ(edits, edited + 1);
    // Two undos cover the typed "!" and anything before it. "hello" never returns, so loading the
    // outside value cannot be undone.
    view()->undo();
    view()->undo();
    EXPECT_FALSE(doc()->toPlainText().contains(QStringLiteral("hello")));

    // The value the editor hands out is colour-free too.
    auto value = editor->text();
    EXPECT_FALSE(RichText::hasColours(*value));
}

TEST_F(EditorFixture, ReadOnlyViewChangesNothing)
{
    typeText(QStringLiteral("ab"));
    selectAll();
    view()->setReadOnly(true);
    const int before = edits;
    for (const ActionCase& c : actionCases())
        view()->performAction(c.action);
    EXPECT_EQ(paragraphs(), QStringList{QStringLiteral("ab")});
    EXPECT_FALSE(allBold());
    EXPECT_EQ(edits, before);
}

TEST(RichTextEditor, ConstructedWithAValueShowsIt)
{
    QTextDocument value;
    value.setPlainText(QStringLiteral("given"));
    // Built from a value and a text colour: it shows the value, uses that colour, and sets the
    // document's default font to 14 px.
    RichTextEditor editor(value, Palette::primaryText());
    EXPECT_EQ(editor.view()->toPlainText(), QStringLiteral("given"));
    EXPECT_EQ(editor.view()->palette().color(QPalette::Text), Palette::primaryText());
    EXPECT_EQ(editor.view()->document()->defaultFont().pixelSize(), 14);
    // Loading empty RTF bytes leaves the view empty.
    editor.setRtf(QByteArray());
    EXPECT_TRUE(editor.view()->toPlainText().isEmpty());
}

// A fresh editor, empty or given a value, has nothing for Edit ▸ Undo to take back.
TEST(RichTextEditor, StartsWithNothingToUndo)
{
    QTextDocument value;
    value.setPlainText(QStringLiteral("given"));
    RichTextEditor empty;
    RichTextEditor given(value, Palette::primaryText());
    RichTextEditor emptyValue(QTextDocument(), Palette::primaryText());
    // Covers a default-built editor, one given a value, and one given an empty document.
    for (RichTextEditor* editor : {&empty, &given, &emptyValue})
        EXPECT_FALSE(editor->view()->document()->isUndoAvailable());
}

// The stored form of a list pasted from a web page, shown for editing, then emptied whole.
TEST_F(EditorFixture, EmptyingAPastedListKeepsEditing)
{
    QMimeData pasted;
    pasted.setText(QStringLiteral("alpha\nbeta"));
    pasted.setHtml(QStringLiteral("<ul><li>alpha</li><li>beta</li></ul>"));
    // The paste is turned into a document, then into stored RTF, and loaded back the way a stored
    // value would be.
    const std::unique_ptr<QTextDocument> read = RichText::read(pasted);
    ASSERT_TRUE(read);
    const std::optional<QByteArray> stored = RichText::rtf(*read);
    ASSERT_TRUE(stored);
    editor->setRtf(*stored);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A then Delete removes everything. The last reported value must be empty, and typing
    // afterwards must still report.
    QTest::keyClick(view(), Qt::Key_Delete);
    ASSERT_TRUE(lastValue);
    EXPECT_TRUE(lastValue->toPlainText().isEmpty());
    typeText(QStringLiteral("again"));
    EXPECT_EQ(lastValue->toPlainText(), QStringLiteral("again"));
}

// Deep HTML pasted into the editor is read off the UI thread and lands where the caret was;
// typing goes on meanwhile.
TEST_F(EditorFixture, LargeRichPasteArrivesWithoutHoldingTheKeys)
{
    // 20000 nested tables around one word make HTML deep enough that reading it takes noticeable
    // time.
    const int depth = 20000;
    auto* data = new QMimeData;
    data->setText(QStringLiteral("deep"));
    data->setHtml(QStringLiteral("<table><tr><td>").repeated(depth) + QStringLiteral("deep")
                  + QStringLiteral("</td></tr></table>").repeated(depth));
    QApplication::clipboard()->setMimeData(data);
    typeText(QStringLiteral("before "));
    view()->paste();
    // Typing right after paste() must go through while the paste is still being read.
    typeText(QStringLiteral("typed"));
    ASSERT_TRUE(testsupport_waitUntil([&] { return doc()->toPlainText().contains(QStringLiteral("deep")); }));
    const QString text = doc()->toPlainText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("before "))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("typed"))) << qPrintable(text);
    ASSERT_TRUE(lastValue);
    // The reported value matches the final shown text, paste included.
    EXPECT_EQ(lastValue->toPlainText(), text);

    // A paste that arrives after the text was replaced goes nowhere.
    QApplication::clipboard()->setMimeData([&] {
        auto* again = new QMimeData;
        again->setHtml(data->html());
        return again;
    }());
    view()->paste();
    freshText(QStringLiteral("replaced"));
    // A fixed 1.5 s wait, since the predicate never holds. It gives the second paste time to
    // arrive before the check that it was dropped.
    testsupport_waitUntil([] { return false; }, 1500);
    EXPECT_EQ(doc()->toPlainText(), QStringLiteral("replaced"));
}

// A shown document is edited in place: no copy on load or on any edit, colours still kept out.
TEST_F(EditorFixture, AdoptedTextIsEditedInPlaceWithoutColours)
{
    // A shared document with red text on yellow, a bold run and 400 further lines.
    auto text = std::make_shared<QTextDocument>();
    QTextCursor cursor(text.get());
    QTextCharFormat red;
    red.setForeground(Qt::red);
    red.setBackground(Qt::yellow);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("red "), red);
    cursor.insertText(QStringLiteral("bold"), bold);
    for (int i = 0; i < 400; ++i)
        cursor.insertText(QStringLiteral("\nline %1").arg(i));

    const int before = edits;
    // Adopting must keep this very object, report no edit, strip its colours, clear its undo
    // history and set its default font to 14 px.
    editor->adoptText(text);
    EXPECT_EQ(editor->document().get(), text.get());
    EXPECT_EQ(edits, before);
    EXPECT_FALSE(RichText::hasColours(*text));
    EXPECT_FALSE(text->isUndoAvailable());
    EXPECT_EQ(text->defaultFont().pixelSize(), 14);
    QTextCursor check(text.get());
    // Position 6 reads "o" inside "bold", so bold formatting must survive the colour stripping.
    check.setPosition(6);
    EXPECT_GE(check.charFormat().fontWeight(), QFont::Bold);

    // Coloured text pasted far into the text loses its colours like anywhere else.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<span style=\"color:#ff0000; background-color:#ffff00\">hot</span>"));
    data->setText(QStringLiteral("hot"));
    QApplication::clipboard()->setMimeData(data);
    QTextCursor middle(text.get());
    middle.setPosition(text->findBlockByNumber(300).position());
    view()->setTextCursor(middle);
    view()->paste();
    EXPECT_TRUE(text->findBlockByNumber(300).text().startsWith(QStringLiteral("hot")));
    EXPECT_FALSE(RichText::hasColours(*text));
    ASSERT_GT(edits, before);
    EXPECT_EQ(editor->document().get(), text.get());
    EXPECT_EQ(lastValue->toPlainText(), text->toPlainText());
    // After the paste the adopted document has undo steps, though adopting it left none.
    EXPECT_TRUE(text->isUndoAvailable());
}

// The caret at the end of a text too long to lay out at once: it waits, hidden, for the layout,
// unless the person types first (the key lands at the end) or clicks (the caret goes there).
TEST_F(EditorFixture, CaretAtTheEndOfALongTextWaitsForTheLayout)
{
    // 40000 lines is meant to be more than can be laid out at once. The assertion below fails the
    // test if the caret could be placed immediately.
    const auto longText = [] {
        QStringList lines;
        for (int i = 0; i < 40000; ++i)
            lines << QStringLiteral("line %1 of a long text").arg(i);
        auto text = std::make_shared<QTextDocument>();
        text->setPlainText(lines.join(u'\n'));
        return text;
    };
    enum class Then { wait, type, click };
    for (const Then then : {Then::wait, Then::type, Then::click}) {
        const std::shared_ptr<QTextDocument> text = longText();
        editor->adoptText(text);
        // Saved so each path can check the caret is visible again at its normal width.
        const int width = view()->cursorWidth();
        view()->placeCaretAtEnd();
        ASSERT_TRUE(view()->isCaretAtEndPending()) << "laid out at once: the text is too short to test";
        // Zero width keeps the caret hidden while it waits.
        EXPECT_EQ(view()->cursorWidth(), 0);
        // characterCount includes the final paragraph separator, so minus 1 is the position just
        // after the last character.
        const int end = text->characterCount() - 1;
        switch (then) {
        case Then::wait:
            EXPECT_TRUE(testsupport_waitUntil([&] { return !view()->isCaretAtEndPending(); }));
            EXPECT_EQ(view()->textCursor().position(), end);
            break;
        case Then::type:
            // A modifier alone (the start of a shortcut) leaves the caret waiting.
            QTest::keyPress(view(), Qt::Key_Control);
            QTest::keyRelease(view(), Qt::Key_Control);
            EXPECT_TRUE(view()->isCaretAtEndPending());
            typeText(QStringLiteral("!"));
            EXPECT_FALSE(view()->isCaretAtEndPending());
            EXPECT_TRUE(text->toPlainText().endsWith(QStringLiteral("text!")));
            // One past the old end, after the typed "!".
            EXPECT_EQ(view()->textCursor().position(), end + 1);
            break;
        case Then::click:
            QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
            EXPECT_FALSE(view()->isCaretAtEndPending());
            EXPECT_LT(view()->textCursor().position(), 30);
            break;
        }
        EXPECT_EQ(view()->cursorWidth(), width);
    }
}

// A list copied from a web page and pasted into a bulleted line joins that list: one marker per
// item on screen and in what is stored.
TEST_F(EditorFixture, HtmlListPastedIntoABulletedLineJoinsTheList)
{
    // Ctrl+Shift+7 makes the empty line bulleted before the two-item list is pasted into it.
    // Return and "gamma" then add a third item.
    QTest::keyClick(view(), Qt::Key_Ampersand, Qt::ControlModifier | Qt::ShiftModifier);
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<ul><li>alpha</li><li>beta</li></ul>"));
    data->setText(QStringLiteral("alpha\nbeta"));
    QApplication::clipboard()->setMimeData(data);
    view()->paste();
    QTest::keyClick(view(), Qt::Key_Return);
    typeText(QStringLiteral("gamma"));

    const QStringList expected{QStringLiteral("\t•\talpha"), QStringLiteral("\t•\tbeta"), QStringLiteral("\t•\tgamma")};
    EXPECT_EQ(paragraphs(), expected);
    ASSERT_TRUE(lastValue);
    const std::optional<QByteArray> stored = RichText::rtf(*lastValue);
    ASSERT_TRUE(stored);
    QStringList storedLines;
    // The stored RTF, read back, must give the same three lines, so exactly one marker is stored
    // per item.
    const auto back = RichText::readRtf(*stored);
    for (QTextBlock block = back->begin(); block.isValid(); block = block.next())
        storedLines.append(block.text());
    EXPECT_EQ(storedLines, expected);
}
