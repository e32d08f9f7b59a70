/*
 * Tests how PopupModel builds, checks and stores item drafts against the fixture's library. They
 * cover which page and kind each begin call picks, the errors from saveDraft and implicit commits,
 * and how a saved draft turns into an editing draft of its stored item. They also cover
 * checklists, file drops and rich text. Most tests loop over case tables and call form() for each
 * case. form() starts a fresh add draft and then overwrites its kind, title and content.
 */
#include <QSignalSpy>
#include <QTextDocument>

#include "popup_model_fixture.h"

using namespace Qt::StringLiterals;

namespace {

using Mode = PopupModel::Mode;

class Drafts : public PopupModelFixture
{
protected:
    // beginAdd is expected to clear editingID, so a save after form() creates a new item rather
    // than updating one stored by an earlier case.
    void form(ItemKind kind, const QString& title, const QString& content)
    {
        model.beginAdd(QString());
        model.updateDraft([&](ItemDraft& d) {
            d.kind = kind;
            d.title = title;
            d.content = content;
        });
    }
};

TEST_F(Drafts, BeginAddChoosesPageAndKind)
{
    struct Case
    {
        ItemFilter filter;
        QString prefill;
        Mode mode;
        ItemKind kind;
        QString content;
    };
    // A prefill that looks like an address gives a link, and all prefills are trimmed. Under the
    // notes filter, an empty prefill opens the note editor. Any other prefill gives a text form,
    // even " ", which trims to empty content.
    const std::vector<Case> cases = {
        {ItemFilter::all, u"  https://example.com/a  "_s, Mode::form, ItemKind::link, u"https://example.com/a"_s},
        {ItemFilter::all, u"www.example.com"_s, Mode::form, ItemKind::link, u"www.example.com"_s},
        {ItemFilter::all, u"milk"_s, Mode::form, ItemKind::text, u"milk"_s},
        {ItemFilter::all, u""_s, Mode::form, ItemKind::text, u""_s},
        {ItemFilter::all, u"\n two words \n"_s, Mode::form, ItemKind::text, u"two words"_s},
        {ItemFilter::notes, u""_s, Mode::editor, ItemKind::note, u""_s},
        {ItemFilter::notes, u"a"_s, Mode::form, ItemKind::text, u"a"_s},
        {ItemFilter::notes, u" "_s, Mode::form, ItemKind::text, u""_s},
    };
    for (const Case& c : cases) {
        // Each case goes back to the list first, so the filter and beginAdd do not depend on the
        // page left by the previous case.
        model.prepareForShow(std::nullopt);
        model.setFilter(c.filter);
        model.beginAdd(c.prefill);
        SCOPED_TRACE(qPrintable(c.prefill));
        EXPECT_EQ(model.mode(), c.mode);
        EXPECT_EQ(model.draft().kind, c.kind);
        EXPECT_EQ(model.draft().content, c.content);
        EXPECT_FALSE(model.draft().editingID);
        EXPECT_TRUE(model.draft().title.isEmpty());
    }
}

TEST_F(Drafts, PageSwitchesAreAnimated)
{
    int animation = -1;
    // Records animationMs at the moment the page changes. beginAdd switches with kPageAnimationMs
    // and prepareForShow switches with 0.
    QObject::connect(&model, &PopupModel::modeChanged, &model, [&] { animation = model.animationMs(); });
    model.beginAdd(u"x"_s);
    EXPECT_EQ(animation, PopupModel::kPageAnimationMs);
    model.prepareForShow(std::nullopt);
    EXPECT_EQ(animation, 0);
}

TEST_F(Drafts, SaveValidation)
{
    struct Case
    {
        ItemKind kind;
        QString title;
        QString content;
        std::optional<QString> error;
        QString storedContent;
    };
    const QString link = QString::fromUtf8(PopupModel::kLinkMessage);
    const std::vector<Case> cases = {
        {ItemKind::text, u"  "_s, u"word"_s, u"Enter a title."_s, {}},
        {ItemKind::text, u"\n"_s, u"word"_s, u"Enter a title."_s, {}},
        {ItemKind::text, u"T"_s, u" \n "_s, u"Enter the text to keep."_s, {}},
        {ItemKind::file, u"F"_s, u""_s, u"Choose a file to add."_s, {}},
        {ItemKind::link, u"L"_s, u"https://exa mple.com"_s, link, {}},
        {ItemKind::link, u"L"_s, u"not a link"_s, link, {}},
        {ItemKind::link, u"L"_s, u" www.example.com/x \n"_s, std::nullopt, u"https://www.example.com/x"_s},
        // A typed address is stored as typed: the host's case is kept.
        {ItemKind::link, u"L"_s, u"www.Example.com/docs?q=1"_s, std::nullopt, u"https://www.Example.com/docs?q=1"_s},
        {ItemKind::link, u"L"_s, u"HTTPS://Example.COM/A"_s, std::nullopt, u"HTTPS://Example.COM/A"_s},
        {ItemKind::text, u" T "_s, u" body\n"_s, std::nullopt, u"body"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.title + u"|"_s + c.content));
        form(c.kind, c.title, c.content);
        model.saveDraft();
        EXPECT_EQ(model.draft().error, c.error);
        // On an error the form stays open and nothing is stored, so the stored-item checks are
        // skipped.
        if (c.error) {
            EXPECT_EQ(model.mode(), Mode::form);
            continue;
        }
        EXPECT_EQ(model.mode(), Mode::list);
        // After a successful save the draft's editingID names the new item, which is how it is
        // found here.
        const ItemPtr stored = library.item(*model.draft().editingID);
        ASSERT_TRUE(stored);
        // Stored titles are trimmed, so " T " is stored as "T".
        EXPECT_EQ(stored->title(), ItemText::trimWhitespaceAndNewlines(c.title));
        EXPECT_EQ(stored->content(), c.storedContent);
    }
    // Only the start of the link message is fixed; the rest may vary.
    EXPECT_TRUE(link.startsWith(u"Enter a web address, like https://"_s));
}

TEST_F(Drafts, CanSaveAndIsAddingFile)
{
    struct Case
    {
        ItemKind kind;
        QString title;
        QString content;
        bool hasFile;
        bool canSave;
    };
    // A link is savable even with an invalid address, because the address is judged only at save
    // time. A file needs existingFileName. Notes and lists are never savable from the form.
    const std::vector<Case> cases = {
        {ItemKind::text, u"T"_s, u"x"_s, false, true},    {ItemKind::text, u" \n"_s, u"x"_s, false, false},
        {ItemKind::text, u"T"_s, u" \n\t"_s, false, false}, {ItemKind::link, u"T"_s, u"not a link"_s, false, true},
        {ItemKind::file, u"T"_s, u""_s, false, false},     {ItemKind::file, u"T"_s, u""_s, true, true},
        {ItemKind::note, u"T"_s, u"x"_s, false, false},    {ItemKind::list, u"T"_s, u"x"_s, false, false},
    };
    for (const Case& c : cases) {
        form(c.kind, c.title, c.content);
        if (c.hasFile)
            model.updateDraft([](ItemDraft& d) { d.existingFileName = u"a.txt"_s; });
        EXPECT_EQ(model.canSave(), c.canSave) << int(c.kind) << qPrintable(c.title);
    }
    // isAddingFile holds only while the file draft has no editingID.
    form(ItemKind::file, u"T"_s, u""_s);
    EXPECT_TRUE(model.isAddingFile());
    model.updateDraft([](ItemDraft& d) { d.editingID = QUuid::createUuid(); });
    EXPECT_FALSE(model.isAddingFile());
}

TEST_F(Drafts, SavingResetsSearchSelectsAndTurnsIntoAnEditingDraft)
{
    // The older item ensures selection has to move to the new item rather than land on the only
    // one.
    add(ItemKind::text, u"older"_s);
    // The links filter and a query matching nothing would both hide the new text item. Saving
    // resets both and requests focus once.
    model.setFilter(ItemFilter::links);
    model.setQuery(u"zzz"_s);
    form(ItemKind::text, u"New"_s, u"hello"_s);
    QSignalSpy focus(&model, &PopupModel::focusRequestChanged);
    model.saveDraft();
    EXPECT_EQ(model.query(), QString());
    EXPECT_EQ(model.filter(), ItemFilter::all);
    EXPECT_EQ(selectedTitle(), u"New"_s);
    EXPECT_EQ(focus.count(), 1);
    const QUuid id = *model.draft().editingID;

    // With no argument, beginEdit edits the selected item, which is the one just saved. The rename
    // therefore keeps its id and the library still holds two items.
    model.beginEdit();
    model.setDraftTitle(u"Renamed"_s);
    model.saveDraft();
    EXPECT_EQ(*model.draft().editingID, id);
    EXPECT_EQ(library.items().size(), 2u);
    EXPECT_EQ(library.item(id)->title(), u"Renamed"_s);
}

TEST_F(Drafts, ImplicitCommitRules)
{
    // Blank title: dropped silently.
    form(ItemKind::text, u"  "_s, u"word"_s);
    model.backToList();
    EXPECT_EQ(model.mode(), Mode::list);
    EXPECT_TRUE(library.items().empty());
    EXPECT_FALSE(model.notice());

    // Titled but invalid: reported as a notice, and the form still leaves.
    form(ItemKind::text, u"Title"_s, u""_s);
    // Escape is reported as handled and leaves the form like backToList. The reason is shown as
    // "Not saved: " plus the same message a Save would put in the form, while the draft's error
    // stays empty.
    EXPECT_TRUE(model.handleKey(key(Qt::Key_Escape)));
    EXPECT_EQ(model.mode(), Mode::list);
    EXPECT_EQ(model.notice(), u"Not saved: Enter the text to keep."_s);
    EXPECT_FALSE(model.draft().error);
    // The notice disappears once kBannerLifetimeMs has passed on the fixture's clock.
    fake.clock.advanceMs(PopupModel::kBannerLifetimeMs);
    EXPECT_FALSE(model.notice());

    // Titled and valid: stored by a plain commit (hiding, quitting) without leaving the page.
    form(ItemKind::text, u"Kept"_s, u"words"_s);
    // The first commit stores the draft and gives it an editingID. The second commit updates that
    // item, so the count stays at one.
    model.commitPending();
    EXPECT_EQ(model.mode(), Mode::form);
    ASSERT_EQ(library.items().size(), 1u);
    model.commitPending(); // the draft now edits what it stored
    EXPECT_EQ(library.items().size(), 1u);

    // An explicit Save shows the message in the form instead.
    form(ItemKind::file, u"F"_s, u""_s);
    model.saveDraft();
    EXPECT_EQ(model.draft().error, u"Choose a file to add."_s);
    EXPECT_FALSE(model.notice());
}

TEST_F(Drafts, EditedItemDeletedMeanwhile)
{
    const ItemPtr text = add(ItemKind::text, u"Text"_s, u"body"_s);
    model.beginEdit(text);
    model.setDraftTitle(u"Text 2"_s);
    // Deleting the item before saving makes saveDraft create a new item with a new id, and the
    // draft adopts that id.
    library.deleteItem(*text);
    model.saveDraft();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_NE(library.items().front()->id(), text->id());
    EXPECT_EQ(library.items().front()->title(), u"Text 2"_s);
    EXPECT_EQ(model.draft().editingID, library.items().front()->id());

    const ItemPtr note = add(ItemKind::note, u"Note"_s, u"body"_s);
    model.openEditor(note);
    model.setDraftContent(u"changed"_s);
    library.deleteItem(*note);
    // Leaving the editor after its note was deleted does not recreate the note, so only the
    // renamed text item remains.
    model.backToList();
    EXPECT_EQ(library.items().size(), 1u);

    // A file item takes its bytes with it: a new item needs a file again.
    const ItemPtr file = addFile(u"a.txt"_s, u"File"_s);
    model.beginEdit(file);
    EXPECT_EQ(model.draft().existingFileName, u"a.txt"_s);
    library.deleteItem(*file);
    model.saveDraft();
    EXPECT_EQ(model.draft().error, u"Choose a file to add."_s);
    // The failed save adds nothing, and the deleted file item is gone, leaving the one text item.
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(Drafts, EditorWritesOnlyWhatChanged)
{
    const ItemPtr note = add(ItemKind::note, u"Note"_s, u"body"_s);
    const ItemPtr list = add(ItemKind::list, u"List"_s, u"- [ ] milk\n- [x] eggs"_s);
    // Counts library writes. Opening the editor and leaving it without changes must not produce
    // any.
    QSignalSpy writes(&library, &Library::itemChanged);

    model.openEditor(note);
    EXPECT_EQ(model.mode(), Mode::editor);
    EXPECT_EQ(model.draft().content, u"body"_s);
    model.backToList();
    EXPECT_EQ(writes.count(), 0);
    // Leaving the editor selects the item it edited.
    EXPECT_EQ(model.selectedID(), note->id());

    model.openEditor(list);
    ASSERT_EQ(model.draft().checklist.size(), 2);
    model.backToList();
    EXPECT_EQ(writes.count(), 0);

    model.openEditor(list);
    // Checking the first entry serialises the list back line by line in the same order: "- [x]
    // milk\n- [x] eggs".
    model.updateDraft([](ItemDraft& d) { d.checklist[0].done = true; });
    model.backToList();
    EXPECT_EQ(list->content(), u"- [x] milk\n- [x] eggs"_s);

    model.beginEdit(note); // notes go to the editor
    EXPECT_EQ(model.mode(), Mode::editor);
    // The content changed, but the blank title drops the whole draft, so the stored body stays
    // "body".
    model.setDraftContent(u"  new body \n"_s);
    model.setDraftTitle(u" "_s);
    model.backToList(); // blank title: dropped
    EXPECT_EQ(note->content(), u"body"_s);
}

TEST_F(Drafts, NewNotesAndLists)
{
    // A new list opens the editor with one blank entry.
    model.beginNew(ItemKind::list);
    EXPECT_EQ(model.mode(), Mode::editor);
    ASSERT_EQ(model.draft().checklist.size(), 1);
    model.setDraftTitle(u"Blank list"_s);
    model.backToList();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->content(), u""_s); // all-blank entries serialise to nothing
    EXPECT_EQ(selectedTitle(), u"Blank list"_s);

    // The files filter would hide a new note. Committing resets the filter to all.
    model.setFilter(ItemFilter::files);
    model.beginNew(ItemKind::note);
    model.setDraftTitle(u"Quick"_s);
    model.setDraftContent(u"\n text \n"_s);
    // commitEditor trims "\n text \n" to "text" and points the draft at the new item, which is
    // expected at the front of items().
    model.commitEditor();
    EXPECT_EQ(library.items().front()->content(), u"text"_s);
    EXPECT_EQ(model.filter(), ItemFilter::all);
    EXPECT_EQ(model.draft().editingID, library.items().front()->id());
}

TEST_F(Drafts, SwitchToEditorConvertsTheDraft)
{
    struct Case
    {
        ItemKind kind;
        QString content;
        QList<std::pair<QString, bool>> entries;
    };
    // Checklist lines are parsed into entries with their done state. A plain line such as "a"
    // becomes an unchecked entry, and empty content gives one blank entry. A note gets no entries.
    // The typed content is kept as it was in every case.
    const std::vector<Case> cases = {
        {ItemKind::list, u"- [x] milk"_s, {{u"milk"_s, true}}},
        {ItemKind::list, u""_s, {{u""_s, false}}},
        {ItemKind::list, u"a\n- [ ] b"_s, {{u"a"_s, false}, {u"b"_s, false}}},
        {ItemKind::note, u"- [x] milk"_s, {}},
    };
    for (const Case& c : cases) {
        form(c.kind, u"typed"_s, c.content);
        model.updateDraft([](ItemDraft& d) { d.error = u"old"_s; });
        model.switchDraftToEditor();
        EXPECT_EQ(model.mode(), Mode::editor);
        EXPECT_FALSE(model.draft().error);
        EXPECT_EQ(model.draft().title, u"typed"_s);
        EXPECT_EQ(model.draft().content, c.content);
        QList<std::pair<QString, bool>> entries;
        for (const ChecklistEntry& e : model.draft().checklist)
            entries.append({e.text, e.done});
        EXPECT_EQ(entries, c.entries);
    }

    // No switch happens for a text draft, or for a draft that already edits a stored item.
    form(ItemKind::text, u"t"_s, u"x"_s);
    model.switchDraftToEditor();
    EXPECT_EQ(model.mode(), Mode::form);
    form(ItemKind::note, u"t"_s, u"x"_s);
    model.updateDraft([](ItemDraft& d) { d.editingID = QUuid::createUuid(); });
    model.switchDraftToEditor();
    EXPECT_EQ(model.mode(), Mode::form);
}

TEST_F(Drafts, FilesAndDrops)
{
    const QUrl report = writeFile(u"Report.final.pdf"_s);
    // A drop fills the title with the file name minus its last extension, so "Report.final.pdf"
    // becomes "Report.final". This happens only when the typed title is empty or made of spaces
    // and tabs. A title of "\n" is kept as typed.
    const std::vector<std::pair<QString, QString>> cases = {
        {u""_s, u"Report.final"_s}, {u" \t"_s, u"Report.final"_s}, {u"\n"_s, u"\n"_s}, {u"Mine"_s, u"Mine"_s}};
    for (const auto& [typed, expected] : cases) {
        form(ItemKind::text, typed, u""_s);
        model.updateDraft([](ItemDraft& d) { d.error = u"old"_s; });
        model.receiveDrop(report);
        EXPECT_EQ(model.draft().kind, ItemKind::file);
        EXPECT_EQ(model.draft().fileURL, report);
        EXPECT_FALSE(model.draft().error);
        EXPECT_EQ(model.draft().title, expected);
    }

    form(ItemKind::text, u""_s, u""_s);
    // None of these drops starts a download, changes the kind or sets an error.
    for (const char* ignored : {"ftp://example.com/a.txt", "mailto:a@example.com", "example.com/a"}) {
        model.receiveDrop(QUrl(QString::fromLatin1(ignored)));
        EXPECT_FALSE(model.isDownloading()) << ignored;
        EXPECT_EQ(model.draft().kind, ItemKind::text);
        EXPECT_FALSE(model.draft().error);
    }

    model.setDraftTitle(u"Report"_s);
    model.setDraftFile(report);
    // Saving stores the file under its own name. The draft then refers to it through
    // existingFileName and drops fileURL.
    model.saveDraft();
    ASSERT_EQ(library.items().size(), 1u);
    const ItemPtr stored = library.items().front();
    EXPECT_EQ(stored->fileName(), u"Report.final.pdf"_s);
    EXPECT_EQ(model.draft().existingFileName, u"Report.final.pdf"_s);
    EXPECT_FALSE(model.draft().fileURL);

    // Replacing the file of the stored item keeps one item.
    model.beginEdit(stored);
    model.setDraftFile(writeFile(u"other.txt"_s, "other"));
    model.saveDraft();
    EXPECT_EQ(library.items().size(), 1u);
    EXPECT_EQ(stored->fileName(), u"other.txt"_s);

    // A file that cannot be loaded is reported in the form.
    model.beginAdd(QString());
    // A file that cannot be read is reported in the form by name, and no item is added.
    model.setDraftFile(QUrl::fromLocalFile(home.path() + u"/missing.txt"_s));
    model.saveDraft();
    ASSERT_TRUE(model.draft().error);
    EXPECT_TRUE(model.draft().error->contains(u"missing.txt"_s));
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(Drafts, EditingDraftsCopyTheItem)
{
    const ItemPtr file = addFile(u"a.txt"_s, u"File"_s);
    const ItemPtr text = add(ItemKind::text, u"Text"_s, u"plain"_s);
    // A file draft carries no rich text. A text draft carries rich text whose plain form matches
    // the stored content.
    model.beginEdit(file);
    EXPECT_EQ(model.mode(), Mode::form);
    EXPECT_EQ(model.draft().kind, ItemKind::file);
    EXPECT_EQ(model.draft().existingFileName, u"a.txt"_s);
    EXPECT_FALSE(model.draft().richText);

    model.beginEdit(text);
    EXPECT_EQ(model.draft().title, u"Text"_s);
    ASSERT_TRUE(model.draft().richText);
    EXPECT_EQ(model.draft().richText->toPlainText(), u"plain"_s);

    // The selection is cleared again after prepareForShow, so nothing is selected when beginEdit
    // runs without an argument.
    model.setSelectedID(std::nullopt);
    model.prepareForShow(std::nullopt);
    model.setSelectedID(std::nullopt);
    const QUuid before = *model.draft().editingID;
    model.beginEdit(); // nothing selected: nothing happens
    EXPECT_EQ(model.draft().editingID, before);
    EXPECT_EQ(model.mode(), Mode::list);
}

TEST_F(Drafts, ChecklistEntries)
{
    model.beginNew(ItemKind::list);
    const QUuid first = model.draft().checklist[0].id;
    // addEntry inserts after the given id and returns the new entry's id. Inserting after first
    // twice puts middle before last. An unknown id or nullopt appends at the end.
    const QUuid last = model.addEntry(first);
    const QUuid middle = model.addEntry(first);
    const QUuid appended = model.addEntry(QUuid::createUuid());
    const QUuid afterLast = model.addEntry(appended);
    const QUuid none = model.addEntry(std::nullopt);
    QList<QUuid> ids;
    for (const ChecklistEntry& e : model.draft().checklist)
        ids.append(e.id);
    EXPECT_EQ(ids, QList<QUuid>({first, middle, last, appended, afterLast, none}));

    // With a duplicate of middle appended, removeEntry drops both copies, so 6 + 1 - 2 leaves 5
    // entries.
    model.updateDraft([&](ItemDraft& d) { d.checklist.append(ChecklistEntry{middle, u"dup"_s, false}); });
    model.removeEntry(middle);
    EXPECT_EQ(model.draft().checklist.size(), 5);
    for (const ChecklistEntry& e : model.draft().checklist)
        EXPECT_NE(e.id, middle);
}

TEST_F(Drafts, TextItemsKeepTheirRichText)
{
    QTextDocument document;
    document.setHtml(u"<b>bold</b> words"_s);
    model.beginAdd(QString());
    model.setDraftTitle(u"Styled"_s);
    // The snapshot keeps the formatting, and the item stores it in RTF form.
    model.setDraftText(document.toPlainText(), snapshotRichText(&document));
    model.saveDraft();
    ASSERT_EQ(library.items().size(), 1u);
    const ItemPtr stored = library.items().front();
    ASSERT_TRUE(stored->richText());
    EXPECT_TRUE(stored->richText()->startsWith("{\\rtf"));

    model.beginEdit(stored);
    // Passing no rich text clears the stored rich form and keeps only the plain content.
    model.setDraftText(u"plain now"_s, nullptr);
    model.saveDraft();
    EXPECT_FALSE(stored->richText());
    EXPECT_EQ(stored->content(), u"plain now"_s);
}

TEST_F(Drafts, DraftIsAPlainValue)
{
    ItemDraft a;
    a.checklist.append(ChecklistEntry{});
    a.richText = snapshotRichText(std::make_unique<QTextDocument>(u"one"_s).get());
    // Copying a draft gives it its own checklist and title, while the rich-text value stays
    // readable from the copy.
    ItemDraft b = a;
    b.checklist[0].text = u"changed"_s;
    b.title = u"t"_s;
    EXPECT_EQ(a.checklist[0].text, u""_s);
    EXPECT_EQ(a.title, u""_s);
    EXPECT_EQ(b.richText->toPlainText(), u"one"_s);
}


// A stored text's rich form is read when first needed, from the item as it was when the draft
// was made; a view's own copy leaves it unread, and a save reads it.
TEST_F(Drafts, RichTextOfAnEditedItemIsReadWhenNeeded)
{
    const ItemPtr text = add(ItemKind::text, u"Text"_s, u"before"_s);
    model.beginEdit(text);
    // The draft's rich text is not made until first dereferenced.
    const DraftRichText rich = model.draft().richText;
    ASSERT_TRUE(rich);
    EXPECT_FALSE(rich.isMade());
    text->setContent(u"changed meanwhile"_s);

    // makeCopy reads the item as it was at beginEdit, ignoring the later setContent. It returns a
    // new document on every call and leaves the shared value unmade.
    const std::unique_ptr<QTextDocument> own = rich.makeCopy();
    EXPECT_EQ(own->toPlainText(), u"before"_s);
    EXPECT_FALSE(rich.isMade());
    EXPECT_NE(rich.makeCopy().get(), own.get());

    // Dereferencing makes the value, and every copy of the DraftRichText then sees the same
    // document.
    EXPECT_EQ(rich->toPlainText(), u"before"_s);
    EXPECT_TRUE(rich.isMade());
    EXPECT_TRUE(model.draft().richText.isMade()) << "copies share one value";
    EXPECT_EQ(rich.get(), model.draft().richText.get());
}

} // namespace
