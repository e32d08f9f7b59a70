/*
 * Draws item cards and wraps one in a widget. ItemCardPainter::paint first draws a cached frame
 * (glow, card fill, preview tile, border) keyed by selection, tile and preview height. It then
 * draws the kind-specific preview, clipped only for pictures, and lays out the title row from
 * right to left. Text previews pass through prepareLines, layoutLines and cutLastLine, which
 * drawLines and shownLines share, so the listed lines follow the same breaks as the drawn ones.
 * ItemCard holds one item and repaints when the library or thumbnail cache signals it. It derives
 * its preview height from its own height when fitted, and starts a copy drag once a press moves
 * past the drag distance.
 */
#include "library_window/item_card.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include "library/item_actions.h"
#include "library/library.h"
#include "ui/icons.h"
#include "library_window/model/library_rules.h"
#include "ui/cached_painting.h"
#include "ui/look.h"

namespace ItemCardPainter {
namespace {

// Dark ink for the paper sheet's file name, which sits on a near-white tile.
const QColor kInk = QColor::fromRgbF(0.09f, 0.09f, 0.11f, 1.0f);

// Built once: every visible card paints with them on every frame.
struct Fonts
{
    QFont title = Look::font(14, QFont::DemiBold);
    QFont kind = [] {
        QFont f = Look::font(11, QFont::DemiBold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        return f;
    }();
    QFont body = Look::font(13);
    QFont sheetName = Look::font(13, QFont::DemiBold);
    QFont sheetSize = Look::font(12);
    QFont link = Look::font(15, QFont::DemiBold);
    // Rounded up from the taller of the two fonts, so title and kind label both fit one row and
    // the row adds whole pixels to cardHeight.
    qreal titleRowHeight = std::ceil(std::max(QFontMetricsF(title).height(), QFontMetricsF(kind).height()));
};

const Fonts& fonts()
{
    // A function-local static: built on the first call, then shared by every later call.
    static const Fonts f;
    return f;
}

const QFont& titleFont() { return fonts().title; }
const QFont& kindFont() { return fonts().kind; }

void fillTile(QPainter& painter, const QRectF& area, const QColor& color)
{
    painter.fillPath(Look::roundedPath(area, kPreviewRadius), color);
}

// The preview's backing, part of the card's frame.
enum class Tile { none, plain, link, paper };

// A file with a ready picture needs no tile, because the image covers the area. A pending file
// gets the faint plain tile, and any other file state gets the white paper sheet.
Tile tileFor(const Item& item, const ThumbnailCache::Result& picture)
{
    switch (item.kind()) {
    case ItemKind::file:
        if (picture.state == ThumbnailCache::State::picture)
            return Tile::none;
        return picture.state == ThumbnailCache::State::pending ? Tile::plain : Tile::paper;
    case ItemKind::link: return Tile::link;
    case ItemKind::text:
    case ItemKind::note:
    case ItemKind::list: return Tile::plain;
    }
    // Reached only for a kind value outside the listed cases.
    return Tile::plain;
}

QColor tileColor(Tile tile)
{
    switch (tile) {
    // Alpha 0.35 × 255 = 89.25, truncated to 89.
    case Tile::link: return QColor(47, 111, 235, int(0.35 * 255));
    case Tile::paper: return Palette::white(0.92);
    case Tile::none:
    case Tile::plain: break;
    }
    // Tile::none also lands here, but paintFrame never fills a none tile.
    return Palette::white(0.08);
}

// A glyph from a picture kept per glyph, colour and size: list cards show several each.
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color, qreal pointSize)
{
    // The glyph's square is 1.1 times its size around the box's centre; the pen reaches a little past it.
    const qreal reach = std::ceil(pointSize * 0.65) + 2;
    // For pointSize 13: ceil(8.45) + 2 = 11, so the cached bounds are a 22 × 22 square centred on
    // the box.
    const QRectF bounds(box.center() - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach));
    CachedPainting::paint(painter,
                          QStringLiteral("card-icon|%1|%2|%3").arg(int(icon)).arg(color.rgba()).arg(pointSize),
                          bounds, [&](QPainter& p) { Icons::paint(p, icon, box, color, pointSize); });
}

// Line breaks of every kind become the layout's own, so each starts a new line.
QString prepareLines(const QString& text, int maxLines)
{
    // Only the start can ever show; long notes must not be laid out whole on each paint.
    QString t = text.left(600 * maxLines);
    // CRLF is replaced before the loop; otherwise "\r" and "\n" would each become a separator, and
    // "a\r\nb" would show an empty line between a and b.
    t.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& ch : t) {
        if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator)
            ch = QChar::LineSeparator;
    }
    return t;
}

// Lays out at most `maxLines` lines that fit `size`; returns how many and their height.
int layoutLines(QTextLayout& layout, const QSizeF& size, int maxLines, qreal& height)
{
    // Breaking anywhere as a fallback lets a long word with no spaces, such as a URL, still wrap
    // instead of running past the width.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    height = 0;
    int lines = 0;
    while (lines < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(size.width());
        if (lines > 0 && height + line.height() > size.height())
            break;
        line.setPosition(QPointF(0, height));
        height += line.height();
        ++lines;
    }
    layout.endLayout();
    // A line created but refused for height still counts in lineCount(), so the result follows
    // `lines`.
    return std::min(lines, layout.lineCount());
}

// The last shown line when text remains after it: its own words only, never the lines below,
// ending in "…". Null when the line is drawn as laid out.
QString cutLastLine(const QTextLayout& layout, const QString& t, int shown, const QFontMetricsF& fm, qreal width)
{
    // Only the last shown line can need cutting, and only when its text ends before the whole text
    // does.
    const QTextLine line = layout.lineAt(shown - 1);
    const int start = line.textStart();
    // textLength can include a trailing separator, so reaching the end means nothing is hidden.
    if (start + line.textLength() >= t.size())
        return {};
    // The line's own words run from its start to the next hard break, or to the end. This can be
    // more than the laid-out line holds, and elidedText then cuts it at the width.
    const qsizetype lineBreak = t.indexOf(QChar::LineSeparator, start);
    QString own = t.mid(start, lineBreak < 0 ? -1 : lineBreak - start);
    // "Buy milk\nEggs" shown as one line becomes "Buy milk…", even though "Buy milk" fits.
    if (lineBreak >= 0) // later lines follow: say so even when this one fits
        own += QChar(0x2026);
    return fm.elidedText(own, Qt::ElideRight, width);
}

// Wraps `text` into at most `maxLines` lines inside `rect`; the last line is cut with "…"
// when text remains. Returns the height used.
qreal drawLines(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                int maxLines)
{
    // No width or no lines: nothing is drawn and no height is used.
    if (rect.width() <= 0 || maxLines <= 0)
        return 0;
    const QString t = prepareLines(text, maxLines);
    QTextLayout layout(t, font);
    qreal y = 0;
    const int shown = layoutLines(layout, rect.size(), maxLines, y);

    painter.save();
    painter.setPen(color);
    painter.setFont(font);
    // A cut line is drawn as plain text at its baseline (layout top + line y + ascent); the others
    // are drawn by the layout at the rect's top-left.
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        const QString cut = i == shown - 1 ? cutLastLine(layout, t, shown, QFontMetricsF(font), rect.width())
                                           : QString();
        if (!cut.isNull())
            painter.drawText(QPointF(rect.left(), rect.top() + line.y() + line.ascent()), cut);
        else
            line.draw(&painter, rect.topLeft());
    }
    painter.restore();
    // The sum of the placed lines' heights, which paintPaperSheet uses to place the size line
    // below the name.
    return y;
}

void drawOneLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                 Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    const QFontMetricsF fm(font);
    // Only the start can ever show: a title that is a whole long text must not be shaped whole
    // on each paint.
    QString line = text.left(600);
    // Newlines become spaces so a multi-line title stays readable on one row, as TextSingleLine
    // would otherwise run them together.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(align) | Qt::TextSingleLine, fm.elidedText(line, Qt::ElideRight, rect.width()));
}

void paintPaperSheet(QPainter& painter, const QRectF& area, const Item& item)
{
    // The bars sit at the bottom; in a short sheet the padding shrinks, and the size, the name's
    // second line and the upper bars give way before anything overlaps.
    constexpr qreal barsHeight = 3 * 5 + 2 * 6;
    // barsHeight is 3 bars of 5 plus 2 gaps of 6 = 27, so a sheet at least 73 high keeps padding
    // 12. The 112 grid preview does; a 60-high one drops to 8.
    const qreal pad = area.height() >= 12 + 16 + 6 + barsHeight + 12 ? 12 : 8;
    const QRectF inner = area.adjusted(pad, pad, -pad, -pad);
    const QString name = item.fileName().value_or(QStringLiteral("File"));
    // The name may use everything above the bars and a 6 gap. In a 112 sheet, inner is 88 and the
    // name room 88 − 27 − 6 = 55.
    const QRectF nameRoom(inner.left(), inner.top(), inner.width(), std::max<qreal>(0, inner.height() - barsHeight - 6));
    const qreal nameHeight = drawLines(painter, nameRoom, name, fonts().sheetName, kInk, 2);
    const QFont& sizeFont = fonts().sheetSize;
    const QRectF sizeRect(inner.left(), inner.top() + nameHeight + 6, inner.width(), QFontMetricsF(sizeFont).height());
    // The size line is drawn only when it ends within the name room (1 of slack), so it never
    // reaches the bars.
    if (sizeRect.bottom() <= nameRoom.bottom() + 1)
        drawOneLine(painter, sizeRect, ItemText::byteCount(item.fileSize()), sizeFont, QColor(0, 0, 0, 140));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.12f));
    // Bars go bottom up: 90 wide at the bottom, then 112.5, then 135. Each is capped at the inner
    // width, and drawing stops once a bar would rise into the name.
    const qreal widths[3] = {135, 112.5, 90};
    qreal y = inner.bottom() - 5;
    for (int i = 2; i >= 0; --i) {
        if (y < inner.top() + nameHeight)
            break;
        const QRectF bar(inner.left(), y, std::min(widths[i], inner.width()), 5);
        painter.drawRoundedRect(bar, 2.5, 2.5);
        y -= 5 + 6;
    }
}

void paintPreview(QPainter& painter, const QRectF& area, const Item& item, const ThumbnailCache::Result& picture)
{
    // Text previews keep 12 inside the tile. The picture and the paper sheet use the whole area;
    // the sheet pads itself.
    const QRectF inner = area.adjusted(12, 12, -12, -12);
    switch (item.kind()) {
    case ItemKind::file:
        if (picture.state == ThumbnailCache::State::picture) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // The image is stretched to the area; thumbnailSize asks the cache for this area's
            // size in device pixels.
            painter.drawImage(area, picture.image);
        } else if (picture.state != ThumbnailCache::State::pending) {
            paintPaperSheet(painter, area, item);
        }
        break;
    case ItemKind::link: {
        drawLines(painter, inner, Item::shortURL(item.content()), fonts().link,
                  Palette::primaryText(), 3);
        break;
    }
    case ItemKind::list: {
        const QFont& font = fonts().body;
        const QFontMetricsF fm(font);
        qreal y = inner.top();
        // One row per entry, fm.height() + 5 apart. A row that would end more than 1 below the
        // inner bottom is left out, along with all after it.
        for (const ChecklistEntry& entry : CardRules::previewEntries(item)) {
            if (y + fm.height() > inner.bottom() + 1)
                break;
            const QColor color = entry.done ? Palette::secondaryText() : Palette::chipText();
            // The icon box is 15 wide; the entry text starts 21 in, leaving a 6 gap.
            const QRectF icon(inner.left(), y, 15, fm.height());
            paintIcon(painter, entry.done ? Icon::checkmarkCircleFill : Icon::circle, icon, color, 13);
            drawOneLine(painter, QRectF(inner.left() + 21, y, inner.width() - 21, fm.height()), entry.text, font, color);
            y += fm.height() + 5;
        }
        break;
    }
    case ItemKind::text:
    case ItemKind::note:
        drawLines(painter, inner, CardRules::previewText(item.content()), fonts().body, Palette::chipText(), 5);
        break;
    }
}

void paintGlow(QPainter& painter, const QRectF& card)
{
    // A soft accent halo of radius 8, drawn as fading rings outside the card.
    painter.setBrush(Qt::NoBrush);
    // kGlowReach 8 gives eight 1-wide rings.
    constexpr int rings = int(kGlowReach);
    for (int i = 1; i <= rings; ++i) {
        const qreal t = qreal(i) / rings;
        QColor c = Palette::accent();
        // Alpha falls off with the square of the distance: ring 1 gets 0.35 × 0.875² × 0.9 ≈ 0.24,
        // and ring 8 gets 0.
        c.setAlphaF(float(0.35 * std::pow(1.0 - t, 2.0) * 0.9));
        painter.setPen(QPen(c, 1.0));
        // Growing by i − 0.5 centres a 1-wide pen on the i-th pixel ring outside the card. The
        // radius grows by the same amount, so the rings stay parallel to the corners.
        const qreal grow = i - 0.5;
        painter.drawPath(Look::roundedPath(card.adjusted(-grow, -grow, grow, grow), kCornerRadius + grow));
    }
}

// Glow, card, preview tile and border: the same for every card of one size and look. The border
// lies inside the edge and the tile inside the padding, so nothing drawn later meets them.
void paintFrame(QPainter& painter, const QRectF& card, bool isSelected, qreal previewHeight, Tile tile)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (isSelected)
        paintGlow(painter, card);
    // The card's own fill is drawn over the glow's inner area, and the glow rings lie outside the
    // card, so they never cover it.
    painter.fillPath(shape(card), Palette::white(0.07));
    if (tile != Tile::none)
        fillTile(painter, previewRect(card, previewHeight), tileColor(tile));
    // Border inside the edge, so selected and plain cards keep one size.
    const qreal width = isSelected ? 2.0 : 1.0;
    painter.setPen(QPen(isSelected ? Palette::accent() : Palette::white(0.12), width));
    painter.setBrush(Qt::NoBrush);
    // Insetting by half the pen puts the stroke's outer edge on the card's edge. Shrinking the
    // radius by the same keeps the corner parallel to the fill.
    const qreal inset = width / 2;
    painter.drawPath(Look::roundedPath(card.adjusted(inset, inset, -inset, -inset), kCornerRadius - inset));
    painter.restore();
}

} // namespace

qreal titleRowHeight()
{
    return fonts().titleRowHeight;
}

qreal cardHeight(qreal previewHeight)
{
    // Padding, preview, a 10 gap, the title row, padding. cardHeight(0) is the part no preview
    // height changes.
    return kPadding + previewHeight + 10 + titleRowHeight() + kPadding;
}

QRectF previewRect(const QRectF& card, qreal previewHeight)
{
    // The preview is inset by the padding at left, top and right; its height is given, not
    // derived.
    return QRectF(card.left() + kPadding, card.top() + kPadding, card.width() - 2 * kPadding, previewHeight);
}

QPainterPath shape(const QRectF& card)
{
    return Look::roundedPath(card, kCornerRadius);
}

QSize thumbnailSize(const QRectF& card, qreal previewHeight, qreal devicePixelRatio)
{
    const QRectF preview = previewRect(card, previewHeight);
    // Rounded up and at least 1 per side. A 220 × 112 preview at ratio 1.5 asks for 330 × 168.
    return QSize(std::max(1, int(std::ceil(preview.width() * devicePixelRatio))),
                 std::max(1, int(std::ceil(preview.height() * devicePixelRatio))));
}

void paint(QPainter& painter, const QRectF& card, const Item& item, bool isSelected, qreal previewHeight,
           const ThumbnailCache::Result& picture)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const Tile tile = tileFor(item, picture);
    const qreal reach = kGlowReach;
    // The cached bounds reach kGlowReach past the card on every side, so the glow is part of the
    // cached picture.
    CachedPainting::paint(painter,
                          QStringLiteral("card-frame|%1|%2|%3").arg(isSelected).arg(int(tile)).arg(previewHeight),
                          card.adjusted(-reach, -reach, reach, reach),
                          [&](QPainter& p) { paintFrame(p, card, isSelected, previewHeight, tile); });

    const QRectF preview = previewRect(card, previewHeight);
    painter.save();
    // A rounded clip is costly in the raster engine; only a picture can reach the corners, the
    // tiles fill their own rounded shape and keep their text inside the padding.
    if (item.kind() == ItemKind::file && picture.state == ThumbnailCache::State::picture)
        painter.setClipPath(Look::roundedPath(preview, kPreviewRadius), Qt::IntersectClip);
    paintPreview(painter, preview, item, picture);
    painter.restore();

    // Title row: title, flexible space, pin, kind label.
    const QRectF row(card.left() + kPadding + 4, preview.bottom() + 10, card.width() - 2 * (kPadding + 4),
                     titleRowHeight());
    const QFont& kind = kindFont();
    const QString label = CardRules::kindLabel(item);
    // The label's width is rounded up and its box made 1 wider, so the label is not elided by
    // rounding.
    const qreal labelWidth = std::ceil(QFontMetricsF(kind).horizontalAdvance(label));
    qreal right = row.right();
    drawOneLine(painter, QRectF(right - labelWidth, row.top(), labelWidth + 1, row.height()), label, kind,
                Palette::secondaryText(), Qt::AlignRight | Qt::AlignVCenter);
    // An 8 gap follows the label; a pin then takes 10 and another 8.
    right -= labelWidth + 8;
    if (item.isPinned()) {
        paintIcon(painter, Icon::pinFill, QRectF(right - 10, row.top(), 10, row.height()), Palette::secondaryText(), 10);
        right -= 10 + 8;
    }
    // A further 12 is kept clear before the title, whose width is clamped at 0 on narrow cards.
    right -= 4 + 8;
    drawOneLine(painter, QRectF(row.left(), row.top(), std::max<qreal>(0, right - row.left()), row.height()),
                item.displayTitle(), titleFont(), Palette::primaryText());
    painter.restore();
}

QStringList shownLines(const QString& text, const QFont& font, const QSizeF& size, int maxLines)
{
    QStringList result;
    if (size.width() <= 0 || maxLines <= 0)
        return result;
    const QString t = prepareLines(text, maxLines);
    QTextLayout layout(t, font);
    qreal height = 0;
    const int shown = layoutLines(layout, size, maxLines, height);
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        const QString cut = i == shown - 1 ? cutLastLine(layout, t, shown, QFontMetricsF(font), size.width())
                                           : QString();
        // Uncut lines take their text straight from the layout, which keeps a hard break's
        // separator at the line's end; that separator is dropped below.
        QString own = cut.isNull() ? t.mid(line.textStart(), line.textLength()) : cut;
        if (own.endsWith(QChar::LineSeparator))
            own.chop(1);
        result << own;
    }
    return result;
}

QFont previewTextFont()
{
    return fonts().body;
}

void paintDragBackdrop(QPainter& painter, const QRectF& card)
{
    // Without a compositor the drag image's see-through corners come out white: fill them too.
    const bool blended = Look::compositorRunning();
    QPainterPath area;
    if (blended)
        area = shape(card);
    else
        area.addRect(card);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The backdrop first, then the tint over it.
    painter.fillPath(area, VisualEffectBackground::backdrop(blended));
    painter.fillPath(area, Palette::tint());
    painter.restore();
}

std::unique_ptr<QMimeData> dragData(const Item& item, Library& library)
{
    std::unique_ptr<QMimeData> data = ItemActions::dragProvider(item, library);
    // An item with no payload still drags, carrying empty mime data.
    return data ? std::move(data) : std::make_unique<QMimeData>();
}

} // namespace ItemCardPainter

ItemCard::ItemCard(ItemPtr item, Library& library, bool isSelected, qreal previewHeight, QWidget* parent)
    : QWidget(parent)
    , m_item(std::move(item))
    , m_library(&library)
    , m_selected(isSelected)
    , m_previewHeight(previewHeight)
    , m_thumbnails(&ThumbnailCache::shared())
{
    // The card leaves its rounded corners unpainted, so the parent shows through them.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The height stays fixed at the size hint until fitPreviewToHeight loosens it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QUuid id = m_item->id();
    // The id is captured by value; any change of that one item repaints the card.
    connect(&library, &Library::itemChanged, this, [this, id](const QUuid& changed) {
        if (changed == id)
            update();
    });
    connect(&library, &Library::itemsChanged, this, qOverload<>(&QWidget::update));
    // The cache is already stored, so the disconnect finds nothing and only the thumbnailReady
    // connection is made.
    setThumbnailCache(m_thumbnails);
}

void ItemCard::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void ItemCard::setInteractive(bool interactive)
{
    m_interactive = interactive;
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
}

void ItemCard::setThumbnailCache(ThumbnailCache* cache)
{
    // Drops every connection from the old cache to this card, so its thumbnails stop causing
    // repaints.
    if (m_thumbnails)
        disconnect(m_thumbnails, nullptr, this, nullptr);
    m_thumbnails = cache;
    // With no cache, paintEvent requests no thumbnail.
    if (cache) {
        const QUuid id = m_item->id();
        connect(cache, &ThumbnailCache::thumbnailReady, this, [this, id](const QUuid& ready) {
            if (ready == id)
                update();
        });
    }
}

qreal ItemCard::previewHeight() const
{
    if (!m_fitsHeight)
        return m_previewHeight;
    // Whatever height the card has beyond cardHeight(0) goes to the preview, floored to whole
    // pixels. If the widget is 40 taller than cardHeight(0), the preview is 40 high, as long as
    // that lies between kSmallestPreviewHeight and the maximum.
    const qreal room = std::floor(height() - ItemCardPainter::cardHeight(0));
    return std::clamp(room, ItemCardPainter::kSmallestPreviewHeight, m_previewHeight);
}

void ItemCard::fitPreviewToHeight(qreal maxPreviewHeight)
{
    m_fitsHeight = true;
    m_previewHeight = maxPreviewHeight;
    // Maximum lets the layout shrink the card below its size hint, down to minimumSizeHint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    updateGeometry();
    update();
}

QSize ItemCard::sizeHint() const
{
    // The preferred width is 240 and the minimum 120; the height always follows the full preview.
    return QSize(240, int(std::ceil(ItemCardPainter::cardHeight(m_previewHeight))));
}

QSize ItemCard::minimumSizeHint() const
{
    // A fitted card may shrink to the smallest preview; an unfitted one keeps its whole preview.
    const qreal smallest = m_fitsHeight ? ItemCardPainter::kSmallestPreviewHeight : m_previewHeight;
    return QSize(120, int(std::ceil(ItemCardPainter::cardHeight(smallest))));
}

QRectF ItemCard::cardRect() const
{
    return QRectF(rect());
}

void ItemCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF card = cardRect();
    ThumbnailCache::Result picture;
    const qreal preview = previewHeight();
    // Only files ask for a thumbnail, sized for the preview as it is drawn now and for this
    // screen's pixel ratio.
    if (m_item->kind() == ItemKind::file && m_thumbnails)
        picture = m_thumbnails->thumbnail(*m_item, ItemCardPainter::thumbnailSize(card, preview, devicePixelRatioF()));
    ItemCardPainter::paint(painter, card, *m_item, m_selected, preview, picture);
}

void ItemCard::mousePressEvent(QMouseEvent* event)
{
    // A press counts only inside the rounded shape, so the corners never start a drag; the base
    // handler still runs.
    if (m_interactive && event->button() == Qt::LeftButton
        && ItemCardPainter::shape(cardRect()).contains(event->position())) {
        m_pressed = true;
        m_pressPos = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void ItemCard::mouseMoveEvent(QMouseEvent* event)
{
    // A drag needs a press, a live library and a move of at least the platform's drag distance.
    if (!m_pressed || !m_library
        || (event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before exec, which runs the drag loop; moves after it returns cannot start a second
    // drag.
    m_pressed = false;
    auto* drag = new QDrag(this);
    drag->setMimeData(ItemCardPainter::dragData(*m_item, *m_library).release());
    // Sized in device pixels with the ratio set, so the image is sharp on high-density screens.
    QPixmap image(size() * devicePixelRatioF());
    image.setDevicePixelRatio(devicePixelRatioF());
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        ItemCardPainter::paintDragBackdrop(painter, cardRect());
        // The widget paints itself over the backdrop, so the image looks like the card in place.
        render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    drag->setPixmap(image);
    // The hot spot is the press point, so the card stays under the pointer where it was grabbed.
    drag->setHotSpot(m_pressPos);
    drag->exec(Qt::CopyAction);
}

void ItemCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Any release ends the press, so a later move with no press cannot drag.
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}
