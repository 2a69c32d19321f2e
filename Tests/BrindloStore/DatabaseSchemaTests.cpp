#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/DatabaseMigrator.hpp"
#include "BrindloStore/DatabasePool.hpp"
#include "BrindloStore/DatabaseSchema.hpp"
#include "BrindloStore/Sql.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        pool = std::make_unique<DatabasePool>(folder.filePath("brindlo.sqlite"),
                                              DatabasePool::Configuration{});
    }

    // Runs on the writer connection without a transaction and returns the rows directly, not as a
    // task.
    QStringList texts(const std::string& sql, const QList<SqlValue>& arguments = {}) {
        return pool->writeWithoutTransaction(
            [&](SQLite::Database& db) { return Sql::fetchTexts(db, sql, arguments); });
    }

    void execute(const std::string& sql) {
        pool->writeWithoutTransaction([&](SQLite::Database& db) { Sql::execute(db, sql); });
    }

    QTemporaryDir folder;
    std::unique_ptr<DatabasePool> pool;
};

// %1 and %2 become the id and content hash. All other NOT NULL columns are filled with fixed
// values, so the row is valid on its own.
const char* const insertItem =
    "INSERT INTO item (id, contentHash, kind, createdAt, lastUsedAt, title, searchText, byteSize) "
    "VALUES ('%1', '%2', 'text', 1, 1, 't', 's', 1)";

// The values are spliced into the SQL text, so only plain test strings without quotes may be
// passed.
std::string itemRow(const QString& id, const QString& hash) {
    return QString(insertItem).arg(id, hash).toStdString();
}

} // namespace

TEST_F(SchemaTest, VersionOneCreatesTablesAndIndexesOnce) {
    DatabaseSchema::migrator().migrate(*pool);
    // The schema's single migration is recorded under the identifier v1.
    EXPECT_EQ(texts("SELECT identifier FROM brindlo_migrations"), QStringList{"v1"});

    // Columns: name, declared type, NOT NULL, default, primary key.
    EXPECT_EQ(
        texts("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || ifnull(dflt_value, '-') "
              "|| ' ' || pk FROM pragma_table_info('item') ORDER BY cid"),
        (QStringList{"id TEXT 1 - 1", "contentHash TEXT 1 - 0", "kind TEXT 1 - 0",
                     "createdAt DOUBLE 1 - 0", "lastUsedAt DOUBLE 1 - 0", "isPinned BOOLEAN 1 0 0",
                     "pinnedAt DOUBLE 0 - 0", "title TEXT 1 - 0", "searchText TEXT 1 - 0",
                     "sourceAppBundleID TEXT 0 - 0", "sourceAppName TEXT 0 - 0",
                     "byteSize INTEGER 1 - 0"}));
    // No column of payload has a default, so dflt_value is left out here.
    EXPECT_EQ(texts("SELECT name || ' ' || type || ' ' || \"notnull\" || ' ' || pk "
                    "FROM pragma_table_info('payload') ORDER BY cid"),
              (QStringList{"id TEXT 1 1", "itemId TEXT 1 0", "uti TEXT 1 0", "bytes BLOB 0 0",
                           "blobPath TEXT 0 0"}));
    // itemId refers to item's primary key ('-' because no target column is named), and deleting an
    // item cascades to its payloads.
    EXPECT_EQ(texts("SELECT \"table\" || ' ' || \"from\" || ' ' || ifnull(\"to\", '-') || ' ' || "
                    "on_update || ' ' || on_delete FROM pragma_foreign_key_list('payload')"),
              QStringList{"item itemId - NO ACTION CASCADE"});
    // Each index: its table, its one column, not unique, no condition.
    EXPECT_EQ(
        texts("SELECT m.name || ' ' || m.tbl_name || '(' || i.name || ') ' || l.\"unique\" || "
              "l.partial "
              "FROM sqlite_master m, pragma_index_info(m.name) i, pragma_index_list(m.tbl_name) l "
              "WHERE m.type = 'index' AND m.sql IS NOT NULL AND l.name = m.name ORDER BY m.name"),
        (QStringList{"item_on_createdAt item(createdAt) 00", "item_on_isPinned item(isPinned) 00",
                     "item_on_lastUsedAt item(lastUsedAt) 00",
                     "payload_on_itemId payload(itemId) 00"}));

    // Running the migrator a second time must leave both the schema text and the record of applied
    // migrations unchanged.
    const QStringList schema = texts("SELECT sql FROM sqlite_master ORDER BY name");
    DatabaseSchema::migrator().migrate(*pool);
    EXPECT_EQ(texts("SELECT sql FROM sqlite_master ORDER BY name"), schema);
    EXPECT_EQ(texts("SELECT identifier FROM brindlo_migrations"), QStringList{"v1"});
    // Pins the exact definition of the bookkeeping table.
    EXPECT_EQ(
        texts("SELECT sql FROM sqlite_master WHERE name = 'brindlo_migrations'"),
        QStringList{"CREATE TABLE brindlo_migrations (identifier TEXT NOT NULL PRIMARY KEY)"});
}

TEST_F(SchemaTest, ConstraintsRefuseBadRows) {
    DatabaseSchema::migrator().migrate(*pool);
    execute(itemRow("A", "h1"));
    // An empty blob x'' still counts as bytes being present, so this row with no blobPath is
    // accepted.
    execute("INSERT INTO payload (id, itemId, uti, bytes) VALUES ('P1', 'A', 'u', x'')");
    execute(
        "INSERT INTO payload (id, itemId, uti, blobPath) VALUES ('P2', 'A', 'u', 'blobs/P2.blob')");

    // In order, these rows have neither bytes nor blobPath, have both, point to a missing item,
    // repeat content hash h1, and leave out byteSize.
    const char* const refused[] = {
        "INSERT INTO payload (id, itemId, uti) VALUES ('P3', 'A', 'u')",
        "INSERT INTO payload (id, itemId, uti, bytes, blobPath) VALUES ('P3', 'A', 'u', x'00', "
        "'p')",
        "INSERT INTO payload (id, itemId, uti, bytes) VALUES ('P3', 'nobody', 'u', x'00')",
        "INSERT INTO item (id, contentHash, kind, createdAt, lastUsedAt, title, searchText, "
        "byteSize) "
        "VALUES ('B', 'h1', 'text', 1, 1, 't', 's', 1)",
        "INSERT INTO item (id, contentHash, kind, createdAt, lastUsedAt, title, searchText) "
        "VALUES ('B', 'h2', 'text', 1, 1, 't', 's')",
    };
    for (const char* sql : refused) {
        EXPECT_THROW(execute(sql), DatabaseError) << sql;
    }

    execute("DELETE FROM item WHERE id = 'A'");
    // Deleting item A removes both of its payload rows through the cascade.
    EXPECT_EQ(texts("SELECT count(*) FROM payload"), QStringList{"0"}); // cascade
}

TEST_F(SchemaTest, FailedMigrationLeavesNothing) {
    // "first" succeeds. "second" creates table b and then fails, and the checks expect b undone
    // while "first" stays recorded, so each migration is applied on its own.
    DatabaseMigrator migrator;
    migrator.registerMigration(
        "first", DatabaseMigrator::ForeignKeyChecks::immediate,
        [](SQLite::Database& db) { Sql::execute(db, "CREATE TABLE a (x)"); });
    migrator.registerMigration("second", DatabaseMigrator::ForeignKeyChecks::immediate,
                               [](SQLite::Database& db) {
                                   Sql::execute(db, "CREATE TABLE b (x)");
                                   Sql::execute(db, "this is not SQL");
                               });
    EXPECT_THROW(migrator.migrate(*pool), DatabaseError);
    EXPECT_EQ(texts("SELECT identifier FROM brindlo_migrations"), QStringList{"first"});
    EXPECT_EQ(texts("SELECT name FROM sqlite_master WHERE name IN ('a', 'b')"), QStringList{"a"});
    // A duplicate identifier is refused at registration, even with an empty function.
    EXPECT_THROW(
        migrator.registerMigration("first", DatabaseMigrator::ForeignKeyChecks::immediate, {}),
        std::invalid_argument);
}

TEST_F(SchemaTest, DeferredChecksAllowTemporaryViolationsButNotLastingOnes) {
    DatabaseSchema::migrator().migrate(*pool);
    // Inserts a payload before its item exists, so the foreign key is broken until the second
    // statement runs.
    const auto orphanThenParent = [](SQLite::Database& db) {
        Sql::execute(db,
                     "INSERT INTO payload (id, itemId, uti, bytes) VALUES ('P', 'A', 'u', x'00')");
        Sql::execute(db, itemRow("A", "h"));
    };
    DatabaseMigrator immediate;
    immediate.registerMigration("immediate", DatabaseMigrator::ForeignKeyChecks::immediate,
                                orphanThenParent);
    // With immediate checks, the first insert already fails, and nothing of that migration stays.
    EXPECT_THROW(immediate.migrate(*pool), DatabaseError);

    DatabaseMigrator deferred;
    // With deferred checks, the violation only counts if it is still there when the migration
    // ends. Here item A exists by then, so "deferred" succeeds.
    deferred.registerMigration("deferred", DatabaseMigrator::ForeignKeyChecks::deferred,
                               orphanThenParent);
    deferred.registerMigration(
        "lasting", DatabaseMigrator::ForeignKeyChecks::deferred, [](SQLite::Database& db) {
            Sql::execute(
                db,
                "INSERT INTO payload (id, itemId, uti, bytes) VALUES ('Q', 'none', 'u', x'00')");
        });
    try {
        deferred.migrate(*pool);
        ADD_FAILURE() << "a lasting violation must fail";
    } catch (const DatabaseError& error) {
        EXPECT_NE(QString(error.what()).indexOf("lasting"), -1) << error.what();
    }
    // "lasting" is not recorded, and its row Q is gone, while "deferred" and its payload P stay.
    EXPECT_EQ(texts("SELECT identifier FROM brindlo_migrations ORDER BY identifier"),
              (QStringList{"deferred", "v1"}));
    EXPECT_EQ(texts("SELECT id FROM payload"), QStringList{"P"});
    EXPECT_EQ(texts("PRAGMA foreign_keys"), QStringList{"1"}); // enforcement is back on
}
