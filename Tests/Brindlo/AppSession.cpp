#include "AppSession.hpp"

#include "BrindloStore/DatabaseSchema.hpp"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

namespace brindlo::test {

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
    process.closeWriteChannel();
    process.waitForFinished(timeoutMs);
    return process.readAllStandardOutput();
}

TrayHost::TrayHost() {
    process.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype",
                                             "request", "--height", "24", "--SetDockType", "true"});
    process.waitForStarted(5000);
    QTest::qWait(300);
}

TrayHost::~TrayHost() {
    process.terminate();
    process.waitForFinished(3000);
}

bool TrayHost::isRunning() const {
    return process.state() == QProcess::Running;
}

AppSession::AppSession() {
    for (const char* folder : {"home", "config", "data", "cache", "runtime"}) {
        QDir(root.path()).mkpath(QString::fromLatin1(folder));
    }
    QFile::setPermissions(root.filePath("runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

AppSession::~AppSession() {
    if (brindlo && brindlo->state() != QProcess::NotRunning) {
        brindlo->kill();
        brindlo->waitForFinished(3000);
    }
}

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

QProcess& AppSession::launch(bool keepErrors) {
    if (brindlo && brindlo->state() != QProcess::NotRunning) {
        brindlo->kill();
        brindlo->waitForFinished(3000);
    }
    brindlo = std::make_unique<QProcess>();
    brindlo->setProcessEnvironment(environment());
    brindlo->setProcessChannelMode(keepErrors ? QProcess::ForwardedOutputChannel
                                              : QProcess::ForwardedChannels);
    brindlo->start(QStringLiteral(BRINDLO_EXECUTABLE), {});
    brindlo->waitForStarted(5000);
    return *brindlo;
}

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
    // The docked icon is a small window of class Brindlo inside the tray host.
    static const QRegularExpression iconLine(QStringLiteral(
        R"("Brindlo": \("brindlo" "Brindlo"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))"));
    std::optional<QRect> found;
    (void)QTest::qWaitFor(
        [&] {
            const QString tree = QString::fromUtf8(run("xwininfo", {"-root", "-tree"}));
            auto matches = iconLine.globalMatch(tree);
            while (matches.hasNext()) {
                const auto match = matches.next();
                const QRect rect(match.captured(3).toInt(), match.captured(4).toInt(),
                                 match.captured(1).toInt(), match.captured(2).toInt());
                if (rect.width() >= 8 && rect.width() <= 64 && rect.height() <= 64) {
                    found = rect;
                    return true;
                }
            }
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
    const QPoint centre = icon->center();
    run("xdotool",
        {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
    QTest::qWait(400);
    return true;
}

bool AppSession::quitThroughTrayMenu() {
    if (!openTrayMenu()) {
        return false;
    }
    run("xdotool", {"key", "Up", "Return"});
    return brindlo->waitForFinished(5000);
}

// Waits out the write lock of a Brindlo that is recovering its journal after a crash.
SQLite::Database AppSession::openHistory() const {
    return SQLite::Database(QDir(dataFolder()).filePath(DatabaseSchema::fileName).toStdString(),
                            SQLite::OPEN_READONLY, 5000);
}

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

std::optional<QString> findWindow(const QString& title) {
    const QString ids =
        QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}))
            .trimmed();
    if (ids.isEmpty()) {
        return std::nullopt;
    }
    return ids.split('\n').constFirst();
}

bool waitForWindow(const QString& title, int timeoutMs) {
    return QTest::qWaitFor([&] { return findWindow(title).has_value(); }, timeoutMs);
}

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

bool isPopupVisible() {
    const QString ids =
        QString::fromUtf8(run("xdotool", {"search", "--onlyvisible", "--name", "^Brindlo$"}));
    for (const QString& id : ids.split('\n', Qt::SkipEmptyParts)) {
        // The tray icon shares the name; the popup is the big one.
        if (const auto frame = windowGeometry(id); frame && frame->width() > 200) {
            return true;
        }
    }
    return false;
}

QString activeWindow() {
    return QString::fromUtf8(run("xdotool", {"getactivewindow"})).trimmed();
}

void clickIn(const QString& id, QPoint point) {
    run("xdotool", {"mousemove", "--window", id, QString::number(point.x()),
                    QString::number(point.y()), "click", "1"});
}

void copyText(const QString& text) {
    // xclip forks and keeps owning the selection until another client takes it.
    QProcess::execute("sh",
                      {"-c", "printf '%s' \"$1\" | xclip -selection clipboard -i", "sh", text});
}

} // namespace brindlo::test
