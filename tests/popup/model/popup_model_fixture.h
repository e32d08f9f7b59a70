/*
 * Builds a test base that ties a PopupModel to an in-memory Library, a fake clock, a fake
 * clipboard and URL opener, and a pointer position the tests can move. SetUp routes the model's
 * callbacks into fields the tests read: close requests are counted and preview requests are logged
 * by item id. The add helpers step the fake clock before each library add, so every new item is
 * more recent than the last. Members are constructed in declaration order, so home and the fakes
 * exist before library, and library exists before model, which is built from it. The free
 * functions key and cmd build QKeyCombination values for handleKey.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QPointF>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include "library/library.h"
#include "popup/model/popup_model.h"
#include "support/fake_clock.h"
#include "support/fake_pasteboard.h"
#include "support/fake_url_opener.h"
#include "support/test_support.h"

// A popup model over an in-memory library, with a fake clock, clipboard, opener and pointer.
class PopupModelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The model writes to the fake pasteboard, so copies can be counted and made to fail.
        model.setPasteboard(pasteboard);
        // The lambda reads pointer on every call, so moving pointer later in a test changes what
        // the model sees without any new wiring.
        model.pointerLocation = [this] { return pointer; };
        // Each close request only increments closes, so tests can assert exactly when, and how
        // often, the popup would have closed.
        model.requestClose = [this] { ++closes; };
        model.togglePreview = [this](const ItemPtr& item) { previews.append(item->id()); };
    }

    // Each new item is used a second later than the one before, so it comes first.
    ItemPtr add(ItemKind kind, const QString& title, const QString& content = QStringLiteral("body"))
    {
        fake.clock.advanceMs(1000);
        return library.add(kind, title, content);
    }

    QUrl writeFile(const QString& name, const QByteArray& bytes = "bytes")
    {
        // The file goes under the isolated home so library.addFile gets a real local path, and
        // nothing outside that home is touched.
        QDir().mkpath(home.path() + QStringLiteral("/files"));
        const QString path = home.path() + QStringLiteral("/files/") + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        return QUrl::fromLocalFile(path);
    }

    ItemPtr addFile(const QString& name, const QString& title = {})
    {
        const QUrl url = writeFile(name);
        // The clock steps the same 1000 ms as in add, so files and other items fall into one
        // recency order.
        fake.clock.advanceMs(1000);
        return library.addFile(url, title);
    }

    QStringList visibleTitles() const
    {
        QStringList titles;
        for (const ItemPtr& item : model.visibleItems())
            titles.append(item->title());
        return titles;
    }

    QString selectedTitle() const
    {
        const ItemPtr item = model.selectedItem();
        // An empty title when nothing is selected lets tests compare the result directly without a
        // null check.
        return item ? item->title() : QString();
    }

    testsupport::IsolatedHome home;
    ScopedFakeClock fake;
    FakeUrlOpener opener;
    FakePasteboard pasteboard;
    Library library{true};
    PopupModel model{library, QStringLiteral("⌃⌥Space")};
    // The pointer starts at (10, 10); hover tests move it by small amounts to count as a real
    // movement.
    QPointF pointer{10, 10};
    int closes = 0;
    QList<QUuid> previews;
};

inline QKeyCombination key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // QKeyCombination takes the modifiers first and the key second.
    return QKeyCombination(modifiers, key);
}

// A Ctrl-letter press: the in-app shortcuts' command key.
inline QKeyCombination cmd(Qt::Key letter, Qt::KeyboardModifiers extra = Qt::NoModifier)
{
    return QKeyCombination(Qt::ControlModifier | extra, letter);
}
