#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace SQLite {
class Database;
}

namespace brindlo {

class DatabasePool;

/// Applies registered migrations once per database file, in the order registered, each in one
/// transaction, and records their identifiers in a bookkeeping table.
class DatabaseMigrator final {
public:
    enum class ForeignKeyChecks {
        immediate,
        /// The migration runs with enforcement off; the whole file is checked before it commits.
        deferred,
    };
    using Migration = std::function<void(SQLite::Database&)>;

    /// The bookkeeping table: one column `identifier` TEXT NOT NULL PRIMARY KEY.
    static constexpr const char* tableName = "brindlo_migrations";

    /// Throws std::invalid_argument for an identifier registered already.
    void registerMigration(const QString& identifier, ForeignKeyChecks checks, Migration migration);

    /// Runs the missing migrations on the pool's writer; throws the first failure, after which
    /// the failed migration has left nothing behind.
    void migrate(DatabasePool& pool) const;
    void migrate(SQLite::Database& database) const;

    static QStringList appliedIdentifiers(SQLite::Database& database);
    /// The registered identifiers, in the order registered.
    QStringList identifiers() const;

private:
    struct Registered {
        QString identifier;
        ForeignKeyChecks checks;
        Migration migration;
    };

    void apply(SQLite::Database& database, const Registered& registered) const;

    QList<Registered> migrations;
};

} // namespace brindlo
