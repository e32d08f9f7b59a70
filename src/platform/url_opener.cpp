/*
 * Returns the test opener when one is set, otherwise a static DesktopUrlOpener that passes URLs to
 * QDesktopServices::openUrl.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>

namespace {

class DesktopUrlOpener final : public UrlOpener
{
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

UrlOpener* g_current = nullptr;

} // namespace

UrlOpener& UrlOpener::current()
{
    static DesktopUrlOpener desktop;
    return g_current ? *g_current : desktop;
}

void UrlOpener::setCurrent(UrlOpener* opener) { g_current = opener; }
