#pragma once

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace brindlo {

/// What Brindlo puts on the clipboard: representations under type identifiers, offered as MIME
/// targets in the order the types were declared, each with its bytes exactly as given.
/// QMimeData's own setters would reorder nothing but rewrite a text/uri-list; this one keeps
/// bytes as they are.
class X11MimeData final : public QMimeData {
public:
    X11MimeData() = default;

    /// Starts over with these identifiers, in order, none with data yet.
    void declareTypes(const QStringList& identifiers);
    /// The data of a declared identifier; false (and nothing changes) for an undeclared one.
    bool setRepresentation(const QString& identifier, const QByteArray& data);
    /// Adds file URLs as text/uri-list and x-special/gnome-copied-files, declaring
    /// "public.file-url" when it is not yet; false for an empty list.
    bool addFileURLs(const QList<QUrl>& urls);

    const QStringList& declaredTypes() const { return declared; }

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    void rebuild();

    QStringList declared;
    QList<std::pair<QString, QByteArray>> representations;
    QList<QUrl> fileURLs;
    /// The offered targets with their bytes, in order, each target once.
    QList<std::pair<QString, QByteArray>> targets;
};

} // namespace brindlo
