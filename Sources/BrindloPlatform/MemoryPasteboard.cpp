/*
 * Simulates a pasteboard with fields for declared types, per-type bytes, file URLs and a set of
 * withheld types. Own writes pass through refuses(), which fails them while writes are refused or
 * while a foreign copy is newer than the change being yielded to. A successful write clears the
 * foreign flag and moves the change count. setContents plays another owner's copy by reusing
 * declareTypes with refusal lifted, then marking the change foreign. Reads answer from the fields
 * and count requests.
 */
#include "BrindloPlatform/MemoryPasteboard.hpp"

#include <numeric>
#include <utility>

namespace brindlo {

namespace {

const QString fileURLType = QStringLiteral("public.file-url");

} // namespace

QStringList MemoryPasteboard::types() const {
    ++typesRequests;
    return declared;
}

std::optional<QByteArray> MemoryPasteboard::data(const QString& type) const {
    // Counted before the checks, so requests for undelivered or undeclared types still count.
    ++dataRequests[type];
    if (undeliverable.contains(type) || !declared.contains(type)) {
        return std::nullopt;
    }
    // Written URLs replace any stored bytes for this type, one encoded URL per line: two URLs give
    // "a\nb".
    if (type == fileURLType && !urls.isEmpty()) {
        QByteArrayList lines;
        for (const QUrl& url : urls) {
            lines.append(url.toEncoded());
        }
        return lines.join('\n');
    }
    const auto it = contents.constFind(type);
    if (it == contents.cend()) {
        return std::nullopt;
    }
    return *it;
}

QList<QUrl> MemoryPasteboard::fileURLs() const {
    ++fileURLRequests;
    // Only the undeliverable mark hides URLs here; the declared types are not checked, and
    // non-file URLs are dropped.
    if (undeliverable.contains(fileURLType)) {
        return {};
    }
    QList<QUrl> files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            files.append(url);
        }
    }
    return files;
}

void MemoryPasteboard::clearContents() {
    if (refuses()) {
        return;
    }
    foreign = false;
    declared.clear();
    contents.clear();
    urls.clear();
    undeliverable.clear();
    moveChangeCount();
}

// Skips refusal, and moves the count directly rather than through moveChangeCount, which would
// mark the pasteboard owned again.
void MemoryPasteboard::simulateOwnerVanishing() {
    declared.clear();
    contents.clear();
    urls.clear();
    undeliverable.clear();
    ++count;
    owned = false;
    vanished = true;
    foreign = false;
    reportChange();
}

bool MemoryPasteboard::declareTypes(const QStringList& types) {
    if (refuses()) {
        return false;
    }
    foreign = false;
    declared = types;
    contents.clear();
    urls.clear();
    undeliverable.clear();
    moveChangeCount();
    return true;
}

bool MemoryPasteboard::setData(const QByteArray& data, const QString& type) {
    // Not checked against refusal: once declareTypes succeeded, any declared type takes bytes,
    // replacing earlier ones.
    if (!declared.contains(type)) {
        return false;
    }
    contents.insert(type, data);
    return true;
}

bool MemoryPasteboard::writeURLs(const QList<QUrl>& newURLs) {
    if (newURLs.isEmpty() || refuses()) {
        return false;
    }
    foreign = false;
    if (!declared.contains(fileURLType)) {
        declared.append(fileURLType);
    }
    // URLs pile up across calls until the next declare or clear, and the change count does not
    // move.
    urls.append(newURLs);
    return true;
}

bool MemoryPasteboard::setSelectionText(const QString& text) {
    // Only the plain refusal flag applies; yielding to later copies does not.
    if (refusingWrites) {
        return false;
    }
    selection = text;
    selectionOwned = true;
    return true;
}

bool MemoryPasteboard::setSelectionWithoutText() {
    if (refusingWrites) {
        return false;
    }
    selection.reset();
    selectionOwned = true;
    return true;
}

void MemoryPasteboard::setContents(const QStringList& types, const QHash<QString, QByteArray>& data,
                                   const QList<QUrl>& fileURLs) {
    // Another owner takes the pasteboard whatever this one's writes meet.
    const bool refusing = std::exchange(refusingWrites, false);
    const std::optional<std::int64_t> yielding = std::exchange(yieldingAfter, std::nullopt);
    // With refusal lifted, this always succeeds and moves the count.
    declareTypes(types);
    refusingWrites = refusing;
    yieldingAfter = yielding;
    // After yieldToCopiesAfter(3), a copy that makes the count 4 sets this to 4 > 3, so later own
    // writes are refused.
    lastForeignChange = count;
    foreign = true;
    urls = fileURLs;
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        // Data for undeclared types is dropped; declared types without an entry stay offered with
        // no data.
        if (declared.contains(it.key())) {
            contents.insert(it.key(), it.value());
        }
    }
}

void MemoryPasteboard::setUndeliverable(const QString& type, bool value) {
    if (value) {
        undeliverable.insert(type);
    } else {
        undeliverable.remove(type);
    }
}

int MemoryPasteboard::dataRequestCount() const {
    return std::accumulate(dataRequests.cbegin(), dataRequests.cend(), 0);
}

void MemoryPasteboard::resetRequestCounts() {
    typesRequests = 0;
    fileURLRequests = 0;
    dataRequests.clear();
}

} // namespace brindlo
