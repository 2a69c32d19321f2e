// Desktop entries and their index, without a display.
#include "BrindloPlatformX11/DesktopEntryIndex.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

namespace brindlo {
namespace {

// Only keys of the [Desktop Entry] group count: the Name and StartupWMClass of the [Desktop Action
// new] group must not override the main ones.
TEST(DesktopEntryTests, ReadsNamesAndTheWindowClassOfTheMainGroup) {
    const std::optional<DesktopEntry> entry = DesktopEntry::parse("# comment\n"
                                                                  "[Desktop Entry]\n"
                                                                  "Type=Application\n"
                                                                  "Name = Text\\sEditor\n"
                                                                  "Name[de]=Texteditor\n"
                                                                  "Name[sr@latin]=Uređivač\n"
                                                                  "Name[pt_BR]=Editor de texto\n"
                                                                  "StartupWMClass=Gedit\n"
                                                                  "Icon=org.gnome.gedit\n"
                                                                  "[Desktop Action new]\n"
                                                                  "Name=New Window\n"
                                                                  "StartupWMClass=Other\n");
    ASSERT_TRUE(entry);
    // The line "Name = Text\sEditor" checks that spaces around '=' are dropped and that the \s
    // escape becomes a space.
    EXPECT_EQ(entry->name, QStringLiteral("Text Editor"));
    EXPECT_EQ(entry->startupWMClass, QStringLiteral("Gedit"));
    EXPECT_EQ(entry->icon, QStringLiteral("org.gnome.gedit"));
    EXPECT_FALSE(entry->hidden);
    EXPECT_FALSE(entry->noDisplay);
    // Locale matching: de_DE and de_AT.UTF-8 both fall back to the bare language key Name[de],
    // with the encoding suffix ignored.
    EXPECT_EQ(entry->localizedName(QStringLiteral("de_DE")), QStringLiteral("Texteditor"));
    EXPECT_EQ(entry->localizedName(QStringLiteral("de_AT.UTF-8")), QStringLiteral("Texteditor"));
    // pt_BR matches its key exactly, while pt_PT finds neither Name[pt_PT] nor Name[pt] and gets
    // the unlocalised name.
    EXPECT_EQ(entry->localizedName(QStringLiteral("pt_BR")), QStringLiteral("Editor de texto"));
    EXPECT_EQ(entry->localizedName(QStringLiteral("pt_PT")), QStringLiteral("Text Editor"));
    // sr_RS@latin reaches Name[sr@latin] by dropping the country but keeping the modifier.
    EXPECT_EQ(entry->localizedName(QStringLiteral("sr_RS@latin")), QString::fromUtf8("Uređivač"));
    // The C locale has no key of its own and gets the plain Name.
    EXPECT_EQ(entry->localizedName(QStringLiteral("C")), QStringLiteral("Text Editor"));

    // parse rejects a main group without Name, a file without a [Desktop Entry] group, and three
    // bytes beginning with a NUL.
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nExec=x\n"));
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nName=x\n"));
    EXPECT_FALSE(DesktopEntry::parse(QByteArray("\0\xff[", 3)));
    // Hidden=true parses even without a Name, which lets such an entry hide the same id found in a
    // later folder.
    const std::optional<DesktopEntry> hidden =
        DesktopEntry::parse("[Desktop Entry]\nHidden=true\n");
    ASSERT_TRUE(hidden);
    EXPECT_TRUE(hidden->hidden);
}

class DesktopEntryIndexTests : public testing::Test {
protected:
    // Writes the file under root/folder, creating any missing directories; an ASSERT in this void
    // helper ends only the helper, not the test.
    void write(const QString& folder, const QString& relativePath, const QByteArray& contents) {
        const QString path = root.filePath(folder + QLatin1Char('/') + relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QString folder(const QString& name) const { return root.filePath(name); }

    QTemporaryDir root;
};

// Folders are passed most important first; "missing" does not exist and must simply be passed
// over.
TEST_F(DesktopEntryIndexTests, IndexesByDesktopFileIDAndWindowClassEarlierFoldersFirst) {
    write("home", "org.example.Editor.desktop",
          "[Desktop Entry]\nName=My Editor\nStartupWMClass=Editor\n");
    write("system", "org.example.Editor.desktop",
          "[Desktop Entry]\nName=System Editor\nStartupWMClass=Editor\n");
    write("system", "kde/konsole.desktop",
          "[Desktop Entry]\nName=Konsole\nStartupWMClass=konsole\n");
    write("system", "old.desktop", "[Desktop Entry]\nName=Old\n");
    write("system", "helper.desktop", "[Desktop Entry]\nName=Helper\nNoDisplay=true\n");
    write("home", "old.desktop", "[Desktop Entry]\nHidden=true\n");
    write("system", "notes.txt", "[Desktop Entry]\nName=Not an entry\n");
    write("system", "broken.desktop", "garbage");

    const DesktopEntryIndex index =
        DesktopEntryIndex::build({folder("home"), folder("system"), folder("missing")});
    ASSERT_NE(index.entry(QStringLiteral("org.example.Editor")), nullptr);
    // home is listed before system, so its copy of org.example.Editor is the one indexed.
    EXPECT_EQ(index.entry(QStringLiteral("org.example.Editor"))->name, QStringLiteral("My Editor"));
    EXPECT_EQ(index.idForWindowClass(QStringLiteral("Editor")),
              QStringLiteral("org.example.Editor"));
    // kde/konsole.desktop gets the id kde-konsole: the separator of the subfolder becomes a dash.
    ASSERT_NE(index.entry(QStringLiteral("kde-konsole")), nullptr);
    EXPECT_EQ(index.idForWindowClass(QStringLiteral("konsole")), QStringLiteral("kde-konsole"));
    // A hidden entry hides the same id further on.
    EXPECT_EQ(index.entry(QStringLiteral("old")), nullptr);
    // notes.txt lacks the .desktop suffix and broken.desktop does not parse, so neither gets an
    // id.
    EXPECT_EQ(index.entry(QStringLiteral("notes")), nullptr);
    EXPECT_EQ(index.entry(QStringLiteral("broken")), nullptr);
    // Window classes and announced names differ from entries in case.
    EXPECT_EQ(index.idForWindowClass(QStringLiteral("editor")),
              QStringLiteral("org.example.Editor"));
    // idMatching ignores case but compares whole ids: "konsole" is only a window class, and "old"
    // is hidden.
    EXPECT_EQ(index.idMatching(QStringLiteral("KDE-Konsole")), QStringLiteral("kde-konsole"));
    EXPECT_EQ(index.idMatching(QStringLiteral("old")), std::nullopt);
    EXPECT_EQ(index.idMatching(QStringLiteral("konsole")), std::nullopt);
    // Menus list neither hidden entries nor NoDisplay ones; the latter still name windows.
    QStringList listed = index.listedIDs();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{"kde-konsole", "org.example.Editor"}));
    // helper has NoDisplay=true: it is left out of listedIDs yet can still be looked up by id.
    ASSERT_NE(index.entry(QStringLiteral("helper")), nullptr);
}

TEST_F(DesktopEntryIndexTests, SkipsLinksToAnythingButARegularFile) {
    write("apps", "good.desktop", "[Desktop Entry]\nName=Good\n");
    // Opening a FIFO waits for a writer and a device never ends: neither may stall the index.
    const QString fifo = root.filePath(QStringLiteral("fifo"));
    // The FIFO has no writer, so a plain open of it would block.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, folder("apps") + QStringLiteral("/a-fifo.desktop")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), folder("apps") + "/b-zero.desktop"));

    // Built on a thread of its own, so that a stalled build fails the test instead of hanging it.
    auto result = std::make_shared<std::promise<qsizetype>>();
    std::future<qsizetype> size = result->get_future();
    // The promise is held through a shared_ptr and the thread is detached, so a stalled build can
    // be abandoned after 30 s without a join.
    std::thread([result, folders = QStringList{folder("apps")}] {
        result->set_value(DesktopEntryIndex::build(folders).size());
    }).detach();
    ASSERT_EQ(size.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Only good.desktop is indexed; both links are skipped.
    EXPECT_EQ(size.get(), 1);
}

TEST_F(DesktopEntryIndexTests, NamesFilesByTheirPathBelowTheFolder) {
    EXPECT_EQ(
        DesktopEntryIndex::desktopFileID(QStringLiteral("/usr/share/applications"),
                                         QStringLiteral("/usr/share/applications/a/b.desktop")),
        QStringLiteral("a-b"));
    // A trailing slash on the folder gives the same result as none.
    EXPECT_EQ(DesktopEntryIndex::desktopFileID(QStringLiteral("/usr/share/applications/"),
                                               QStringLiteral("/usr/share/applications/x.desktop")),
              QStringLiteral("x"));
    // A file outside the folder, or one without the .desktop suffix, has no id.
    EXPECT_EQ(DesktopEntryIndex::desktopFileID(QStringLiteral("/usr/share/applications"),
                                               QStringLiteral("/usr/share/other/x.desktop")),
              std::nullopt);
    EXPECT_EQ(DesktopEntryIndex::desktopFileID(QStringLiteral("/usr/share/applications"),
                                               QStringLiteral("/usr/share/applications/x.txt")),
              std::nullopt);
}

} // namespace
} // namespace brindlo
