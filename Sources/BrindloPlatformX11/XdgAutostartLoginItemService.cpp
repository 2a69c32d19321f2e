#include "BrindloPlatformX11/XdgAutostartLoginItemService.hpp"

#include "BrindloPlatformX11/DesktopEntry.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>

namespace brindlo {

namespace {

// One argument of an Exec key: always quoted, with the quoting escapes, then the string escapes
// of the file format (which is why a backslash ends up as four).
QString quotedExecArgument(const QString& argument) {
    QString quoted;
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted.append(u'\\');
        }
        quoted.append(c);
    }
    quoted = u'"' + quoted + u'"';
    // A literal '%' would start a field code.
    quoted.replace(u'%', QStringLiteral("%%"));

    QString escaped;
    for (const QChar c : std::as_const(quoted)) {
        switch (c.unicode()) {
        case u'\\':
            escaped.append(QStringLiteral("\\\\"));
            break;
        case u'\n':
            escaped.append(QStringLiteral("\\n"));
            break;
        case u'\t':
            escaped.append(QStringLiteral("\\t"));
            break;
        case u'\r':
            escaped.append(QStringLiteral("\\r"));
            break;
        default:
            escaped.append(c);
        }
    }
    return escaped;
}

} // namespace

XdgAutostartLoginItemService::XdgAutostartLoginItemService()
    : XdgAutostartLoginItemService(
          QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
              QStringLiteral("/autostart"),
          QCoreApplication::applicationFilePath()) {}

XdgAutostartLoginItemService::XdgAutostartLoginItemService(QString autostartFolder,
                                                           QString executablePath)
    : folder(std::move(autostartFolder)), executable(std::move(executablePath)) {}

QString XdgAutostartLoginItemService::entryPath() const {
    return folder + u'/' + entryFileName;
}

bool XdgAutostartLoginItemService::executableFound() const {
    const QFileInfo info(executable);
    return !executable.isEmpty() && info.isAbsolute() && info.isFile() && info.isExecutable();
}

LoginItemService::Status XdgAutostartLoginItemService::status() const {
    if (!executableFound()) {
        return Status::notFound;
    }
    const QFileInfo info(entryPath());
    if (!info.exists()) {
        return Status::notRegistered;
    }
    QFile file(entryPath());
    // Entries are a few hundred bytes; a huge or unreadable one is still ours and not disabled.
    if (info.isFile() && info.size() <= 1024 * 1024 && file.open(QIODevice::ReadOnly)) {
        if (const std::optional<DesktopEntry> entry = DesktopEntry::parse(file.readAll())) {
            if (entry->hidden || !entry->autostartEnabled) {
                return Status::requiresApproval;
            }
        }
    }
    return Status::enabled;
}

QByteArray XdgAutostartLoginItemService::entryContents(const QString& executablePath) {
    // Name, Comment and Icon as the installed application entry has them, so that a desktop's
    // list of startup applications shows Brindlo as its menu does.
    const QString text =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Brindlo\n"
                       "Comment=Keeps a searchable history of everything you copy\n"
                       "Icon=dev.brindlo.Brindlo\n"
                       "Exec=") +
        quotedExecArgument(executablePath) + QStringLiteral("\n");
    return text.toUtf8();
}

void XdgAutostartLoginItemService::registerApplication() {
    switch (status()) {
    case Status::notFound:
        throw Error(qt_error_string(ENOENT));
    case Status::requiresApproval:
        throw Error(qt_error_string(EPERM));
    case Status::notRegistered:
    case Status::enabled:
        break;
    }
    // A failure here shows again, with the system's reason, when the file is opened.
    QDir().mkpath(folder);
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        throw Error(file.errorString());
    }
    const QByteArray contents = entryContents(QFileInfo(executable).absoluteFilePath());
    if (file.write(contents) != contents.size() || !file.commit()) {
        throw Error(file.errorString());
    }
}

void XdgAutostartLoginItemService::unregisterApplication() {
    QFile file(entryPath());
    if (!QFileInfo::exists(entryPath()) && !QFileInfo(entryPath()).isSymLink()) {
        return;
    }
    if (!file.remove()) {
        throw Error(file.errorString());
    }
}

} // namespace brindlo
