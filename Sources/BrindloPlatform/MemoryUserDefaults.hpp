#pragma once

#include "BrindloCore/UserDefaults.hpp"

#include <QHash>

#include <variant>

namespace brindlo {

/// User defaults that live and die with the object; for tests and headless runs.
class MemoryUserDefaults final : public UserDefaults {
public:
    using Value = std::variant<QByteArray, bool, QString>;

    std::optional<QByteArray> data(const QString& key) const override;
    void setData(const QByteArray& value, const QString& key) override;
    bool boolean(const QString& key) const override;
    void setBoolean(bool value, const QString& key) override;

    /// Stores any value, so tests can plant something that is not data.
    void setValue(Value value, const QString& key) { values.insert(key, std::move(value)); }
    bool contains(const QString& key) const { return values.contains(key); }
    /// How many writes have happened.
    int writeCount() const { return writes; }

private:
    QHash<QString, Value> values;
    int writes = 0;
};

} // namespace brindlo
