/*
 * Tests for the item detail editor, run against a real Library. Each test builds an ItemDetailView
 * through the fixture's editor helper and drives it with simulated keys, clicks, a replaced file
 * chooser or direct calls on its model. It then checks the item, what the library stored and the
 * view's labels. Saves are counted indirectly: countSaves makes every write fail with a known
 * message and clears the captured warnings, so saves() counts the failure warnings logged since
 * then. The close and delete callbacks only bump counters, so a test can see the request without
 * anything reacting to it.
 */
#include <memory>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QLineEdit>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "library/library.h"
#include "richtext/rich_text.h"
#include "library_window/item_detail_view.h"
#include "ui/look.h"
#include "ui/rich_text_editor.h"
#include "support/fake_pasteboard.h"
#include "support/test_support.h"

namespace {

// Whether a line in the secondary text colour crosses the field's text: looked for in the gap
// between two words, where nothing else is drawn.
bool struckInSecondaryText(QLineEdit* field)
{
    // Twelve spaces between two letters leave a wide blank run. A strike line drawn across the
    // whole text still has to pass through it.
    field->setText(QStringLiteral("b            b"));
    field->resize(300, 30);
    field->setCursorPosition(0);
    // Rendering onto a black fill gives a known background, so a pixel near the wanted colour must
    // have been drawn by the field.
    QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    field->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QFontMetrics fm(field->font());
    // The sample column lies past the advance of one letter and six spaces, plus 2 pixels in from
    // the contents' left edge. That puts it halfway into the gap and clear of either letter.
    const int gapX = field->contentsRect().left() + 2 + fm.horizontalAdvance(QStringLiteral("b      "));
    const QColor want = Palette::secondaryText();
    // The whole column is scanned because the test does not fix the line's height inside the
    // field. A match within 12 in each channel allows for antialiasing.
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(gapX, y);
        if (std::abs(c.red() - want.red()) < 12 && std::abs(c.blue() - want.blue()) < 12
            && std::abs(c.green() - want.green()) < 12)
            return true;
    }
    return false;
}

// Owns an isolated home, a temporary store folder and a library. It also counts how often a view
// asks to close or delete its item.
class ItemDetailTest : public ::testing::Test
{
protected:
    // The callbacks only count requests, so nothing else happens when a view asks to close or
    // delete. The fixed 480x600 size gives layouts definite sizes before tests measure them.
    std::unique_ptr<ItemDetailView> editor(const ItemPtr& item)
    {
        auto view = std::make_unique<ItemDetailView>(
            item, *library, [this] { ++closes; }, [this] { ++deletes; });
        view->resize(480, 600);
        return view;
    }

    // Counts the saves that had something to write: with writes failing, each one logs.
    void countSaves()
    {
        // Once this failure is set, every later write logs a warning instead of succeeding.
        library->setSaveFailureForTesting(QStringLiteral("counting"));
        // Cleared after the failure is set, so each call to countSaves starts the tally at zero,
        // even within one test.
        testsupport::clearWarnings();
    }
    int saves() const
    {
        // Only warnings with the save-failure prefix are counted, so other warnings never inflate
        // the number.
        return int(testsupport::warnings().filter(QStringLiteral("Tovra: save failed: ")).size());
    }

    void typeInto(QPlainTextEdit* field, const QString& text)
    {
        // Moving to the end first makes the typed text append instead of landing wherever the
        // cursor was left.
        field->moveCursor(QTextCursor::End);
        QTest::keyClicks(field, text);
    }

    // Declared before library, so it is constructed first and destroyed last.
    testsupport::IsolatedHome home;
    QTemporaryDir storeDir;
    // Most tests use this library as it is. The first test replaces it with one opened on
    // storeDir, so that it can reopen the folder.
    std::unique_ptr<Library> library = std::make_unique<Library>(true);
    int closes = 0;
    int deletes = 0;
};

TEST_F(ItemDetailTest, TypingSavesTheStoreAsYouGo)
{
    // The default library is dropped before another is opened on the store folder.
    library.reset();
    library = Library::openAt(storeDir.path());
    ASSERT_TRUE(library);
    ItemPtr note = library->add(ItemKind::note, QStringLiteral("Old"), QStringLiteral("body"));
    const QUuid id = note->id();
    {
        // The inner block destroys the view before the reread, so anything the view writes on
        // teardown has already happened.
        auto view = editor(note);
        view->titleField()->selectAll();
        QTest::keyClicks(view->titleField(), QStringLiteral("Fresh"));
        EXPECT_EQ(note->title(), QStringLiteral("Fresh"));
        typeInto(view->noteField(), QStringLiteral(" more"));
        // Tags are stored normalised: spaces are trimmed and the second "work" is dropped as a
        // case-insensitive duplicate of "Work", keeping the first spelling.
        QTest::keyClicks(view->tagsField(), QStringLiteral("Work, work ,home"));
        EXPECT_EQ(note->tagsRaw(), QStringLiteral("Work,home"));
        EXPECT_EQ(view->tagsField()->text(), QStringLiteral("Work, work ,home")); // shown as typed
        view->pinButton()->click();
        EXPECT_TRUE(note->isPinned());
    }
    // Every handle on the note is released before the first library goes, so the new library must
    // find the item by its id alone.
    note.reset();
    // A second store on the same folder reads what the first one saved.
    library.reset();
    library = Library::openAt(storeDir.path());
    const ItemPtr reread = library->item(id);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->title(), QStringLiteral("Fresh"));
    EXPECT_TRUE(reread->content().endsWith(QStringLiteral(" more")));
    EXPECT_EQ(reread->tagsRaw(), QStringLiteral("Work,home"));
    EXPECT_TRUE(reread->isPinned());
}

TEST_F(ItemDetailTest, OpeningNormalisesTagsOnceAndChangesNothingElse)
{
    const ItemPtr item = library->add(ItemKind::text, QStringLiteral("t"), QStringLiteral("x"));
    // "B" and "b" differ only in case, so opening the editor has a duplicate to remove.
    item->setTagsRaw(QStringLiteral("a, B,b"));
    library->commitChanges();
    const QString content = item->content();
    const std::optional<QByteArray> rtf = item->richText();
    // Counting starts after the commit, so only writes made by opening the editor are counted.
    countSaves();

    auto view = editor(item);
    // The field shows the tags rejoined with ", " and the item stores them joined with ",". Both
    // keep the first spelling, "B".
    EXPECT_EQ(view->tagsField()->text(), QStringLiteral("a, B"));
    EXPECT_EQ(item->tagsRaw(), QStringLiteral("a,B"));
    EXPECT_EQ(item->content(), content);
    EXPECT_EQ(item->richText(), rtf); // the rich text equals the item's own: nothing written
    EXPECT_EQ(saves(), 1);

    // An item without tags is not saved on opening.
    const ItemPtr plain = library->add(ItemKind::note, QStringLiteral("n"), QStringLiteral("x"));
    // Resetting the tally here means the first view's saves don't count for the second.
    countSaves();
    auto second = editor(plain);
    EXPECT_EQ(saves(), 0);
}

TEST_F(ItemDetailTest, BlankTitleIsSavedWhileEditingAndRestoredWhenTheEditorGoes)
{
    const ItemPtr item = library->add(ItemKind::note, QStringLiteral("Groceries"), QString());
    auto view = editor(item);
    EXPECT_TRUE(view->titleWarningLabel()->isHidden());

    view->titleField()->selectAll();
    // Clearing the field stores the empty title at once. The warning then names the title that
    // will come back.
    QTest::keyClick(view->titleField(), Qt::Key_Delete);
    EXPECT_EQ(item->title(), QString());
    EXPECT_FALSE(view->titleWarningLabel()->isHidden());
    EXPECT_EQ(view->titleWarningLabel()->text(),
              QStringLiteral("A title is required. Leaving it empty keeps “Groceries”."));
    // A title of whitespace alone counts as blank too. The item keeps the tab, while the field
    // shows it as a space.
    view->model().setTitle(QStringLiteral(" \t"));
    EXPECT_EQ(view->titleField()->toPlainText(), QStringLiteral("  ")); // the tab shown as a space
    EXPECT_EQ(item->title(), QStringLiteral(" \t"));

    // Counting starts just before teardown, so any save seen comes from restoring the title.
    countSaves();
    view.reset(); // another card chosen, close, Esc: the editor goes away
    EXPECT_EQ(item->title(), QStringLiteral("Groceries"));
    // At least one write must carry the restored title; the test does not fix how many.
    EXPECT_GE(saves(), 1);

    // A line break alone is a title; it stays.
    auto again = editor(item);
    again->model().setTitle(QStringLiteral("\n"));
    again.reset();
    EXPECT_EQ(item->title(), QStringLiteral("\n"));
}

TEST_F(ItemDetailTest, TheTitleShowsWhatItHoldsAndTakesOneLine)
{
    // A name that would read as a PDF shows its override as a mark; opening writes nothing.
    const ItemPtr item = library->add(ItemKind::note, QStringLiteral("invoice\u202Efdp.sh"), QString());
    // Counting before the editor opens shows that displaying the mark in the field writes nothing
    // back to the item.
    countSaves();
    auto view = editor(item);
    EXPECT_EQ(view->titleField()->toPlainText(), QStringLiteral("invoice⟨RLO⟩fdp.sh"));
    EXPECT_EQ(item->title(), QStringLiteral("invoice\u202Efdp.sh"));
    EXPECT_EQ(saves(), 0);

    // Pasted lines join into one line.
    QGuiApplication::clipboard()->setText(QStringLiteral("First line\nsecond\tline\r\nthird"));
    view->titleField()->selectAll();
    view->titleField()->paste();
    EXPECT_EQ(item->title(), QStringLiteral("First line second line third"));
    // The field shows exactly what was stored, with no mark or extra text.
    EXPECT_EQ(view->titleField()->toPlainText(), item->title());
}

TEST_F(ItemDetailTest, DeletedItemsAreNeitherRestoredNorSaved)
{
    const ItemPtr item = library->add(ItemKind::note, QStringLiteral("Keep"), QString());
    auto view = editor(item);
    view->model().setTitle(QString());
    // The button only runs the delete callback. The test then deletes the item from the library
    // itself, as the callback's owner would.
    view->deleteButton()->click();
    EXPECT_EQ(deletes, 1);
    library->deleteItem(*item);
    countSaves();
    // The item is deleted, so teardown neither puts back "Keep" nor saves.
    view.reset();
    EXPECT_EQ(item->title(), QString());
    EXPECT_EQ(saves(), 0);
}

TEST_F(ItemDetailTest, AnItemOpenedBlankStaysAsItWas)
{
    // The item starts with a blank title, so there is no earlier non-blank title to fall back on.
    const ItemPtr item = library->add(ItemKind::note, QStringLiteral("  "), QString());
    auto view = editor(item);
    EXPECT_FALSE(view->titleWarningLabel()->isHidden());
    // The warning quotes the two spaces themselves, and teardown leaves them in place.
    EXPECT_EQ(view->titleWarningLabel()->text(), QStringLiteral("A title is required. Leaving it empty keeps “  ”."));
    view.reset();
    EXPECT_EQ(item->title(), QStringLiteral("  "));
}

TEST_F(ItemDetailTest, ChecklistRowsWriteTheListText)
{
    // The first line has no checkbox marker. Opening the editor rewrites it as an unchecked entry,
    // and the checked line stays as it is.
    const ItemPtr loose = library->add(ItemKind::list, QStringLiteral("l"), QStringLiteral("loose line\n- [x] done"));
    auto view = editor(loose);
    EXPECT_EQ(loose->content(), QStringLiteral("- [ ] loose line\n- [x] done"));

    const ItemPtr tidy = library->add(ItemKind::list, QStringLiteral("t"), QStringLiteral("- [ ] a"));
    // Content already written as checklist lines is left alone, so opening writes nothing.
    countSaves();
    auto tidyView = editor(tidy);
    EXPECT_EQ(saves(), 0);

    ItemDetailModel& m = tidyView->model();
    // The new row is empty, so the stored text stays the same and nothing saves.
    tidyView->addEntryButton()->click();
    ASSERT_EQ(m.entries().size(), 2);
    EXPECT_EQ(tidy->content(), QStringLiteral("- [ ] a")); // a blank row is not stored
    EXPECT_EQ(saves(), 0);

    // value(1) is the second row's field, or null if the area holds fewer fields. The ASSERT
    // guards that case.
    auto* rowField = tidyView->checklistArea()->findChildren<QLineEdit*>().value(1);
    ASSERT_TRUE(rowField);
    QTest::keyClicks(rowField, QStringLiteral("b"));
    EXPECT_EQ(tidy->content(), QStringLiteral("- [ ] a\n- [ ] b"));
    EXPECT_GE(saves(), 1);

    // Toggling by the entry's id marks the second line done in the stored text.
    m.toggleEntryDone(m.entries()[1].id);
    EXPECT_EQ(tidy->content(), QStringLiteral("- [ ] a\n- [x] b"));
    // A done row is drawn struck through in the secondary text colour.
    EXPECT_TRUE(struckInSecondaryText(rowField));

    // The empty third row is added before counting starts, so removing it alone shows that
    // dropping a blank row writes nothing.
    m.addEntry();
    countSaves();
    m.removeEntry(m.entries()[2].id); // an empty row: nothing changes
    EXPECT_EQ(saves(), 0);
    // Removing the first entry leaves only the checked "b" line.
    m.removeEntry(m.entries()[0].id);
    EXPECT_EQ(tidy->content(), QStringLiteral("- [x] b"));
}

TEST_F(ItemDetailTest, CopyAndReplaceReportInTheStatusLine)
{
    const ItemPtr text = library->add(ItemKind::text, QStringLiteral("t"), QStringLiteral("words"));
    auto view = editor(text);
    // The status line starts with the saved message and the item's added time. Text items hide the
    // open and replace buttons.
    EXPECT_TRUE(view->statusLabel()->text().startsWith(QStringLiteral("Saved as you type · added ")));
    EXPECT_FALSE(view->openButton()->isVisibleTo(view.get()));
    EXPECT_FALSE(view->replaceButton()->isVisibleTo(view.get()));

    // The fake pasteboard stands in for the system clipboard, so copy success and failure can be
    // chosen.
    FakePasteboard board;
    view->model().copy(board);
    EXPECT_EQ(view->copyButton()->text(), QStringLiteral("Copied"));
    EXPECT_TRUE(view->statusLabel()->text().startsWith(QStringLiteral("Saved as you type")));
    // With writes refused the copy fails: the button label goes back to "Copy" and the status line
    // reports the failure.
    board.acceptWrites = false;
    view->model().copy(board);
    EXPECT_EQ(view->copyButton()->text(), QStringLiteral("Copy"));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Couldn't copy"));

    // A file over the size limit is refused with the library's text; the old file stays.
    QTemporaryDir dir;
    QFile small(dir.filePath(QStringLiteral("small.txt")));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    small.write("small");
    small.close();
    const ItemPtr file = library->addFile(QUrl::fromLocalFile(small.fileName()));
    ASSERT_TRUE(file);
    QFile huge(dir.filePath(QStringLiteral("huge.bin")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Library::kMaxFileSize + 1 is the smallest size the limit refuses.
    ASSERT_TRUE(huge.resize(Library::kMaxFileSize + 1)); // sparse
    huge.close();

    auto fileView = editor(file);
    EXPECT_TRUE(fileView->replaceButton()->isVisibleTo(fileView.get()));
    ASSERT_TRUE(fileView->filePreview());
    // Replacing chooseFile means no dialog opens; each call returns the URL given here.
    fileView->chooseFile = [&](QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(huge.fileName())); };
    fileView->replaceFile();
    EXPECT_EQ(fileView->statusLabel()->text(),
              LibraryError(LibraryError::Kind::tooLarge, QStringLiteral("huge.bin")).description());
    EXPECT_EQ(file->fileName(), std::optional<QString>(QStringLiteral("small.txt")));

    // A cancelled chooser changes nothing; a good file clears the message.
    fileView->chooseFile = [](QWidget*) { return std::optional<QUrl>(); };
    fileView->replaceFile();
    // A cancel leaves the earlier error showing; the status does not go back to the saved line.
    EXPECT_NE(fileView->statusLabel()->text().left(5), QStringLiteral("Saved"));
    fileView->chooseFile = [&](QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(small.fileName())); };
    fileView->replaceFile();
    EXPECT_TRUE(fileView->statusLabel()->text().startsWith(QStringLiteral("Saved as you type")));
}

TEST_F(ItemDetailTest, RichTextEditsWriteContentAndRtf)
{
    const ItemPtr text = library->add(ItemKind::text, QStringLiteral("t"), QStringLiteral("plain"));
    auto view = editor(text);
    ASSERT_TRUE(view->richTextEditor());

    // The document holds plain and bold text, so its RTF differs from plain text.
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("plain"));
    cursor.insertText(QStringLiteral(" bold"), bold);
    countSaves();
    // Setting the rich text writes the RTF and the plain content derived from it.
    view->model().setRichText(doc);
    EXPECT_EQ(text->content(), QStringLiteral("plain bold"));
    ASSERT_TRUE(text->richText().has_value());
    EXPECT_EQ(text->richText(), RichText::rtf(doc));
    EXPECT_EQ(saves(), 2); // rich text, then the changed content

    // The same text again writes nothing.
    countSaves();
    // The same document again produces the same RTF and content, so no write follows.
    view->model().setRichText(doc);
    EXPECT_EQ(saves(), 0);
}

TEST_F(ItemDetailTest, EscapeAndCloseRunTheCloseCallback)
{
    const ItemPtr link = library->add(ItemKind::link, QStringLiteral("l"), QStringLiteral("https://a.example"));
    auto view = editor(link);
    // The view must be shown and active for focus and key clicks to reach the address field.
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    ASSERT_TRUE(view->addressField());
    view->addressField()->setFocus();
    // Text that does not read as an address is still stored as typed, appended to the link.
    QTest::keyClicks(view->addressField(), QStringLiteral("/path not an address"));
    EXPECT_EQ(link->content(), QStringLiteral("https://a.example/path not an address"));
    // Escape in a field runs the close callback, and the close button runs it a second time.
    QTest::keyClick(view->addressField(), Qt::Key_Escape);
    EXPECT_EQ(closes, 1);
    view->closeButton()->click();
    EXPECT_EQ(closes, 2);
}

TEST_F(ItemDetailTest, AddItemPutsTheCaretInTheNewEntryInView)
{
    // Thirty entries make a list long enough that showing a new last row may need scrolling.
    QString content;
    for (int i = 0; i < 30; ++i)
        content += QStringLiteral("- [ ] entry %1\n").arg(i);
    // trimmed drops the final newline, so the list holds exactly thirty entries.
    const ItemPtr list = library->add(ItemKind::list, QStringLiteral("long"), content.trimmed());
    auto view = editor(list);
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));

    view->addEntryButton()->click();
    // Lets the queued focus and scroll changes take effect before positions are measured.
    QCoreApplication::processEvents();
    const QList<QLineEdit*> rows = view->checklistArea()->findChildren<QLineEdit*>();
    // Thirty loaded rows plus the one just added.
    ASSERT_EQ(rows.size(), 31);
    QLineEdit* fresh = rows.last();
    EXPECT_EQ(fresh->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), fresh);
    // The checklist area sits in a scroll viewport, so positions are mapped into that viewport to
    // test what is visible.
    QWidget* viewport = view->checklistArea()->parentWidget();
    const QRect shown(fresh->mapTo(viewport, QPoint()), fresh->size());
    EXPECT_TRUE(viewport->rect().contains(shown));
    const QRect button(view->addEntryButton()->mapTo(viewport, QPoint()), view->addEntryButton()->size());
    EXPECT_TRUE(viewport->rect().contains(button)) << "ready for the next entry";
    QTest::keyClicks(fresh, QStringLiteral("typed"));
    EXPECT_TRUE(list->content().endsWith(QStringLiteral("- [ ] typed")));
}

TEST_F(ItemDetailTest, TitleShowsOneToThreeWholeLines)
{
    const ItemPtr note = library->add(ItemKind::note, QStringLiteral("Short"), QString());
    auto view = editor(note);
    view->show();
    QPlainTextEdit* title = view->titleField();
    // The height of the first laid-out line serves as the unit for counting visible lines.
    const auto lineHeight = [title] {
        return title->document()->firstBlock().layout()->lineAt(0).height();
    };
    const auto visibleLines = [&] { return title->viewport()->height() / lineHeight(); };
    QCoreApplication::processEvents();
    // Rounding to 1 and staying within 0.05 of 1 together mean one whole line shows, with at most
    // a twentieth of a second.
    EXPECT_DOUBLE_EQ(std::round(visibleLines()), 1.0);
    EXPECT_NEAR(visibleLines(), 1.0, 0.05);

    const QString words = QStringLiteral("A title long enough to wrap over many lines of the detail pane, "
                                         "longer still so that it needs five or six lines in all");
    title->setPlainText(words);
    title->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    // With the plain-text layout the document height is counted in lines, so more than 3 means the
    // title wraps past three lines.
    ASSERT_GT(title->document()->documentLayout()->documentSize().height(), 3.0);
    // Three whole lines and no part of a fourth, wherever the caret has scrolled to.
    EXPECT_NEAR(visibleLines(), 3.0, 0.05);
    // The caret is at the end, so the field has scrolled away from the first line.
    EXPECT_EQ(title->verticalScrollBar()->value() > 0, true);
}

TEST_F(ItemDetailTest, OutsideEditsReachTheFields)
{
    const ItemPtr note = library->add(ItemKind::note, QStringLiteral("a"), QStringLiteral("b"));
    auto view = editor(note);
    // An update made through the library, not the view, must reach the open fields and the model's
    // remembered title.
    library->update(*note, QStringLiteral("from the popup"), QStringLiteral("new body"));
    EXPECT_EQ(view->titleField()->toPlainText(), QStringLiteral("from the popup"));
    EXPECT_EQ(view->noteField()->toPlainText(), QStringLiteral("new body"));
    EXPECT_EQ(view->model().lastTitle(), QStringLiteral("from the popup"));
}

} // namespace

// A stored rich text in the detail editor: shown as stored with nothing to undo; typing into it
// stores what the editor that worked on copies stored for the same keys, saving twice a change.
TEST_F(ItemDetailTest, TypedRichTextStoresTheSameAsACopyingEditor)
{
    // The stored RTF carries formatting and a colour table, so the test can tell a re-encoded RTF
    // from the one stored.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Helvetica;}}"
                           "{\\colortbl;\\red255\\green0\\blue0;}\n"
                           "\\pard{\\b Bold} and {\\i caf\\'e9}\\par\n\\pard {\\cf1 red} {\\ul under}\\par\n}";
    const ItemPtr item = library->add(ItemKind::text, QStringLiteral("t"), QStringLiteral("Bold and café\nred under"));
    item->setRichText(rtf);
    library->commitChanges();
    // The document parsed from the stored RTF is the starting point for both the view and the
    // reference editor.
    const std::unique_ptr<QTextDocument> stored = item->attributedText();
    countSaves();

    auto view = editor(item);
    RichTextView* shown = view->richTextEditor()->view();
    EXPECT_EQ(shown->toPlainText(), stored->toPlainText());
    // Opening re-encodes nothing: the shown document gives the same RTF as the stored one, and it
    // saves nothing.
    EXPECT_EQ(RichText::rtf(*shown->document()), RichText::rtf(*stored));
    EXPECT_FALSE(shown->document()->isUndoAvailable());
    EXPECT_EQ(item->richText(), rtf);
    EXPECT_EQ(saves(), 0);

    // The reference editor works on a copy of the stored document. Typing the same key into both
    // must give identical stored RTF and content.
    RichTextEditor reference(*stored, Palette::primaryText());
    reference.view()->moveCursor(QTextCursor::End);
    QTest::keyClicks(reference.view(), QStringLiteral("!"));
    shown->moveCursor(QTextCursor::End);
    QTest::keyClicks(shown, QStringLiteral("!"));
    EXPECT_EQ(item->richText(), RichText::rtf(*reference.text()));
    EXPECT_EQ(item->content(), reference.text()->toPlainText());
    // After typing, the stored RTF no longer holds any colour command.
    EXPECT_FALSE(item->richText()->contains("\\cf"));
    // One keystroke leads to two saves, matching the rich text then content order in the earlier
    // test.
    EXPECT_EQ(saves(), 2);
}
