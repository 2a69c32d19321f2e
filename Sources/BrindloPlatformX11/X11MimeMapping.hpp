#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace brindlo::X11MimeMapping {

/// The type identifier standing for one clipboard target (an atom name such as "text/html" or
/// "UTF8_STRING"); nothing for the selection protocol's own targets and Qt's synthetic image.
/// Targets without an identifier of their own stand for themselves.
std::optional<QString> identifier(const QString& target);

/// The identifiers of a target list, in its order, each once. A file list counts as files
/// until its data shows otherwise; `namesLinks` says that it does: a URI list then stands for
/// links, and a list of copied files for itself.
QStringList identifiers(const QStringList& targets, bool namesLinks = false);

/// The offered target to ask for the data of `identifier`; nothing when none is offered.
std::optional<QString> targetToRead(const QString& identifier, const QStringList& offered);

/// The targets, with their bytes, that publish one representation: the identifier's own MIME
/// type first, then for plain text the aliases every X11 reader understands.
QList<std::pair<QString, QByteArray>> targetsToWrite(const QString& identifier,
                                                     const QByteArray& data);

/// The URLs of a text/uri-list (RFC 2483: one per line, '#' comments, CR LF or LF).
QList<QUrl> parseURIList(const QByteArray& data);
/// The URLs of x-special/gnome-copied-files: "copy" or "cut", then one URL per line.
QList<QUrl> parseGnomeCopiedFiles(const QByteArray& data);
/// A text/uri-list of these URLs, CR LF after each.
QByteArray uriList(const QList<QUrl>& urls);
/// x-special/gnome-copied-files announcing a copy of these URLs.
QByteArray gnomeCopiedFiles(const QList<QUrl>& urls);
/// The first URL of a _NETSCAPE_URL (URL, line feed, title) or text/uri-list as UTF-8 text;
/// nothing when there is none.
std::optional<QByteArray> firstURL(const QByteArray& data);

/// Well-known targets.
inline const QString uriListTarget = QStringLiteral("text/uri-list");
inline const QString gnomeCopiedFilesTarget = QStringLiteral("x-special/gnome-copied-files");
inline const QString passwordManagerHintTarget = QStringLiteral("x-kde-passwordManagerHint");

} // namespace brindlo::X11MimeMapping
