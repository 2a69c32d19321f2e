#include "BrindloCore/ContentHasher.hpp"

#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace brindlo::ContentHasher {

namespace {

// Made ready once, before the first hash. Hashing needs no secure memory; an application that
// already set libgcrypt up (through a library it loads) keeps its set-up.
void prepareLibrary() {
    static const bool prepared = [] {
        gcry_check_version(nullptr);
        if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P) == 0) {
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    (void)prepared;
}

struct DigestClose {
    void operator()(gcry_md_hd_t handle) const { gcry_md_close(handle); }
};
using DigestHandle = std::unique_ptr<std::remove_pointer_t<gcry_md_hd_t>, DigestClose>;

class Digest final {
public:
    Digest() {
        prepareLibrary();
        gcry_md_hd_t opened = nullptr;
        // libgcrypt fails here only when it cannot allocate its state.
        if (gcry_md_open(&opened, GCRY_MD_SHA256, 0) != 0 || opened == nullptr) {
            throw std::bad_alloc();
        }
        handle.reset(opened);
    }

    void feed(const char* bytes, std::size_t count) {
        if (count > 0) {
            gcry_md_write(handle.get(), bytes, count);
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
        const unsigned char* digest = gcry_md_read(handle.get(), GCRY_MD_SHA256);
        if (digest == nullptr) {
            throw std::bad_alloc();
        }
        const QByteArray raw(reinterpret_cast<const char*>(digest),
                             qsizetype(gcry_md_get_algo_dlen(GCRY_MD_SHA256)));
        return QString::fromLatin1(raw.toHex());
    }

private:
    DigestHandle handle;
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
