/*
 * Checks the clipboard import. It takes a Reader callable (given a qint64 and a deadline,
 * returning the formats or nothing), runs it while the UI thread goes on, and reports one Outcome
 * to a callback: either the items added to the library or an error text. The fixture's run()
 * starts a read and waits for that callback, and giving() builds a reader that answers at once.
 * The tests cover what is added and whether its rich text is kept, refusal of a second read while
 * one runs, the time limit, snapshots of the clipboard, and an import destroyed mid-read.
 */
#include <atomic>
#include <memory>

#include <QDeadlineTimer>
#include <QMimeData>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "library/clipboard_import.h"
#include "library/library.h"
#include "platform/background.h"
#include "support/fake_clock.h"
#include "support/fake_pasteboard.h"
#include "support/test_support.h"

using namespace Qt::StringLiterals;

namespace {

using Formats = ClipboardImport::Formats;

class ClipboardImportTest : public ::testing::Test
{
protected:
    // Starts a read and waits for its outcome.
    ClipboardImport::Outcome run(ClipboardImport::Reader reader)
    {
        // Stays empty until the callback fires; if the wait runs out, a default Outcome is
        // returned so the later expectations fail instead of the test crashing.
        std::optional<ClipboardImport::Outcome> outcome;
        EXPECT_TRUE(import.start(std::move(reader), [&](const ClipboardImport::Outcome& o) { outcome = o; }));
        EXPECT_TRUE(testsupport::waitUntil([&] { return outcome.has_value(); }, 20000));
        return outcome.value_or(ClipboardImport::Outcome{});
    }
    // The reader ignores its arguments and hands back the given formats at once, so it never comes
    // near its deadline.
    static ClipboardImport::Reader giving(Formats formats)
    {
        return [formats](qint64, QDeadlineTimer) { return std::optional<Formats>(formats); };
    }

    // Members are built in this order: the isolated home and fake clock come before the library,
    // and the import is bound to that library, so it is declared after it and destroyed before it.
    testsupport::IsolatedHome home;
    ScopedFakeClock clock;
    Library library{true};
    ClipboardImport import{library};
};

TEST_F(ClipboardImportTest, WhatWasReadIsAddedWithItsRichText)
{
    struct Case
    {
        const char* what;
        Formats formats;
        QString content;
        bool rich;
        std::optional<QString> error;
    };
    // Used both as real rich text and beside a bare link, where the link case expects it to be
    // dropped.
    const QByteArray html = "<p><b>bold</b> words</p>";
    const std::vector<Case> cases = {
        {"plain text", {{u"text/plain"_s, "just words"}}, u"just words"_s, false, std::nullopt},
        {"HTML beside its text", {{u"text/plain"_s, "bold words"}, {u"text/html"_s, html}}, u"bold words"_s, true,
         std::nullopt},
        {"RTF beside its text", {{u"text/plain"_s, "bold"}, {u"text/rtf"_s, "{\\rtf1 \\b bold}"}}, u"bold"_s, true,
         std::nullopt},
        {"a link stays bare", {{u"text/plain"_s, "https://example.com"}, {u"text/html"_s, html}},
         u"https://example.com"_s, false, std::nullopt},
        {"an empty clipboard", {}, {}, false, u"The clipboard has no text, link or file to add."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipboardImport::Outcome outcome = run(giving(c.formats));
        EXPECT_EQ(outcome.error, c.error);
        if (c.error) {
            EXPECT_TRUE(outcome.added.empty());
            continue;
        }
        // Every case without an error adds exactly one item.
        ASSERT_EQ(outcome.added.size(), 1u);
        EXPECT_EQ(outcome.added[0]->content(), c.content);
        EXPECT_EQ(outcome.added[0]->richText().has_value(), c.rich);
    }

    // Text over the limit is refused by name, without reading its rich form first.
    Formats large = {{u"text/plain"_s, QByteArray(Library::kMaxTextSize + 1, 'x')},
                     {u"text/html"_s, "<p>" + QByteArray(Library::kMaxTextSize + 1, 'x') + "</p>"}};
    QMimeData data;
    for (const auto& [mime, bytes] : large)
        data.setData(mime, bytes);
    // Checked on the static helper directly: with the plain text over the limit, no rich form
    // comes back.
    EXPECT_FALSE(ClipboardImport::richText(data));
    const ClipboardImport::Outcome refused = run(giving(large));
    EXPECT_EQ(refused.error, u"The clipboard text is larger than 10 MB."_s);
    // Four items, one for each of the four cases that succeeded; the empty clipboard and the
    // oversized text add nothing.
    EXPECT_EQ(library.items().size(), 4u);
}

TEST_F(ClipboardImportTest, OneReadAtATimeOffTheUiThread)
{
    std::atomic<int> reads{0};
    std::atomic<bool> release{false};
    // Counts its calls and spins until released, holding the one read open while the test probes
    // the import.
    const ClipboardImport::Reader slow = [&](qint64, QDeadlineTimer) -> std::optional<Formats> {
        ++reads;
        while (!release)
            QThread::msleep(5);
        return Formats{{u"text/plain"_s, "slow"}};
    };
    // The UI thread goes on meanwhile.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // Ticks every 20 ms; they only advance if the event loop keeps running while the read is under
    // way.
    ticker.start(20);

    std::optional<ClipboardImport::Outcome> outcome;
    ASSERT_TRUE(import.start(slow, [&](const ClipboardImport::Outcome& o) { outcome = o; }));
    EXPECT_TRUE(import.isReading());
    // Asked again while it runs: refused, and the reader is not started twice.
    EXPECT_FALSE(import.start(giving({{u"text/plain"_s, "twice"}}), [&](const ClipboardImport::Outcome&) {
        ADD_FAILURE() << "a second read ran";
    }));
    // A predicate that is never true makes this a plain 300 ms wait.
    testsupport::waitUntil([] { return false; }, 300);
    release = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.has_value(); }, 10000));
    // A 300 ms wait at 20 ms a tick allows about 15 ticks; more than 5 shows the UI thread was not
    // held up by the reader.
    EXPECT_GT(ticks, 5);
    // One call proves the refused request never reached its reader.
    EXPECT_EQ(reads, 1);
    ASSERT_EQ(outcome->added.size(), 1u);
    EXPECT_FALSE(import.isReading());
}

TEST_F(ClipboardImportTest, AReadThatOutlastsItsLimitGivesUpAndSaysSo)
{
    // An owner that never finishes: the reader blocks until the deadline it is given.
    std::atomic<int> reads{0};
    // Returns nothing only once its deadline has expired, so the import's own time limit is what
    // ends the read.
    const ClipboardImport::Reader stuck = [&reads](qint64, QDeadlineTimer deadline) -> std::optional<Formats> {
        ++reads;
        while (!deadline.hasExpired())
            QThread::msleep(5);
        return std::nullopt;
    };
    import.setTimeLimit(std::chrono::milliseconds(400));
    std::optional<ClipboardImport::Outcome> outcome;
    ASSERT_TRUE(import.start(stuck, [&](const ClipboardImport::Outcome& o) { outcome = o; }));
    EXPECT_FALSE(import.start(giving({{u"text/plain"_s, "twice"}}), [](const ClipboardImport::Outcome&) {}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.has_value(); }, 10000));
    EXPECT_EQ(reads, 1);
    // The message carries the limit set above, 400 ms.
    EXPECT_EQ(outcome->error, u"The clipboard took longer than 400 ms to read, so nothing was added."_s);
    EXPECT_TRUE(outcome->added.empty());
    EXPECT_TRUE(library.items().empty());
    EXPECT_FALSE(import.isReading());

    // The next request reads as usual.
    EXPECT_EQ(run(giving({{u"text/plain"_s, "after"}})).added.size(), 1u);

    // A fresh import without setTimeLimit reports its default limit as 10 seconds.
    ClipboardImport tenSeconds(library);
    EXPECT_EQ(tenSeconds.timedOutMessage(), u"The clipboard took longer than 10 seconds to read, so nothing was added."_s);
}

TEST_F(ClipboardImportTest, SnapshotsAndEndings)
{
    // A snapshot is taken when made: later changes to the clipboard are not in it.
    FakePasteboard pasteboard;
    auto* data = new QMimeData;
    data->setText(u"taken now"_s);
    pasteboard.set(data);
    // The reader is built here, from what the pasteboard holds now; the change on the next line
    // must not reach it.
    const ClipboardImport::Reader snapshot = ClipboardImport::snapshotOf(pasteboard);
    data->setText(u"changed later"_s);
    ASSERT_EQ(run(snapshot).added.size(), 1u);
    // back() is the newest item, the one this read added.
    EXPECT_EQ(library.items().back()->content(), u"taken now"_s);

    // An import that goes away first tells nobody.
    bool told = false;
    {
        // Destroyed while its reader still sleeps 100 ms: the callback must never run and the late
        // text must not be added.
        ClipboardImport gone(library);
        gone.start([](qint64, QDeadlineTimer) {
            QThread::msleep(100);
            return std::optional<Formats>(Formats{{u"text/plain"_s, "late"}});
        }, [&](const ClipboardImport::Outcome&) { told = true; });
    }
    // Waits 300 ms, well past the reader's 100 ms, so a late callback would already have come.
    testsupport::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(told);
    // Only the snapshot item from above remains.
    EXPECT_EQ(library.items().size(), 1u);
}

} // namespace
