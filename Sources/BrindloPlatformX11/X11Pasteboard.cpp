#include "BrindloPlatformX11/X11Pasteboard.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"

#include "BrindloPlatformX11/X11ClipboardWatcher.hpp"
#include "BrindloPlatformX11/X11MimeData.hpp"
#include "BrindloPlatformX11/X11MimeMapping.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>

namespace brindlo {

namespace {

const QString utf8TextType = QStringLiteral("public.utf8-plain-text");
const QString fileURLType = QStringLiteral("public.file-url");
const QString urlType = QStringLiteral("public.url");

QClipboard* clipboard() {
    return QGuiApplication::clipboard();
}

// Plain text is stored as UTF-8: STRING answers are Latin-1, and some owners end text with a NUL.
QByteArray utf8Text(QByteArray bytes, xcb_atom_t type) {
    if (bytes.endsWith('\0')) {
        bytes.chop(1);
    }
    return type == XCB_ATOM_STRING ? QString::fromLatin1(bytes).toUtf8() : bytes;
}

// Browsers write text/x-moz-url as UTF-16 (URL, line feed, title), with or without a BOM.
QByteArray mozURLText(const QByteArray& bytes) {
    const bool hasBOM = bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff");
    const bool looksWide =
        bytes.size() >= 2 && bytes.size() % 2 == 0 && (bytes.at(0) == '\0' || bytes.at(1) == '\0');
    if (!hasBOM && !looksWide) {
        return bytes;
    }
    QStringDecoder decoder(hasBOM ? QStringConverter::Utf16 : QStringConverter::Utf16LE);
    return QString(decoder.decode(bytes)).toUtf8();
}

} // namespace

X11Pasteboard::X11Pasteboard(std::chrono::milliseconds ownerTimeout)
    : watcher(std::make_unique<X11ClipboardWatcher>()), ownerTimeout(ownerTimeout) {
    if (xcb_connection_t* qt = qtX11Connection()) {
        const xcb_setup_t* setup = xcb_get_setup(qt);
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
    std::optional<QByteArray> bytes = read(change, *target, type == utf8TextType);
    if (!bytes) {
        return std::nullopt;
    }
    if (type == urlType) {
        // A URL is stored as its text alone, without the title some owners add.
        return X11MimeMapping::firstURL(
            *target == QLatin1String("text/x-moz-url") ? mozURLText(*bytes) : *bytes);
    }
    return bytes;
}

QList<QUrl> X11Pasteboard::fileURLs() const {
    const Change change = current();
    const std::optional<QString> target = X11MimeMapping::targetToRead(fileURLType, change.targets);
    if (!target) {
        return {};
    }
    const std::optional<QByteArray> bytes = read(change, *target, false);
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
    // New content is a new owner change, even over our own: the count must move with it.
    publish()->declareTypes(types);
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
    case X11ClipboardWatcher::Outcome::answered:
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
    case X11ClipboardWatcher::Outcome::refused:
    case X11ClipboardWatcher::Outcome::superseded:
        break;
    }
    return change;
}

std::optional<QByteArray> X11Pasteboard::read(const Change& change, const QString& target,
                                              bool asText) const {
    if (change.silent) {
        return std::nullopt;
    }
    if (change.local) {
        const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard);
        if (!mime || !mime->hasFormat(target)) {
            return std::nullopt;
        }
        return mime->data(target);
    }
    X11ClipboardWatcher::Data answer = watcher->fetchData(target, ownerTimeout);
    switch (answer.outcome) {
    case X11ClipboardWatcher::Outcome::answered:
        return asText ? utf8Text(std::move(answer.bytes), answer.type) : std::move(answer.bytes);
    case X11ClipboardWatcher::Outcome::timedOut:
        // Ask this owner nothing more for this change.
        if (known.count == change.count) {
            known.silent = true;
        }
        return std::nullopt;
    case X11ClipboardWatcher::Outcome::refused:
    case X11ClipboardWatcher::Outcome::superseded:
        break;
    }
    return std::nullopt;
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
