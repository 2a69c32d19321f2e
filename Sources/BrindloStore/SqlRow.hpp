#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace SQLite {
class Column;
class Statement;
} // namespace SQLite

namespace brindlo {

/// The current row of a statement, read by column name. Values of an unexpected storage class
/// are converted the way SQLite converts them; NULL reads as empty text, 0 or no value.
class SqlRow final {
public:
    explicit SqlRow(const SQLite::Statement& statement);

    bool isNull(const char* name) const;
    QString text(const char* name) const;
    std::optional<QString> optionalText(const char* name) const;
    double real(const char* name) const;
    std::optional<double> optionalReal(const char* name) const;
    std::int64_t integer(const char* name) const;
    bool boolean(const char* name) const { return integer(name) != 0; }
    /// Present also when the blob is empty; absent only for NULL.
    std::optional<QByteArray> optionalBlob(const char* name) const;

private:
    SQLite::Column column(const char* name) const;

    const SQLite::Statement& statement;
    // Names are looked up once per statement; callers pass the same literals row after row.
    mutable std::vector<std::pair<const char*, int>> indexes;
};

} // namespace brindlo
