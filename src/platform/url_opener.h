#pragma once

#include <QUrl>

// Opens a file or web address in the desktop's default application.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool open(const QUrl& url) = 0;

    // The opener the program uses; tests may swap in a fake (nullptr puts the real one back).
    static UrlOpener& current();
    static void setCurrent(UrlOpener* opener);
};
