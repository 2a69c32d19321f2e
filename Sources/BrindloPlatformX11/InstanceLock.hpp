#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace brindlo {

/// One running Brindlo per user and X display: an exclusive lock on a file in the user's runtime
/// folder. The kernel drops the lock when the process ends, however it ends.
class InstanceLock final {
public:
    /// The folder for the lock and its request socket, the same for every start of one user
    /// whatever the environment says ($XDG_RUNTIME_DIR may differ or be missing): /run/user/<uid>
    /// when it is there, else /tmp/brindlo-<uid>, made for the user alone. None when the folder
    /// is not this user's alone or cannot be made; `error` then says why.
    static std::optional<QString> runtimeFolder(QString* error = nullptr);
    /// "dev.brindlo.Brindlo-<display>" for an X display as $DISPLAY names it (":0", ":0.0" and
    /// "unix:0" are one display); without a display, "dev.brindlo.Brindlo".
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
