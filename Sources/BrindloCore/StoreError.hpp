#pragma once

#include <QString>

#include <stdexcept>

namespace brindlo {

/// The store's error: a blob whose bytes cannot be read, by its relative path.
class StoreError : public std::runtime_error {
public:
    static StoreError blobUnavailable(QString relativePath) {
        return StoreError(std::move(relativePath));
    }

    const QString& relativePath() const { return path; }

    friend bool operator==(const StoreError& a, const StoreError& b) { return a.path == b.path; }

private:
    explicit StoreError(QString relativePath)
        : std::runtime_error("blob unavailable"), path(std::move(relativePath)) {}

    QString path;
};

} // namespace brindlo
