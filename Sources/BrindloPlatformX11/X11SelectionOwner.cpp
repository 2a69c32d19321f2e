#include "BrindloPlatformX11/X11SelectionOwner.hpp"

#include "BrindloPlatformX11/X11Display.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <QString>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace brindlo {

namespace {

using Clock = std::chrono::steady_clock;

// A requestor that stops taking the pieces of a large answer is given up after this long.
constexpr std::chrono::seconds transferPatience(5);
// A MULTIPLE request names a few pairs; more only come from a hostile client.
constexpr std::uint32_t maxMultipleWords = 1024;

std::mutex& registryMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<xcb_window_t>& registry() {
    static std::vector<xcb_window_t> windows;
    return windows;
}

// X timestamps wrap after 49 days: compared as a signed difference, as the server does.
bool earlier(xcb_timestamp_t time, xcb_timestamp_t than) {
    return std::int32_t(time - than) < 0;
}

} // namespace

X11SelectionOwner::X11SelectionOwner() {
    const xcb_screen_t* const screen = connectToDisplay(connection);
    if (!screen) {
        return;
    }
    const char* const names[] = {"TARGETS",   "TIMESTAMP",   "MULTIPLE", "INCR",
                                 "ATOM_PAIR", "UTF8_STRING", "TEXT",     "CLIPBOARD"};
    const auto found = X11WindowProperty::atoms(connection, names);
    if (std::find(found.cbegin(), found.cend(), xcb_atom_t(XCB_ATOM_NONE)) != found.cend()) {
        return;
    }
    targetsAtom = found[0];
    timestampAtom = found[1];
    multipleAtom = found[2];
    incrAtom = found[3];
    atomPairAtom = found[4];
    utf8StringAtom = found[5];
    textAtom = found[6];
    clipboardAtom = found[7];
    // Larger answers go in pieces of this size, as other owners send them.
    incrementBytes = std::min<qsizetype>(
        256 * 1024, qsizetype(xcb_get_maximum_request_length(connection)) * 4 - 100);

    window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const XcbReply<xcb_get_input_focus_reply_t> created(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    if (!created || xcb_connection_has_error(connection)) {
        return;
    }
    wakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeDescriptor < 0) {
        return;
    }
    {
        const std::lock_guard lock(registryMutex());
        registry().push_back(window);
    }
    connected = true;
    answering = std::thread([this] { run(); });
}

X11SelectionOwner::~X11SelectionOwner() {
    if (answering.joinable()) {
        stopping = true;
        wake();
        answering.join();
    }
    if (connected) {
        const std::lock_guard lock(registryMutex());
        std::erase(registry(), window);
    }
    // xcb_connect never returns null; a failed connection is released the same way.
    xcb_disconnect(connection);
    if (wakeDescriptor >= 0) {
        ::close(wakeDescriptor);
    }
}

bool X11SelectionOwner::ownsWindow(xcb_window_t window) {
    const std::lock_guard lock(registryMutex());
    return window != XCB_WINDOW_NONE &&
           std::find(registry().cbegin(), registry().cend(), window) != registry().cend();
}

X11SelectionOwner::Offer X11SelectionOwner::offerOf(const QMimeData& data) {
    Offer offer;
    const auto offered = [&offer](const QString& target) {
        return std::any_of(offer.cbegin(), offer.cend(),
                           [&](const auto& entry) { return entry.first == target; });
    };
    const QStringList formats = data.formats();
    for (const QString& format : formats) {
        if (offered(format)) {
            continue;
        }
        const QByteArray bytes = data.data(format);
        offer.append({format, bytes});
        if (format != QLatin1String("text/plain")) {
            continue;
        }
        // Terminals and older programs ask for plain text by its X11 names; STRING is Latin-1.
        for (const char* alias : {"UTF8_STRING", "STRING", "TEXT"}) {
            const QString name = QString::fromLatin1(alias);
            if (!formats.contains(name) && !offered(name)) {
                offer.append({name, name == QLatin1String("STRING")
                                        ? QString::fromUtf8(bytes).toLatin1()
                                        : bytes});
            }
        }
    }
    return offer;
}

std::vector<X11SelectionOwner::Entry> X11SelectionOwner::entriesOf(const Offer& offer) {
    // Every unknown name is asked at once: one round trip.
    std::vector<std::pair<QString, xcb_intern_atom_cookie_t>> asked;
    for (const auto& [target, bytes] : offer) {
        if (!atoms.contains(target)) {
            asked.emplace_back(
                target, X11WindowProperty::askAtom(connection, target.toLatin1().constData()));
        }
    }
    for (const auto& [target, cookie] : asked) {
        const xcb_atom_t atom = X11WindowProperty::takeAtom(connection, cookie);
        if (atom != XCB_ATOM_NONE) {
            atoms.insert(target, atom);
        }
    }
    std::vector<Entry> entries;
    for (const auto& [target, bytes] : offer) {
        const xcb_atom_t atom = atoms.value(target, XCB_ATOM_NONE);
        if (atom == XCB_ATOM_NONE || atom == targetsAtom || atom == timestampAtom ||
            atom == multipleAtom) {
            continue;
        }
        // TEXT leaves the encoding to the owner: UTF-8, as for UTF8_STRING.
        entries.push_back({atom, atom == textAtom ? utf8StringAtom : atom, bytes});
    }
    return entries;
}

xcb_atom_t X11SelectionOwner::atomOf(Selection which) const {
    return which == Selection::clipboard ? clipboardAtom : xcb_atom_t(XCB_ATOM_PRIMARY);
}

bool X11SelectionOwner::claim(Selection which, const Offer& offer, xcb_timestamp_t time,
                              xcb_timestamp_t answersFrom) {
    const xcb_atom_t selection = atomOf(which);
    if (!connected || time == XCB_CURRENT_TIME) {
        return false;
    }
    std::vector<Entry> entries = entriesOf(offer);
    std::uint32_t claimed = 0;
    xcb_get_selection_owner_cookie_t asked{};
    {
        // Set before the server hears of the claim: a request may follow it at once.
        const std::lock_guard lock(mutex);
        Held& selectionHeld = held[selection];
        selectionHeld.owned = true;
        selectionHeld.time = time;
        selectionHeld.answersFrom = answersFrom;
        selectionHeld.entries = std::move(entries);
        claimed = xcb_set_selection_owner(connection, window, selection, time).sequence;
        selectionHeld.claimSequence = claimed;
        asked = xcb_get_selection_owner(connection, selection);
    }
    // The server ignores a claim dated before the selection's last change of owner.
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, asked, nullptr));
    // Waiting for the reply may have queued events the answering thread did not see arrive.
    wake();
    const bool stuck = owner && owner->owner == window;
    if (!stuck) {
        const std::lock_guard lock(mutex);
        Held& selectionHeld = held[selection];
        if (selectionHeld.claimSequence == claimed) {
            selectionHeld.owned = false;
            selectionHeld.entries.clear();
        }
    }
    return stuck;
}

void X11SelectionOwner::update(Selection which, const Offer& offer) {
    if (!connected) {
        return;
    }
    const xcb_atom_t selection = atomOf(which);
    std::vector<Entry> entries = entriesOf(offer);
    const std::lock_guard lock(mutex);
    const auto found = held.find(selection);
    if (found != held.end() && found->second.owned) {
        found->second.entries = std::move(entries);
    }
    wake(); // atoms asked for may have queued events
}

bool X11SelectionOwner::owns(Selection which) const {
    const std::lock_guard lock(mutex);
    const auto found = held.find(atomOf(which));
    return found != held.end() && found->second.owned;
}

void X11SelectionOwner::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor, &one, sizeof one);
}

void X11SelectionOwner::run() {
    const int socket = xcb_get_file_descriptor(connection);
    while (!stopping) {
        int timeout = -1;
        {
            const std::lock_guard lock(mutex);
            if (!transfers.empty()) {
                const auto next = std::min_element(
                    transfers.cbegin(), transfers.cend(),
                    [](const Transfer& a, const Transfer& b) { return a.deadline < b.deadline; });
                timeout = int(std::max<std::int64_t>(
                    0, std::chrono::ceil<std::chrono::milliseconds>(next->deadline - Clock::now())
                           .count()));
            }
        }
        std::array<pollfd, 2> descriptors{{{socket, POLLIN, 0}, {wakeDescriptor, POLLIN, 0}}};
        ::poll(descriptors.data(), descriptors.size(), timeout);
        if (descriptors[1].revents & POLLIN) {
            std::uint64_t value = 0;
            [[maybe_unused]] const ssize_t read = ::read(wakeDescriptor, &value, sizeof value);
        }
        const std::lock_guard lock(mutex);
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            handle(event.get());
        }
        dropExpiredTransfers();
        xcb_flush(connection);
        if (xcb_connection_has_error(connection)) {
            // The server went away: nothing is owned any more.
            for (auto& [selection, selectionHeld] : held) {
                selectionHeld.owned = false;
                selectionHeld.entries.clear();
            }
            transfers.clear();
            return;
        }
    }
}

void X11SelectionOwner::handle(const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
    case XCB_SELECTION_REQUEST:
        answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        const auto found = held.find(clear->selection);
        // A clear the server sent before it handled the claim was meant for an older claim.
        if (found != held.end() &&
            std::int32_t(event->full_sequence - found->second.claimSequence) >= 0) {
            found->second.owned = false;
            found->second.entries.clear();
        }
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->state == XCB_PROPERTY_DELETE) {
            continueTransfer(notify->window, notify->atom);
        }
        break;
    }
    default:
        // Errors included: a requestor whose window went away meanwhile.
        break;
    }
}

void X11SelectionOwner::answer(const xcb_selection_request_event_t& request) {
    // Clients older than ICCCM 2 name no property: the target is used as one.
    const xcb_atom_t property =
        request.property == XCB_ATOM_NONE ? request.target : request.property;
    bool answered = false;
    const auto found = held.find(request.selection);
    if (found != held.end() && found->second.owned && request.owner == window &&
        (request.time == XCB_CURRENT_TIME || found->second.answersFrom == XCB_CURRENT_TIME ||
         !earlier(request.time, found->second.answersFrom))) {
        if (request.target == multipleAtom) {
            answered = request.property != XCB_ATOM_NONE &&
                       convertEach(found->second, request.requestor, request.property);
        } else {
            answered = convert(found->second, request.requestor, request.target, property, true);
        }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = answered ? property : xcb_atom_t(XCB_ATOM_NONE);
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
}

bool X11SelectionOwner::convert(const Held& selectionHeld, xcb_window_t requestor,
                                xcb_atom_t target, xcb_atom_t property, bool incrementsAllowed) {
    if (target == targetsAtom) {
        // The offer's own order first, as readers take the first target they know.
        std::vector<xcb_atom_t> list;
        for (const Entry& entry : selectionHeld.entries) {
            list.push_back(entry.target);
        }
        list.insert(list.end(), {targetsAtom, timestampAtom, multipleAtom});
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM,
                            32, std::uint32_t(list.size()), list.data());
        return true;
    }
    if (target == timestampAtom) {
        const std::uint32_t time = selectionHeld.time;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property,
                            XCB_ATOM_INTEGER, 32, 1, &time);
        return true;
    }
    const auto entry = std::find_if(selectionHeld.entries.cbegin(), selectionHeld.entries.cend(),
                                    [target](const Entry& each) { return each.target == target; });
    if (entry == selectionHeld.entries.cend()) {
        return false;
    }
    if (entry->bytes.size() <= incrementBytes) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, entry->type, 8,
                            std::uint32_t(entry->bytes.size()), entry->bytes.constData());
        return true;
    }
    if (!incrementsAllowed || entry->bytes.size() > qsizetype(UINT32_MAX)) {
        return false;
    }
    // ICCCM INCR: the size first; each deletion of the property by the requestor asks for the
    // next piece, and an empty piece ends the answer. Watched before the requestor can delete.
    std::erase_if(transfers, [&](const Transfer& transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
    watchRequestor(requestor, true);
    const auto size = std::uint32_t(entry->bytes.size());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, incrAtom, 32, 1,
                        &size);
    transfers.push_back(
        {requestor, property, entry->type, entry->bytes, 0, Clock::now() + transferPatience});
    return true;
}

bool X11SelectionOwner::convertEach(const Held& selectionHeld, xcb_window_t requestor,
                                    xcb_atom_t property) {
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, requestor, property, XCB_ATOM_ANY, 0, maxMultipleWords),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) <= 0) {
        return false;
    }
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    std::vector<xcb_atom_t> pairs(values, values + xcb_get_property_value_length(reply.get()) / 4);
    pairs.resize(pairs.size() / 2 * 2);
    for (std::size_t i = 0; i < pairs.size(); i += 2) {
        // A piece that cannot be written in one go is refused here: its pair says so.
        const bool converted = pairs[i] != multipleAtom && pairs[i + 1] != XCB_ATOM_NONE &&
                               convert(selectionHeld, requestor, pairs[i], pairs[i + 1], false);
        if (!converted) {
            pairs[i + 1] = XCB_ATOM_NONE;
        }
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, atomPairAtom, 32,
                        std::uint32_t(pairs.size()), pairs.data());
    return true;
}

void X11SelectionOwner::continueTransfer(xcb_window_t requestor, xcb_atom_t property) {
    const auto transfer =
        std::find_if(transfers.begin(), transfers.end(), [&](const Transfer& each) {
            return each.requestor == requestor && each.property == property;
        });
    if (transfer == transfers.end()) {
        return;
    }
    const QByteArrayView piece =
        QByteArrayView(transfer->bytes)
            .sliced(transfer->sent)
            .first(std::min(incrementBytes, transfer->bytes.size() - transfer->sent));
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, requestor, property, transfer->type, 8,
                        std::uint32_t(piece.size()), piece.data());
    transfer->sent += piece.size();
    transfer->deadline = Clock::now() + transferPatience;
    if (piece.isEmpty()) {
        transfers.erase(transfer);
        watchRequestor(requestor, false);
    }
}

void X11SelectionOwner::dropExpiredTransfers() {
    const Clock::time_point now = Clock::now();
    std::vector<xcb_window_t> dropped;
    std::erase_if(transfers, [&](const Transfer& transfer) {
        if (transfer.deadline > now) {
            return false;
        }
        dropped.push_back(transfer.requestor);
        return true;
    });
    for (const xcb_window_t requestor : dropped) {
        watchRequestor(requestor, false);
    }
}

void X11SelectionOwner::watchRequestor(xcb_window_t requestor, bool watching) {
    const bool stillWatched =
        std::any_of(transfers.cbegin(), transfers.cend(),
                    [requestor](const Transfer& each) { return each.requestor == requestor; });
    if (!watching && stillWatched) {
        return;
    }
    const std::uint32_t mask = watching ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(connection, requestor, XCB_CW_EVENT_MASK, &mask);
}

} // namespace brindlo
