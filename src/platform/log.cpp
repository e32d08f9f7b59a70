/*
 * Sends every Qt message to stderr and, except debug messages, to syslog under the "tovra" ident.
 * Once the handler is installed, tovraLog is simply a warning-level entry into that route.
 */
#include "platform/log.h"

#include <cstdio>
#include <syslog.h>

#include <QDebug>

void tovraLog(const QString& line)
{
    qWarning().noquote() << line;
}

namespace {

void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    const QByteArray text = msg.toUtf8();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
    int priority = LOG_INFO;
    switch (type) {
    case QtDebugMsg: return; // debug chatter stays out of the journal
    case QtInfoMsg: priority = LOG_INFO; break;
    case QtWarningMsg: priority = LOG_WARNING; break;
    case QtCriticalMsg: priority = LOG_ERR; break;
    case QtFatalMsg: priority = LOG_CRIT; break;
    }
    // The text goes in as a "%s" argument, so percent signs in a message are never read as format
    // directives.
    syslog(priority, "%s", text.constData());
}

} // namespace

void installTovraMessageHandler()
{
    openlog("tovra", LOG_PID, LOG_USER);
    qInstallMessageHandler(handler);
}
