#include "BrindloClipboard/SystemPasteboardReader.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"

#include <algorithm>

namespace brindlo {

SystemPasteboardReader::SystemPasteboardReader(std::shared_ptr<Pasteboard> pasteboard,
                                               std::shared_ptr<Workspace> workspace)
    : board(std::move(pasteboard)), workspace(std::move(workspace)) {}

std::int64_t SystemPasteboardReader::changeCount() const {
    return board->changeCount();
}

PasteboardReadOutcome SystemPasteboardReader::readSnapshot(const PrivacyFilter& filter,
                                                           const Preferences& preferences) {
    PasteboardSnapshot snapshot;
    snapshot.changeCount = board->changeCount();
    snapshot.types = board->types();
    const QStringList targets = board->targets();
    if (const auto application = workspace ? workspace->frontmostApplication() : nullptr) {
        snapshot.sourceAppBundleID = application->bundleIdentifier();
        snapshot.sourceAppName = application->localizedName();
    }
    // Another copy made while this one is read: nothing of this one may be kept, since what
    // follows would come from the new owner. Not ready, so the next poll reads the new one.
    const auto superseded = [&] { return board->changeCount() != snapshot.changeCount; };
    const auto notReady = [] {
        return PasteboardReadOutcome::rejected(PrivacyFilter::Decision::denyEmptyPasteboard());
    };

    PrivacyFilter::Decision decision =
        filter.decide(snapshot.types, snapshot.sourceAppBundleID, preferences, targets);
    if (!decision.isAllowed()) {
        return superseded() ? notReady() : PasteboardReadOutcome::rejected(decision);
    }

    // A list of files is taken as URLs alone: neither the files nor their icons are read.
    if (snapshot.types.contains(PasteboardUTI::fileURL)) {
        snapshot.fileURLs = readFileURLs();
        if (superseded()) {
            return notReady();
        }
        if (!snapshot.fileURLs.isEmpty()) {
            return PasteboardReadOutcome::snapshot(std::move(snapshot));
        }
        // A file list that names no local files (links, remote files) may now be typed by
        // what it holds: the copy is then read from its other types, under the same rules.
        if (QStringList types = board->types(); types != snapshot.types && !superseded()) {
            snapshot.types = std::move(types);
            decision =
                filter.decide(snapshot.types, snapshot.sourceAppBundleID, preferences, targets);
            if (!decision.isAllowed()) {
                return PasteboardReadOutcome::rejected(decision);
            }
        }
    }

    std::int64_t total = 0;
    for (const QString& type : std::as_const(snapshot.types)) {
        if (!PasteboardUTI::isStorable(type) || snapshot.representations.contains(type)) {
            continue;
        }
        // Only what is left under the limit is received; a longer copy is refused without
        // holding more of it.
        Pasteboard::LimitedData read =
            board->limitedData(type, std::max<std::int64_t>(preferences.maxItemBytes - total, 0));
        if (superseded()) {
            return notReady();
        }
        if (read.tooLargeSize) {
            return PasteboardReadOutcome::rejected(
                filter.decideBySize(total + *read.tooLargeSize, preferences));
        }
        if (!read.bytes || read.bytes->isEmpty()) {
            continue;
        }
        total += read.bytes->size();
        snapshot.representations.insert(type, *std::move(read.bytes));
    }
    if (superseded()) {
        return notReady();
    }
    if (snapshot.representations.isEmpty()) {
        return PasteboardReadOutcome::rejected(PrivacyFilter::Decision::denyNoUsableContent());
    }
    return PasteboardReadOutcome::snapshot(std::move(snapshot));
}

QList<QUrl> SystemPasteboardReader::readFileURLs() const {
    QList<QUrl> urls = board->fileURLs();
    urls.removeIf([](const QUrl& url) { return !url.isValid() || !url.isLocalFile(); });
    return urls;
}

} // namespace brindlo
