/*
 * Tests ItemRecord and PayloadRecord, the row forms of ClipItem and ClipPayload. Conversion to and
 * from domain values is checked first without a database, then round trips through a migrated
 * database using Sql::insert, Sql::update, Sql::fetchAll and RecordQuery. The fixture opens a pool
 * on a temporary file and applies DatabaseSchema's migrations before each test, and its write
 * helper blocks until the write finishes, returning the work's result. Domain conversion yields an
 * empty optional when an id is not a UUID, a kind is unknown, or a payload has neither bytes nor a
 * path.
 */
#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/DatabasePool.hpp"
#include "BrindloStore/DatabaseSchema.hpp"
#include "BrindloStore/ItemRecord.hpp"
#include "BrindloStore/PayloadRecord.hpp"
#include "BrindloStore/RecordQuery.hpp"
#include "BrindloStore/Sql.hpp"

#include "BrindloStore/StoreTestSupport.hpp"

#include <QTemporaryDir>

#include "Support/Await.hpp"

#include <gtest/gtest.h>

using namespace brindlo;
using brindlo::storetest::hashedItem;

namespace {

const QString itemID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
const QString payloadID = "0E984725-C51C-4BF4-9960-E1C80E27ABA0";

// Fills only id, contentHash, kind and title; every other field keeps its default.
ItemRecord validRecord() {
    ItemRecord record;
    record.id = itemID;
    record.contentHash = "hash";
    record.kind = "image";
    record.title = "Title";
    return record;
}

class RecordsInDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        pool = std::make_unique<DatabasePool>(folder.filePath("brindlo.sqlite"),
                                              DatabasePool::Configuration{});
        DatabaseSchema::migrator().migrate(*pool);
    }

    template <typename Work>
    auto write(Work work) {
        return test::await(pool->write(std::move(work)));
    }

    QTemporaryDir folder;
    std::unique_ptr<DatabasePool> pool;
};

} // namespace

TEST(ItemRecordTest, DomainItemNeedsUuidAndKnownKind) {
    struct Case {
        QString id;
        QString kind;
        bool valid;
    };
    const Case cases[] = {
        {itemID, "image", true},
        {itemID.toLower(), "fileURLs", true}, // parsing ignores letter case
        {"not-a-uuid", "text", false},
        {"{" + itemID + "}", "text", false},
        {"", "text", false},
        {itemID, "Text", false}, // raw strings compare exactly
        {itemID, "", false},
        {itemID, "video", false},
    };
    // Each case changes just the id and kind of an otherwise valid record, so a failure points at
    // those two fields.
    for (const Case& c : cases) {
        ItemRecord record = validRecord();
        record.id = c.id;
        record.kind = c.kind;
        EXPECT_EQ(record.domainItem().has_value(), c.valid)
            << c.id.toStdString() << " " << c.kind.toStdString();
    }
}

TEST(ItemRecordTest, ConvertsBothWays) {
    // The fractional timestamps check that microseconds survive the conversion to the record's
    // fields.
    ClipItem item = hashedItem("abc", 1700000000.123456, 1700000100.654321);
    item.kind = ClipKind::richText;
    item.isPinned = true;
    item.pinnedAt = Timestamp{1700000200.000001};
    item.sourceAppBundleID = "org.example.editor";
    // 2^40 does not fit in 32 bits, so byteSize must be carried as a 64-bit value.
    item.byteSize = 1LL << 40;

    const ItemRecord record(item);
    EXPECT_EQ(record.id, brindlo::Uuid::canonicalText(item.id));
    // The id is stored as canonical uppercase UUID text.
    EXPECT_EQ(record.id, record.id.toUpper());
    EXPECT_EQ(record.kind, "richText");
    EXPECT_EQ(record.createdAt, 1700000000.123456);
    EXPECT_EQ(record.pinnedAt, 1700000200.000001);
    EXPECT_EQ(record.sourceAppName, std::nullopt);
    // Converting the record back gives an item equal to the original, field for field.
    EXPECT_EQ(record.domainItem(), item);
}

TEST(PayloadRecordTest, DomainPayloadByStorage) {
    const QUuid payload = *Uuid::parse(payloadID);
    const QUuid item = *Uuid::parse(itemID);
    struct Case {
        PayloadRecord record;
        std::optional<ClipPayload> expected;
    };
    const Case cases[] = {
        {{payloadID, itemID, "public.html", QByteArray("<b>"), std::nullopt},
         ClipPayload{payload, item, "public.html", PayloadStorage::inlineBytes("<b>")}},
        {{payloadID, itemID, "public.html", QByteArray(""), std::nullopt},
         ClipPayload{payload, item, "public.html", PayloadStorage::inlineBytes("")}},
        {{payloadID, itemID, "public.png", std::nullopt, QString("blobs/x.blob")},
         ClipPayload{payload, item, "public.png", PayloadStorage::file("blobs/x.blob")}},
        // Bytes win over a path; the CHECK constraint keeps such rows out of the table anyway.
        {{payloadID, itemID, "public.png", QByteArray("b"), QString("blobs/x.blob")},
         ClipPayload{payload, item, "public.png", PayloadStorage::inlineBytes("b")}},
        {{payloadID, itemID, "public.png", std::nullopt, std::nullopt}, std::nullopt},
        {{"bad", itemID, "public.png", QByteArray("b"), std::nullopt}, std::nullopt},
        {{payloadID, "bad", "public.png", QByteArray("b"), std::nullopt}, std::nullopt},
    };
    // A record that cannot become a payload yields nullopt; each failing case is labelled with its
    // id text.
    for (const Case& c : cases) {
        EXPECT_EQ(c.record.domainPayload(), c.expected) << c.record.id.toStdString();
    }
}

TEST_F(RecordsInDatabase, ItemRoundTripKeepsFractionsAndAbsentValues) {
    // Timestamps such as 0.1 and 1e9 + 0.000123 must come back exactly from the DOUBLE columns.
    ClipItem pinnedWithoutDate = hashedItem("one", 0.1, 1e9 + 0.000123);
    pinnedWithoutDate.isPinned = true;
    // A createdAt of -5.5 sorts before 0.1, so full comes back as rows[0]. A byteSize of -1 must
    // also survive storage.
    ClipItem full = hashedItem("two", -5.5, 3.25);
    full.pinnedAt = Timestamp{7.75};
    full.sourceAppBundleID = "";
    // Quotes and SQL-like text in a value must be stored as plain text.
    full.sourceAppName = "Ünïcode “name” '); DROP TABLE item; --";
    full.title = QString::fromUtf8("emoji 😀 and NUL-free text");
    full.byteSize = -1;

    write([&](SQLite::Database& db) {
        Sql::insert(db, ItemRecord(pinnedWithoutDate));
        Sql::insert(db, ItemRecord(full));
    });
    const QList<ItemRecord> rows = test::await(pool->read([](SQLite::Database& db) {
        return RecordQuery<ItemRecord>().order("createdAt").fetchAll(db);
    }));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].domainItem(), full);
    EXPECT_EQ(rows[1].domainItem(), pinnedWithoutDate);
    EXPECT_EQ(rows[0].sourceAppBundleID, QString("")); // empty text is not NULL
}

TEST_F(RecordsInDatabase, UpdateWritesEveryColumnByKey) {
    const ClipItem item = hashedItem("h", 1, 2);
    ItemRecord record(item);
    write([&](SQLite::Database& db) { Sql::insert(db, record); });
    // Three fields change after the insert; reading the row back by id must return the whole
    // modified record.
    record.lastUsedAt = 9;
    record.pinnedAt = 4;
    record.sourceAppName = "App";
    write([&](SQLite::Database& db) { Sql::update(db, record); });
    const auto stored = test::await(pool->read([&](SQLite::Database& db) {
        return RecordQuery<ItemRecord>().filter("id", record.id).fetchOne(db);
    }));
    EXPECT_EQ(stored, record);
}

TEST_F(RecordsInDatabase, EmptyBytesAreAZeroLengthBlob) {
    const ClipItem item = hashedItem("h");
    // An empty QByteArray as bytes, with no path, must be stored as a zero-length blob and not as
    // NULL.
    const PayloadRecord payload{payloadID, ItemRecord(item).id, "public.utf8-plain-text",
                                QByteArray(), std::nullopt};
    write([&](SQLite::Database& db) {
        Sql::insert(db, ItemRecord(item));
        Sql::insert(db, payload);
    });
    const QStringList types = test::await(pool->read([](SQLite::Database& db) {
        return Sql::fetchTexts(db, "SELECT typeof(bytes) || ':' || length(bytes) FROM payload");
    }));
    EXPECT_EQ(types, QStringList{"blob:0"});
    const QList<PayloadRecord> rows = test::await(pool->read([](SQLite::Database& db) {
        return Sql::fetchAll<PayloadRecord>(db, "SELECT * FROM payload");
    }));
    ASSERT_EQ(rows.size(), 1);
    ASSERT_TRUE(rows[0].domainPayload());
    // The stored zero-length blob converts back to inline storage holding empty data.
    EXPECT_EQ(*rows[0].domainPayload()->storage.inlineData(), QByteArray());
}

TEST_F(RecordsInDatabase, QueryBuilderRefusesForeignColumnNames) {
    // Column names are checked against ItemRecord's own columns: "id = id OR 1" is not a column
    // name, and blobPath belongs to payload.
    EXPECT_THROW(RecordQuery<ItemRecord>().filter("id = id OR 1", QString("x")),
                 std::invalid_argument);
    EXPECT_THROW(RecordQuery<ItemRecord>().order("blobPath"), std::invalid_argument);
}
