// The autostart entry really written, read back and removed, in a throwaway config folder.
#include "BrindloPlatformX11/DesktopEntry.hpp"
#include "BrindloPlatformX11/XdgAutostartLoginItemService.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

using Status = LoginItemService::Status;

// An unreadable or missing file yields an empty array, so a removed entry compares equal to empty
// contents.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first; used to plant entries, and to put a plain file where a folder
// is expected.
void write(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

// Value of the first line that begins with "key=", without that prefix; empty when no line does.
// For "Exec=\"/a\"" and key Exec it returns "\"/a\"". Spaces around '=' are not matched.
QByteArray keyLine(const QByteArray& contents, const QByteArray& key) {
    for (const QByteArray& line : contents.split('\n')) {
        if (line.startsWith(key + '=')) {
            return line.mid(key.size() + 1);
        }
    }
    return {};
}

QByteArray execLine(const QByteArray& contents) {
    return keyLine(contents, "Exec");
}

TEST(XdgAutostartLoginItemTests, RegistersTheRunningExecutableInTheConfigFolderAndRemovesIt) {
    // The test runner points XDG_CONFIG_HOME at a throwaway folder.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Refuses to run unless XDG_CONFIG_HOME is set and lies under the temporary folder, so
    // registering never touches a real autostart folder.
    ASSERT_FALSE(config.isEmpty());
    ASSERT_TRUE(config.startsWith(QDir::tempPath()));

    // Built with no arguments, the service derives its path from XDG_CONFIG_HOME and registers the
    // running test executable.
    XdgAutostartLoginItemService service;
    const QString path = config + QStringLiteral("/autostart/dev.brindlo.Brindlo.desktop");
    EXPECT_EQ(service.entryPath(), path);
    EXPECT_EQ(service.status(), Status::notRegistered);

    service.registerApplication();
    EXPECT_EQ(service.status(), Status::enabled);
    const QByteArray contents = contentsOf(path);
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(contents);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Brindlo"));
    EXPECT_TRUE(contents.contains("\nType=Application\n"));
    // The Exec value is the test binary's own path in double quotes.
    EXPECT_EQ(execLine(contents), '"' + QCoreApplication::applicationFilePath().toUtf8() + '"');
    // Shown in the desktop's startup list as the installed entry shows in its menu.
    const QByteArray installed = contentsOf(QStringLiteral(BRINDLO_INSTALLED_DESKTOP_ENTRY));
    for (const QByteArray key : {"Name", "Comment", "Icon"}) {
        EXPECT_FALSE(keyLine(installed, key).isEmpty()) << key.constData();
        EXPECT_EQ(keyLine(contents, key), keyLine(installed, key)) << key.constData();
    }

    // Registering again rewrites the same entry.
    service.registerApplication();
    EXPECT_EQ(contentsOf(path), contents);
    EXPECT_EQ(QDir(config + QStringLiteral("/autostart")).entryList(QDir::Files).size(), 1);

    service.unregisterApplication();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(service.status(), Status::notRegistered);
    // Unregistering when no entry exists must not throw.
    EXPECT_NO_THROW(service.unregisterApplication());
}

TEST(XdgAutostartLoginItemTests, QuotesTheExecutablePathAsOneArgument) {
    struct Case {
        QString path;
        QByteArray exec;
    };
    // Each case pairs a path with the raw Exec value expected. For "/x/back\slash", quoting gives
    // "back\\slash" and the file's escaping doubles that to "back\\\\slash".
    const Case cases[] = {
        {QStringLiteral("/usr/bin/brindlo"), R"("/usr/bin/brindlo")"},
        {QStringLiteral("/opt/My Apps/brindlo"), R"("/opt/My Apps/brindlo")"},
        // Quoting escapes '"', '`', '$' and '\' with a backslash; the file then doubles every
        // backslash; '%' doubles.
        {QStringLiteral("/x/a\"b"), R"("/x/a\\"b")"},
        {QStringLiteral("/x/$HOME`id`"), R"("/x/\\$HOME\\`id\\`")"},
        {QStringLiteral("/x/back\\slash"), R"("/x/back\\\\slash")"},
        {QStringLiteral("/x/100%u"), R"("/x/100%%u")"},
        // A line break cannot end the key and start another one.
        {QStringLiteral("/x/a\nHidden=true"), R"("/x/a\nHidden=true")"},
        {QStringLiteral("/x/tab\there"), R"("/x/tab\there")"},
        {QString::fromUtf8("/home/zoë/brindlo"), QByteArray("\"/home/zo\xc3\xab/brindlo\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // entryContents is static and builds the text without writing a file.
        const QByteArray contents = XdgAutostartLoginItemService::entryContents(c.path);
        EXPECT_EQ(execLine(contents), c.exec);
        const std::optional<DesktopEntry> entry = DesktopEntry::parse(contents);
        ASSERT_TRUE(entry);
        // The embedded "Hidden=true" must stay inside the Exec value, never becoming a key of its
        // own.
        EXPECT_FALSE(entry->hidden);
    }
}

// Points each service at an autostart folder inside a temporary directory removed after the test,
// independent of XDG_CONFIG_HOME; service() builds a new service on each call, so status is read
// afresh.
class AutostartFolderTests : public testing::Test {
protected:
    QString autostart() const { return root.filePath(QStringLiteral("autostart")); }
    QString entry() const { return autostart() + QStringLiteral("/dev.brindlo.Brindlo.desktop"); }
    XdgAutostartLoginItemService service() const {
        return {autostart(), QCoreApplication::applicationFilePath()};
    }

    QTemporaryDir root;
};

TEST_F(AutostartFolderTests, AnEntrySwitchedOffByTheDesktopNeedsApprovalAndIsNotOverwritten) {
    for (const QByteArray& off :
         {QByteArray("Hidden=true\n"), QByteArray("X-GNOME-Autostart-enabled=false\n")}) {
        SCOPED_TRACE(off.toStdString());
        const QByteArray contents = "[Desktop Entry]\nType=Application\nName=Brindlo\n"
                                    "Exec=/old/brindlo\n" +
                                    off;
        write(entry(), contents);
        // Either switch-off key makes the entry need approval; registering must throw EPERM's text
        // and leave the file byte for byte as written.
        XdgAutostartLoginItemService switchedOff = service();
        EXPECT_EQ(switchedOff.status(), Status::requiresApproval);
        try {
            switchedOff.registerApplication();
            ADD_FAILURE() << "registered over the desktop's choice";
        } catch (const LoginItemService::Error& error) {
            EXPECT_EQ(error.localizedDescription(), qt_error_string(EPERM));
        }
        EXPECT_EQ(contentsOf(entry()), contents);

        // Switching off removes it all the same.
        switchedOff.unregisterApplication();
        EXPECT_EQ(switchedOff.status(), Status::notRegistered);
    }

    // Other values of those keys leave the entry on.
    write(entry(), "[Desktop Entry]\nName=Brindlo\nHidden=false\nX-GNOME-Autostart-enabled=true\n");
    EXPECT_EQ(service().status(), Status::enabled);
}

TEST_F(AutostartFolderTests, AnExecutableThatCannotBeFoundIsNotRegistered) {
    // An empty path, a path that does not exist, a relative path and a folder each give notFound,
    // an ENOENT error on registering, and no entry file.
    for (const QString& missing : {QString(), root.filePath(QStringLiteral("gone/brindlo")),
                                   QStringLiteral("relative/brindlo"), root.path()}) {
        SCOPED_TRACE(missing.toStdString());
        XdgAutostartLoginItemService lost(autostart(), missing);
        EXPECT_EQ(lost.status(), Status::notFound);
        try {
            lost.registerApplication();
            ADD_FAILURE() << "registered a missing executable";
        } catch (const LoginItemService::Error& error) {
            EXPECT_EQ(error.localizedDescription(), qt_error_string(ENOENT));
        }
        EXPECT_FALSE(QFileInfo::exists(entry()));
    }
}

TEST_F(AutostartFolderTests, AFolderThatCannotBeWrittenFailsWithTheSystemsReason) {
    // A file where the folder should be: neither root nor anyone else can create the entry.
    write(autostart(), "not a folder");
    XdgAutostartLoginItemService blocked = service();
    EXPECT_EQ(blocked.status(), Status::notRegistered);
    try {
        blocked.registerApplication();
        ADD_FAILURE() << "registered into a file";
    } catch (const LoginItemService::Error& error) {
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        EXPECT_NE(error.localizedDescription(), qt_error_string(ENOENT));
    }
    EXPECT_EQ(blocked.status(), Status::notRegistered);
    EXPECT_EQ(contentsOf(autostart()), "not a folder");
}

} // namespace
} // namespace brindlo
