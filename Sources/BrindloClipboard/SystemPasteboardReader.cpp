#include "BrindloClipboard/SystemPasteboardReader.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"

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
    if (const auto application = workspace ? workspace->frontmostApplication() : nullptr) {
        snapshot.sourceAppBundleID = application->bundleIdentifier();
        snapshot.sourceAppName = application->localizedName();
    }

    const PrivacyFilter::Decision decision =
        filter.decide(snapshot.types, snapshot.sourceAppBundleID, preferences);
    if (!decision.isAllowed()) {
        return PasteboardReadOutcome::rejected(decision);
    }

    // A list of files is taken as URLs alone: neither the files nor their icons are read.
    snapshot.fileURLs = readFileURLs(snapshot.types);
    if (!snapshot.fileURLs.isEmpty()) {
        return PasteboardReadOutcome::snapshot(std::move(snapshot));
    }

    std::int64_t total = 0;
    for (const QString& type : std::as_const(snapshot.types)) {
        if (!PasteboardUTI::isStorable(type) || snapshot.representations.contains(type)) {
            continue;
        }
        std::optional<QByteArray> bytes = board->data(type);
        if (!bytes || bytes->isEmpty()) {
            continue;
        }
        total += bytes->size();
        if (!filter.decideBySize(total, preferences).isAllowed()) {
            // Further types would only add to a copy already refused; don't hold or ask more.
            return PasteboardReadOutcome::rejected(filter.decideBySize(total, preferences));
        }
        snapshot.representations.insert(type, *std::move(bytes));
    }
    if (snapshot.representations.isEmpty()) {
        return PasteboardReadOutcome::rejected(PrivacyFilter::Decision::denyNoUsableContent());
    }
    return PasteboardReadOutcome::snapshot(std::move(snapshot));
}

QList<QUrl> SystemPasteboardReader::readFileURLs(const QStringList& types) const {
    // Only a change that offers file URLs is asked for them: on X11 the question costs a
    // request to the owner.
    if (!types.contains(PasteboardUTI::fileURL)) {
        return {};
    }
    QList<QUrl> urls = board->fileURLs();
    urls.removeIf([](const QUrl& url) { return !url.isValid() || !url.isLocalFile(); });
    return urls;
}

} // namespace brindlo
