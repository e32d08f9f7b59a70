#pragma once

#include <functional>

class QAction;
class QMenuBar;
class QObject;
class QString;
class QWidget;

// The application menu: Tovra, File, Edit, Format, Window, with Ctrl shortcuts and Alt mnemonics
// (the & in each title). "Settings…" and "Open Library" run the given callbacks (disconnected
// when `target` goes away); Edit items go to the focused widget, Format items to the focused
// rich-text view. Each action's objectName names what it does ("undo:", "toggleBoldface:", "openLibrary" …).
QMenuBar* tovraMainMenu(QObject* target, std::function<void()> openLibrary, std::function<void()> openSettings,
                        QWidget* parent = nullptr);

// The menu's action with this objectName, or nullptr.
QAction* mainMenuAction(const QMenuBar* menuBar, const QString& name);
