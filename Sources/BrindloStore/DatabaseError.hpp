#pragma once

#include <QString>

#include <stdexcept>

namespace SQLite {
class Exception;
}

namespace brindlo {

/// An error of the SQL layer: SQLite's result codes and a text meant for people. Never holds
/// bound values, so it can be shown or logged without leaking clipboard contents.
class DatabaseError final : public std::runtime_error {
public:
    DatabaseError(const QString& description, int resultCode, int extendedResultCode);

    /// SQLite's error while executing `sql` (placeholders only, never values).
    static DatabaseError fromSQLite(const SQLite::Exception& error, const QString& sql = {});
    /// A database file that cannot be opened or set up, with the path in the text.
    static DatabaseError opening(const QString& path, const SQLite::Exception& error);
    /// The same for a file refused before SQLite found fault with it: `reason` says why.
    static DatabaseError opening(const QString& path, const QString& reason, int resultCode);

    int resultCode() const { return primaryCode; }
    int extendedResultCode() const { return extendedCode; }

private:
    int primaryCode;
    int extendedCode;
};

} // namespace brindlo
