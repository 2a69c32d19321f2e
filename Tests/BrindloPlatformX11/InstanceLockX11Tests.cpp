// The instance selection on a real X server, over Qt's connection as Brindlo uses it, against
// another client that owns it the way a running Brindlo's does.
#include "BrindloPlatformX11/InstanceLock.hpp"
#include "BrindloPlatformX11/QtX11Connection.hpp"
#include "BrindloPlatformX11/X11WindowProperty.hpp"
#include "BrindloPlatformX11/XcbReply.hpp"
#include "Support/Patience.hpp"

#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace brindlo {
namespace {

/// Another client on a connection of its own that owns the selection until it disconnects.
class OtherOwner final {
public:
    OtherOwner() : connection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t selection =
            X11WindowProperty::atom(connection, InstanceLock::selectionName().constData());
        xcb_set_selection_owner(connection, window, selection, XCB_CURRENT_TIME);
        const XcbReply<xcb_get_input_focus_reply_t> done(
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    /// As when the process ends, however it ends: the server lets its selections go.
    ~OtherOwner() { xcb_disconnect(connection); }
    OtherOwner(const OtherOwner&) = delete;
    OtherOwner& operator=(const OtherOwner&) = delete;

    xcb_connection_t* const connection;
    xcb_window_t window = XCB_WINDOW_NONE;
};

std::unique_ptr<InstanceLock> acquireWithin(int timeoutMs) {
    std::unique_ptr<InstanceLock> lock;
    (void)QTest::qWaitFor(
        [&] { return (lock = InstanceLock::acquire(qtX11Connection())) != nullptr; }, timeoutMs);
    return lock;
}

} // namespace

TEST(InstanceLockX11Test, OneOwnerPerUserUntilItGoesHoweverItGoes) {
    xcb_connection_t* connection = qtX11Connection();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(InstanceLock::selectionName(),
              "_BRINDLO_INSTANCE_U" + QByteArray::number(::getuid()));

    auto first = InstanceLock::acquire(connection);
    ASSERT_NE(first, nullptr);
    xcb_window_t owner = XCB_WINDOW_NONE;
    QString error;
    EXPECT_EQ(InstanceLock::acquire(connection, &owner, &error), nullptr);
    EXPECT_EQ(error, "Brindlo is already running");
    EXPECT_NE(owner, xcb_window_t(XCB_WINDOW_NONE));
    first.reset();
    EXPECT_NE(InstanceLock::acquire(connection), nullptr);

    // Another process's claim holds until its connection ends, as when it crashes.
    auto other = std::make_unique<OtherOwner>();
    EXPECT_EQ(InstanceLock::acquire(connection, &owner), nullptr);
    EXPECT_EQ(owner, other->window);
    other.reset();
    EXPECT_NE(acquireWithin(test::patienceMs), nullptr);
}

TEST(InstanceLockX11Test, TheOwnerSaysWhereASecondStartCanAskIt) {
    xcb_connection_t* connection = qtX11Connection();
    auto lock = InstanceLock::acquire(connection);
    ASSERT_NE(lock, nullptr);
    xcb_window_t owner = XCB_WINDOW_NONE;
    ASSERT_EQ(InstanceLock::acquire(connection, &owner), nullptr);
    using Kind = InstanceLock::Channel::Kind;
    const auto look = [&](int waitMs = 0) {
        return InstanceLock::channelOf(connection, owner, std::chrono::milliseconds(waitMs));
    };

    // Still starting: nothing said within the wait.
    EXPECT_EQ(look(100).kind, Kind::unknown);
    const QString path = QStringLiteral("/run/somewhere/dev.brindlo.Brindlo-0.socket");
    lock->publishChannel(path);
    const InstanceLock::Channel listening = look();
    EXPECT_EQ(listening.kind, Kind::listening);
    EXPECT_EQ(listening.path, path);
    lock->publishChannel({});
    EXPECT_EQ(look().kind, Kind::unreachable);
    // Its window goes with it: the selection is free again.
    lock.reset();
    EXPECT_EQ(look(test::patienceMs).kind, Kind::gone);
    EXPECT_NE(InstanceLock::acquire(connection), nullptr);
}

} // namespace brindlo
