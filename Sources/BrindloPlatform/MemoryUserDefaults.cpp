/*
 * Stores typed values in one hash; each getter answers only when the stored alternative has its
 * type.
 */
#include "BrindloPlatform/MemoryUserDefaults.hpp"

namespace brindlo {

std::optional<QByteArray> MemoryUserDefaults::data(const QString& key) const {
    const auto it = values.constFind(key);
    // A key holding a bool or a string reads as absent, for example after setValue(true, key).
    if (it == values.cend() || !std::holds_alternative<QByteArray>(*it)) {
        return std::nullopt;
    }
    return std::get<QByteArray>(*it);
}

void MemoryUserDefaults::setData(const QByteArray& value, const QString& key) {
    values.insert(key, value);
    // Only setData and setBoolean count writes; setValue does not.
    ++writes;
}

bool MemoryUserDefaults::boolean(const QString& key) const {
    const auto it = values.constFind(key);
    // Missing and non-bool keys read as false.
    return it != values.cend() && std::holds_alternative<bool>(*it) && std::get<bool>(*it);
}

void MemoryUserDefaults::setBoolean(bool value, const QString& key) {
    values.insert(key, value);
    ++writes;
}

} // namespace brindlo
