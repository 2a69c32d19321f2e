#include "BrindloCore/ContentHasher.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace brindlo::ContentHasher {

namespace {

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Fetched once: an implicit fetch on every hash costs more than hashing a short text.
const EVP_MD* sha256() {
    static const EVP_MD* const algorithm = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
        return fetched != nullptr ? fetched : EVP_sha256();
    }();
    return algorithm;
}

// OpenSSL fails here only when it cannot allocate its state.
void require(int status) {
    if (status != 1) {
        throw std::bad_alloc();
    }
}

class Digest final {
public:
    Digest() : context(EVP_MD_CTX_new()) {
        if (!context) {
            throw std::bad_alloc();
        }
        require(EVP_DigestInit_ex(context.get(), sha256(), nullptr));
    }

    void feed(const char* bytes, std::size_t count) {
        if (count > 0) {
            require(EVP_DigestUpdate(context.get(), bytes, count));
        }
    }

    // The byte count as 8 bytes, least significant first, on every processor.
    void feedLength(std::uint64_t count) {
        std::array<char, 8> bytes{};
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = char((count >> (8 * i)) & 0xFF);
        }
        feed(bytes.data(), bytes.size());
    }

    void feedCounted(const QByteArray& bytes) {
        feedLength(std::uint64_t(bytes.size()));
        feed(bytes.constData(), std::size_t(bytes.size()));
    }

    QString hexDigest() {
        std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
        unsigned int length = 0;
        require(EVP_DigestFinal_ex(context.get(), digest.data(), &length));
        const QByteArray raw(reinterpret_cast<const char*>(digest.data()), qsizetype(length));
        return QString::fromLatin1(raw.toHex());
    }

private:
    DigestContext context;
};

struct Pair {
    QByteArray identifier; // UTF-8
    const QByteArray* bytes;
};

} // namespace

QString hash(const QMap<QString, QByteArray>& representations) {
    // QMap orders by UTF-16 code units, which puts U+E000..U+FFFF after non-BMP characters.
    // UTF-8 byte order is Unicode scalar order, and the UTF-8 form is what gets fed anyway.
    std::vector<Pair> pairs;
    pairs.reserve(std::size_t(representations.size()));
    for (auto it = representations.cbegin(); it != representations.cend(); ++it) {
        pairs.push_back({it.key().toUtf8(), &it.value()});
    }
    // QByteArray compares as unsigned bytes; stable, so keys that encode alike keep map order.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& lhs, const Pair& rhs) {
        return lhs.identifier < rhs.identifier;
    });

    Digest digest;
    for (const Pair& pair : pairs) {
        digest.feedCounted(pair.identifier);
        digest.feedCounted(*pair.bytes);
    }
    return digest.hexDigest();
}

QString hash(const QList<QUrl>& fileURLs) {
    QByteArray text;
    for (qsizetype i = 0; i < fileURLs.size(); ++i) {
        if (i > 0) {
            text.append('\n');
        }
        text.append(fileURLs[i].toEncoded());
    }
    return hash(QMap<QString, QByteArray>{{QStringLiteral("public.file-url"), text}});
}

} // namespace brindlo::ContentHasher
