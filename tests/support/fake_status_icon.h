#pragma once

#include <memory>

#include <QMenu>

#include "platform/status_icon.h"

// Stands in for the tray in tests: clicks and drags are driven by hand, and a shown menu is
// kept so its entries can be read and triggered.
class FakeStatusIcon final : public StatusIcon
{
public:
    void setGlyph(GlyphPainter painter) override { glyph = std::move(painter); }
    void setToolTip(const QString& text) override { toolTip = text; }
    void setMenuBuilder(MenuBuilder builder) override { menuBuilder = std::move(builder); }
    void setDropTarget(DropTest test, DropHandler handler) override
    {
        dropTest = std::move(test);
        dropHandler = std::move(handler);
    }
    void showMenu() override
    {
        ++menuShows;
        lastMenu = std::make_unique<QMenu>();
        if (menuBuilder)
            menuBuilder(lastMenu.get());
    }
    void show() override { shown = true; }
    void menuChanged() override { ++menuChanges; }
    bool supportsDrops() const override { return drops; }

    void click(Qt::MouseButton button, Qt::KeyboardModifiers modifiers = {}, quint32 time = 0)
    {
        m_actionTime = time;
        Q_EMIT clicked(button, modifiers);
    }
    // The time of a choice made in the menu.
    void setActionTime(quint32 time) { m_actionTime = time; }
    bool dragOver(const QMimeData* data) const { return dropTest && dropTest(data); }
    bool drop(const QMimeData* data) const { return dropHandler && dropHandler(data); }

    GlyphPainter glyph;
    QString toolTip;
    MenuBuilder menuBuilder;
    DropTest dropTest;
    DropHandler dropHandler;
    std::unique_ptr<QMenu> lastMenu;
    int menuShows = 0;
    int menuChanges = 0;
    bool shown = false;
    bool drops = true;
};
