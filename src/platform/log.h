#pragma once

#include <QString>

// Writes one "Tovra: …" line for failures the person cannot act on at once.
// The text is passed exactly as given (callers include the "Tovra: " prefix).
void tovraLog(const QString& line);

// Routes Qt's messages to stderr and the system journal (syslog); the program installs it at start.
void installTovraMessageHandler();
