#include "BrindloPlatformX11/InstanceLock.hpp"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace brindlo;

TEST(InstanceLockTest, OneHolderAtATimeAndFreeAgainOnRelease) {
    const QString path = InstanceLock::defaultPath();
    EXPECT_TRUE(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)));

    auto first = InstanceLock::acquire(path);
    ASSERT_NE(first, nullptr);
    QString error;
    EXPECT_EQ(InstanceLock::acquire(path, &error), nullptr);
    EXPECT_EQ(error, "Brindlo is already running");

    first.reset();
    EXPECT_NE(InstanceLock::acquire(path), nullptr);
}

TEST(InstanceLockTest, AnUnusableFolderIsAnError) {
    QString error;
    EXPECT_EQ(InstanceLock::acquire(QDir::home().filePath("missing/lock"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}
