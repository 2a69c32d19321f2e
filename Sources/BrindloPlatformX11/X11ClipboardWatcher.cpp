#include "BrindloPlatformX11/X11ClipboardWatcher.hpp"

#include "BrindloPlatformX11/X11Display.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"

#include <xcb/xfixes.h>

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSocketNotifier>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>

namespace brindlo {

namespace {

using Clock = std::chrono::steady_clock;

// A target list is a few dozen atoms; these bounds only stop a hostile owner.
constexpr qsizetype maxTargetBytes = 64 * 1024;
constexpr qsizetype maxKnownNames = 4096;
// Room set aside for an incremental answer that does not announce its size.
constexpr qsizetype maxReservedBytes = 64 * 1024 * 1024;
// How long an owner that was replaced gets to answer what it was asked before: it answers at
// once, unless it quit.
constexpr std::chrono::milliseconds replacedOwnerGrace(50);

// Whether the server handled request `sequence` after the event that carries `eventSequence`
// (the number of the last request it had handled then); the numbers wrap.
bool handledAfter(std::uint32_t sequence, std::uint32_t eventSequence) {
    return std::int32_t(sequence - eventSequence) > 0;
}

} // namespace

X11ClipboardWatcher::X11ClipboardWatcher(bool notifies) {
    wakeDescriptor = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const xcb_screen_t* const screen = connectToDisplay(connection);
    if (!screen) {
        return;
    }
    const xcb_extension_t* xfixes = &xcb_xfixes_id;
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, const_cast<xcb_extension_t*>(xfixes));
    if (!extension || !extension->present) {
        return;
    }
    // Everything is asked at once and the answers collected after: a few round trips, not one
    // per atom, before the first copy can be read. Selection input is refused until the client
    // has said which XFixes version it speaks.
    const xcb_xfixes_query_version_cookie_t askedVersion =
        xcb_xfixes_query_version(connection, 5, 0);
    constexpr std::size_t namedAtoms = 4;
    std::array<xcb_intern_atom_cookie_t, namedAtoms + std::tuple_size_v<decltype(replySlots)>>
        askedAtoms{};
    const char* const names[namedAtoms] = {"CLIPBOARD", "TARGETS", "INCR", "_BRINDLO_TIME"};
    for (std::size_t i = 0; i < askedAtoms.size(); ++i) {
        const QByteArray slotName =
            i < namedAtoms ? QByteArray(names[i])
                           : "_BRINDLO_TARGETS_" + QByteArray::number(qulonglong(i - namedAtoms));
        askedAtoms[i] = X11WindowProperty::askAtom(connection, slotName.constData());
    }
    const XcbReply<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(connection, askedVersion, nullptr));
    std::array<xcb_atom_t, askedAtoms.size()> found{};
    for (std::size_t i = 0; i < askedAtoms.size(); ++i) {
        found[i] = X11WindowProperty::takeAtom(connection, askedAtoms[i]);
    }
    if (!version) {
        return;
    }
    selectionNotifyEvent = extension->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    clipboard = found[0];
    targetsAtom = found[1];
    incrAtom = found[2];
    timeAtom = found[3];
    for (std::size_t i = 0; i < replySlots.size(); ++i) {
        replySlots[i].property = found[namedAtoms + i];
    }

    root = screen->root;
    window = xcb_generate_id(connection);
    // Property changes on it tell when the next piece of a large answer is there.
    const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      &eventMask);

    const xcb_void_cookie_t selected = xcb_xfixes_select_selection_input_checked(
        connection, window, clipboard,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    const xcb_get_selection_owner_cookie_t askedOwner =
        xcb_get_selection_owner(connection, clipboard);
    const XcbReply<xcb_generic_error_t> error(xcb_request_check(connection, selected));
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, askedOwner, nullptr));
    if (error) {
        return;
    }
    currentOwner = owner ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    connected = true;

    if (notifies && QCoreApplication::instance()) {
        notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                     QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
    }
}

X11ClipboardWatcher::~X11ClipboardWatcher() {
    notifier.reset();
    // xcb_connect never returns null; a failed connection is released the same way.
    xcb_disconnect(connection);
    if (wakeDescriptor >= 0) {
        ::close(wakeDescriptor);
    }
}

void X11ClipboardWatcher::interrupt() {
    interrupted = true;
    if (wakeDescriptor >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeDescriptor, &one, sizeof one);
    }
}

std::int64_t X11ClipboardWatcher::changeCount() {
    drain();
    return count;
}

xcb_window_t X11ClipboardWatcher::owner() {
    drain();
    return currentOwner;
}

X11ClipboardWatcher::State X11ClipboardWatcher::state() {
    drain();
    return {count, currentOwner, vanished, ownedSince};
}

void X11ClipboardWatcher::sync() {
    if (!connected) {
        return;
    }
    // Events the server generated before it answers come before the answer on this connection.
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    drain();
}

xcb_window_t X11ClipboardWatcher::ownerNow() {
    if (!connected) {
        return XCB_WINDOW_NONE;
    }
    const XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, clipboard), nullptr));
    // Waiting for the reply may have queued events the socket notifier will not see again.
    drain();
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

xcb_timestamp_t X11ClipboardWatcher::serverTime() {
    if (!connected) {
        return XCB_CURRENT_TIME;
    }
    // Appending nothing to a property still changes it, and the notification carries the time.
    propertyTime.reset();
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, timeAtom, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(connection);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(1);
    while (connected && !propertyTime && Clock::now() < deadline) {
        wait(deadline);
        drain();
    }
    return propertyTime.value_or(XCB_CURRENT_TIME);
}

X11ClipboardWatcher::Targets X11ClipboardWatcher::fetchTargets(std::int64_t change,
                                                               Clock::time_point deadline) {
    Targets targets = targetsOf(convert(change, targetsAtom, deadline, maxTargetBytes));
    // Replies waited for may have queued events the socket notifier will not see again.
    drain();
    return targets;
}

X11ClipboardWatcher::Targets X11ClipboardWatcher::targetsOf(const Data& answer) {
    if (answer.outcome != Outcome::answered) {
        return {answer.outcome == Outcome::tooLarge ? Outcome::refused : answer.outcome, {}};
    }
    if (answer.type != XCB_ATOM_ATOM && answer.type != targetsAtom) {
        return {Outcome::refused, {}};
    }
    std::vector<xcb_atom_t> list;
    const qsizetype length = answer.bytes.size() / qsizetype(sizeof(xcb_atom_t));
    list.reserve(length);
    for (qsizetype i = 0; i < length; ++i) {
        xcb_atom_t atom = XCB_ATOM_NONE;
        std::memcpy(&atom, answer.bytes.constData() + i * sizeof atom, sizeof atom);
        if (atom != XCB_ATOM_NONE) {
            list.push_back(atom);
        }
    }
    return {Outcome::answered, atomNames(list)};
}

X11ClipboardWatcher::Data X11ClipboardWatcher::fetchData(std::int64_t change, const QString& target,
                                                         Clock::time_point deadline,
                                                         qsizetype maxBytes) {
    const xcb_atom_t atom = internedAtom(target);
    if (atom == XCB_ATOM_NONE) {
        return {Outcome::refused, {}, XCB_ATOM_NONE};
    }
    Data answer =
        convert(change, atom, deadline, std::clamp<qsizetype>(maxBytes, 0, maxTransferBytes));
    drain();
    return answer;
}

xcb_atom_t X11ClipboardWatcher::takeProperty() {
    // The least recently used free property, passing over those of abandoned requests while
    // others are free.
    Slot* chosen = nullptr;
    for (Slot& slot : replySlots) {
        if (std::any_of(requests.cbegin(), requests.cend(), [&](const Request& request) {
                return request.property == slot.property;
            })) {
            continue;
        }
        if (!chosen || (chosen->abandoned && !slot.abandoned) ||
            (chosen->abandoned == slot.abandoned && slot.lastUse < chosen->lastUse)) {
            chosen = &slot;
        }
    }
    if (!chosen) {
        return XCB_ATOM_NONE;
    }
    chosen->lastUse = ++uses;
    chosen->abandoned = false;
    return chosen->property;
}

X11ClipboardWatcher::Request* X11ClipboardWatcher::send(xcb_atom_t target) {
    const xcb_atom_t property = takeProperty();
    if (property == XCB_ATOM_NONE) {
        return nullptr;
    }
    // Nothing may be left of an earlier answer in this property.
    xcb_delete_property(connection, window, property);
    // Dated when the owner of the change counted took the selection: an owner that took it since,
    // before this connection heard of it, refuses the request (ICCCM) instead of answering it
    // with its own copy, which may be a concealed one that is asked for nothing but its targets.
    const xcb_void_cookie_t sent =
        xcb_convert_selection(connection, window, clipboard, target, property, ownedSince);
    requests.push_back({target, property, count, currentOwner, sent.sequence});
    return &requests.back();
}

void X11ClipboardWatcher::forget(xcb_atom_t property, bool complete) {
    const auto request =
        std::find_if(requests.begin(), requests.end(),
                     [property](const Request& each) { return each.property == property; });
    if (request == requests.end()) {
        return;
    }
    requests.erase(request);
    if (!complete) {
        abandon(property);
    }
}

void X11ClipboardWatcher::abandon(xcb_atom_t property) {
    // The owner may still write to the property: keep it out of turn for now.
    for (Slot& slot : replySlots) {
        slot.abandoned = slot.abandoned || slot.property == property;
    }
}

void X11ClipboardWatcher::forgetEarlierChanges() {
    const std::int64_t oldest = keptChange ? std::min(*keptChange, count) : count;
    std::vector<xcb_atom_t> stale;
    for (const Request& request : requests) {
        if (request.change < oldest) {
            stale.push_back(request.property);
        }
    }
    for (const xcb_atom_t property : stale) {
        forget(property, false);
    }
}

void X11ClipboardWatcher::prefetchTargets() {
    prefetch({QStringLiteral("TARGETS")});
}

void X11ClipboardWatcher::prefetch(const QStringList& targets) {
    if (converting && converting != keptChange) {
        return; // the conversion awaited decides what its answers are worth
    }
    drain();
    if (!connected || currentOwner == XCB_WINDOW_NONE) {
        return;
    }
    forgetEarlierChanges();
    bool sent = false;
    for (const QString& name : targets) {
        const xcb_atom_t target = internedAtom(name);
        const bool asked =
            std::any_of(requests.cbegin(), requests.cend(), [this, target](const Request& request) {
                return request.target == target && request.change == count;
            });
        // One property stays free for a request nobody asked for ahead.
        if (target == XCB_ATOM_NONE || asked || requests.size() + 1 >= replySlots.size()) {
            continue;
        }
        sent = send(target) != nullptr || sent;
    }
    if (sent) {
        xcb_flush(connection);
    }
}

X11ClipboardWatcher::Request* X11ClipboardWatcher::request(xcb_atom_t property) {
    const auto found =
        std::find_if(requests.begin(), requests.end(),
                     [property](const Request& each) { return each.property == property; });
    return found == requests.end() ? nullptr : &*found;
}

X11ClipboardWatcher::Data X11ClipboardWatcher::convert(std::int64_t change, xcb_atom_t target,
                                                       Clock::time_point deadline,
                                                       qsizetype maxBytes) {
    converting = change;
    const auto done = qScopeGuard([this] { converting.reset(); });
    drain();
    if (!connected) {
        return {Outcome::refused, {}, XCB_ATOM_NONE};
    }
    forgetEarlierChanges();
    // A request sent ahead for this change is answered already, or on its way.
    const auto ahead =
        std::find_if(requests.cbegin(), requests.cend(), [target, change](const Request& request) {
            return request.target == target && request.change == change;
        });
    const Request* sent = nullptr;
    if (ahead != requests.cend()) {
        sent = &*ahead;
    } else if (count != change) {
        // Its owner was replaced: the new one is asked nothing meant for the old.
        return {Outcome::superseded, {}, XCB_ATOM_NONE};
    } else if (currentOwner != XCB_WINDOW_NONE) {
        sent = send(target);
    }
    if (!sent) {
        return {Outcome::refused, {}, XCB_ATOM_NONE};
    }
    xcb_flush(connection);
    const xcb_atom_t property = sent->property;
    awaitedProperty = property;
    incrementArrived = false;

    bool complete = false;
    const auto finish = [&](Outcome outcome, QByteArray bytes = {}, xcb_atom_t type = XCB_ATOM_NONE,
                            std::int64_t size = 0) {
        awaitedProperty = XCB_ATOM_NONE;
        // Forgotten already once answered; an unfinished transfer still leaves its property
        // out of turn.
        forget(property, complete);
        if (!complete) {
            abandon(property);
        }
        return Data{outcome, std::move(bytes), type, size};
    };
    // A request the server handed the old owner is answered by it, also after a newer owner
    // came; one handed to the newer owner is moot.
    std::optional<Clock::time_point> replacedAt;
    Outcome outcome = waitFor(
        deadline,
        [this, property, change] {
            const Request* awaited = request(property);
            return awaited && awaited->answered && awaited->change == change;
        },
        [this, property, change, &replacedAt]() -> std::optional<Clock::time_point> {
            const Request* awaited = request(property);
            if (!awaited || awaited->change != change) {
                return Clock::time_point::min();
            }
            if (count == change) {
                return std::nullopt;
            }
            if (!replacedAt) {
                replacedAt = Clock::now();
            }
            return *replacedAt + replacedOwnerGrace;
        });
    if (outcome != Outcome::answered) {
        return finish(outcome);
    }
    if (request(property)->ownerClaimedAgain) {
        // Whether the owner answered from the copy asked or from its newer one cannot be told:
        // nothing of it is taken, the newer copy's targets are read first.
        return finish(Outcome::superseded);
    }
    const xcb_atom_t answerProperty = request(property)->answerProperty;
    // Answered: whatever follows is this conversion's own.
    forget(property, true);
    if (answerProperty == XCB_ATOM_NONE) {
        complete = true;
        return finish(Outcome::refused);
    }

    // Reading with delete=1 removes the property, which also asks an incremental owner for its
    // next piece; one byte more than the caller takes tells that the data is longer.
    const auto take = [this, property](qsizetype limit) {
        const auto words = std::uint32_t(std::min<qsizetype>(limit / 4 + 1, maxTransferBytes / 4));
        return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
            connection, xcb_get_property(connection, 1, window, property, XCB_ATOM_ANY, 0, words),
            nullptr));
    };
    const auto value = [](const xcb_get_property_reply_t* reply) {
        return QByteArrayView(static_cast<const char*>(xcb_get_property_value(reply)),
                              std::max(0, xcb_get_property_value_length(reply)));
    };
    const XcbReply<xcb_get_property_reply_t> first = take(maxBytes);
    if (!first || xcb_get_property_value_length(first.get()) < 0) {
        return finish(Outcome::refused);
    }
    if (first->type != incrAtom) {
        const std::int64_t size = value(first.get()).size() + std::int64_t(first->bytes_after);
        complete = first->bytes_after == 0;
        if (size > maxBytes) {
            // The rest stays in the server; nothing more of it is read.
            xcb_delete_property(connection, window, property);
            xcb_flush(connection);
            complete = true;
            return finish(Outcome::tooLarge, {}, first->type, size);
        }
        return finish(Outcome::answered, value(first.get()).toByteArray(), first->type);
    }

    // An incremental answer: each piece replaces the property; an empty one ends it. The INCR
    // value is a lower bound of the size: beyond the limit nothing is received at all. Room for
    // the whole limit at once (address space; pages count once written) spares the copies of
    // growing, which would hold the data twice.
    QByteArray bytes;
    qsizetype announced = 0;
    if (const QByteArrayView announcement = value(first.get()); announcement.size() >= 4) {
        std::uint32_t lowerBound = 0;
        std::memcpy(&lowerBound, announcement.data(), sizeof lowerBound);
        if (std::int64_t(lowerBound) > maxBytes) {
            return finish(Outcome::tooLarge, {}, XCB_ATOM_NONE, lowerBound);
        }
        announced = qsizetype(lowerBound);
    }
    bytes.reserve(std::max(announced, std::min(maxBytes, maxReservedBytes)));
    xcb_atom_t type = XCB_ATOM_NONE;
    while (true) {
        incrementArrived = false;
        // The pieces of a large answer stop mattering once a newer owner came.
        outcome = waitFor(
            deadline, [this] { return incrementArrived; },
            [this, change]() -> std::optional<Clock::time_point> {
                return count == change ? std::nullopt : std::optional(Clock::time_point::min());
            });
        if (outcome != Outcome::answered) {
            return finish(outcome);
        }
        const XcbReply<xcb_get_property_reply_t> piece = take(maxBytes - bytes.size());
        if (!piece || xcb_get_property_value_length(piece.get()) < 0) {
            return finish(Outcome::refused);
        }
        const QByteArrayView pieceBytes = value(piece.get());
        if (pieceBytes.isEmpty() && piece->bytes_after == 0) {
            complete = true;
            if (bytes.capacity() - bytes.size() > 1024 * 1024) {
                bytes.squeeze();
            }
            return finish(Outcome::answered, std::move(bytes), type);
        }
        const std::int64_t size =
            bytes.size() + pieceBytes.size() + std::int64_t(piece->bytes_after);
        if (size > maxBytes) {
            // Stop here: the owner waits for a deletion that never comes.
            return finish(Outcome::tooLarge, {}, piece->type, size);
        }
        type = piece->type;
        bytes.append(pieceBytes);
    }
}

X11ClipboardWatcher::Outcome
X11ClipboardWatcher::waitFor(Clock::time_point deadline, const std::function<bool()>& done,
                             const std::function<std::optional<Clock::time_point>()>& mootAt) {
    while (true) {
        drain();
        if (done()) {
            return Outcome::answered;
        }
        const std::optional<Clock::time_point> moot = mootAt();
        const Clock::time_point now = Clock::now();
        if (moot && now >= *moot) {
            return Outcome::superseded;
        }
        if (!connected || interrupted) {
            return Outcome::refused;
        }
        if (now >= deadline) {
            return Outcome::timedOut;
        }
        wait(moot ? std::min(deadline, *moot) : deadline);
    }
}

void X11ClipboardWatcher::wait(Clock::time_point deadline) {
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) {
        return;
    }
    std::array<pollfd, 2> descriptors{
        {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wakeDescriptor, POLLIN, 0}}};
    ::poll(descriptors.data(), wakeDescriptor >= 0 ? 2 : 1, static_cast<int>(remaining.count()));
}

void X11ClipboardWatcher::drain() {
    if (!connected) {
        return;
    }
    // What xcb holds already, then one read of the socket: each further event comes from xcb's
    // queue, not from another read (a system call) of the socket.
    const auto handleQueued = [this] {
        while (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection)}) {
            handle(event.get());
        }
    };
    handleQueued();
    if (const XcbReply<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
        handle(event.get());
        handleQueued();
    }
    if (xcb_connection_has_error(connection)) {
        // The server went away: nothing owns anything any more.
        connected = false;
        currentOwner = XCB_WINDOW_NONE;
        notifier.reset();
    }
    if (changeToReport) {
        changeToReport = false;
        if (onChange) {
            onChange();
        }
    }
}

void X11ClipboardWatcher::handle(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == selectionNotifyEvent) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == clipboard) {
            ++count;
            // A request the server handled after this news went to the new owner.
            for (Request& request : requests) {
                if (request.answered) {
                    continue;
                }
                if (handledAfter(request.sequence, event->full_sequence)) {
                    request.change = count;
                    request.owner = notify->owner;
                } else if (notify->owner != XCB_WINDOW_NONE && request.owner == notify->owner) {
                    // The server handed the request to the owner's earlier copy; an owner
                    // sends the news of its claim before any answer it makes from the new
                    // copy, so an answer that comes after this news may be the new copy's.
                    request.ownerClaimedAgain = true;
                }
            }
            currentOwner = notify->owner;
            ownedSince = notify->selection_timestamp;
            vanished = notify->owner == XCB_WINDOW_NONE &&
                       notify->subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
            changeToReport = true;
        }
        return;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window != window) {
            return;
        }
        if (notify->atom == timeAtom) {
            propertyTime = notify->time;
        } else if (notify->atom == awaitedProperty && notify->state == XCB_PROPERTY_NEW_VALUE) {
            incrementArrived = true;
        }
        return;
    }
    if (type != XCB_SELECTION_NOTIFY) {
        return;
    }
    const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
    if (notify->requestor != window || notify->selection != clipboard) {
        return;
    }
    // Only answers to requests under way count: the same target, and its property or none (a
    // refusal). A late answer to an abandoned request leaves its property alone: its owner may
    // still be sending into it.
    for (Request& request : requests) {
        if (!request.answered && notify->target == request.target &&
            (notify->property == request.property || notify->property == XCB_ATOM_NONE)) {
            request.answered = true;
            request.answerProperty = notify->property;
            break;
        }
    }
}

QStringList X11ClipboardWatcher::atomNames(const std::vector<xcb_atom_t>& atoms) {
    if (names.size() > maxKnownNames) {
        names.clear();
    }
    // Ask for every unknown name at once, then collect the answers: one round trip.
    std::vector<std::pair<xcb_atom_t, xcb_get_atom_name_cookie_t>> requests;
    for (const xcb_atom_t atom : atoms) {
        if (!names.contains(atom) &&
            std::none_of(requests.cbegin(), requests.cend(),
                         [atom](const auto& request) { return request.first == atom; })) {
            requests.emplace_back(atom, xcb_get_atom_name(connection, atom));
        }
    }
    for (const auto& [atom, cookie] : requests) {
        const XcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(connection, cookie, nullptr));
        if (reply) {
            names.insert(atom, QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                   xcb_get_atom_name_name_length(reply.get())));
        }
    }
    QStringList result;
    result.reserve(static_cast<qsizetype>(atoms.size()));
    for (const xcb_atom_t atom : atoms) {
        if (const auto it = names.constFind(atom); it != names.cend()) {
            result.append(*it);
        }
    }
    return result;
}

xcb_atom_t X11ClipboardWatcher::internedAtom(const QString& name) {
    if (const auto it = atoms.constFind(name); it != atoms.cend()) {
        return *it;
    }
    const xcb_atom_t atom = X11WindowProperty::atom(connection, name.toLatin1().constData());
    if (atom != XCB_ATOM_NONE) {
        if (atoms.size() > maxKnownNames) {
            atoms.clear();
        }
        atoms.insert(name, atom);
    }
    return atom;
}

} // namespace brindlo
