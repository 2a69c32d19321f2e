#pragma once

#include <QString>

#include <memory>

namespace brindlo {

/// One running Brindlo per user session: an exclusive lock on a file in the runtime folder. The
/// kernel drops the lock when the process ends, however it ends.
class InstanceLock final {
public:
    /// The lock file: Brindlo's name in $XDG_RUNTIME_DIR.
    static QString defaultPath();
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
