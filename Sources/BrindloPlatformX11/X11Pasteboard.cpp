#include "BrindloPlatformX11/X11Pasteboard.hpp"

#include "BrindloPlatformX11/QtX11Connection.hpp"

#include "BrindloPlatformX11/X11ClipboardWatcher.hpp"
#include "BrindloPlatformX11/X11Log.hpp"
#include "BrindloPlatformX11/X11MimeData.hpp"
#include "BrindloPlatformX11/X11MimeMapping.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <utility>
#include <vector>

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
    if (known.local || known.givenUp || !known.targetsKnown ||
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
            publish(new X11MimeData);
        }
    });
}

bool X11Pasteboard::declareTypes(const QStringList& types) {
    // New content is a new owner change, even over our own: the count must move with it.
    auto* data = new X11MimeData;
    data->declareTypes(types);
    return publish(data);
}

bool X11Pasteboard::setData(const QByteArray& data, const QString& type) {
    X11MimeData* own = ownData();
    return own && own->setRepresentation(type, data);
}

bool X11Pasteboard::writeURLs(const QList<QUrl>& urls) {
    if (urls.isEmpty()) {
        return false;
    }
    if (X11MimeData* own = ownData(); own && !cleared) {
        return own->addFileURLs(urls);
    }
    auto* data = new X11MimeData;
    data->addFileURLs(urls);
    return publish(data);
}

bool X11Pasteboard::setSelectionText(const QString& text) {
    auto* data = new QMimeData;
    data->setText(text);
    return publishSelection(data);
}

bool X11Pasteboard::setSelectionWithoutText() {
    // Qt's owner answers TARGETS and refuses every text target.
    return publishSelection(new QMimeData);
}

bool X11Pasteboard::publishSelection(QMimeData* data) {
    if (!clipboard()->supportsSelection()) {
        delete data;
        return false;
    }
    catchUpQt(QClipboard::Selection);
    clipboard()->setMimeData(data, QClipboard::Selection);
    xcb_connection_t* qt = qtX11Connection();
    if (qt == nullptr) {
        return false;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(qt, xcb_get_selection_owner(qt, XCB_ATOM_PRIMARY), nullptr));
    if (owner && owner->owner != XCB_WINDOW_NONE && ownedByThisProcess(owner->owner)) {
        return true;
    }
    // A selection made after the last event Qt handled is newer than Qt's claim.
    return claimForQt(XCB_ATOM_PRIMARY);
}

const X11Pasteboard::Change& X11Pasteboard::current() const {
    const X11ClipboardWatcher::State state = watcher->state();
    const std::int64_t wanted = heldChange.value_or(state.count);
    if (known.count != wanted) {
        known = Change{};
        known.count = wanted;
        if (wanted == state.count) {
            known.owner = state.owner;
            known.local = thread == Thread::main && state.owner != XCB_WINDOW_NONE &&
                          ownedByThisProcess(state.owner);
        } else {
            known.superseded = true; // nothing was learned of it before it was replaced
        }
    }
    if (known.owner == XCB_WINDOW_NONE || known.targetsKnown || known.givenUp) {
        return known;
    }
    if (known.local) {
        // Asking ourselves through the server would wait for an answer this thread must give.
        if (const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard)) {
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
    if (known.local) {
        if (watcher->changeCount() != known.count) {
            known.superseded = true; // Qt's data is no longer that copy's
            return {};
        }
        const QMimeData* mime = clipboard()->mimeData(QClipboard::Clipboard);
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
    return qtResourceMask != 0 && (owner & ~qtResourceMask) == qtResourceBase;
}

X11MimeData* X11Pasteboard::ownData() const {
    if (!published || clipboard()->mimeData(QClipboard::Clipboard) != published.data()) {
        return nullptr;
    }
    return published.data();
}

bool X11Pasteboard::publish(X11MimeData* data) {
    cleared = false;
    catchUpQt(QClipboard::Clipboard);
    // Qt takes ownership and deletes the previous data; the guard notices.
    published = data;
    clipboard()->setMimeData(data, QClipboard::Clipboard);
    const bool owned = claimWithCurrentTime();
    // The write is a change like any other: let the count show it before the caller reads it.
    watcher->sync();
    return owned;
}

void X11Pasteboard::catchUpQt(QClipboard::Mode mode) {
    xcb_connection_t* qt = qtX11Connection();
    const auto qtOwns = [mode] {
        return mode == QClipboard::Clipboard ? clipboard()->ownsClipboard()
                                             : clipboard()->ownsSelection();
    };
    if (qt == nullptr || !qtOwns()) {
        return;
    }
    xcb_window_t owner = XCB_WINDOW_NONE;
    if (mode == QClipboard::Clipboard) {
        if (!watcher->isConnected()) {
            return;
        }
        owner = watcher->ownerNow();
    } else {
        const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            qt, xcb_get_selection_owner(qt, XCB_ATOM_PRIMARY), nullptr));
        owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    }
    if (owner == XCB_WINDOW_NONE || ownedByThisProcess(owner)) {
        return;
    }
    // Qt still believes it owns what another client took: the news is among the events it has
    // not handled yet. Handled later, it would make Qt drop the data written now (its time
    // would be older than the news), while the server still names Qt the owner: a paste then
    // gets nothing. Let Qt handle its X events first; input, timers and sockets wait. A round
    // trip first puts every event the server sent Qt in its queue.
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    // Qt's own reader thread hands the news on: on a busy machine it may not have yet, so Qt is
    // given a short while until it has let go.
    QElapsedTimer waited;
    waited.start();
    constexpr qint64 catchUpMs = 500;
    while (true) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers |
                                        QEventLoop::X11ExcludeTimers);
        if (!qtOwns() || waited.elapsed() >= catchUpMs) {
            break;
        }
        QThread::msleep(1);
    }
}

bool X11Pasteboard::claimWithCurrentTime() {
    if (!watcher->isConnected()) {
        return false;
    }
    const xcb_window_t owner = watcher->ownerNow();
    if (owner != XCB_WINDOW_NONE && ownedByThisProcess(owner)) {
        qtOwner = owner;
        return true;
    }
    // Qt claims with the time of the last event it handled; the server ignores a claim older
    // than the current owner's, as when a copy came before Qt got to its events. Claim again
    // for Qt's owner window with the server's time now.
    xcb_connection_t* qt = qtX11Connection();
    return qt != nullptr && claimForQt(X11WindowProperty::atom(qt, "CLIPBOARD"));
}

bool X11Pasteboard::claimForQt(xcb_atom_t selection) {
    xcb_connection_t* qt = qtX11Connection();
    if (qt == nullptr) {
        return false;
    }
    if (qtOwnerWindow() == XCB_WINDOW_NONE) {
        return false;
    }
    const xcb_timestamp_t now = watcher->serverTime();
    if (now == XCB_CURRENT_TIME) {
        return false;
    }
    xcb_set_selection_owner(qt, qtOwner, selection, now);
    const XcbReply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(qt, xcb_get_selection_owner(qt, selection), nullptr));
    return reply && reply->owner == qtOwner;
}

xcb_window_t X11Pasteboard::qtOwnerWindow() {
    xcb_connection_t* qt = qtX11Connection();
    if (qtOwner != XCB_WINDOW_NONE || qt == nullptr) {
        return qtOwner;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(qt)).data->root;
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(qt, xcb_query_tree(qt, root), nullptr));
    if (!tree) {
        return qtOwner;
    }
    // Only this process's own top-level windows are asked their names, all in one round trip.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int length = xcb_query_tree_children_length(tree.get());
    std::vector<std::pair<xcb_window_t, xcb_get_property_cookie_t>> asked;
    for (int i = 0; i < length; ++i) {
        if (ownedByThisProcess(children[i])) {
            asked.emplace_back(
                children[i],
                X11WindowProperty::ask(qt, children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 256));
        }
    }
    for (const auto& [window, cookie] : asked) {
        const std::optional<QByteArray> name = X11WindowProperty::take(qt, cookie);
        if (qtOwner == XCB_WINDOW_NONE && name && name->startsWith("Qt Selection Owner")) {
            qtOwner = window;
        }
    }
    return qtOwner;
}

} // namespace brindlo
