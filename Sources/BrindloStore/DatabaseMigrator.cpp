/*
 * Keeps an ordered list of named migrations and applies to a database each one whose identifier is
 * not yet in the bookkeeping table, creating that table first. A migration and the insertion of
 * its identifier share one immediate transaction, so a failure rolls back both and the migration
 * runs again at the next migrate. Deferred migrations run with foreign-key enforcement switched
 * off around the transaction and are checked with foreign_key_check before the commit. Enforcement
 * is switched back on at every exit that turned it off.
 */
#include "BrindloStore/DatabaseMigrator.hpp"

#include "BrindloStore/DatabaseError.hpp"
#include "BrindloStore/DatabasePool.hpp"
#include "BrindloStore/Sql.hpp"

#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>

#include <stdexcept>

namespace brindlo {

namespace {

void restoreEnforcement(SQLite::Database& database, bool switchedOff) {
    // Enforcement is only turned back on when apply turned it off, so a connection that had it off
    // keeps it off.
    if (switchedOff) {
        database.exec("PRAGMA foreign_keys = ON");
    }
}

} // namespace

void DatabaseMigrator::registerMigration(const QString& identifier, ForeignKeyChecks checks,
                                         Migration migration) {
    if (identifiers().contains(identifier)) {
        throw std::invalid_argument("migration registered twice: " + identifier.toStdString());
    }
    migrations.append({identifier, checks, std::move(migration)});
}

QStringList DatabaseMigrator::identifiers() const {
    QStringList list;
    for (const Registered& registered : migrations) {
        list.append(registered.identifier);
    }
    return list;
}

void DatabaseMigrator::migrate(DatabasePool& pool) const {
    // The writer runs without a pool transaction because SQLite ignores foreign_keys changes
    // inside a transaction.
    pool.writeWithoutTransaction([this](SQLite::Database& database) { migrate(database); });
}

void DatabaseMigrator::migrate(SQLite::Database& database) const {
    Sql::execute(database, std::string("CREATE TABLE IF NOT EXISTS ") + tableName +
                               " (identifier TEXT NOT NULL PRIMARY KEY)");
    const QStringList applied = appliedIdentifiers(database);
    for (const Registered& registered : migrations) {
        // Migrations run in the order registered. Identifiers in the table that are not registered
        // are ignored.
        if (!applied.contains(registered.identifier)) {
            apply(database, registered);
        }
    }
}

QStringList DatabaseMigrator::appliedIdentifiers(SQLite::Database& database) {
    return Sql::fetchTexts(database, std::string("SELECT identifier FROM ") + tableName);
}

void DatabaseMigrator::apply(SQLite::Database& database, const Registered& registered) const {
    const bool deferred = registered.checks == ForeignKeyChecks::deferred;
    // Enforcement can only change outside a transaction, so it is switched around it.
    const bool enforcing = Sql::fetchTexts(database, "PRAGMA foreign_keys").value(0) == "1";
    const bool switchOff = deferred && enforcing;
    if (switchOff) {
        Sql::execute(database, "PRAGMA foreign_keys = OFF");
    }
    try {
        SQLite::Transaction transaction(database, SQLite::TransactionBehavior::IMMEDIATE);
        registered.migration(database);
        // foreign_key_check returns one row per violation, and any row aborts the migration so
        // that the transaction rolls back.
        if (deferred && !Sql::fetchTexts(database, "PRAGMA foreign_key_check").isEmpty()) {
            throw DatabaseError(
                QStringLiteral("Migration “%1” leaves rows whose foreign keys name no row")
                    .arg(registered.identifier),
                SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_FOREIGNKEY);
        }
        Sql::execute(database, std::string("INSERT INTO ") + tableName + " (identifier) VALUES (?)",
                     {registered.identifier});
        transaction.commit();
    } catch (const SQLite::Exception& error) {
        restoreEnforcement(database, switchOff);
        throw DatabaseError::fromSQLite(error);
    } catch (...) {
        restoreEnforcement(database, switchOff);
        throw;
    }
    restoreEnforcement(database, switchOff);
}

} // namespace brindlo
