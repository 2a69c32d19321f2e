#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace brindlo {

/// A settings domain holding one value per key: data values and Booleans. The real one and an
/// in-memory one live in the platform module; the core only needs this much of it.
class UserDefaults {
public:
    UserDefaults() = default;
    virtual ~UserDefaults() = default;
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    /// The data value under the key; nothing when there is none or it is not data.
    virtual std::optional<QByteArray> data(const QString& key) const = 0;
    virtual void setData(const QByteArray& value, const QString& key) = 0;
    /// The Boolean under the key; false when there is none or it is not a Boolean.
    virtual bool boolean(const QString& key) const = 0;
    virtual void setBoolean(bool value, const QString& key) = 0;
};

} // namespace brindlo
