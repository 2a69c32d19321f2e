#include "BrindloPlatformX11/X11Pasteboard.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"

#include "BrindloPlatformX11/X11ClipboardWatcher.hpp"
#include "BrindloPlatformX11/X11Log.hpp"
#include "BrindloPlatformX11/X11MimeData.hpp"
#include "BrindloPlatformX11/X11MimeMapping.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <utility>

namespace brindlo {

namespace {

const QString utf8TextType = QStringLiteral("public.utf8-plain-text");
const QString fileURLType = QStringLiteral("public.file-url");
const QString urlType = QStringLiteral("public.url");

// A read this large is followed by giving freed memory back to the system.
constexpr std::int64_t largeReadBytes = 1024 * 1024;
constexpr std::chrono::milliseconds memoryReturnDelay(500);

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

X11Pasteboard::X11Pasteboard(std::chrono::milliseconds readBudget, Thread thread)
    : watcher(std::make_unique<X11ClipboardWatcher>()), readBudget(readBudget), thread(thread),
      timers(std::make_unique<QObject>()) {
    if (xcb_connection_t* qt = qtX11Connection()) {
        const xcb_setup_t* setup = xcb_get_setup(qt);
        qtResourceBase = setup->resource_id_base;
        qtResourceMask = setup->resource_id_mask;
    }
    if (thread == Thread::main) {
        selectionOwner = std::make_unique<X11SelectionOwner>();
    }
    if (thread == Thread::reading) {
        // Another process's new copy is asked for its targets as soon as this connection hears
        // of it, while the main thread decides to read it; privacy is decided from them before
        // any data is asked, as always.
        watcher->setOnChange([this] {
            const xcb_window_t owner = watcher->owner();
            if (owner != XCB_WINDOW_NONE && !ownedByThisProcess(owner)) {
                watcher->prefetchTargets();
                reportChange();
            }
        });
    } else {
        watcher->setOnChange([this] { reportChange(); });
    }
}

X11Pasteboard::~X11Pasteboard() = default;

std::int64_t X11Pasteboard::changeCount() const {
    return watcher->changeCount();
}

void X11Pasteboard::catchUp() const {
    watcher->sync();
}

bool X11Pasteboard::readsBelongTo(std::int64_t changeCount) const {
    return known.count == changeCount && !known.superseded;
}

void X11Pasteboard::stayWith(std::optional<std::int64_t> changeCount) const {
    heldChange = changeCount;
    watcher->keepRequestsOf(changeCount);
}

bool X11Pasteboard::reportsChanges() const {
    return watcher->isConnected();
}

bool X11Pasteboard::isOtherProcessCopy(std::int64_t changeCount) const {
    const X11ClipboardWatcher::State state = watcher->state();
    return state.count == changeCount && state.owner != XCB_WINDOW_NONE &&
           !ownedByThisProcess(state.owner);
}

void X11Pasteboard::interruptReads() {
    watcher->interrupt();
}

QStringList X11Pasteboard::types() const {
    const Change& change = current();
    return X11MimeMapping::identifiers(change.targets, change.namesLocalFiles == false);
}

QStringList X11Pasteboard::targets() const {
    return current().targets;
}

std::optional<QByteArray> X11Pasteboard::data(const QString& type) const {
    return limitedData(type, X11ClipboardWatcher::maxTransferBytes).bytes;
}

Pasteboard::LimitedData X11Pasteboard::limitedData(const QString& type,
                                                   std::int64_t maxBytes) const {
    const Change& change = current();
    const std::optional<QString> target = X11MimeMapping::targetToRead(type, change.targets);
    if (!target) {
        return {};
    }
    Read answer = read(*target, type == utf8TextType, maxBytes);
    if (!answer.bytes) {
        return {std::nullopt, answer.tooLargeSize};
    }
    if (type == urlType) {
        // A URL is stored as its text alone, without the title some owners add.
        return {X11MimeMapping::firstURL(*target == QLatin1String("text/x-moz-url")
                                             ? mozURLText(*answer.bytes)
                                             : *answer.bytes),
                std::nullopt};
    }
    return {std::move(answer.bytes), std::nullopt};
}

void X11Pasteboard::willRead(const QStringList& types) const {
    // Only for the change whose targets were read, while it is still the current one.
    if (known.local != Change::Local::no || known.givenUp || !known.targetsKnown ||
        watcher->changeCount() != known.count) {
        return;
    }
    QStringList targets;
    for (const QString& type : types) {
        if (const std::optional<QString> target =
                X11MimeMapping::targetToRead(type, known.targets)) {
            targets.append(*target);
        }
    }
    watcher->prefetch(targets);
}

QList<QUrl> X11Pasteboard::fileURLs() const {
    const Change& change = current();
    const std::int64_t count = change.count;
    const std::optional<QString> target = X11MimeMapping::targetToRead(fileURLType, change.targets);
    if (!target) {
        return {};
    }
    const Read answer = read(*target, false, X11ClipboardWatcher::maxTransferBytes);
    if (!answer.bytes) {
        return {};
    }
    const QList<QUrl> urls = *target == X11MimeMapping::gnomeCopiedFilesTarget
                                 ? X11MimeMapping::parseGnomeCopiedFiles(*answer.bytes)
                                 : X11MimeMapping::parseURIList(*answer.bytes);
    // Only local files make a file list; links and remote files are read from the copy's other
    // types, and the type list says so from now on.
    const bool localFiles =
        !urls.isEmpty() &&
        std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) { return url.isLocalFile(); });
    if (known.count == count) {
        known.namesLocalFiles = localFiles;
    }
    return localFiles ? urls : QList<QUrl>{};
}

bool X11Pasteboard::ownerVanished() const {
    return watcher->state().ownerVanished;
}

bool X11Pasteboard::hasOwner() const {
    return watcher->ownerNow() != XCB_WINDOW_NONE;
}

void X11Pasteboard::clearContents() {
    // Claimed once, by the declaration that follows; alone, the clear is claimed from the event
    // loop.
    cleared = true;
    QTimer::singleShot(0, timers.get(), [this] {
        if (cleared) {
            publish(std::make_unique<X11MimeData>());
        }
    });
}

bool X11Pasteboard::declareTypes(const QStringList& types) {
    // New content is a new owner change, even over our own: the count must move with it.
    auto data = std::make_unique<X11MimeData>();
    data->declareTypes(types);
    return publish(std::move(data));
}

bool X11Pasteboard::setData(const QByteArray& data, const QString& type) {
    X11MimeData* own = ownData();
    if (!own || !own->setRepresentation(type, data)) {
        return false;
    }
    offerWritten();
    return true;
}

bool X11Pasteboard::writeURLs(const QList<QUrl>& urls) {
    if (urls.isEmpty()) {
        return false;
    }
    if (X11MimeData* own = ownData(); own && !cleared) {
        own->addFileURLs(urls);
        offerWritten();
        return true;
    }
    auto data = std::make_unique<X11MimeData>();
    data->addFileURLs(urls);
    return publish(std::move(data));
}

bool X11Pasteboard::setSelectionText(const QString& text) {
    QMimeData data;
    data.setText(text);
    return publishSelection(X11SelectionOwner::offerOf(data));
}

bool X11Pasteboard::setSelectionWithoutText() {
    // Empty text, ended by a NUL as C strings are: a terminal refused text (or given none at
    // all) pastes the cut buffer an xterm may have left long ago instead; given this, xterm
    // pastes nothing, and Qt and GTK drop the NUL.
    const QByteArray empty(1, '\0');
    X11SelectionOwner::Offer offer;
    for (const char* target : {"UTF8_STRING", "STRING", "TEXT", "COMPOUND_TEXT", "text/plain",
                               "text/plain;charset=utf-8"}) {
        offer.append({QString::fromLatin1(target), empty});
    }
    return publishSelection(offer);
}

void X11Pasteboard::yieldToCopiesAfter(std::optional<std::int64_t> changeCount) {
    yieldingAfter = changeCount;
}

bool X11Pasteboard::publishSelection(const X11SelectionOwner::Offer& offer) {
    if (!selectionOwner) {
        return false;
    }
    const xcb_timestamp_t now = watcher->serverTime();
    // When the owner before took it is not known here: no request is refused for its time.
    return now != XCB_CURRENT_TIME && selectionOwner->claim(X11SelectionOwner::Selection::primary,
                                                            offer, now, XCB_CURRENT_TIME);
}

const X11Pasteboard::Change& X11Pasteboard::current() const {
    const X11ClipboardWatcher::State state = watcher->state();
    const std::int64_t wanted = heldChange.value_or(state.count);
    if (known.count != wanted) {
        known = Change{};
        known.count = wanted;
        if (wanted == state.count) {
            known.owner = state.owner;
            if (thread == Thread::main && state.owner != XCB_WINDOW_NONE) {
                known.local = selectionOwner && state.owner == selectionOwner->ownerWindow()
                                  ? Change::Local::written
                              : isQtWindow(state.owner) ? Change::Local::qt
                                                        : Change::Local::no;
            }
        } else {
            known.superseded = true; // nothing was learned of it before it was replaced
        }
    }
    if (known.owner == XCB_WINDOW_NONE || known.targetsKnown || known.givenUp) {
        return known;
    }
    if (known.local != Change::Local::no) {
        // Asking ourselves through the server would wait for an answer this thread must give.
        if (const QMimeData* mime = localData()) {
            known.targets = mime->formats();
        }
        known.targetsKnown = true;
        return known;
    }
    const Clock::time_point start = Clock::now();
    X11ClipboardWatcher::Targets answer = watcher->fetchTargets(known.count, deadline());
    spent(start);
    switch (answer.outcome) {
    case X11ClipboardWatcher::Outcome::answered:
        known.targets = std::move(answer.names);
        // An empty answer is asked again on the next call: the owner may just not be ready.
        known.targetsKnown = !known.targets.isEmpty();
        break;
    case X11ClipboardWatcher::Outcome::timedOut:
        giveUp("did not answer with its formats in time");
        break;
    case X11ClipboardWatcher::Outcome::superseded:
        known.superseded = true;
        break;
    case X11ClipboardWatcher::Outcome::refused:
    case X11ClipboardWatcher::Outcome::tooLarge:
        break;
    }
    return known;
}

X11Pasteboard::Read X11Pasteboard::read(const QString& target, bool asText,
                                        std::int64_t maxBytes) const {
    if (known.givenUp) {
        return {};
    }
    if (known.local != Change::Local::no) {
        if (watcher->changeCount() != known.count) {
            known.superseded = true; // the data at hand is no longer that copy's
            return {};
        }
        const QMimeData* mime = localData();
        if (!mime || !mime->hasFormat(target)) {
            return {};
        }
        QByteArray bytes = mime->data(target);
        if (bytes.size() > maxBytes) {
            return {std::nullopt, bytes.size()};
        }
        return {std::move(bytes), std::nullopt};
    }
    const std::int64_t count = known.count;
    const Clock::time_point start = Clock::now();
    X11ClipboardWatcher::Data answer =
        watcher->fetchData(count, target, deadline(),
                           qsizetype(std::min<std::int64_t>(
                               maxBytes, qsizetype(X11ClipboardWatcher::maxTransferBytes))));
    if (known.count == count) {
        spent(start);
    }
    readDone(std::max<std::int64_t>(answer.bytes.size(), answer.size));
    switch (answer.outcome) {
    case X11ClipboardWatcher::Outcome::answered:
        return {asText ? utf8Text(std::move(answer.bytes), answer.type) : std::move(answer.bytes),
                std::nullopt};
    case X11ClipboardWatcher::Outcome::tooLarge:
        return {std::nullopt, answer.size};
    case X11ClipboardWatcher::Outcome::timedOut:
        // Ask this owner nothing more for this change.
        if (known.count == count) {
            giveUp("did not hand over its data in time");
        }
        return {};
    case X11ClipboardWatcher::Outcome::superseded:
        if (known.count == count) {
            known.superseded = true;
        }
        break;
    case X11ClipboardWatcher::Outcome::refused:
        break;
    }
    return {};
}

X11Pasteboard::Clock::time_point X11Pasteboard::deadline() const {
    return Clock::now() +
           std::max(Clock::duration::zero(), Clock::duration(readBudget) - known.blocked);
}

void X11Pasteboard::spent(Clock::time_point since) const {
    known.blocked += Clock::now() - since;
    if (known.blocked >= readBudget) {
        // Past the budget the change is given up: the main thread is not held any longer.
        giveUp("used up its time budget");
    }
}

void X11Pasteboard::giveUp(const char* reason) const {
    if (!known.givenUp) {
        qCWarning(x11Log,
                  "gave up on the clipboard owner (window 0x%x): it %s; its copy is not "
                  "recorded",
                  unsigned(known.owner), reason);
    }
    known.givenUp = true;
}

void X11Pasteboard::readDone(std::int64_t bytes) const {
    if (bytes < largeReadBytes) {
        return;
    }
    // A large read leaves freed memory the C library keeps for itself; once the copy has been
    // dealt with (stored or refused), give it back, so that a long-running process stays small.
    QTimer::singleShot(memoryReturnDelay, timers.get(), [] { malloc_trim(0); });
}

bool X11Pasteboard::ownedByThisProcess(xcb_window_t owner) const {
    return isQtWindow(owner) || X11SelectionOwner::ownsWindow(owner);
}

bool X11Pasteboard::isQtWindow(xcb_window_t window) const {
    return qtResourceMask != 0 && (window & ~qtResourceMask) == qtResourceBase;
}

const QMimeData* X11Pasteboard::localData() const {
    if (known.local == Change::Local::qt) {
        return clipboard()->mimeData(QClipboard::Clipboard);
    }
    return known.local == Change::Local::written ? published.get() : nullptr;
}

X11MimeData* X11Pasteboard::ownData() const {
    return published && selectionOwner &&
                   selectionOwner->owns(X11SelectionOwner::Selection::clipboard)
               ? published.get()
               : nullptr;
}

bool X11Pasteboard::publish(std::unique_ptr<X11MimeData> data) {
    cleared = false;
    published = std::move(data);
    if (!selectionOwner) {
        return false;
    }
    // Requests are answered from when the owner before took the clipboard: older ones were
    // meant for a copy older still.
    const xcb_timestamp_t previousClaim = watcher->state().ownedSince;
    const std::optional<xcb_timestamp_t> time = claimTime();
    const bool owned = time && selectionOwner->claim(X11SelectionOwner::Selection::clipboard,
                                                     X11SelectionOwner::offerOf(*published), *time,
                                                     yieldingAfter ? *time : previousClaim);
    // The write is a change like any other: let the count show it before the caller reads it.
    watcher->sync();
    return owned;
}

void X11Pasteboard::offerWritten() {
    selectionOwner->update(X11SelectionOwner::Selection::clipboard,
                           X11SelectionOwner::offerOf(*published));
}

std::optional<xcb_timestamp_t> X11Pasteboard::claimTime() {
    if (!yieldingAfter) {
        const xcb_timestamp_t now = watcher->serverTime();
        return now == XCB_CURRENT_TIME ? std::nullopt : std::optional(now);
    }
    // The server ignores a claim dated before its last change of owner: dated when the owner
    // that went away took the clipboard, the claim loses to any owner that claimed since, also
    // one whose news has not arrived here yet. Never claimed over one whose news has.
    const X11ClipboardWatcher::State state = watcher->state();
    if (state.count != *yieldingAfter || !state.ownerVanished ||
        state.ownedSince == XCB_CURRENT_TIME) {
        return std::nullopt;
    }
    return state.ownedSince;
}

} // namespace brindlo
