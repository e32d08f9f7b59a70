#pragma once

#include <QString>

class QDialog;
class QWidget;

// What "About Tovra" and `tovra --help` say the program is, in one line.
QString tovraDescription();

// The about panel: icon, name, version and description; made on first use and kept, so a
// second "About Tovra" brings the same panel forward.
QDialog* showAboutBox(QWidget* parent = nullptr);
