// Database rows are outside input: the file may hold anything, in any storage class. Each input
// becomes one item row and one payload row of arbitrary values in an untyped copy of the schema,
// read back through the store's record mapping and turned into model values.
#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/ItemRecord.hpp"
#include "BrindloStore/PayloadRecord.hpp"
#include "BrindloStore/Sql.hpp"

#include <QUuid>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace brindlo;

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data(data), size(size) {}

    std::uint8_t byte() { return offset < size ? data[offset++] : 0; }

    QByteArray bytes(std::size_t count) {
        count = std::min(count, size - offset);
        QByteArray taken(reinterpret_cast<const char*>(data + offset), qsizetype(count));
        offset += count;
        return taken;
    }

    template <typename T>
    T number() {
        T value{};
        const QByteArray raw = bytes(sizeof(T));
        std::memcpy(&value, raw.constData(), std::size_t(raw.size()));
        return value;
    }

    // Random bytes seldom spell a UUID or a kind, so some choices produce the valid forms.
    SqlValue value() {
        switch (byte() % 8) {
        case 0:
            return nullptr;
        case 1:
            return number<std::int64_t>();
        case 2:
            return number<double>();
        case 3:
            return QString::fromUtf8(bytes(byte()));
        case 4:
            return bytes(byte());
        case 5: {
            const QString text =
                Uuid::canonicalText(QUuid::fromRfc4122(bytes(16).leftJustified(16, '\0')));
            return byte() % 2 ? text : text.toLower();
        }
        case 6: {
            static const char* const kinds[] = {"text",     "richText", "image",
                                                "fileURLs", "Text",     ""};
            return QString(kinds[byte() % 6]);
        }
        default:
            return std::int64_t(byte() % 3);
        }
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t offset = 0;
};

SQLite::Database& database() {
    static SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    static const bool created = [] {
        // No declared types, so no affinity: every value keeps its storage class.
        db.exec(
            "CREATE TABLE item (id, contentHash, kind, createdAt, lastUsedAt, isPinned, pinnedAt, "
            "title, searchText, sourceAppBundleID, sourceAppName, byteSize)");
        db.exec("CREATE TABLE payload (id, itemId, uti, bytes, blobPath)");
        return true;
    }();
    (void)created;
    return db;
}

bool hasNaN(const ClipItem& item) {
    return std::isnan(item.createdAt.secondsSince1970) ||
           std::isnan(item.lastUsedAt.secondsSince1970) ||
           (item.pinnedAt && std::isnan(item.pinnedAt->secondsSince1970));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    SQLite::Database& db = database();
    db.exec("DELETE FROM item");
    db.exec("DELETE FROM payload");

    QList<SqlValue> itemValues;
    for (std::size_t i = 0; i < ItemRecord::columnNames.size(); ++i) {
        itemValues.append(input.value());
    }
    QList<SqlValue> payloadValues;
    for (std::size_t i = 0; i < PayloadRecord::columnNames.size(); ++i) {
        payloadValues.append(input.value());
    }
    Sql::execute(db, Sql::insertStatement<ItemRecord>(), itemValues);
    Sql::execute(db, Sql::insertStatement<PayloadRecord>(), payloadValues);

    for (const ItemRecord& record : Sql::fetchAll<ItemRecord>(db, "SELECT * FROM item")) {
        if (const std::optional<ClipItem> item = record.domainItem()) {
            require(Uuid::canonicalText(item->id) == record.id.toUpper());
            // What the model holds is written back as the same row and read as the same item.
            const ItemRecord again(*item);
            require(again.domainItem().has_value());
            require(hasNaN(*item) || again.domainItem() == item);
            require(again.kind == record.kind && again.title == record.title);
        }
    }
    for (const PayloadRecord& record : Sql::fetchAll<PayloadRecord>(db, "SELECT * FROM payload")) {
        if (const std::optional<ClipPayload> payload = record.domainPayload()) {
            if (record.bytes) {
                require(payload->storage.inlineData() &&
                        *payload->storage.inlineData() == *record.bytes);
            } else {
                require(payload->storage.filePath() &&
                        *payload->storage.filePath() == *record.blobPath);
            }
        } else {
            require(!Uuid::parse(record.id) || !Uuid::parse(record.itemId) ||
                    (!record.bytes && !record.blobPath));
        }
    }
    return 0;
}
