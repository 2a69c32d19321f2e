/*
 * Builds DatabaseError values that carry SQLite's primary and extended result codes beside a text
 * for people, taken either from a SQLite::Exception or from a reason the caller gives.
 */
#include "BrindloStore/DatabaseError.hpp"

#include <SQLiteCpp/Exception.h>

namespace brindlo {

DatabaseError::DatabaseError(const QString& description, int resultCode, int extendedResultCode)
    : std::runtime_error(description.toStdString()), primaryCode(resultCode),
      extendedCode(extendedResultCode) {}

DatabaseError DatabaseError::fromSQLite(const SQLite::Exception& error, const QString& sql) {
    QString description = QStringLiteral("SQLite error %1: %2")
                              .arg(error.getErrorCode())
                              .arg(QString::fromUtf8(error.what()));
    if (!sql.isEmpty()) {
        // simplified collapses the statement's line breaks and indentation so that the text stays
        // on one line. An empty sql adds nothing.
        description += QStringLiteral(" (while executing “%1”)").arg(sql.simplified());
    }
    return {description, error.getErrorCode(), error.getExtendedErrorCode()};
}

DatabaseError DatabaseError::opening(const QString& path, const SQLite::Exception& error) {
    return {QStringLiteral("The database “%1” cannot be opened: %2 (SQLite error %3)")
                .arg(path, QString::fromUtf8(error.what()))
                .arg(error.getErrorCode()),
            error.getErrorCode(), error.getExtendedErrorCode()};
}

// No SQLite exception supplies an extended code here, so the one code given fills both fields.
DatabaseError DatabaseError::opening(const QString& path, const QString& reason, int resultCode) {
    return {QStringLiteral("The database “%1” cannot be opened: %2").arg(path, reason), resultCode,
            resultCode};
}

} // namespace brindlo
