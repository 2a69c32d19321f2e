#pragma once

#include <QByteArray>
#include <QString>

#include <xcb/xcb.h>

#include <chrono>
#include <memory>
#include <optional>

namespace brindlo {

/// One running Brindlo per user and X server: a selection named after the user, owned by a
/// window of the running one, as X11 managers own theirs. The server decides, so no spelling of
/// the display's address and no environment variable makes a second one, and it lets the
/// selection go when the owner's connection ends, however the process ends. The owner publishes
/// on its window where a second start can reach it. Main thread only, on Qt's connection.
class InstanceLock final {
public:
    /// The selection: "_BRINDLO_INSTANCE_U<uid>".
    static QByteArray selectionName();

    /// Claims the selection on `connection` (Qt's, whose events this waits on for a server
    /// time). Nothing when another client owns it or the server cannot be asked; `error` then
    /// says which, and `owner` is set to the owner's window in the first case.
    static std::unique_ptr<InstanceLock>
    acquire(xcb_connection_t* connection, xcb_window_t* owner = nullptr, QString* error = nullptr);

    /// What the owner of the selection published of its socket.
    struct Channel {
        enum class Kind {
            listening,   // at `path`
            unreachable, // it has no socket
            gone,        // the owner ended: the selection may be free again
            unknown,     // not published within the time
        };
        Kind kind = Kind::unknown;
        QString path;
    };
    /// Waits up to `timeout` for the window `owner` to say where its socket is (it may still be
    /// starting).
    static Channel channelOf(xcb_connection_t* connection, xcb_window_t owner,
                             std::chrono::milliseconds timeout);

    /// Tells a second start where to ask; an empty path says that it cannot ask.
    void publishChannel(const QString& socketPath);

    /// The folder for the request socket, one nobody else can make first or enter: /run/user/<uid>
    /// when it is this user's alone, else "brindlo" in the user's cache folder, made or repaired
    /// by makePrivateFolder(). None when no such folder can be had; `error` then says why.
    static std::optional<QString> runtimeFolder(QString* error = nullptr);
    /// Makes `path` a folder of this user's alone: made (mode 0700) when missing, its mode
    /// narrowed to 0700 when it is this user's own folder. Refused, with `error` saying why, when
    /// it is a link, not a folder, or another user's.
    static bool makePrivateFolder(const QString& path, QString* error = nullptr);
    /// "dev.brindlo.Brindlo-<display>" for the X server $DISPLAY reaches: every spelling of the
    /// local machine (none, "unix", "localhost", a loopback address, this host's name) is the
    /// same server, and the screen does not count, so ":0", "localhost:0.1" and "127.0.0.1:0"
    /// are one name. Another host's server keeps its host: "dev.brindlo.Brindlo-<host>_<n>".
    /// Without a display, "dev.brindlo.Brindlo".
    static QString instanceName(const QString& display);
    /// The request socket of the current display in the runtime folder; none as for
    /// runtimeFolder().
    static std::optional<QString> socketPath(QString* error = nullptr);

    /// Gives the selection up (the window that owns it goes).
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    InstanceLock(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t channelProperty)
        : connection(connection), window(window), channelProperty(channelProperty) {}

    xcb_connection_t* connection;
    xcb_window_t window;
    xcb_atom_t channelProperty;
};

} // namespace brindlo
