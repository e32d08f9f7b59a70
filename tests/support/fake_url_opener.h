#pragma once

#include <QList>

#include "platform/url_opener.h"

// Records opened addresses instead of starting programs; installs itself while alive.
class FakeUrlOpener final : public UrlOpener
{
public:
    FakeUrlOpener() { UrlOpener::setCurrent(this); }
    ~FakeUrlOpener() override { UrlOpener::setCurrent(nullptr); }

    bool open(const QUrl& url) override
    {
        opened.append(url);
        return succeed;
    }

    QList<QUrl> opened;
    bool succeed = true;
};
