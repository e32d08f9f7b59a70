// Draws the three popup pages over a made-up shelf into PNG files beside the build, so a person
// can look at them: pages_list.png, pages_form.png, pages_editor.png.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "popup/pages/item_form_view.h"
#include "popup/pages/item_list_view.h"
#include "popup/pages/note_editor_view.h"
#include "popup/model/popup_model_fixture.h"
#include "ui/look.h"

// Each test builds its pages over the fixture's model and library and grabs each one through
// render.
class PagesDemo : public PopupModelFixture
{
protected:
    // Eight items cover every kind, and two have empty titles so the untitled look is drawn too.
    // The file and the grocery list are each toggled once from fresh, so the list opens with a
    // pinned run.
    void fillShelf()
    {
        const ItemPtr cv = addFile(QStringLiteral("Curriculum vitae 2025.pdf"), QStringLiteral("CV"));
        add(ItemKind::link, QStringLiteral("LinkedIn profile"), QStringLiteral("https://www.linkedin.com/in/someone"));
        add(ItemKind::text, QStringLiteral("Work email"), QStringLiteral("someone@example.com"));
        const ItemPtr shop =
            add(ItemKind::list, QStringLiteral("Groceries"), QStringLiteral("- [x] milk\n- [ ] bread\n- [ ] eggs"));
        add(ItemKind::note, QStringLiteral("Meeting notes"), QStringLiteral("Ship the popup on Friday\nAsk about fonts"));
        add(ItemKind::text, QStringLiteral("Home address"), QStringLiteral("12 Example Street\nSpringfield"));
        add(ItemKind::link, QString(), QStringLiteral("https://doc.qt.io/qt-6/qtableview.html"));
        add(ItemKind::note, QString(), QStringLiteral("Untitled thought about the weekend"));
        library.togglePin(*cv);
        library.togglePin(*shop);
    }

    // The page on the popup's card, 440 × 560, grabbed into `name` in the build folder.
    QString render(QWidget* page, const QString& name)
    {
        // The card is a local and becomes the page's parent, so the page is destroyed when render
        // returns. Callers hand in a freshly allocated page and must not touch it afterwards.
        GlassCard card(26);
        card.setShadow(false);
        auto* layout = new QVBoxLayout(&card);
        layout->setContentsMargins(0, 0, 0, 0);
        page->setParent(&card);
        layout->addWidget(page);
        card.resize(440, 560);
        card.show();
        // The card is made active and exposed before the grab, so the page draws as it does in a
        // focused popup.
        QApplication::setActiveWindow(&card);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&card));
        QTest::qWait(50); // focus and the first layout pass
        // TOVRA_PAGES_DEMO_DIR is a macro that must be defined at compile time as a string literal
        // naming the output folder.
        const QString path = QDir(QStringLiteral(TOVRA_PAGES_DEMO_DIR)).filePath(name);
        const QImage image = card.grab().toImage();
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        return path;
    }
};

TEST_F(PagesDemo, RendersTheListFormAndEditor)
{
    fillShelf();
    // Preparing for show and then making two one-step moves leaves the selection away from where
    // it started, so a selected row is drawn with its trailing mark.
    model.prepareForShow(std::nullopt);
    model.move(1);
    model.move(1);
    const QString list = render(new ItemListView(model), QStringLiteral("pages_list.png"));
    EXPECT_TRUE(QFileInfo::exists(list));

    // An empty draft with a file attached draws the file form.
    model.beginAdd(QString());
    model.setDraftFile(writeFile(QStringLiteral("Quarterly report – final version.pdf")));
    EXPECT_TRUE(QFileInfo::exists(render(new ItemFormView(model), QStringLiteral("pages_form.png"))));

    // Starting with multi-line text and a title draws the text variant of the form.
    model.beginAdd(QStringLiteral("Dear team,\nthe popup is ready."));
    model.setDraftTitle(QStringLiteral("Announcement"));
    EXPECT_TRUE(QFileInfo::exists(render(new ItemFormView(model), QStringLiteral("pages_form_text.png"))));

    // Every list item is opened in turn. The shelf above holds only Groceries, so the editor shows
    // that checklist.
    for (const ItemPtr& item : library.items())
        if (item->kind() == ItemKind::list)
            model.openEditor(item);
    EXPECT_TRUE(QFileInfo::exists(render(new NoteEditorView(model), QStringLiteral("pages_editor.png"))));

    model.prepareForShow(std::nullopt);
    // A padded search that matches nothing draws the no-matches page.
    model.setQuery(QStringLiteral("  zebra "));
    EXPECT_TRUE(QFileInfo::exists(render(new ItemListView(model), QStringLiteral("pages_no_matches.png"))));
    std::printf("Rendered pages into %s\n", TOVRA_PAGES_DEMO_DIR);
}
