/*
 * These tests drive an ItemFormView built on the PopupModel from PopupModelFixture, and check both
 * what the page shows and what it writes into the model's draft and library. The helpers build a
 * window that is shown and active, find a kind-picker button by its caption, and send a drag-enter
 * and then a drop to the file zone. Most tests start a draft with beginAdd or beginEdit, act
 * through widgets or model setters, and then read the result from both sides. Several tests change
 * the model after the view exists and expect the view to follow.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "popup/pages/item_form_view.h"
#include "richtext/rich_text.h"
#include "richtext/rich_text_colours.h"
#include "richtext/rich_text_lists.h"
#include "ui/look.h"
#include "ui/rich_text_editor.h"
#include "popup/model/popup_model_fixture.h"

using namespace Qt::StringLiterals;

using ItemFormPage::Field;
using ItemFormPage::Hint;
using ItemFormPage::Middle;

class ItemFormViewTest : public PopupModelFixture
{
protected:
    // The page is sized, shown and made the active window, and the helper waits until it really is
    // active, so later key clicks and focus checks reach it. The caller owns the returned page and
    // may release it.
    std::unique_ptr<ItemFormView> showPage()
    {
        auto view = std::make_unique<ItemFormView>(model);
        view->resize(440, 560);
        view->show();
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        return view;
    }

    // Returns null when no picker button has that caption.
    QAbstractButton* segment(ItemFormView& view, const QString& text)
    {
        for (QAbstractButton* button : view.kindPickerButtons())
            if (button->text() == text)
                return button;
        return nullptr;
    }

    // Drags `urls` onto the file zone and drops them; true when the drop was accepted.
    bool drop(ItemFormView& view, const QList<QUrl>& urls)
    {
        QMimeData data;
        data.setUrls(urls);
        QWidget* zone = view.fileZone();
        const QPoint at = zone->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &enter);
        // If the zone refuses the drag-enter, no drop is sent, so false can mean either a refused
        // enter or a refused drop.
        if (!enter.isAccepted())
            return false;
        // Between enter and drop the page reports that it is a drop target; the drop must clear
        // this.
        EXPECT_TRUE(view.isDropTargeted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(zone, &dropped);
        EXPECT_FALSE(view.isDropTargeted());
        return dropped.isAccepted();
    }
};

TEST_F(ItemFormViewTest, NewAndEditedItemsDifferInHeaderAndKindPicker)
{
    // The view is built after beginAdd, so it must show a draft that already exists: a new item
    // with the Text segment checked.
    model.beginAdd(QStringLiteral("hello"));
    ItemFormView view(model);
    EXPECT_EQ(view.headerTitleText(), QStringLiteral("New item"));
    EXPECT_TRUE(view.kindPickerShown());
    QStringList segments;
    for (QAbstractButton* button : view.kindPickerButtons())
        segments.append(button->text());
    EXPECT_EQ(segments, (QStringList{u"Text"_s, u"Link"_s, u"File"_s, u"Note"_s, u"List"_s}));
    EXPECT_TRUE(segment(view, QStringLiteral("Text"))->isChecked());
    EXPECT_EQ(view.shownMiddle(), Middle::textBlock);
    EXPECT_EQ(view.titleField()->placeholderText(), QStringLiteral("Like Work email"));

    // beginEdit is called after the view exists, so the header, picker, middle and fields must
    // switch to follow the model.
    const ItemPtr link = add(ItemKind::link, QStringLiteral("Site"), QStringLiteral("https://s.example"));
    model.beginEdit(link);
    EXPECT_EQ(view.headerTitleText(), QStringLiteral("Edit item"));
    EXPECT_FALSE(view.kindPickerShown());
    EXPECT_EQ(view.shownMiddle(), Middle::webAddress);
    EXPECT_EQ(view.webAddressField()->text(), QStringLiteral("https://s.example"));
    EXPECT_EQ(view.titleField()->text(), QStringLiteral("Site"));
    EXPECT_EQ(view.titleField()->placeholderText(), QStringLiteral("Like LinkedIn profile"));
}

TEST_F(ItemFormViewTest, SaveButtonAndEscCaptionFollowCanSave)
{
    model.beginAdd(QString());
    auto view = showPage();
    // The Esc caption tells whether leaving will keep the draft: Discard while it cannot be saved,
    // and Save and go back once it can.
    const QList<Hint> discard{{u"⌃Return"_s, u"Save"_s}, {u"Esc"_s, u"Discard"_s}, {u"Tab"_s, u"Next field"_s}};
    const QList<Hint> save{{u"⌃Return"_s, u"Save"_s}, {u"Esc"_s, u"Save and go back"_s}, {u"Tab"_s, u"Next field"_s}};
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->shownHints(), discard);

    QTest::keyClicks(view->titleField(), QStringLiteral("Work email"));
    EXPECT_EQ(model.draft().title, QStringLiteral("Work email"));
    // A title alone is not enough to save; content is also needed.
    EXPECT_FALSE(view->saveButton()->isEnabled()); // no text yet
    model.setDraftContent(QStringLiteral("me@example.com"));
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->shownHints(), save);

    // A file item needs its file.
    model.setDraftKind(ItemKind::file);
    EXPECT_FALSE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->shownHints(), discard);
    // Choosing a file turns saving back on, and the Esc hint returns to Save and go back.
    model.setDraftFile(writeFile(QStringLiteral("cv.pdf")));
    EXPECT_TRUE(view->saveButton()->isEnabled());
    EXPECT_EQ(view->shownHints(), save);
}

TEST_F(ItemFormViewTest, PickingAKindSwapsTheMiddleKeepsTheTextAndLeavesForNotes)
{
    model.beginAdd(QStringLiteral("- [x] milk"));
    auto view = showPage();
    QTest::keyClicks(view->titleField(), QStringLiteral("Shop"));
    // The error is set straight on the draft, so the next steps can check that picking a kind
    // clears it.
    model.updateDraft([](ItemDraft& d) { d.error = QStringLiteral("old"); });
    EXPECT_EQ(view->errorText(), QStringLiteral("old"));

    segment(*view, QStringLiteral("Link"))->click();
    EXPECT_EQ(model.draft().kind, ItemKind::link);
    EXPECT_EQ(view->shownMiddle(), Middle::webAddress);
    EXPECT_EQ(view->errorText(), QString());
    EXPECT_EQ(model.draft().title, QStringLiteral("Shop"));
    // The text is moved into the address field as it is, even though it is not an address.
    EXPECT_EQ(view->webAddressField()->text(), QStringLiteral("- [x] milk"));

    segment(*view, QStringLiteral("File"))->click();
    EXPECT_EQ(view->shownMiddle(), Middle::fileZone);
    EXPECT_EQ(view->titleField()->placeholderText(), QStringLiteral("Like CV"));
    // Letting queued events run first proves that File keeps the form and does not switch mode
    // later.
    QApplication::processEvents();
    EXPECT_EQ(model.mode(), PopupModel::Mode::form);

    segment(*view, QStringLiteral("List"))->click();
    // List leaves for the editor, possibly after a delay, so the test polls. The "- [x] milk"
    // content becomes one checked item, "milk".
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.mode() == PopupModel::Mode::editor; }));
    ASSERT_EQ(model.draft().checklist.size(), 1);
    EXPECT_EQ(model.draft().checklist.first().text, QStringLiteral("milk"));
    EXPECT_TRUE(model.draft().checklist.first().done);
}

TEST_F(ItemFormViewTest, FileZoneShowsTheFileAndWhatADropWillDo)
{
    const QString longHint = QStringLiteral(
        "Drag a file here from the file manager or a browser. This stays open until you save or press Esc.");
    const QUrl report = writeFile(QStringLiteral("Report.final.pdf"));
    ItemDraft draft;
    draft.kind = ItemKind::file;
    // Each case sets the editing id, the chosen file and the stored file name, and gives the icon,
    // name line and hint it expects.
    struct Case
    {
        const char* name;
        std::optional<QUuid> editing;
        std::optional<QUrl> file;
        std::optional<QString> stored;
        Icon symbol;
        QString line;
        QString hint;
    };
    const QUuid someID = QUuid::createUuid();
    // Only "edit, replaced" has both a stored file and a new one, which is why its hint warns
    // about replacing.
    const Case cases[] = {
        {"new, empty", {}, {}, {}, Icon::arrowDownDoc, u"No file yet"_s, longHint},
        {"new, chosen", {}, report, {}, Icon::docFill, u"Report.final.pdf"_s, u"Drop another file to replace it"_s},
        {"edit, stored", someID, {}, QStringLiteral("old.txt"), Icon::docFill, u"old.txt"_s,
         u"Drop another file to replace it"_s},
        {"edit, replaced", someID, report, QStringLiteral("old.txt"), Icon::docFill, u"Report.final.pdf"_s,
         u"Will replace the stored file"_s},
    };
    ItemFormView view(model);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        draft.editingID = c.editing;
        draft.fileURL = c.file;
        draft.existingFileName = c.stored;
        model.setDraft(draft);
        EXPECT_EQ(view.shownMiddle(), Middle::fileZone);
        EXPECT_EQ(view.fileZoneSymbol(), c.symbol);
        EXPECT_EQ(view.fileZoneNameText(), c.line);
        EXPECT_EQ(view.fileZoneHintText(), c.hint);
        // A download only changes the name line.
        EXPECT_EQ(ItemFormPage::fileZoneNameLine(draft, true), QStringLiteral("Downloading…"));
    }
}

TEST_F(ItemFormViewTest, OnlyTheFirstDroppedAddressCounts)
{
    model.beginAdd(QString());
    model.setDraftKind(ItemKind::file);
    auto view = showPage();
    const QUrl first = writeFile(QStringLiteral("Report.final.pdf"));
    const QUrl second = writeFile(QStringLiteral("b.txt"));
    // Only the first address is taken. The title is the file name without its last extension, so
    // "Report.final.pdf" becomes "Report.final".
    EXPECT_TRUE(drop(*view, {first, second, QUrl(QStringLiteral("https://x.example/c"))}));
    EXPECT_EQ(model.draft().fileURL, first);
    EXPECT_EQ(model.draft().title, QStringLiteral("Report.final"));
    EXPECT_EQ(view->fileZoneNameText(), QStringLiteral("Report.final.pdf"));

    // A scheme the model does not take leaves the zone as it was.
    EXPECT_TRUE(drop(*view, {QUrl(QStringLiteral("ftp://x.example/a"))}));
    EXPECT_EQ(model.draft().fileURL, first);

    // A drag with no addresses is not taken at all.
    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->fileZone(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(view->isDropTargeted());
    // An empty list of addresses gives no accepted drop.
    EXPECT_FALSE(ItemFormPage::acceptedDrop({}).has_value());
}

TEST_F(ItemFormViewTest, ADropIsTakenAsACopyWhateverTheSourceProposes)
{
    // The file is read at Save: a source told "move" would have deleted it by then.
    model.beginAdd(QString());
    model.setDraftKind(ItemKind::file);
    auto view = showPage();
    QMimeData data;
    data.setUrls({writeFile(QStringLiteral("kept.txt"))});
    QWidget* zone = view->fileZone();
    const QPoint at = zone->rect().center();
    // The source offers copy, move and link, and the modifiers ask for a different action each
    // time.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    // Shift asks for a move, Ctrl+Shift for a link.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::NoModifier),
                                                  Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(zone, &enter);
        EXPECT_TRUE(enter.isAccepted());
        // At enter, at move and at drop the page must force the action to copy, whatever the
        // modifiers asked for.
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at, offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(zone, &move);
        EXPECT_EQ(move.dropAction(), Qt::CopyAction);
        QDropEvent dropped(QPointF(at), offered, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(zone, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
        EXPECT_EQ(dropped.dropAction(), Qt::CopyAction);
    }
}

TEST_F(ItemFormViewTest, ChooseFileSetsTheFileUnlessCancelled)
{
    model.beginAdd(QString());
    model.setDraftKind(ItemKind::file);
    ItemFormView view(model);
    // chooseFile can be replaced on the model. Returning an empty optional acts as a cancelled
    // dialog and must leave the draft without a file.
    model.chooseFile = [] { return std::optional<QUrl>(); };
    view.chooseFileButton()->click();
    EXPECT_FALSE(model.draft().fileURL.has_value());
    const QUrl picked = writeFile(QStringLiteral("notes.md"));
    model.chooseFile = [&] { return std::optional<QUrl>(picked); };
    view.chooseFileButton()->click();
    EXPECT_EQ(model.draft().fileURL, picked);
    EXPECT_EQ(view.fileZoneNameText(), QStringLiteral("notes.md"));
}

TEST_F(ItemFormViewTest, ReturnInTheSingleLineFieldsSaves)
{
    // Blank title: the message appears in the error line and the form stays.
    model.beginAdd(QStringLiteral("https://a.example"));
    auto view = showPage();
    ASSERT_EQ(view->shownMiddle(), Middle::webAddress);
    view->titleField()->setFocus();
    QTest::keyClick(view->titleField(), Qt::Key_Return);
    // The error may appear only after queued work runs, so the test polls for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view->errorText().isEmpty(); }));
    EXPECT_EQ(view->errorText(), QStringLiteral("Enter a title."));
    EXPECT_EQ(model.mode(), PopupModel::Mode::form);

    QTest::keyClicks(view->titleField(), QStringLiteral("A site"));
    view->webAddressField()->setFocus();
    QTest::keyClick(view->webAddressField(), Qt::Key_Return);
    // Return in the address field saves and returns to the list once the title is filled in. The
    // library then holds exactly one item.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.mode() == PopupModel::Mode::list; }));
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->title(), QStringLiteral("A site"));
}

TEST_F(ItemFormViewTest, ReturnInTheRichTextEditorNeverSaves)
{
    model.beginAdd(QString());
    auto view = showPage();
    model.setDraftTitle(QStringLiteral("T"));
    QWidget* editor = view->textEditor()->view();
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("one"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("two"));
    // A short wait lets any queued save run before checking that none happened.
    QTest::qWait(20);
    EXPECT_EQ(model.mode(), PopupModel::Mode::form);
    EXPECT_TRUE(library.items().empty());
    // In the editor, Return inserts a line break into the content and the rich text.
    EXPECT_EQ(model.draft().content, QStringLiteral("one\ntwo"));
    ASSERT_NE(model.draft().richText, nullptr);
    EXPECT_EQ(model.draft().richText->toPlainText(), QStringLiteral("one\ntwo"));
}

TEST_F(ItemFormViewTest, PlainTextDraftShowsItsContentUntilTheFirstEdit)
{
    model.beginAdd(QStringLiteral("plain words"));
    ItemFormView view(model);
    const auto shown = view.textEditor()->text();
    EXPECT_EQ(shown->toPlainText(), QStringLiteral("plain words"));
    // A plain draft has no rich text until the first edit; the editor only shows its content.
    EXPECT_EQ(model.draft().richText, nullptr);

    // A stored rich text shows as it is.
    QTextDocument rich;
    QTextCursor cursor(&rich);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("bold"), bold);
    // The plain text and the rich snapshot go in together. The view must load the snapshot with
    // its formatting.
    model.setDraftText(QStringLiteral("bold"), snapshotRichText(&rich));
    const auto after = view.textEditor()->text();
    EXPECT_EQ(after->toPlainText(), QStringLiteral("bold"));
    QTextCursor check(after.get());
    // Position 2 is inside "bold", so the format there shows whether the weight survived.
    check.setPosition(2);
    EXPECT_EQ(check.charFormat().fontWeight(), QFont::Bold);
}

TEST_F(ItemFormViewTest, FocusOnShowGoesToTheTitleForFilesAndTheAddressForLinks)
{
    struct Case
    {
        ItemKind kind;
        std::optional<Field> focus;
    };
    // A file puts focus on the title, a link on the content (the address field).
    for (const Case& c : {Case{ItemKind::file, Field::title}, Case{ItemKind::link, Field::content}}) {
        model.beginAdd(QString());
        model.setDraftKind(c.kind);
        auto view = showPage();
        EXPECT_TRUE(testsupport::waitUntil([&] { return view->focus() == c.focus; }));
    }
    // Text: the rich-text editor takes the keyboard.
    model.beginAdd(QString());
    auto view = showPage();
    // For text, focus goes to the rich-text editor widget rather than to a form field.
    EXPECT_TRUE(testsupport::waitUntil([&] { return view->textEditor()->view()->hasFocus(); }));
}

TEST_F(ItemFormViewTest, ThePrefilledTextKeepsTheCaretAtItsEnd)
{
    // A search handed over to the form: typing goes on after it.
    model.beginAdd(QStringLiteral("milk and"));
    auto view = showPage();
    RichTextView* editor = view->textEditor()->view();
    ASSERT_TRUE(testsupport::waitUntil([&] { return editor->hasFocus(); }));
    // Position 8 is the length of "milk and", so the caret is at the end and new typing follows
    // it.
    EXPECT_EQ(editor->textCursor().position(), 8);
    QTest::keyClicks(editor, QStringLiteral(" bread"));
    EXPECT_EQ(model.draft().content, QStringLiteral("milk and bread"));

    // A link's address field: the caret after the address.
    model.beginAdd(QStringLiteral("https://a.example/path"));
    auto link = showPage();
    ASSERT_TRUE(testsupport::waitUntil([&] { return link->focus() == Field::content; }));
    // The caret sits after the last character of the prefilled address.
    EXPECT_EQ(link->webAddressField()->cursorPosition(), link->webAddressField()->text().size());
}

TEST_F(ItemFormViewTest, BackCommitsAndReturnsToTheList)
{
    model.beginAdd(QStringLiteral("kept text"));
    auto view = showPage();
    QTest::keyClicks(view->titleField(), QStringLiteral("Keep"));
    // Back saves the draft rather than dropping it, so the list holds an item with the original
    // content.
    view->backButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.mode() == PopupModel::Mode::list; }));
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->content(), QStringLiteral("kept text"));
}

// A host may tear the page down the moment the model leaves the form; the page must not be in
// the middle of its own event handling then.
TEST_F(ItemFormViewTest, PageMayBeDiscardedAsSoonAsTheModelLeavesTheForm)
{
    struct Step
    {
        const char* name;
        std::function<void(ItemFormView&)> act;
        PopupModel::Mode leavesTo;
    };
    // Each step leaves the form through a different control. Three end in the list, and the List
    // segment ends in the editor.
    const Step steps[] = {
        {"Return in the title", [](ItemFormView& v) { QTest::keyClick(v.titleField(), Qt::Key_Return); },
         PopupModel::Mode::list},
        {"Save button", [](ItemFormView& v) { QTest::mouseClick(v.saveButton(), Qt::LeftButton); },
         PopupModel::Mode::list},
        {"Back button", [](ItemFormView& v) { QTest::mouseClick(v.backButton(), Qt::LeftButton); },
         PopupModel::Mode::list},
        {"List segment",
         [](ItemFormView& v) {
             for (QAbstractButton* b : v.kindPickerButtons())
                 if (b->text() == QStringLiteral("List"))
                     QTest::mouseClick(b, Qt::LeftButton);
         },
         PopupModel::Mode::editor},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        model.beginAdd(QStringLiteral("some text"));
        model.setDraftTitle(QStringLiteral("A title"));
        // Ownership is released so the connected lambda can delete the page itself. The QPointer
        // becomes null once that happens.
        ItemFormView* page = showPage().release();
        QPointer<ItemFormView> guard(page);
        const auto connection =
            QObject::connect(&model, &PopupModel::modeChanged, page, [page] { delete page; });
        step.act(*page);
        EXPECT_TRUE(testsupport::waitUntil([&] { return guard.isNull(); }));
        // Disconnecting keeps later steps' mode changes from reaching this slot.
        QObject::disconnect(connection);
        EXPECT_EQ(model.mode(), step.leavesTo);
        // Going back to the list resets the model before the next step.
        model.backToList();
    }
}

// A stored rich text edited in the form: shown as stored (at the editor's size), nothing to undo,
// and an edit then Save stores what the editor that worked on copies of the text stored for the
// same edit.
TEST_F(ItemFormViewTest, EditingAStoredRichTextStoresTheSameAsACopyingEditor)
{
    // An RTF sample with two fonts, a red colour entry, bold, italic, an escaped accented letter
    // and underline, in two paragraphs.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fnil Helvetica;}{\\f1\\fnil Times;}}"
                           "{\\colortbl;\\red255\\green0\\blue0;}\n"
                           "\\pard{\\b Bold} and {\\i caf\\'e9}\\par\n"
                           "\\pard{\\f1 serif} {\\cf1 red} {\\ul under}\\par\n}";
    struct Case
    {
        const char* name;
        QString typed; // empty: saved without an edit
    };
    // "edited" types " more" at the end before saving; "unedited" saves with no change.
    for (const Case& c : {Case{"edited", u" more"_s}, Case{"unedited", QString()}}) {
        const ItemPtr item = library.add(ItemKind::text, u"Rich"_s, u"Bold and café\nserif red under"_s);
        item->setRichText(rtf);
        library.commitChanges();
        const std::unique_ptr<QTextDocument> stored = item->attributedText();

        model.beginEdit(item);
        auto view = showPage();
        RichTextView* editor = view->textEditor()->view();
        ASSERT_TRUE(testsupport::waitUntil([&] { return editor->hasFocus(); })) << c.name;
        // As stored, at the editor's size.
        std::unique_ptr<QTextDocument> shown(stored->clone());
        // The clone is scaled the way the page scales text, so it can be compared with the
        // editor's document.
        ItemFormPage::fitToEditor(*shown);
        EXPECT_TRUE(RichTextLists::sameText(*editor->document(), *shown)) << c.name;
        // The stored red colour is not shown in the editor.
        EXPECT_FALSE(RichText::hasColours(*editor->document())) << c.name;
        // Loading the stored text must not leave a step the user could undo.
        EXPECT_FALSE(editor->document()->isUndoAvailable()) << c.name;
        // characterCount includes the closing paragraph separator, so count - 1 is the end of the
        // text.
        EXPECT_EQ(editor->textCursor().position(), editor->document()->characterCount() - 1) << c.name;

        // The same edit in an editor loaded through a copy of the stored text.
        RichTextEditor reference(*stored, Palette::primaryText());
        reference.view()->moveCursor(QTextCursor::End);
        QTest::keyClicks(reference.view(), c.typed);
        const std::unique_ptr<QTextDocument> expected = reference.text();
        // With no edit, the expected RTF comes from the stored document itself; with an edit, from
        // the reference editor's text.
        std::optional<QByteArray> expectedRtf = RichText::rtf(c.typed.isEmpty() ? *stored : *expected);
        const QString expectedPlain = c.typed.isEmpty() ? item->content() : expected->toPlainText();

        QTest::keyClicks(editor, c.typed);
        model.saveDraft();
        EXPECT_EQ(item->richText(), expectedRtf) << c.name;
        EXPECT_EQ(item->content(), expectedPlain) << c.name;
        // The saved RTF holds no colour references.
        EXPECT_FALSE(item->richText()->contains("\\cf")) << c.name;
        model.backToList();
    }
}

// Text made from a web page's HTML: shown at the editor's size without paragraph gaps, stored
// as it came, also after an edit.
TEST_F(ItemFormViewTest, TextFromHtmlShowsAtTheEditorsSizeAndKeepsItsOwnWhenStored)
{
    const std::unique_ptr<QTextDocument> pasted =
        RichText::readHtml(u"<p>First paragraph</p><p>Second <span style=\"font-size:18pt\">big</span></p>"_s);
    ASSERT_TRUE(pasted);
    const std::optional<QByteArray> rtf = RichText::rtf(*pasted);
    ASSERT_TRUE(rtf);
    // Uses the pixel size if one is set, otherwise points × 96 / 72. For example, 18 pt gives 24
    // px.
    const auto shownPixels = [](const QTextCharFormat& format) {
        return format.hasProperty(QTextFormat::FontPixelSize) ? qreal(format.intProperty(QTextFormat::FontPixelSize))
                                                              : format.fontPointSize() * 96 / 72;
    };
    for (const QString& typed : {QString(), u" more"_s}) {
        const ItemPtr item = library.add(ItemKind::text, u"From the web"_s, u"First paragraph\nSecond big"_s);
        item->setRichText(*rtf);
        library.commitChanges();
        const std::unique_ptr<QTextDocument> stored = item->attributedText();
        ASSERT_TRUE(stored);
        const qreal storedBody = shownPixels(stored->begin().begin().fragment().charFormat());
        // The stored body must differ from 14 px by more than 0.5, or the rescaling checked below
        // could not be seen.
        ASSERT_GT(std::abs(storedBody - 14), 0.5) << "the stored text is already at the editor's size";
        // The stored text must have a gap between its first two paragraphs, so that removing it
        // can be checked.
        ASSERT_GT(stored->begin().blockFormat().bottomMargin() + stored->begin().next().blockFormat().topMargin(), 0);

        model.beginEdit(item);
        auto view = showPage();
        const QTextDocument& shown = *view->textEditor()->view()->document();
        // In the editor, the body text is shown at about 14 px.
        EXPECT_NEAR(shownPixels(shown.begin().begin().fragment().charFormat()), 14, 0.5);
        // The bigger word keeps its proportion to the body.
        QTextBlock second = shown.begin().next();
        QTextCharFormat big;
        for (auto it = second.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == u"big"_s)
                big = it.fragment().charFormat();
        // The 18 pt word (24 px) is scaled by 14 / storedBody. If the stored body were 16 px, the
        // expected size would be 24 × 14 / 16 = 21 px.
        EXPECT_NEAR(shownPixels(big), 18 * 96.0 / 72 * 14 / storedBody, 0.6);
        // The paragraph gaps are removed for display.
        EXPECT_EQ(shown.begin().blockFormat().bottomMargin(), 0);
        EXPECT_EQ(second.blockFormat().topMargin(), 0);

        RichTextView* editor = view->textEditor()->view();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, typed);
        model.saveDraft();
        if (typed.isEmpty()) {
            // Saving without an edit stores exactly the RTF that came in.
            EXPECT_EQ(item->richText(), rtf);
        } else {
            const std::unique_ptr<QTextDocument> saved = item->attributedText();
            ASSERT_TRUE(saved);
            EXPECT_EQ(saved->toPlainText(), u"First paragraph\nSecond big more"_s);
            // After an edit, the saved text keeps the stored body size and paragraph gaps, not the
            // editor's display size.
            EXPECT_NEAR(shownPixels(saved->begin().begin().fragment().charFormat()), storedBody, 0.5);
            EXPECT_EQ(saved->begin().blockFormat().bottomMargin(), stored->begin().blockFormat().bottomMargin());
            EXPECT_EQ(saved->begin().next().blockFormat().topMargin(), stored->begin().next().blockFormat().topMargin());
        }
        model.backToList();
    }
}
