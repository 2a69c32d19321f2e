/*
 * Test helpers that run the real Brindlo executable under a private home on an X display and watch
 * it from outside. AppSession makes a temporary root with home, config, data, cache and runtime
 * folders, and environment() points HOME and the XDG variables at them, so that launch() and
 * runSecond() start processes whose files all land there. The tray, menu and folder-watch helpers
 * call external tools through run() and narrow their results to the process id of the last
 * launch(), so they need launch() to have been called first. The history helpers open the database
 * read-only and turn any exception into -1, nothing or an empty list.
 */
#include "AppSession.hpp"
#include "Support/Patience.hpp"

#include "BrindloStore/DatabaseSchema.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

#include <SQLiteCpp/SQLiteCpp.h>

namespace brindlo::test {

// Whatever output was read is returned even when the program is still running at the time-out,
// because the result of waitForFinished is not checked.
QByteArray run(const QString& program, const QStringList& arguments, const QByteArray& input,
               int timeoutMs) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs)) {
        return {};
    }
    if (!input.isEmpty()) {
        process.write(input);
    }
    // Closing standard input lets a program that reads it see the end of its input; otherwise it
    // would wait for more and only stop at the time-out.
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    return process.readAllStandardOutput();
}

// A failed start is not reported here, and neither is a tray that never comes up; callers learn of
// a failed start through isRunning().
TrayHost::TrayHost() {
    process.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                             "request", "--height", "24", "--SetDockType", "true"});
    process.waitForStarted(5000);
    // Ready once it owns the tray selection, which is what a starting Brindlo looks for.
    (void)QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); },
                          test::patienceMs);
}

// The host gets a polite terminate and up to three seconds to exit before its QProcess is
// destroyed.
TrayHost::~TrayHost() {
    process.terminate();
    process.waitForFinished(3000);
}

bool TrayHost::isRunning() const {
    return process.state() == QProcess::Running;
}

// The runtime folder is restricted to its owner (0700), as the XDG base directory rules require of
// XDG_RUNTIME_DIR.
AppSession::AppSession() {
    for (const char* folder : {"home", "config", "data", "cache", "runtime"}) {
        QDir(root.path()).mkpath(QString::fromLatin1(folder));
    }
    QFile::setPermissions(root.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The process is only killed if it is still running, so a Brindlo that already quit is left as it
// is.
AppSession::~AppSession() {
    if (brindlo && brindlo->state() != QProcess::NotRunning) {
        brindlo->kill();
        brindlo->waitForFinished(3000);
    }
}

// The system environment is copied, then HOME and the four XDG folders are redirected into the
// temporary root. QT_QPA_PLATFORM is dropped so that Brindlo picks its usual platform rather than
// one set for the test process.
QProcessEnvironment AppSession::environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home());
    environment.insert("XDG_CONFIG_HOME", root.filePath("config"));
    environment.insert("XDG_DATA_HOME", root.filePath("data"));
    environment.insert("XDG_CACHE_HOME", root.filePath("cache"));
    environment.insert("XDG_RUNTIME_DIR", root.filePath("runtime"));
    environment.remove("QT_QPA_PLATFORM");
    return environment;
}

// An earlier instance that is still running is killed and waited for, and replacing the pointer
// destroys its QProcess. A session therefore drives one Brindlo at a time.
QProcess& AppSession::launch(bool keepErrors, std::optional<QProcessEnvironment> environment) {
    if (brindlo && brindlo->state() != QProcess::NotRunning) {
        brindlo->kill();
        brindlo->waitForFinished(3000);
    }
    brindlo = std::make_unique<QProcess>();
    brindlo->setProcessEnvironment(environment.value_or(this->environment()));
    // ForwardedOutputChannel forwards only standard output, which leaves standard error in the
    // QProcess for readAllStandardError; ForwardedChannels passes both to the test's own streams.
    brindlo->setProcessChannelMode(keepErrors ? QProcess::ForwardedOutputChannel
                                              : QProcess::ForwardedChannels);
    brindlo->start(QStringLiteral(BRINDLO_EXECUTABLE), {});
    brindlo->waitForStarted(5000);
    return *brindlo;
}

// The session's own Brindlo is left alone. The caller owns the returned process and can read its
// exit code, or its state if it outlived timeoutMs.
std::unique_ptr<QProcess> AppSession::runSecond(const QStringList& arguments,
                                                std::optional<QProcessEnvironment> environment,
                                                int timeoutMs) {
    auto second = std::make_unique<QProcess>();
    second->setProcessEnvironment(environment.value_or(this->environment()));
    second->start(QStringLiteral(BRINDLO_EXECUTABLE), arguments);
    second->waitForFinished(timeoutMs);
    return second;
}

std::optional<QRect> AppSession::waitForTrayIcon(int timeoutMs) const {
    // The docked icon is a small window of class Brindlo inside the tray host, on screen once the
    // host has taken it in, and in place once the host has made room for it (two looks agree).
    static const QRegularExpression iconLine(QStringLiteral(
        R"((0x[0-9a-f]+) "Brindlo": \("brindlo" "Brindlo"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))"));
    // found is the answer. seen is the rectangle from the previous poll, which the next poll must
    // match exactly.
    std::optional<QRect> found;
    std::optional<QRect> seen;
    (void)QTest::qWaitFor(
        [&] {
            // xwininfo prints hexadecimal ids while xdotool prints decimal ones, so each matched
            // id is turned into decimal before visibleWindows() can be asked about it. For
            // example, a line ending in 22x22+0+0  +1890+1 gives QRect(1890, 1, 22, 22).
            const QString tree = QString::fromUtf8(run("xwininfo", {"-root", "-tree"}));
            auto matches = iconLine.globalMatch(tree);
            while (matches.hasNext()) {
                const auto match = matches.next();
                const QRect rect(match.captured(4).toInt(), match.captured(5).toInt(),
                                 match.captured(2).toInt(), match.captured(3).toInt());
                const QString id = QString::number(match.captured(1).toULongLong(nullptr, 16));
                // The size bounds (8 to 64 wide, at most 64 high) leave out the popup and
                // Brindlo's other large windows. The first matching window decides the whole poll.
                if (rect.width() >= 8 && rect.width() <= 64 && rect.height() <= 64 &&
                    visibleWindows().contains(id)) {
                    if (seen == rect) {
                        found = rect;
                        return true;
                    }
                    seen = rect;
                    return false;
                }
            }
            // A poll with no matching window clears seen, so the two agreeing looks must come from
            // consecutive polls.
            seen.reset();
            return false;
        },
        timeoutMs);
    return found;
}

bool AppSession::openTrayMenu() {
    const std::optional<QRect> icon = waitForTrayIcon();
    if (!icon) {
        return false;
    }
    // The menu is recognised as any Brindlo window id that is not in this snapshot taken before
    // the click, since its title and size are not known ahead.
    const QStringList before = visibleWindows();
    const QPoint centre = icon->center();
    // The menu is a window of Brindlo's own that was not on screen before.
    const auto menuShown = [&] {
        const QStringList now = visibleWindows();
        return std::any_of(now.cbegin(), now.cend(),
                           [&](const QString& id) { return !before.contains(id); });
    };
    // A click that reaches a freshly docked icon before Brindlo takes input there is lost; a
    // second one then finds it ready.
    for (int timeoutMs : {10000, test::patienceMs}) {
        run("xdotool",
            {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        if (QTest::qWaitFor(menuShown, timeoutMs)) {
            return true;
        }
    }
    return false;
}

// This dereferences the launched process, so launch() must have run. The result is one decimal id
// per line, and an empty list when nothing is shown.
QStringList AppSession::visibleWindows() const {
    return QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--pid",
                                             QString::number(brindlo->processId())}))
        .split('\n', Qt::SkipEmptyParts);
}

// A folder that cannot be stat'ed fails at once, without waiting.
bool AppSession::waitForFolderWatch(const QString& folder, int timeoutMs) const {
    struct stat status {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0) {
        return false;
    }
    // Each inotify descriptor lists its watches in fdinfo, by inode number in hex.
    const QString inode = QStringLiteral("ino:%1 ").arg(qulonglong(status.st_ino), 0, 16);
    const QString fdinfo = QStringLiteral("/proc/%1/fdinfo").arg(brindlo->processId());
    return QTest::qWaitFor(
        [&] {
            // On every poll, each descriptor's fdinfo file is read afresh; files that cannot be
            // opened are skipped.
            QDirIterator entries(fdinfo, QDir::Files);
            while (entries.hasNext()) {
                QFile file(entries.next());
                if (file.open(QIODevice::ReadOnly)) {
                    const QString text = QString::fromLatin1(file.readAll());
                    if (text.contains(QStringLiteral("inotify wd:")) && text.contains(inode)) {
                        return true;
                    }
                }
            }
            return false;
        },
        timeoutMs);
}

bool AppSession::quitThroughTrayMenu() {
    if (!openTrayMenu()) {
        return false;
    }
    // With nothing highlighted in the menu that was just opened, Up moves to the last entry and
    // Return triggers it.
    run("xdotool", {"key", "Up", "Return"});
    return brindlo->waitForFinished(test::patienceMs);
}

// Waits out the write lock of a Brindlo that is recovering its journal after a crash.
SQLite::Database AppSession::openHistory() const {
    // Opening read-only means the file is never created, and a missing file throws; the third
    // argument is SQLite's busy time-out in milliseconds.
    return SQLite::Database(QDir(dataFolder()).filePath(DatabaseSchema::fileName).toStdString(),
                            SQLite::OPEN_READONLY, 5000);
}

// An empty kind counts every item. A missing database, a missing table or any other exception
// gives -1.
int AppSession::itemCount(const QString& kind) const {
    try {
        SQLite::Database database = openHistory();
        SQLite::Statement query(database, kind.isEmpty()
                                              ? "SELECT count(*) FROM item"
                                              : "SELECT count(*) FROM item WHERE kind = ?");
        if (!kind.isEmpty()) {
            query.bind(1, kind.toStdString());
        }
        query.executeStep();
        return query.getColumn(0).getInt();
    } catch (const std::exception&) {
        return -1;
    }
}

// Both "no such title" and a read error give nothing. With duplicate titles, only the first row
// returned is used.
std::optional<double> AppSession::lastUsed(const QString& title) const {
    try {
        SQLite::Database database = openHistory();
        SQLite::Statement query(database, "SELECT lastUsedAt FROM item WHERE title = ?");
        query.bind(1, title.toStdString());
        if (query.executeStep()) {
            return query.getColumn(0).getDouble();
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The titles come oldest first by createdAt. An exception part-way keeps the titles already read.
QStringList AppSession::titles() const {
    QStringList list;
    try {
        SQLite::Database database = openHistory();
        SQLite::Statement query(database, "SELECT title FROM item ORDER BY createdAt");
        while (query.executeStep()) {
            list.append(QString::fromStdString(query.getColumn(0).getString()));
        }
    } catch (const std::exception&) {
    }
    return list;
}

// The title becomes an anchored xdotool name pattern, so any regular-expression characters in it
// act as such. When several windows match, the first id listed is used.
std::optional<QString> findWindow(const QString& title) {
    const QString ids =
        QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}))
            .trimmed();
    if (ids.isEmpty()) {
        return std::nullopt;
    }
    return ids.split('\n').constFirst();
}

// Without --onlyvisible, unmapped windows count too.
bool windowExists(const QString& title) {
    return !run("xdotool", {"search", "--name", "^" + title + "$"}).trimmed().isEmpty();
}

bool waitForWindow(const QString& title, int timeoutMs) {
    return QTest::qWaitFor([&] { return findWindow(title).has_value(); }, timeoutMs);
}

// The --shell output is KEY=value lines. For example, X=10, Y=20, WIDTH=300, HEIGHT=200 gives
// QRect(10, 20, 300, 200). A missing X, Y or HEIGHT defaults to 0, but a missing WIDTH, as on any
// xdotool failure, gives nothing.
std::optional<QRect> windowGeometry(const QString& id) {
    const QString shell = QString::fromUtf8(run("xdotool", {"getwindowgeometry", "--shell", id}));
    QHash<QString, int> values;
    for (const QString& line : shell.split('\n', Qt::SkipEmptyParts)) {
        const auto parts = line.split('=');
        if (parts.size() == 2) {
            values.insert(parts[0], parts[1].toInt());
        }
    }
    if (!values.contains("WIDTH")) {
        return std::nullopt;
    }
    return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                 values.value("HEIGHT"));
}

std::optional<QString> popupWindow() {
    const QString ids =
        QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^Brindlo$"}));
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        // The tray icon shares the name; the popup is the big one.
        if (const auto frame = windowGeometry(id); frame && frame->width() > 200) {
            return id;
        }
    }
    return std::nullopt;
}

bool isPopupVisible() {
    return popupWindow().has_value();
}

// Both ids are decimal as xdotool prints them, so comparing the strings is enough.
bool isPopupActive() {
    const std::optional<QString> popup = popupWindow();
    return popup && activeWindow() == *popup;
}

QString activeWindow() {
    return QString::fromUtf8(run("xdotool", {"getactivewindow"})).trimmed();
}

// With --window, the point is relative to that window rather than to the screen.
void clickIn(const QString& id, QPoint point) {
    run("xdotool", {"mousemove", "--window", id, QString::number(point.x()),
                    QString::number(point.y()), "click", "1"});
}

// The text goes in as the positional argument $1 and is never pasted into the script, so quotes
// and dollar signs in it reach xclip literally. printf '%s' adds no newline, and execute blocks
// only until sh returns.
void copyText(const QString& text) {
    // xclip forks and keeps owning the selection until another client takes it.
    QProcess::execute("sh",
                      {"-c", "printf '%s' \"$1\" | xclip -selection clipboard -i", "sh", text});
}

} // namespace brindlo::test
