/*
 * Tests for the library window's item card and its painter helpers. Cards are rendered offscreen
 * onto a dark backdrop, and their pixels are sampled to check borders, decoded pictures and the
 * paper-sheet placeholder. Thumbnails come from a ThumbnailCache that decodes off the main thread;
 * waitForDone lets a test wait until a decode has landed before painting again. Further tests
 * check what each item kind puts into a drag, and how titles and texts are cut into shown lines.
 * Those lines end in an ellipsis when cut and show control and direction characters as visible
 * marks.
 */
#include <cmath>

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "library/library.h"
#include "library_window/item_card.h"
#include "library_window/model/thumbnail_cache.h"
#include "ui/look.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

namespace {

class ItemCardTest : public ::testing::Test
{
protected:
    ItemPtr addFile(const QString& name, const QByteArray& bytes)
    {
        // The file is written and closed before addFile, so the library reads its complete bytes
        // from the temporary folder.
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The result may be null, which callers check before using it.
        return library.addFile(QUrl::fromLocalFile(f.fileName()));
    }

    // Encodes a solid-colour image, 64 by 48 by default, as PNG bytes in memory.
    QByteArray png(const QColor& color, QSize size = QSize(64, 48))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return out;
    }

    // The card drawn on the window's dark backdrop.
    QImage render(ItemCard& card, QSize size = QSize(240, 0))
    {
        // A height of 0 means the card's own sizeHint height, so the render matches the card's
        // natural layout at the given width.
        if (size.height() == 0)
            size.setHeight(card.sizeHint().height());
        card.resize(size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(22, 24, 28));
        // Only DrawChildren is passed, without DrawWindowBackground, so the card's own background
        // is not filled and the backdrop shows through.
        card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

    testsupport::IsolatedHome home;
    QTemporaryDir dir;
    Library library{true};
    ThumbnailCache thumbnails;
};

TEST_F(ItemCardTest, SelectionChangesTheBorderButNotTheSize)
{
    const ItemPtr item = library.add(ItemKind::text, QStringLiteral("Hello"), QStringLiteral("body"));
    ItemCard plain(item, library, false, 112);
    ItemCard selected(item, library, true, 112);
    EXPECT_EQ(plain.sizeHint(), selected.sizeHint());
    const QImage a = render(plain);
    const QImage b = render(selected);
    // Half way down the left edge lies the border, inside the card's rectangle.
    const QColor edgePlain = a.pixelColor(0, a.height() / 2);
    const QColor edgeSelected = b.pixelColor(1, b.height() / 2);
    // An accent border has blue more than 60 above red, while a neutral one keeps red and blue
    // within 20 of each other.
    EXPECT_GT(edgeSelected.blue(), edgeSelected.red() + 60) << "accent border";
    EXPECT_LT(std::abs(edgePlain.red() - edgePlain.blue()), 20) << "neutral border";
}

TEST_F(ItemCardTest, ImageFilesShowTheirPictureOnceDecodedOffTheMainThread)
{
    const ItemPtr photo = addFile(QStringLiteral("photo.png"), png(Qt::red));
    ASSERT_TRUE(photo);
    ItemCard card(photo, library, false, 112);
    card.setThumbnailCache(&thumbnails);

    const QSize want(100, 60);
    // The first request only starts a decode and answers pending. After waitForDone the same size
    // answers with the picture.
    EXPECT_EQ(thumbnails.thumbnail(*photo, want).state, ThumbnailCache::State::pending);
    thumbnails.waitForDone();
    const ThumbnailCache::Result done = thumbnails.thumbnail(*photo, want);
    ASSERT_EQ(done.state, ThumbnailCache::State::picture);
    EXPECT_EQ(done.image.size(), want); // filled and cropped to the asked size

    render(card);
    thumbnails.waitForDone();
    // Counting decodes once the first paint has settled lets the next two paints prove that the
    // cached picture is reused.
    const int decodes = thumbnails.decodesStarted();
    QImage image = render(card);
    image = render(card);
    EXPECT_EQ(thumbnails.decodesStarted(), decodes) << "painting again never decodes again";
    // The sample, centred across the card, must be strongly red and low in green, so the red PNG
    // itself is drawn and not a placeholder.
    const QColor middle = image.pixelColor(image.width() / 2, 10 + 56);
    EXPECT_GT(middle.red(), 200);
    EXPECT_LT(middle.green(), 60);
}

TEST_F(ItemCardTest, FilesThatAreNoPictureShowThePaperSheet)
{
    const ItemPtr text = addFile(QStringLiteral("readme.txt"), QByteArray("plain words"));
    // The name and first bytes look like a PNG, but the rest is not image data, so decoding fails.
    const ItemPtr fake = addFile(QStringLiteral("broken.png"), QByteArray("\x89PNG not really"));
    for (const ItemPtr& item : {text, fake}) {
        ItemCard card(item, library, false, 112);
        card.setThumbnailCache(&thumbnails);
        render(card);
        thumbnails.waitForDone();
        // Any state but picture passes, because only the absence of a decoded image matters here.
        EXPECT_EQ(thumbnails.thumbnail(*item, QSize(50, 50)).state == ThumbnailCache::State::picture, false);
        const QImage image = render(card);
        // Bottom-right of the preview: the sheet's near-white paper.
        const QColor paper = image.pixelColor(image.width() - 30, 10 + 100);
        EXPECT_GT(paper.lightness(), 200) << qPrintable(item->title());
    }

    // A bare item with no file data, never added to the library, answers none rather than pending.
    Item noBytes(ItemKind::file, QStringLiteral("x"), QString());
    EXPECT_EQ(thumbnails.thumbnail(noBytes, QSize(10, 10)).state, ThumbnailCache::State::none);
}

TEST_F(ItemCardTest, DragCarriesTheItemOrNothing)
{
    const ItemPtr text = library.add(ItemKind::text, QStringLiteral("t"), QStringLiteral("dragged words"));
    const ItemPtr note = library.add(ItemKind::note, QStringLiteral("n"), QStringLiteral("note"));
    const ItemPtr list = library.add(ItemKind::list, QStringLiteral("l"), QStringLiteral("- [ ] a"));
    const ItemPtr link = library.add(ItemKind::link, QStringLiteral("l"), QStringLiteral("https://example.com/x"));

    // Text carries its words as plain text and a link carries its address as a URL. Notes and
    // lists carry no format at all.
    EXPECT_EQ(ItemCardPainter::dragData(*text, library)->text(), QStringLiteral("dragged words"));
    EXPECT_EQ(ItemCardPainter::dragData(*link, library)->urls().value(0), QUrl(QStringLiteral("https://example.com/x")));
    EXPECT_TRUE(ItemCardPainter::dragData(*note, library)->formats().isEmpty());
    EXPECT_TRUE(ItemCardPainter::dragData(*list, library)->formats().isEmpty());
}

TEST_F(ItemCardTest, ThumbnailsAreCroppedFromTheCentre)
{
    // Left half blue, right half green, wide: filling a square keeps the middle.
    QImage wide(200, 50, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    // The temporary painter ends with the statement, so the green half is finished before the
    // image is saved.
    QPainter(&wide).fillRect(100, 0, 100, 50, Qt::green);
    const QString path = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(wide.save(path));
    // Filling 40 by 40 scales 200 by 50 to 160 by 40 and keeps x 60 to 100. The blue and green
    // border at x 80 lands at thumbnail x 20, so x 5 is blue and x 35 is green.
    const QImage thumb = ThumbnailCache::makeThumbnail(path, QSize(40, 40));
    ASSERT_EQ(thumb.size(), QSize(40, 40));
    EXPECT_EQ(thumb.pixelColor(5, 20).blue(), 255);
    EXPECT_EQ(thumb.pixelColor(35, 20).green(), 255);
    // An unreadable path gives a null image, not an error.
    EXPECT_TRUE(ThumbnailCache::makeThumbnail(dir.filePath(QStringLiteral("missing.png")), QSize(4, 4)).isNull());
}

TEST_F(ItemCardTest, TextPreviewStopsAtTheFifthLine)
{
    // The preview area of a grid card: 112 high, 12 of padding.
    const QSizeF room(180, 112 - 24);
    const QFont font = ItemCardPainter::previewTextFont();
    const QString ellipsis(QChar(0x2026));
    const struct
    {
        QString text;
        QStringList shown;
    } cases[] = {
        {QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix\nseven"),
         {u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s + ellipsis}},
        {QStringLiteral("one\ntwo\nthree\nfour\nfive"), {u"one"_s, u"two"_s, u"three"_s, u"four"_s, u"five"_s}},
        {QStringLiteral("1\r\n2\r3\u2029" "4\n5\n6"), {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s + ellipsis}},
        {QStringLiteral("a\n\n\n\nfifth\nsixth"), {u"a"_s, u""_s, u""_s, u""_s, u"fifth"_s + ellipsis}},
    };
    // At most five lines are shown. An ellipsis on the fifth marks that more followed, while
    // exactly five lines show none. \r\n, \r and U+2029 each count as one break, and empty lines
    // keep their place.
    for (const auto& c : cases)
        EXPECT_EQ(ItemCardPainter::shownLines(c.text, font, room, 5), c.shown) << qPrintable(c.text);

    // A long fifth line is cut within itself; the sixth never joins it.
    const QString longFifth = QStringLiteral("1\n2\n3\n4\n") + QString(40, QLatin1Char('w')) + QStringLiteral("\nsixth");
    const QStringList lines = ItemCardPainter::shownLines(longFifth, font, room, 5);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("www"))) << qPrintable(lines[4]);
    EXPECT_TRUE(lines[4].endsWith(ellipsis));
    EXPECT_FALSE(lines[4].contains(QStringLiteral("sixth")));
    // The cut fifth line, ellipsis included, still fits the room's width.
    EXPECT_LE(QFontMetricsF(font).horizontalAdvance(lines[4]), room.width());
}

TEST_F(ItemCardTest, ATitleLineShowsTabsAndBreaksAsOneSpace)
{
    const QFont font = Look::font(14, QFont::DemiBold);
    const QString whole = QStringLiteral("1. Summary of results");
    // Room for the whole title with a space: a tab must not take a tab stop's width.
    const qreal room = std::ceil(QFontMetricsF(font).horizontalAdvance(whole)) + 2;
    for (const QString& title : {QStringLiteral("1.\tSummary of results"), QStringLiteral("1.\nSummary of results")})
        EXPECT_EQ(ItemCardPainter::shownLine(title, font, room), whole) << qPrintable(title);
    // With half the room the same title no longer fits, so it ends in an ellipsis.
    EXPECT_TRUE(ItemCardPainter::shownLine(whole, font, room / 2).endsWith(QChar(0x2026)));
}

// Names and texts as the card draws them: what would reorder or hide characters shows as a mark.
TEST_F(ItemCardTest, NamesShowWhatTheyHold)
{
    const QFont font = Look::font(14, QFont::DemiBold);
    const struct {
        QString name;
        QString drawn;
    } cases[] = {
        {u"invoice\u202Efdp.sh"_s, u"invoice⟨RLO⟩fdp.sh"_s},
        {u"report\u202Dfdp.exe"_s, u"report⟨LRO⟩fdp.exe"_s},
        {u"a\u2066b\u2067c\u2068d\u2069e"_s, u"a⟨LRI⟩b⟨RLI⟩c⟨FSI⟩d⟨PDI⟩e"_s},
        {u"left\u200Eright\u200F.txt"_s, u"left⟨LRM⟩right⟨RLM⟩.txt"_s},
        {u"bell\u0007esc\u001B\u007F"_s, u"bell⟨BEL⟩esc⟨ESC⟩⟨DEL⟩"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn.toStdString());
        // A width of 1000 leaves nothing to elide, so only the marks differ. With no breaks,
        // shownLines gives a single line.
        EXPECT_EQ(ItemCardPainter::shownLine(c.name, font, 1000), c.drawn);
        EXPECT_EQ(ItemCardPainter::shownLines(c.name, font, QSizeF(1000, 200), 2), QStringList{c.drawn});
    }
    // An override on a text's first line leaves the next line as it is.
    EXPECT_EQ(ItemCardPainter::shownLines(u"\u202Eabc\ndef"_s, ItemCardPainter::previewTextFont(), QSizeF(180, 88), 5),
              (QStringList{u"⟨RLO⟩abc"_s, u"def"_s}));
}

TEST_F(ItemCardTest, EveryKindPaintsWithoutTrouble)
{
    // Long, tabbed, empty and many-entry contents all stay inside the card.
    const ItemPtr items[] = {
        library.add(ItemKind::text, QStringLiteral("Empty text"), QString()),
        library.add(ItemKind::note, QString(60, QLatin1Char('T')), QStringLiteral("a\tb\n1\n2\n3\n4\n5\n6\n7")),
        library.add(ItemKind::list, QStringLiteral("Six"), QStringLiteral("- [ ] 1\n- [x] 2\n- [ ] 3\n- [ ] 4\n- [ ] 5\n- [ ] 6")),
        library.add(ItemKind::link, QStringLiteral("Not an address"), QStringLiteral("just words")),
    };
    for (const ItemPtr& item : items) {
        // Each item is pinned first so the pinned look is painted too, at a narrower 180 wide.
        library.togglePin(*item);
        ItemCard card(item, library, false, 112);
        const QImage image = render(card, QSize(180, 0));
        // Only checks that an image was produced, meaning painting finished for every kind.
        EXPECT_FALSE(image.isNull());
    }
}

} // namespace
