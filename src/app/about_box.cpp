/*
 * Builds the about dialog and brings it forward: icon, application name, version and the one-line
 * description, stacked and centred over an OK button. A function-static QPointer holds the dialog
 * between calls. Because it deletes itself on close, the pointer then goes null and the next call
 * builds it afresh.
 */
#include "app/about_box.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QString tovraDescription()
{
    return QStringLiteral("Keep files, text, links, notes and lists at hand and get them back with one keystroke.");
}

namespace {

// Makes a label parented to the dialog, so the dialog owns it. The label wraps its text and lets
// it be selected, and uses a fixed pixel size so the layout does not follow the system font size.
QLabel* centred(const QString& text, QWidget* parent, int pixelSize, bool bold)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

QDialog* showAboutBox(QWidget* parent)
{
    // While the dialog is open, later calls reuse it. The parent passed to those calls is ignored.
    static QPointer<QDialog> box;
    if (!box) {
        box = new QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        box->setObjectName(QStringLiteral("aboutBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the about box never ends the application, even when it is the only window left.
        box->setAttribute(Qt::WA_QuitOnClose, false);
        box->setWindowTitle(QStringLiteral("About Tovra"));
        // Wide enough that window managers show the whole title.
        box->setFixedWidth(340);

        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(24, 24, 24, 16);
        layout->setSpacing(6);
        auto* icon = new QLabel(box);
        icon->setObjectName(QStringLiteral("aboutIcon"));
        icon->setAlignment(Qt::AlignHCenter);
        // Rendered at the screen's device pixel ratio so the 64×64 icon stays sharp on
        // high-density screens.
        icon->setPixmap(QApplication::windowIcon().pixmap(QSize(64, 64), box->devicePixelRatioF()));
        layout->addWidget(icon);
        layout->addSpacing(6);
        layout->addWidget(centred(QApplication::applicationName(), box, 18, true));
        layout->addWidget(centred(QStringLiteral("Version ") + QApplication::applicationVersion(), box, 12, false));
        layout->addSpacing(6);
        layout->addWidget(centred(tovraDescription(), box, 13, false));
        layout->addSpacing(10);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box);
        buttons->setCenterButtons(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
        layout->addWidget(buttons);
        box->adjustSize();
        // The width is already fixed, so the wrapped text decides the height. Fixing that height
        // as well leaves the dialog with no resizing at all.
        box->setFixedHeight(box->sizeHint().height());
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}
