#include "BrindloPlatformX11/InstanceChannel.hpp"
#include "BrindloPlatformX11/InstanceLock.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brindlo;

// Folder modes and owners as lstat sees them.
struct FolderState {
    bool isFolder = false;
    uid_t owner = 0;
    mode_t mode = 0;
};

std::optional<FolderState> stateOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return FolderState{S_ISDIR(info.st_mode), info.st_uid, mode_t(info.st_mode & 07777)};
}

bool isPrivate(const QString& path) {
    const std::optional<FolderState> state = stateOf(path);
    return state && state->isFolder && state->owner == ::getuid() && (state->mode & 077) == 0;
}

TEST(InstanceLockTest, ThePlaceIsAFolderNobodyElseCanMakeFirstWhateverTheEnvironment) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    const auto pathWith = [](const QByteArray& runtime) {
        runtime.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", runtime);
        return InstanceLock::socketPath();
    };
    QTemporaryDir open;
    ASSERT_EQ(::chmod(QFile::encodeName(open.path()).constData(), 0755), 0);
    const std::optional<QString> here = pathWith(saved);
    const std::optional<QString> shared = pathWith(QDir::tempPath().toLocal8Bit());
    const std::optional<QString> unset = pathWith(QByteArray());
    const std::optional<QString> notPrivate = pathWith(open.path().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", saved);
    ASSERT_TRUE(here);
    EXPECT_EQ(shared, here);
    EXPECT_EQ(unset, here);
    EXPECT_EQ(notPrivate, here);

    // The session's runtime folder, else one in the user's own cache; never a shared one.
    const QString session = QStringLiteral("/run/user/%1").arg(::getuid());
    const QString folder = QFileInfo(*here).path();
    EXPECT_EQ(folder, isPrivate(session)
                          ? session
                          : QDir(qEnvironmentVariable("XDG_CACHE_HOME")).filePath("brindlo"));
    EXPECT_TRUE(isPrivate(folder));
    EXPECT_NE(folder, QDir::tempPath() + QStringLiteral("/brindlo-%1").arg(::getuid()));
    // A runtime folder open to others is passed over, not changed.
    EXPECT_EQ(stateOf(open.path())->mode, mode_t(0755));
}

TEST(InstanceLockTest, AFolderOfOnesOwnIsMadePrivateAndAnyOtherIsRefused) {
    QTemporaryDir root;
    const QString missing = root.filePath("missing");
    const QString open = root.filePath("open");
    const QString file = root.filePath("file");
    const QString link = root.filePath("link");
    const QString foreign = root.filePath("foreign");
    ASSERT_EQ(::mkdir(QFile::encodeName(open).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    QFile(file).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(open, link));
    ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
    const bool canGiveAway = ::chown(QFile::encodeName(foreign).constData(), 4242, 4242) == 0;

    const struct {
        QString path;
        bool made;
        const char* error;
    } cases[] = {
        {missing, true, ""},
        {open, true, ""},
        {file, false, "is not a folder"},
        {link, false, "is not a folder"},
        {foreign, false, "belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.path == foreign && !canGiveAway) {
            continue; // only a privileged run can make a folder of another user's
        }
        QString error;
        EXPECT_EQ(InstanceLock::makePrivateFolder(c.path, &error), c.made);
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        if (c.made) {
            EXPECT_TRUE(isPrivate(c.path));
            EXPECT_EQ(stateOf(c.path)->mode, mode_t(0700));
        }
    }
    // Nothing refused was touched: the link still leads to the folder, the other user's folder
    // keeps its owner.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    if (canGiveAway) {
        EXPECT_EQ(stateOf(foreign)->owner, uid_t(4242));
    }
}

TEST(InstanceLockTest, OneNamePerXServerWhateverTheSpellingOfItsAddress) {
    const QString host = QHostInfo::localHostName();
    const struct {
        QString display;
        const char* name;
    } displays[] = {
        {":141", "dev.brindlo.Brindlo-141"},
        {":141.1", "dev.brindlo.Brindlo-141"},
        {"unix:141", "dev.brindlo.Brindlo-141"},
        {"localhost:141", "dev.brindlo.Brindlo-141"},
        {"LocalHost:141.0", "dev.brindlo.Brindlo-141"},
        {"127.0.0.1:141.0", "dev.brindlo.Brindlo-141"},
        {"::1:141", "dev.brindlo.Brindlo-141"},
        {"[::1]:141", "dev.brindlo.Brindlo-141"},
        {"tcp/localhost:141", "dev.brindlo.Brindlo-141"},
        {"unix/anything:141", "dev.brindlo.Brindlo-141"},
        {host + ":141", "dev.brindlo.Brindlo-141"},
        {":0141", "dev.brindlo.Brindlo-141"},
        {":0", "dev.brindlo.Brindlo-0"},
        // Another machine's server is another server.
        {"example.org:141", "dev.brindlo.Brindlo-example_org_141"},
        {"192.0.2.7:141.0", "dev.brindlo.Brindlo-192_0_2_7_141"},
        // Nothing from the name reaches the path but letters, digits and '_'.
        {"../x:1", "dev.brindlo.Brindlo-___x_1"},
        {"", "dev.brindlo.Brindlo"},
    };
    for (const auto& d : displays) {
        EXPECT_EQ(InstanceLock::instanceName(d.display), d.name) << d.display.toStdString();
    }
}

TEST(InstanceChannelTest, CarriesTheOneRequestAndNothingElse) {
    QTemporaryDir folder;
    const QString path = folder.filePath("x.socket");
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

TEST(InstanceChannelTest, AFloodOfConnectionsLeavesItListening) {
    QTemporaryDir folder;
    const QString path = folder.filePath("flood.socket");
    const auto channel = InstanceChannel::listen(path);
    ASSERT_TRUE(channel);
    QSignalSpy requested(channel.get(), &InstanceChannel::settingsRequested);

    // A server that holds every connection runs out of descriptors long before the flood ends;
    // a low limit here makes that happen at 80 connections instead of at a thousand.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    constexpr int flood = 600;
    rlimit lowered = saved;
    const auto openNow =
        rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
    lowered.rlim_cur = std::min<rlim_t>(saved.rlim_cur, openNow + 80);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);

    // The flood comes from a child that connects and holds on until told to let go.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const QByteArray socketPath = QFile::encodeName(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        rlimit raised = saved;
        raised.rlim_cur = std::max<rlim_t>(saved.rlim_cur, std::min<rlim_t>(saved.rlim_max, 2048));
        ::setrlimit(RLIMIT_NOFILE, &raised);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
        // Never blocked for good by a server that stopped taking connections.
        for (int i = 0; i < flood; ++i) {
            const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            for (int attempt = 0; descriptor >= 0 && attempt < 20; ++attempt) {
                if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address),
                              sizeof address) == 0 ||
                    errno != EAGAIN) {
                    break;
                }
                ::usleep(1000);
            }
        }
        char byte = 'x';
        [[maybe_unused]] const auto written = ::write(ready[1], &byte, 1);
        [[maybe_unused]] const auto read = ::read(release[0], &byte, 1); // until the end
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    const auto readable = [](int descriptor) {
        pollfd entry{descriptor, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    };
    // Served while it floods, so that its connects are taken.
    const bool flooded = QTest::qWaitFor([&] { return readable(ready[0]); }, 60000);

    // A second start asking now still gets through, once the held connections time out.
    std::future<bool> asked = std::async(std::launch::async, [&] {
        return InstanceChannel::requestSettings(path, std::chrono::seconds(30));
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        40000));
    const bool answered = asked.get();

    ::close(release[1]);
    ::close(ready[0]);
    ::waitpid(child, nullptr, 0);
    ::setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_TRUE(flooded);
    EXPECT_TRUE(answered);
    EXPECT_EQ(requested.count(), 1);
    EXPECT_TRUE(QFileInfo::exists(path));
}
