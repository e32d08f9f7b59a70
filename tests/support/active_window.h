#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>

// A window of test widgets, shown and active as a person's window is; `active` says whether the
// window system made it so. Widgets are made with `window` as their parent, then laid out.
struct ActiveWindow
{
    void show(std::initializer_list<QWidget*> widgets)
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* widget : widgets)
            layout->addWidget(widget);
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
    }
    // As a click into the field would, with the focus change delivered.
    void focus(QWidget* widget)
    {
        widget->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    QWidget window;
    bool active = false;
};
