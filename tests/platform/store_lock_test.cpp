/*
 * Tests StoreLock: acquire on a path creates the missing folder and lock file. A second holder
 * gets heldElsewhere while the first lives, and destroying the holder releases the lock.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/store_lock.h"

TEST(StoreLock, OneHolderAtATimeUntilItGoes)
{
    QTemporaryDir dir;
    // The path's parent folder does not exist yet inside the temporary directory.
    const QString path = dir.path() + QStringLiteral("/Tovra/Tovra.lock");
    {
        StoreLock first;
        EXPECT_EQ(first.acquire(path), StoreLock::Result::acquired) << first.error().toStdString();
        EXPECT_TRUE(QFile::exists(path)) << "made with its folder";
        StoreLock second;
        // Even in the same process a second holder is refused while the first still holds the
        // lock.
        EXPECT_EQ(second.acquire(path), StoreLock::Result::heldElsewhere);
    }
    StoreLock next;
    // Both holders were destroyed at the end of the scope above, so a new one acquires the lock.
    EXPECT_EQ(next.acquire(path), StoreLock::Result::acquired) << "released with its holder";
}
