/*
 * Records where the bytes of one representation live, as a variant of inline bytes or a relative
 * file path. The two factory functions build either case, and the pointer accessors return null
 * when the other case is active. Equality compares which alternative is active and its contents.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace brindlo {

/// Where one representation's bytes live: inline, or in a blob file relative to the data folder.
struct PayloadStorage {
    struct Inline {
        QByteArray bytes;
        friend bool operator==(const Inline&, const Inline&) = default;
    };
    struct File {
        QString relativePath;
        friend bool operator==(const File&, const File&) = default;
    };

    std::variant<Inline, File> value;

    static PayloadStorage inlineBytes(QByteArray bytes) { return {Inline{std::move(bytes)}}; }
    static PayloadStorage file(QString relativePath) { return {File{std::move(relativePath)}}; }

    // The returned pointer refers into this object, so it stays valid only while the object lives
    // and keeps the Inline alternative.
    const QByteArray* inlineData() const {
        return std::get_if<Inline>(&value) ? &std::get<Inline>(value).bytes : nullptr;
    }
    const QString* filePath() const {
        return std::get_if<File>(&value) ? &std::get<File>(value).relativePath : nullptr;
    }

    friend bool operator==(const PayloadStorage&, const PayloadStorage&) = default;
};

} // namespace brindlo
