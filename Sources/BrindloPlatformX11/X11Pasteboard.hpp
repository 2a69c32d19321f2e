#pragma once

#include "BrindloPlatform/Pasteboard.hpp"

#include <xcb/xcb.h>

#include <QPointer>

#include <chrono>
#include <memory>

namespace brindlo {

class X11ClipboardWatcher;
class X11MimeData;

/// The CLIPBOARD selection as a Pasteboard. The change count counts XFixes owner events on a
/// connection of its own, and another process's copy is read there too: its target list (mapped
/// to type identifiers) and its data, with a time limit for each answer. An owner that lets a
/// request go unanswered costs one wait per change: the change then counts as unavailable for
/// every further question. Writes, and reads of this process's own copy, go through
/// QClipboard. Needs a QGuiApplication; main thread only.
class X11Pasteboard final : public Pasteboard {
public:
    /// `ownerTimeout` bounds the wait for an owner's list of targets.
    explicit X11Pasteboard(std::chrono::milliseconds ownerTimeout = std::chrono::seconds(5));
    ~X11Pasteboard() override;

    std::int64_t changeCount() const override;
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) const override;
    QList<QUrl> fileURLs() const override;

    void clearContents() override;
    void declareTypes(const QStringList& types) override;
    bool setData(const QByteArray& data, const QString& type) override;
    bool writeURLs(const QList<QUrl>& urls) override;

private:
    /// What one change offers, learned once per change from a foreign owner.
    struct Change {
        std::int64_t count = -1;
        /// The owner is this process: read its QMimeData directly, never through the server.
        bool local = false;
        /// The owner let a request go unanswered: nothing more is asked of it.
        bool silent = false;
        QStringList targets;
    };

    Change current() const;
    /// The bytes of one offered target; `asText` makes plain text UTF-8.
    std::optional<QByteArray> read(const Change& change, const QString& target, bool asText) const;
    bool ownedByThisProcess(xcb_window_t owner) const;
    X11MimeData* ownData() const;
    X11MimeData* publish();

    std::unique_ptr<X11ClipboardWatcher> watcher;
    std::chrono::milliseconds ownerTimeout;
    /// Windows of Qt's connection share these bits: they tell our own clipboard owner apart.
    std::uint32_t qtResourceBase = 0;
    std::uint32_t qtResourceMask = 0;
    mutable Change known;
    QPointer<X11MimeData> published;
};

} // namespace brindlo
