#include "BrindloPlatformX11/X11Pasteboard.hpp"

#include "BrindloPlatformX11/X11ClipboardWatcher.hpp"
#include "BrindloPlatformX11/X11MimeData.hpp"
#include "BrindloPlatformX11/X11MimeMapping.hpp"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace brindlo {

namespace {

const QString fileURLType = QStringLiteral("public.file-url");
const QString urlType = QStringLiteral("public.url");

// Qt waits this long for an owner's data before it gives up and returns nothing; a read that
// came back empty after most of it is taken as an owner that does not answer.
constexpr qint64 qtClipboardTimeoutMs = 5000;
constexpr qint64 silentReadMs = qtClipboardTimeoutMs * 4 / 5;

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

// The name Qt's clipboard knows a foreign target by: Qt folds the string targets into
// text/plain (picking the best of them itself) and reads text/x-moz-url as text/uri-list.
QString qtFormat(const QString& target) {
    if (target == QLatin1String("UTF8_STRING") || target == QLatin1String("STRING") ||
        target == QLatin1String("TEXT")) {
        return QStringLiteral("text/plain");
    }
    if (target == QLatin1String("text/x-moz-url")) {
        return X11MimeMapping::uriListTarget;
    }
    return target;
}

} // namespace

X11Pasteboard::X11Pasteboard(std::chrono::milliseconds ownerTimeout)
    : watcher(std::make_unique<X11ClipboardWatcher>()), ownerTimeout(ownerTimeout) {
    const auto* x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        const xcb_setup_t* setup = xcb_get_setup(x11->connection());
        qtResourceBase = setup->resource_id_base;
        qtResourceMask = setup->resource_id_mask;
    }
}

X11Pasteboard::~X11Pasteboard() = default;

std::int64_t X11Pasteboard::changeCount() const {
    return watcher->changeCount();
}

QStringList X11Pasteboard::types() const {
    return X11MimeMapping::identifiers(current().targets);
}

std::optional<QByteArray> X11Pasteboard::data(const QString& type) const {
    const Change change = current();
    const std::optional<QString> target = X11MimeMapping::targetToRead(type, change.targets);
    if (!target) {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = read(change, *target);
    if (bytes && type == urlType) {
        // A URL is stored as its text alone, without the title some owners add.
        return X11MimeMapping::firstURL(*bytes);
    }
    return bytes;
}

QList<QUrl> X11Pasteboard::fileURLs() const {
    const Change change = current();
    const std::optional<QString> target = X11MimeMapping::targetToRead(fileURLType, change.targets);
    if (!target) {
        return {};
    }
    const std::optional<QByteArray> bytes = read(change, *target);
    if (!bytes) {
        return {};
    }
    QList<QUrl> urls = *target == X11MimeMapping::gnomeCopiedFilesTarget
                           ? X11MimeMapping::parseGnomeCopiedFiles(*bytes)
                           : X11MimeMapping::parseURIList(*bytes);
    urls.removeIf([](const QUrl& url) { return !url.isLocalFile(); });
    return urls;
}

void X11Pasteboard::clearContents() {
    publish();
}

void X11Pasteboard::declareTypes(const QStringList& types) {
    X11MimeData* own = ownData();
    if (!own) {
        own = publish();
    }
    own->declareTypes(types);
}

bool X11Pasteboard::setData(const QByteArray& data, const QString& type) {
    X11MimeData* own = ownData();
    return own && own->setRepresentation(type, data);
}

bool X11Pasteboard::writeURLs(const QList<QUrl>& urls) {
    if (urls.isEmpty()) {
        return false;
    }
    X11MimeData* own = ownData();
    if (!own) {
        own = publish();
    }
    return own->addFileURLs(urls);
}

X11Pasteboard::Change X11Pasteboard::current() const {
    const std::int64_t count = watcher->changeCount();
    if (known.count == count) {
        return known;
    }
    Change change;
    change.count = count;
    const xcb_window_t owner = watcher->owner();
    if (owner == XCB_WINDOW_NONE) {
        return change;
    }
    if (ownedByThisProcess(owner)) {
        // Asking ourselves through the server would wait for an answer this thread must give.
        change.local = true;
        if (const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard)) {
            change.targets = mime->formats();
        }
        return change;
    }
    X11ClipboardWatcher::Targets answer = watcher->fetchTargets(ownerTimeout);
    switch (answer.outcome) {
    case X11ClipboardWatcher::Outcome::targets:
        change.targets = std::move(answer.names);
        // An empty answer is asked again on the next call: the owner may just not be ready.
        if (!change.targets.isEmpty()) {
            known = change;
        }
        break;
    case X11ClipboardWatcher::Outcome::timedOut:
        change.silent = true;
        known = change;
        break;
    case X11ClipboardWatcher::Outcome::noOwner:
    case X11ClipboardWatcher::Outcome::superseded:
        break;
    }
    return change;
}

std::optional<QByteArray> X11Pasteboard::read(const Change& change, const QString& target) const {
    if (change.silent) {
        return std::nullopt;
    }
    const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard);
    if (!mime) {
        return std::nullopt;
    }
    if (change.local) {
        if (!mime->hasFormat(target)) {
            return std::nullopt;
        }
        return mime->data(target);
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray bytes = mime->data(qtFormat(target));
    if (bytes.isEmpty()) {
        if (timer.elapsed() >= silentReadMs && known.count == change.count) {
            // Qt waited its full time for nothing: ask this owner nothing more for this change.
            known.silent = true;
        }
        return std::nullopt;
    }
    return bytes;
}

bool X11Pasteboard::ownedByThisProcess(xcb_window_t owner) const {
    return qtResourceMask != 0 && (owner & ~qtResourceMask) == qtResourceBase;
}

X11MimeData* X11Pasteboard::ownData() const {
    if (!published || clipboard()->mimeData(QClipboard::Clipboard) != published.data()) {
        return nullptr;
    }
    return published.data();
}

X11MimeData* X11Pasteboard::publish() {
    // Qt takes ownership and deletes the previous data; the guard notices.
    auto* data = new X11MimeData;
    published = data;
    clipboard()->setMimeData(data, QClipboard::Clipboard);
    // The write is a change like any other: let the count show it before the caller reads it.
    watcher->sync();
    return data;
}

} // namespace brindlo
