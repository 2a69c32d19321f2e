#include "BrindloPlatformX11/InstanceChannel.hpp"
#include "BrindloPlatformX11/InstanceLock.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <future>

#include <sys/stat.h>
#include <unistd.h>

using namespace brindlo;

TEST(InstanceLockTest, OneHolderAtATimeAndFreeAgainOnRelease) {
    QTemporaryDir folder;
    const QString path = folder.filePath("lock");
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

TEST(InstanceLockTest, ThePlaceDependsOnTheUserAndDisplayNotOnTheEnvironment) {
    const auto pathWith = [](const QByteArray& runtime) {
        runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
        return InstanceLock::defaultPath();
    };
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const std::optional<QString> here = pathWith(saved);
    const std::optional<QString> elsewhere = pathWith(QDir::tempPath().toLocal8Bit());
    const std::optional<QString> unset = pathWith(QByteArray());
    qputenv("XDG_RUNTIME_DIR", saved);
    ASSERT_TRUE(here);
    EXPECT_EQ(elsewhere, here);
    EXPECT_EQ(unset, here);

    // The folder is this user's alone.
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(*here).path()).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u);

    const struct {
        const char* display;
        const char* name;
    } displays[] = {
        {":0", "dev.brindlo.Brindlo-0"},
        {":0.1", "dev.brindlo.Brindlo-0"},
        {"unix:0", "dev.brindlo.Brindlo-0"},
        {":12", "dev.brindlo.Brindlo-12"},
        {"localhost:10.0", "dev.brindlo.Brindlo-localhost_10"},
        {"../x:1", "dev.brindlo.Brindlo-___x_1"},
        {"", "dev.brindlo.Brindlo"},
    };
    for (const auto& d : displays) {
        EXPECT_EQ(InstanceLock::instanceName(d.display), d.name) << d.display;
    }
}

TEST(InstanceChannelTest, CarriesTheOneRequestAndNothingElse) {
    QTemporaryDir folder;
    const QString path = InstanceChannel::pathFor(folder.filePath("x.lock"));
    EXPECT_EQ(path, folder.filePath("x.socket"));
    // Nobody listens yet: the request waits its time and fails.
    EXPECT_FALSE(InstanceChannel::requestSettings(path, std::chrono::milliseconds(100)));

    const auto channel = InstanceChannel::listen(path);
    ASSERT_TRUE(channel);
    // The socket is for this user alone.
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    QSignalSpy requested(channel.get(), &InstanceChannel::settingsRequested);
    // The asking side blocks: it runs on a thread of its own while this one serves.
    std::future<bool> asked = std::async(std::launch::async, [&] {
        return InstanceChannel::requestSettings(path, std::chrono::seconds(5));
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        5000));
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(requested.count(), 1);

    // Anything else is cut off unanswered.
    QLocalSocket other;
    other.connectToServer(path);
    ASSERT_TRUE(other.waitForConnected(2000));
    other.write("open-settings-and-more\n");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return other.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(other.readAll().isEmpty());
    EXPECT_EQ(requested.count(), 1);
}
