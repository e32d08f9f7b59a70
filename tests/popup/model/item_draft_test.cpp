#include <QSignalSpy>
#include <QTextDocument>

#include "popup_model_fixture.h"

namespace {

using Mode = PopupModel::Mode;

class Drafts : public PopupModelFixture
{
protected:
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
    const std::vector<Case> cases = {
        {ItemFilter::all, "  https://example.com/a  ", Mode::form, ItemKind::link, "https://example.com/a"},
        {ItemFilter::all, "www.example.com", Mode::form, ItemKind::link, "www.example.com"},
        {ItemFilter::all, "milk", Mode::form, ItemKind::text, "milk"},
        {ItemFilter::all, "", Mode::form, ItemKind::text, ""},
        {ItemFilter::all, "\n two words \n", Mode::form, ItemKind::text, "two words"},
        {ItemFilter::notes, "", Mode::editor, ItemKind::note, ""},
        {ItemFilter::notes, "a", Mode::form, ItemKind::text, "a"},
        {ItemFilter::notes, " ", Mode::form, ItemKind::text, ""},
    };
    for (const Case& c : cases) {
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
    QObject::connect(&model, &PopupModel::modeChanged, [&] { animation = model.animationMs(); });
    model.beginAdd("x");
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
        {ItemKind::text, "  ", "word", "Enter a title.", {}},
        {ItemKind::text, "\n", "word", "Enter a title.", {}},
        {ItemKind::text, "T", " \n ", "Enter the text to keep.", {}},
        {ItemKind::file, "F", "", "Choose a file to add.", {}},
        {ItemKind::link, "L", "https://exa mple.com", link, {}},
        {ItemKind::link, "L", "not a link", link, {}},
        {ItemKind::link, "L", " www.example.com/x \n", std::nullopt, "https://www.example.com/x"},
        // A typed address is stored as typed: the host's case is kept.
        {ItemKind::link, "L", "www.Example.com/docs?q=1", std::nullopt, "https://www.Example.com/docs?q=1"},
        {ItemKind::link, "L", "HTTPS://Example.COM/A", std::nullopt, "HTTPS://Example.COM/A"},
        {ItemKind::text, " T ", " body\n", std::nullopt, "body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.title + "|" + c.content));
        form(c.kind, c.title, c.content);
        model.saveDraft();
        EXPECT_EQ(model.draft().error, c.error);
        if (c.error) {
            EXPECT_EQ(model.mode(), Mode::form);
            continue;
        }
        EXPECT_EQ(model.mode(), Mode::list);
        const ItemPtr stored = library.item(*model.draft().editingID);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->title(), ItemText::trimWhitespaceAndNewlines(c.title));
        EXPECT_EQ(stored->content(), c.storedContent);
    }
    EXPECT_TRUE(link.startsWith("Enter a web address, like https://"));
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
    const std::vector<Case> cases = {
        {ItemKind::text, "T", "x", false, true},    {ItemKind::text, " \n", "x", false, false},
        {ItemKind::text, "T", " \n\t", false, false}, {ItemKind::link, "T", "not a link", false, true},
        {ItemKind::file, "T", "", false, false},     {ItemKind::file, "T", "", true, true},
        {ItemKind::note, "T", "x", false, false},    {ItemKind::list, "T", "x", false, false},
    };
    for (const Case& c : cases) {
        form(c.kind, c.title, c.content);
        if (c.hasFile)
            model.updateDraft([](ItemDraft& d) { d.existingFileName = "a.txt"; });
        EXPECT_EQ(model.canSave(), c.canSave) << int(c.kind) << qPrintable(c.title);
    }
    form(ItemKind::file, "T", "");
    EXPECT_TRUE(model.isAddingFile());
    model.updateDraft([](ItemDraft& d) { d.editingID = QUuid::createUuid(); });
    EXPECT_FALSE(model.isAddingFile());
}

TEST_F(Drafts, SavingResetsSearchSelectsAndTurnsIntoAnEditingDraft)
{
    add(ItemKind::text, "older");
    model.setFilter(ItemFilter::links);
    model.setQuery("zzz");
    form(ItemKind::text, "New", "hello");
    QSignalSpy focus(&model, &PopupModel::focusRequestChanged);
    model.saveDraft();
    EXPECT_EQ(model.query(), QString());
    EXPECT_EQ(model.filter(), ItemFilter::all);
    EXPECT_EQ(selectedTitle(), "New");
    EXPECT_EQ(focus.count(), 1);
    const QUuid id = *model.draft().editingID;

    model.beginEdit();
    model.setDraftTitle("Renamed");
    model.saveDraft();
    EXPECT_EQ(*model.draft().editingID, id);
    EXPECT_EQ(library.items().size(), 2u);
    EXPECT_EQ(library.item(id)->title(), "Renamed");
}

TEST_F(Drafts, ImplicitCommitRules)
{
    // Blank title: dropped silently.
    form(ItemKind::text, "  ", "word");
    model.backToList();
    EXPECT_EQ(model.mode(), Mode::list);
    EXPECT_TRUE(library.items().empty());
    EXPECT_FALSE(model.notice());

    // Titled but invalid: reported as a notice, and the form still leaves.
    form(ItemKind::text, "Title", "");
    EXPECT_TRUE(model.handleKey(key(PopupKey::kEscape)));
    EXPECT_EQ(model.mode(), Mode::list);
    EXPECT_EQ(model.notice(), "Not saved: Enter the text to keep.");
    EXPECT_FALSE(model.draft().error);
    fake.clock.advanceMs(PopupModel::kBannerLifetimeMs);
    EXPECT_FALSE(model.notice());

    // Titled and valid: stored by a plain commit (hiding, quitting) without leaving the page.
    form(ItemKind::text, "Kept", "words");
    model.commitPending();
    EXPECT_EQ(model.mode(), Mode::form);
    ASSERT_EQ(library.items().size(), 1u);
    model.commitPending(); // the draft now edits what it stored
    EXPECT_EQ(library.items().size(), 1u);

    // An explicit Save shows the message in the form instead.
    form(ItemKind::file, "F", "");
    model.saveDraft();
    EXPECT_EQ(model.draft().error, "Choose a file to add.");
    EXPECT_FALSE(model.notice());
}

TEST_F(Drafts, EditedItemDeletedMeanwhile)
{
    const ItemPtr text = add(ItemKind::text, "Text", "body");
    model.beginEdit(text);
    model.setDraftTitle("Text 2");
    library.deleteItem(*text);
    model.saveDraft();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_NE(library.items().front()->id(), text->id());
    EXPECT_EQ(library.items().front()->title(), "Text 2");
    EXPECT_EQ(model.draft().editingID, library.items().front()->id());

    const ItemPtr note = add(ItemKind::note, "Note", "body");
    model.openEditor(note);
    model.setDraftContent("changed");
    library.deleteItem(*note);
    model.backToList();
    EXPECT_EQ(library.items().size(), 1u);

    // A file item takes its bytes with it: a new item needs a file again.
    const ItemPtr file = addFile("a.txt", "File");
    model.beginEdit(file);
    EXPECT_EQ(model.draft().existingFileName, "a.txt");
    library.deleteItem(*file);
    model.saveDraft();
    EXPECT_EQ(model.draft().error, "Choose a file to add.");
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(Drafts, EditorWritesOnlyWhatChanged)
{
    const ItemPtr note = add(ItemKind::note, "Note", "body");
    const ItemPtr list = add(ItemKind::list, "List", "- [ ] milk\n- [x] eggs");
    QSignalSpy writes(&library, &Library::itemChanged);

    model.openEditor(note);
    EXPECT_EQ(model.mode(), Mode::editor);
    EXPECT_EQ(model.draft().content, "body");
    model.backToList();
    EXPECT_EQ(writes.count(), 0);
    EXPECT_EQ(model.selectedID(), note->id());

    model.openEditor(list);
    ASSERT_EQ(model.draft().checklist.size(), 2);
    model.backToList();
    EXPECT_EQ(writes.count(), 0);

    model.openEditor(list);
    model.updateDraft([](ItemDraft& d) { d.checklist[0].done = true; });
    model.backToList();
    EXPECT_EQ(list->content(), "- [x] milk\n- [x] eggs");

    model.beginEdit(note); // notes go to the editor
    EXPECT_EQ(model.mode(), Mode::editor);
    model.setDraftContent("  new body \n");
    model.setDraftTitle(" ");
    model.backToList(); // blank title: dropped
    EXPECT_EQ(note->content(), "body");
}

TEST_F(Drafts, NewNotesAndLists)
{
    model.beginNew(ItemKind::list);
    EXPECT_EQ(model.mode(), Mode::editor);
    ASSERT_EQ(model.draft().checklist.size(), 1);
    model.setDraftTitle("Blank list");
    model.backToList();
    ASSERT_EQ(library.items().size(), 1u);
    EXPECT_EQ(library.items().front()->content(), ""); // all-blank entries serialise to nothing
    EXPECT_EQ(selectedTitle(), "Blank list");

    model.setFilter(ItemFilter::files);
    model.beginNew(ItemKind::note);
    model.setDraftTitle("Quick");
    model.setDraftContent("\n text \n");
    model.commitEditor();
    EXPECT_EQ(library.items().front()->content(), "text");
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
    const std::vector<Case> cases = {
        {ItemKind::list, "- [x] milk", {{"milk", true}}},
        {ItemKind::list, "", {{"", false}}},
        {ItemKind::list, "a\n- [ ] b", {{"a", false}, {"b", false}}},
        {ItemKind::note, "- [x] milk", {}},
    };
    for (const Case& c : cases) {
        form(c.kind, "typed", c.content);
        model.updateDraft([](ItemDraft& d) { d.error = "old"; });
        model.switchDraftToEditor();
        EXPECT_EQ(model.mode(), Mode::editor);
        EXPECT_FALSE(model.draft().error);
        EXPECT_EQ(model.draft().title, "typed");
        EXPECT_EQ(model.draft().content, c.content);
        QList<std::pair<QString, bool>> entries;
        for (const ChecklistEntry& e : model.draft().checklist)
            entries.append({e.text, e.done});
        EXPECT_EQ(entries, c.entries);
    }

    form(ItemKind::text, "t", "x");
    model.switchDraftToEditor();
    EXPECT_EQ(model.mode(), Mode::form);
    form(ItemKind::note, "t", "x");
    model.updateDraft([](ItemDraft& d) { d.editingID = QUuid::createUuid(); });
    model.switchDraftToEditor();
    EXPECT_EQ(model.mode(), Mode::form);
}

TEST_F(Drafts, FilesAndDrops)
{
    const QUrl report = writeFile("Report.final.pdf");
    const std::vector<std::pair<QString, QString>> cases = {
        {"", "Report.final"}, {" \t", "Report.final"}, {"\n", "\n"}, {"Mine", "Mine"}};
    for (const auto& [typed, expected] : cases) {
        form(ItemKind::text, typed, "");
        model.updateDraft([](ItemDraft& d) { d.error = "old"; });
        model.receiveDrop(report);
        EXPECT_EQ(model.draft().kind, ItemKind::file);
        EXPECT_EQ(model.draft().fileURL, report);
        EXPECT_FALSE(model.draft().error);
        EXPECT_EQ(model.draft().title, expected);
    }

    form(ItemKind::text, "", "");
    for (const char* ignored : {"ftp://example.com/a.txt", "mailto:a@example.com", "example.com/a"}) {
        model.receiveDrop(QUrl(ignored));
        EXPECT_FALSE(model.isDownloading()) << ignored;
        EXPECT_EQ(model.draft().kind, ItemKind::text);
        EXPECT_FALSE(model.draft().error);
    }

    model.setDraftTitle("Report");
    model.setDraftFile(report);
    model.saveDraft();
    ASSERT_EQ(library.items().size(), 1u);
    const ItemPtr stored = library.items().front();
    EXPECT_EQ(stored->fileName(), "Report.final.pdf");
    EXPECT_EQ(model.draft().existingFileName, "Report.final.pdf");
    EXPECT_FALSE(model.draft().fileURL);

    // Replacing the file of the stored item keeps one item.
    model.beginEdit(stored);
    model.setDraftFile(writeFile("other.txt", "other"));
    model.saveDraft();
    EXPECT_EQ(library.items().size(), 1u);
    EXPECT_EQ(stored->fileName(), "other.txt");

    // A file that cannot be loaded is reported in the form.
    model.beginAdd(QString());
    model.setDraftFile(QUrl::fromLocalFile(home.path() + "/missing.txt"));
    model.saveDraft();
    ASSERT_TRUE(model.draft().error);
    EXPECT_TRUE(model.draft().error->contains("missing.txt"));
    EXPECT_EQ(library.items().size(), 1u);
}

TEST_F(Drafts, EditingDraftsCopyTheItem)
{
    const ItemPtr file = addFile("a.txt", "File");
    const ItemPtr text = add(ItemKind::text, "Text", "plain");
    model.beginEdit(file);
    EXPECT_EQ(model.mode(), Mode::form);
    EXPECT_EQ(model.draft().kind, ItemKind::file);
    EXPECT_EQ(model.draft().existingFileName, "a.txt");
    EXPECT_FALSE(model.draft().richText);

    model.beginEdit(text);
    EXPECT_EQ(model.draft().title, "Text");
    ASSERT_TRUE(model.draft().richText);
    EXPECT_EQ(model.draft().richText->toPlainText(), "plain");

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
    const QUuid last = model.addEntry(first);
    const QUuid middle = model.addEntry(first);
    const QUuid appended = model.addEntry(QUuid::createUuid());
    const QUuid afterLast = model.addEntry(appended);
    const QUuid none = model.addEntry(std::nullopt);
    QList<QUuid> ids;
    for (const ChecklistEntry& e : model.draft().checklist)
        ids.append(e.id);
    EXPECT_EQ(ids, QList<QUuid>({first, middle, last, appended, afterLast, none}));

    model.updateDraft([&](ItemDraft& d) { d.checklist.append(ChecklistEntry{middle, "dup", false}); });
    model.removeEntry(middle);
    EXPECT_EQ(model.draft().checklist.size(), 5);
    for (const ChecklistEntry& e : model.draft().checklist)
        EXPECT_NE(e.id, middle);
}

TEST_F(Drafts, TextItemsKeepTheirRichText)
{
    QTextDocument document;
    document.setHtml("<b>bold</b> words");
    model.beginAdd(QString());
    model.setDraftTitle("Styled");
    model.setDraftText(document.toPlainText(), snapshotRichText(&document));
    model.saveDraft();
    ASSERT_EQ(library.items().size(), 1u);
    const ItemPtr stored = library.items().front();
    ASSERT_TRUE(stored->richText());
    EXPECT_TRUE(stored->richText()->startsWith("{\\rtf"));

    model.beginEdit(stored);
    model.setDraftText("plain now", nullptr);
    model.saveDraft();
    EXPECT_FALSE(stored->richText());
    EXPECT_EQ(stored->content(), "plain now");
}

TEST_F(Drafts, DraftIsAPlainValue)
{
    ItemDraft a;
    a.checklist.append(ChecklistEntry{});
    a.richText = snapshotRichText(std::make_unique<QTextDocument>("one").get());
    ItemDraft b = a;
    b.checklist[0].text = "changed";
    b.title = "t";
    EXPECT_EQ(a.checklist[0].text, "");
    EXPECT_EQ(a.title, "");
    EXPECT_EQ(b.richText->toPlainText(), "one");
}

} // namespace
