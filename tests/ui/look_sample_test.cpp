/*
 * Builds a sample panel from the look's widgets and saves a screenshot for a person to inspect,
 * then checks that the file is written and not tiny and that the card's inside is opaque and dark.
 * The window's own palette gives a grey backdrop; a GlassCard holds a section header, three key
 * hints, four buttons in accent and quiet styles, a format bar and a rich text editor. The
 * editor's text is first prepared in a separate document with RichTextLists, giving a bold title,
 * a bulleted list, a numbered list and an italic, underlined span, and is then passed to setText.
 */
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ui/rich_text_editor.h"
#include "richtext/rich_text_lists.h"
#include "ui/look.h"

// Renders a sample panel for a person to look at: the glass card with a section header, key
// hints, both button styles and the rich-text editor holding lists.
TEST(LookSample, RendersThePanelToAPng)
{
    QWidget window;
    window.setAutoFillBackground(true);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, QColor(92, 100, 112)); // a desktop-ish backdrop to show the shadow
    window.setPalette(p);
    auto* outer = new QVBoxLayout(&window);
    outer->setContentsMargins(10, 10, 10, 10);

    auto* card = new GlassCard(18, &window);
    card->setPadding(QMargins(12, 12, 12, 12));
    outer->addWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(8);

    column->addWidget(new SectionHeader(QStringLiteral("Pinned")));

    auto* hints = new QHBoxLayout;
    hints->setSpacing(14);
    hints->addWidget(new KeyHint(QStringLiteral("⏎"), QStringLiteral("Copy")));
    hints->addWidget(new KeyHint(QStringLiteral("⌃⏎"), QStringLiteral("Open")));
    hints->addWidget(new KeyHint(QStringLiteral("esc"), QStringLiteral("Close")));
    hints->addStretch();
    column->addLayout(hints);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* save = new QPushButton(QStringLiteral("Save"));
    AccentButtonStyle::apply(save);
    auto* disabled = new QPushButton(QStringLiteral("Save"));
    AccentButtonStyle::apply(disabled);
    disabled->setEnabled(false);
    // setDown shows the pressed state in the shot without any real click.
    auto* pressed = new QPushButton(QStringLiteral("Pressed"));
    AccentButtonStyle::apply(pressed);
    pressed->setDown(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    QuietButtonStyle::apply(cancel);
    buttons->addWidget(save);
    buttons->addWidget(disabled);
    buttons->addWidget(pressed);
    buttons->addWidget(cancel);
    buttons->addStretch();
    column->addLayout(buttons);

    column->addWidget(new FormatBar);
    auto* editor = new RichTextEditor;
    editor->setMinimumHeight(170);
    column->addWidget(editor);

    QTextDocument text;
    // Six blocks: block 0 is the title, blocks 1 to 3 become bullets and blocks 4 and 5 become
    // numbers; block 2 is long enough to wrap.
    text.setPlainText(QStringLiteral("Groceries for the weekend\nApples\nBread with a long name that wraps onto a "
                                     "second line to show the head indent\nCoffee\nBoil water\nGrind beans"));
    RichTextLists lists(text);
    QTextCursor title(&text);
    // From the start of block 0 to its end, so the bold covers the title only.
    title.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat typing;
    RichTextLists::toggleTrait(title, RichTextLists::FontTrait::bold, typing);
    QTextCursor bullets(&text);
    bullets.setPosition(text.findBlockByNumber(1).position());
    // The anchor is at the start of block 1 and the position two characters into block 3, so the
    // selection touches blocks 1, 2 and 3 and all three become disc bullets.
    bullets.setPosition(text.findBlockByNumber(3).position() + 2, QTextCursor::KeepAnchor);
    lists.toggleList(bullets, RichTextLists::discFormat, QTextCharFormat());
    QTextCursor numbers(&text);
    numbers.setPosition(text.findBlockByNumber(4).position());
    // From the start of block 4 to the end of the document, so blocks 4 and 5 get decimal numbers.
    numbers.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    lists.toggleList(numbers, RichTextLists::decimalFormat, QTextCharFormat());
    QTextCursor italic(&text);
    italic.setPosition(text.findBlockByNumber(5).position() + 7);
    italic.setPosition(text.findBlockByNumber(5).position() + 12, QTextCursor::KeepAnchor);
    RichTextLists::toggleTrait(italic, RichTextLists::FontTrait::italic, typing);
    // The same selection gets both italic and underline, so one span shows both traits together.
    RichTextLists::toggleUnderline(italic, typing);
    editor->setText(text);

    window.resize(480, 470);
    window.show();
    // Waiting for exposure lets the window be laid out and painted before it is grabbed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QImage shot = window.grab().toImage();
    // The output path comes from a macro defined at build time.
    const QString path = QStringLiteral(TOVRA_LOOK_SAMPLE_PNG);
    ASSERT_TRUE(shot.save(path));
    // Over 1000 bytes rules out a file that is empty or almost empty.
    EXPECT_GT(QFileInfo(path).size(), 1000);
    std::printf("look sample: %s\n", qPrintable(path));

    // Without a compositor the card is an opaque dark surface.
    const QRect cardRect = card->cardRect().translated(card->pos());
    // Six pixels in from the card's left edge at mid-height, the sample lands on the card surface
    // itself.
    const QColor inside = shot.pixelColor(cardRect.left() + 6, cardRect.center().y());
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_LT(inside.lightness(), 60);
}
