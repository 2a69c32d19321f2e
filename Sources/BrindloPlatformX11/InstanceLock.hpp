#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace brindlo {

/// One running Brindlo per user and X server: an exclusive lock on a file in a folder of the
/// user's alone. The kernel drops the lock when the process ends, however it ends.
class InstanceLock final {
public:
    /// The folder for the lock and its request socket, one nobody else can make first or enter,
    /// the same for every start of one user whatever $XDG_RUNTIME_DIR says: /run/user/<uid> when
    /// it is this user's alone, else "brindlo" in the user's cache folder, made or repaired by
    /// makePrivateFolder(). None when no such folder can be had; `error` then says why.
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
    /// The lock file of the current display in the runtime folder; none as for runtimeFolder().
    static std::optional<QString> defaultPath(QString* error = nullptr);
    /// The lock, or nothing when another process holds it or the file cannot be opened;
    /// `error` then says which.
    static std::unique_ptr<InstanceLock> acquire(const QString& path, QString* error = nullptr);

    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    explicit InstanceLock(int descriptor) : descriptor(descriptor) {}

    int descriptor;
};

} // namespace brindlo
