// A new draft asked for from outside the popup while a page is open: what the open page holds is
// kept, as hiding the popup keeps it.

#include <functional>

#include "popup_model_fixture.h"

using namespace Qt::StringLiterals;

namespace {

using Mode = PopupModel::Mode;

class NewDraftFromOutside : public PopupModelFixture
{
};

TEST_F(NewDraftFromOutside, TheOpenPageIsCommittedBeforeTheNewDraftStarts)
{
    struct Case
    {
        const char* name;
        std::function<void(PopupModel&)> open;            // the page open when the request comes
        std::function<void(PopupModel&)> request;         // the tray's "New Item…" or the quick-note key
        Mode mode;                                        // the page then shown
        QStringList titles;                               // what the library holds afterwards
    };
    const auto titledText = [](PopupModel& m) {
        m.beginAdd(QString());
        m.setDraftTitle(u"Titled text"_s);
        m.setDraftContent(u"typed body"_s);
    };
    const auto titledNote = [](PopupModel& m) {
        m.beginNew(ItemKind::note);
        m.setDraftTitle(u"Titled note"_s);
        m.setDraftContent(u"note body"_s);
    };
    const auto untitledText = [](PopupModel& m) {
        m.beginAdd(QString());
        m.setDraftContent(u"no title yet"_s);
    };
    const auto newNote = [](PopupModel& m) { m.startNewNote(); };
    const auto newItem = [](PopupModel& m) { m.startNewItem(); };
    const std::vector<Case> cases = {
        {"quick note over a titled text", titledText, newNote, Mode::editor, {u"Titled text"_s}},
        {"new item over a titled text", titledText, newItem, Mode::form, {u"Titled text"_s}},
        {"quick note over a titled note", titledNote, newNote, Mode::editor, {u"Titled note"_s}},
        {"new item over a titled note", titledNote, newItem, Mode::form, {u"Titled note"_s}},
        // As when hiding: a draft without a title is let go.
        {"quick note over an untitled text", untitledText, newNote, Mode::editor, {}},
        {"quick note over the list", [](PopupModel&) {}, newNote, Mode::editor, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const ItemPtr& item : std::vector<ItemPtr>(library.items()))
            library.deleteItem(*item);
        model.prepareForShow(std::nullopt);
        c.open(model);
        c.request(model);
        EXPECT_EQ(model.mode(), c.mode);
        EXPECT_TRUE(model.draft().title.isEmpty());
        EXPECT_TRUE(model.draft().content.isEmpty());
        QStringList titles;
        for (const ItemPtr& item : library.items())
            titles.append(item->title());
        EXPECT_EQ(titles, c.titles);
        // The new draft is a draft of its own: filling it in adds a second item.
        if (c.mode == Mode::form) {
            model.setDraftTitle(u"Second"_s);
            model.setDraftContent(u"second body"_s);
            model.saveDraft();
            EXPECT_EQ(library.items().size(), std::size_t(c.titles.size() + 1));
        }
    }
}

TEST_F(NewDraftFromOutside, ADraftThatCannotBeStoredIsSaidAsHidingSaysIt)
{
    model.beginAdd(QString());
    model.setDraftTitle(u"Title but no text"_s);
    model.startNewNote();
    EXPECT_EQ(model.mode(), Mode::editor);
    EXPECT_EQ(model.notice(), u"Not saved: Enter the text to keep."_s);
    EXPECT_TRUE(library.items().empty());
}

} // namespace
