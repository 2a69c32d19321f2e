// Stored settings are outside input: any bytes may sit under the settings key.
#include "BrindloCore/Preferences.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Random bytes seldom make a JSON object with all sixteen keys, so most inputs instead change
// one key of the stored defaults: removed, or set to whatever JSON the rest of the input holds.
QByteArray settingsText(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size < 2 || data[0] % 4 == 0) {
        return bytes;
    }
    QJsonObject object =
        QJsonDocument::fromJson(*brindlo::Preferences::defaults().encode()).object();
    const QStringList keys = object.keys();
    const QString key = keys[data[1] % keys.size()];
    const QByteArray payload = bytes.mid(2);
    if (data[0] % 4 == 1) {
        object.remove(key);
        object.insert(QString::fromUtf8(payload), true); // extra keys are ignored
    } else {
        const QJsonArray values = QJsonDocument::fromJson("[" + payload + "]").array();
        if (data[0] % 4 == 2) {
            object.insert(key, values);
        } else {
            object.insert(key,
                          values.isEmpty() ? QJsonValue(QString::fromUtf8(payload)) : values[0]);
        }
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<brindlo::Preferences> decoded =
        brindlo::Preferences::decode(settingsText(data, size));
    if (decoded) {
        // The limit every copy is read under is always one the reader can use.
        if (decoded->maxItemBytes < brindlo::Preferences::maxItemBytesRange.lowerBound ||
            decoded->maxItemBytes > brindlo::Preferences::maxItemBytesRange.upperBound) {
            std::abort();
        }
        // What decodes must survive being saved and read back unchanged.
        const std::optional<QByteArray> saved = decoded->encode();
        const std::optional<brindlo::Preferences> again =
            saved ? brindlo::Preferences::decode(*saved) : std::nullopt;
        if (!again || !(*again == *decoded)) {
            std::abort();
        }
    }
    return 0;
}
