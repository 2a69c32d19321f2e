/*
 * Builds the schema migrator. Its one migration, "v1", creates the `item` table with three
 * indexes, then the `payload` table, whose rows point at an item, and then that table's index. The
 * migration body runs its statements in order, each index right after its table.
 */
#include "BrindloStore/DatabaseSchema.hpp"

#include "BrindloStore/Sql.hpp"

namespace brindlo::DatabaseSchema {

namespace {

void createVersion1(SQLite::Database& database) {
    // contentHash is UNIQUE, so the table holds at most one row per hash. isPinned defaults to 0.
    // pinnedAt and both source-app columns may be NULL.
    Sql::execute(database, R"(CREATE TABLE item (
    id TEXT PRIMARY KEY NOT NULL,
    contentHash TEXT NOT NULL UNIQUE,
    kind TEXT NOT NULL,
    createdAt DOUBLE NOT NULL,
    lastUsedAt DOUBLE NOT NULL,
    isPinned BOOLEAN NOT NULL DEFAULT 0,
    pinnedAt DOUBLE,
    title TEXT NOT NULL,
    searchText TEXT NOT NULL,
    sourceAppBundleID TEXT,
    sourceAppName TEXT,
    byteSize INTEGER NOT NULL
))");
    Sql::execute(database, "CREATE INDEX item_on_lastUsedAt ON item(lastUsedAt)");
    Sql::execute(database, "CREATE INDEX item_on_createdAt ON item(createdAt)");
    Sql::execute(database, "CREATE INDEX item_on_isPinned ON item(isPinned)");
    // The CHECK lets a row hold exactly one of inline bytes or a blob path. ON DELETE CASCADE ties
    // each payload row to the item it references.
    Sql::execute(database, R"(CREATE TABLE payload (
    id TEXT PRIMARY KEY NOT NULL,
    itemId TEXT NOT NULL REFERENCES item ON DELETE CASCADE,
    uti TEXT NOT NULL,
    bytes BLOB,
    blobPath TEXT,
    CHECK ((bytes IS NOT NULL AND blobPath IS NULL) OR (bytes IS NULL AND blobPath IS NOT NULL))
))");
    Sql::execute(database, "CREATE INDEX payload_on_itemId ON payload(itemId)");
}

} // namespace

DatabaseMigrator migrator() {
    DatabaseMigrator migrator;
    migrator.registerMigration("v1", DatabaseMigrator::ForeignKeyChecks::deferred, createVersion1);
    return migrator;
}

} // namespace brindlo::DatabaseSchema
