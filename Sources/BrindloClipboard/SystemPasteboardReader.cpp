#include "BrindloClipboard/SystemPasteboardReader.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>

namespace brindlo {

class SystemPasteboardReader::Residents final : public QObject {
public:
    std::shared_ptr<Pasteboard> board;
    std::shared_ptr<Workspace> workspace;
};

SystemPasteboardReader::SystemPasteboardReader(std::shared_ptr<Pasteboard> pasteboard,
                                               std::shared_ptr<Workspace> workspace,
                                               ReadingPasteboard readingPasteboard,
                                               ReadingWorkspace readingWorkspace)
    : board(std::move(pasteboard)), workspace(std::move(workspace)),
      makeReadingBoard(std::move(readingPasteboard)),
      makeReadingWorkspace(std::move(readingWorkspace)) {}

SystemPasteboardReader::~SystemPasteboardReader() {
    if (!thread) {
        return;
    }
    {
        const std::lock_guard lock(rulesGuard);
        aheadRules.reset();
    }
    {
        const std::lock_guard lock(readingBoardGuard);
        // Its owner, the residents, goes only once the thread has finished.
        if (const std::shared_ptr<Pasteboard> reading = readingBoard.lock()) {
            reading->interruptReads();
        }
    }
    // The residents go as the thread finishes, on the thread, after the read under way.
    thread->quit();
    thread->wait();
    threadContext.reset();
}

std::int64_t SystemPasteboardReader::changeCount() const {
    return board->changeCount();
}

SystemPasteboardReader::Source SystemPasteboardReader::source() const {
    return sourceIn(workspace.get());
}

SystemPasteboardReader::Source SystemPasteboardReader::sourceIn(const Workspace* workspace) {
    Source found;
    if (const auto application = workspace ? workspace->frontmostApplication() : nullptr) {
        found.bundleID = application->bundleIdentifier();
        found.name = application->localizedName();
    }
    return found;
}

SystemPasteboardReader::Source SystemPasteboardReader::readingSource() {
    std::shared_ptr<Workspace>& workspace = residents().workspace;
    if (!workspace) {
        workspace = makeReadingWorkspace();
    }
    return sourceIn(workspace.get());
}

PasteboardReadOutcome SystemPasteboardReader::readSnapshot(const PrivacyFilter& filter,
                                                           const Preferences& preferences) {
    return read(*board, source(), filter, preferences);
}

void SystemPasteboardReader::startThread() {
    if (thread) {
        return;
    }
    thread = std::make_unique<QThread>();
    thread->setObjectName(QStringLiteral("clipboard reader"));
    threadContext = std::make_unique<QObject>();
    threadContext->moveToThread(thread.get());
    thread->start();
}

SystemPasteboardReader::Residents& SystemPasteboardReader::residents() {
    if (!threadResidents) {
        threadResidents = new Residents;
        // Emitted on the thread once its event loop is over; what it deletes later goes there
        // before the thread ends.
        QObject::connect(thread.get(), &QThread::finished, threadResidents, &QObject::deleteLater);
    }
    return *threadResidents;
}

std::shared_ptr<Pasteboard> SystemPasteboardReader::readingPasteboard() {
    std::shared_ptr<Pasteboard>& reading = residents().board;
    if (!reading) {
        reading = makeReadingBoard();
        {
            const std::lock_guard lock(readingBoardGuard);
            readingBoard = reading;
        }
        // Told from inside the pasteboard's own event handling: read once that is over.
        reading->setOnChange([this] {
            if (!readAheadDue) {
                readAheadDue = true;
                QMetaObject::invokeMethod(
                    threadContext.get(), [this] { readAheadNow(); }, Qt::QueuedConnection);
            }
        });
    }
    return reading;
}

void SystemPasteboardReader::readAhead(std::optional<Rules> rules) {
    const bool reads = rules &&
                       (rules->preferences.ignoredAppBundleIDs.isEmpty() || makeReadingWorkspace) &&
                       makeReadingBoard && QCoreApplication::instance();
    {
        const std::lock_guard lock(rulesGuard);
        aheadRules = reads ? std::move(rules) : std::nullopt;
    }
    if (!reads && !thread) {
        return;
    }
    startThread();
    QMetaObject::invokeMethod(threadContext.get(), [this, reads] {
        if (reads) {
            readingPasteboard(); // it listens from now on
        } else {
            // Read under rules that no longer hold: the copies are read again when asked.
            readAheads.clear();
            lastRead.reset();
            handedOver.reset();
        }
    });
}

void SystemPasteboardReader::readAheadNow() {
    readAheadDue = false;
    std::optional<Rules> rules;
    {
        const std::lock_guard lock(rulesGuard);
        rules = aheadRules;
    }
    if (!rules) {
        return;
    }
    const std::shared_ptr<Pasteboard> board = readingPasteboard();
    const std::int64_t count = board->changeCount();
    if ((lastRead && count <= *lastRead) || !board->isOtherProcessCopy(count)) {
        return;
    }
    PasteboardReadOutcome outcome =
        makeReadingWorkspace ? readLearningSource(*board, count, rules->filter, rules->preferences)
                             : read(*board, count, {}, rules->filter, rules->preferences);
    if (outcome.isNotReady()) {
        return; // read again when asked
    }
    lastRead = count;
    readAheads.push_back({count, std::move(outcome)});
    // Nobody asked for a long while: the oldest go, as a read of the newest would skip them,
    // before they hold more than two copies of the largest size kept.
    constexpr std::size_t maxWaiting = 64;
    const auto bytesOf = [](const ReadAhead& ahead) {
        const PasteboardSnapshot* copy = ahead.outcome.snapshotValue();
        return copy ? copy->byteSize() : std::int64_t(0);
    };
    std::int64_t waitingBytes = 0;
    for (const ReadAhead& ahead : readAheads) {
        waitingBytes += bytesOf(ahead);
    }
    // Compared as a difference: twice any limit may not fit.
    const std::int64_t largest = std::max<std::int64_t>(rules->preferences.maxItemBytes, 0);
    const auto overTwice = [largest](std::int64_t bytes) {
        return bytes > largest && bytes - largest > largest;
    };
    while (readAheads.size() > 1 && (readAheads.size() > maxWaiting || overTwice(waitingBytes))) {
        waitingBytes -= bytesOf(readAheads.front());
        readAheads.pop_front();
    }
}

void SystemPasteboardReader::readSnapshotLater(const PrivacyFilter& filter,
                                               const Preferences& preferences, ReadDone done) {
    if (!makeReadingBoard || !QCoreApplication::instance()) {
        done(readSnapshot(filter, preferences));
        return;
    }
    startThread();
    // Without a workspace of the reading thread, the application in front is asked here, where
    // the workspace lives; the rest is read over there.
    std::optional<Source> asked;
    if (!makeReadingWorkspace) {
        asked = source();
    }
    QMetaObject::invokeMethod(
        threadContext.get(),
        [this, asked = std::move(asked), filter, preferences, done = std::move(done),
         alive = std::weak_ptr<const bool>(alive)]() mutable {
            const std::shared_ptr<Pasteboard> reading = readingPasteboard();
            // The main thread heard of the change it asks about on a pasteboard of its own: this
            // one may not have yet, and would answer for the change before.
            reading->catchUp();
            const std::int64_t count = reading->changeCount();
            std::optional<PasteboardReadOutcome> outcome;
            if (!readAheads.empty() && readAheads.back().changeCount == count) {
                outcome = std::move(readAheads.back().outcome);
                readAheads.pop_back();
            } else if (handedOver == count) {
                // Handed over already, with a request made before this change was seen there.
                outcome = PasteboardReadOutcome::handedOverBefore();
            } else {
                outcome = asked ? read(*reading, count, *asked, filter, preferences)
                                : readLearningSource(*reading, count, filter, preferences);
                lastRead = std::max(lastRead.value_or(count), count);
            }
            // Copies read ahead without a workspace learn the application in front now, as a
            // read started now would; with one they learned it when they were read.
            const auto fromSource = [&asked](PasteboardSnapshot& copy) {
                if (asked) {
                    copy.sourceAppBundleID = asked->bundleID;
                    copy.sourceAppName = asked->name;
                }
            };
            std::vector<PasteboardSnapshot> earlier;
            for (ReadAhead& ahead : readAheads) {
                if (PasteboardSnapshot* copy = ahead.outcome.snapshotValue()) {
                    fromSource(*copy);
                    earlier.push_back(std::move(*copy));
                }
            }
            readAheads.clear();
            if (PasteboardSnapshot* copy = outcome->snapshotValue()) {
                fromSource(*copy);
            }
            if (!outcome->isNotReady()) {
                handedOver = count;
            }
            outcome->setEarlierCopies(std::move(earlier));
            // Told on the main thread, and only while the reader is there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, done = std::move(done), outcome = *std::move(outcome)]() mutable {
                    if (!alive.expired()) {
                        done(std::move(outcome));
                    }
                },
                Qt::QueuedConnection);
        });
}

PasteboardReadOutcome SystemPasteboardReader::readLearningSource(Pasteboard& board,
                                                                 std::int64_t changeCount,
                                                                 const PrivacyFilter& filter,
                                                                 const Preferences& preferences) {
    // Where no application is ignored, the one in front only names the copy's source: it is
    // asked once the owner was asked for the data, not before.
    if (!preferences.ignoredAppBundleIDs.isEmpty()) {
        return read(board, changeCount, readingSource(), filter, preferences);
    }
    PasteboardReadOutcome outcome = read(board, changeCount, {}, filter, preferences);
    if (PasteboardSnapshot* copy = outcome.snapshotValue()) {
        Source from = readingSource();
        copy->sourceAppBundleID = std::move(from.bundleID);
        copy->sourceAppName = std::move(from.name);
    }
    return outcome;
}

PasteboardReadOutcome SystemPasteboardReader::read(Pasteboard& board, Source source,
                                                   const PrivacyFilter& filter,
                                                   const Preferences& preferences) {
    return read(board, board.changeCount(), std::move(source), filter, preferences);
}

PasteboardReadOutcome SystemPasteboardReader::read(Pasteboard& board, std::int64_t changeCount,
                                                   Source source, const PrivacyFilter& filter,
                                                   const Preferences& preferences) {
    PasteboardSnapshot snapshot;
    snapshot.changeCount = changeCount;
    board.stayWith(snapshot.changeCount);
    const auto release = qScopeGuard([&board] { board.stayWith(std::nullopt); });
    snapshot.types = board.types();
    const QStringList targets = board.targets();
    snapshot.sourceAppBundleID = std::move(source.bundleID);
    snapshot.sourceAppName = std::move(source.name);
    // Another copy made while this one is read: its owner is asked nothing meant for this one,
    // and this one is kept only when every answer came from its own owner, also those that came
    // after the new copy. Otherwise not ready, so the next poll reads the new one.
    const auto mixed = [&] { return !board.readsBelongTo(snapshot.changeCount); };
    const auto notReady = [] {
        return PasteboardReadOutcome::rejected(PrivacyFilter::Decision::denyEmptyPasteboard());
    };

    PrivacyFilter::Decision decision =
        filter.decide(snapshot.types, snapshot.sourceAppBundleID, preferences, targets);
    if (!decision.isAllowed()) {
        return mixed() ? notReady() : PasteboardReadOutcome::rejected(decision);
    }

    // A list of files is taken as URLs alone: neither the files nor their icons are read.
    if (snapshot.types.contains(PasteboardUTI::fileURL)) {
        if (mixed()) {
            return notReady();
        }
        snapshot.fileURLs = readFileURLs(board);
        if (mixed()) {
            return notReady();
        }
        if (!snapshot.fileURLs.isEmpty()) {
            return PasteboardReadOutcome::snapshot(std::move(snapshot));
        }
        // A file list that names no local files (links, remote files) may now be typed by
        // what it holds: the copy is then read from its other types, under the same rules.
        if (QStringList types = board.types(); types != snapshot.types && !mixed()) {
            snapshot.types = std::move(types);
            decision =
                filter.decide(snapshot.types, snapshot.sourceAppBundleID, preferences, targets);
            if (!decision.isAllowed()) {
                return PasteboardReadOutcome::rejected(decision);
            }
        }
    }

    // Every type is asked for at once where the pasteboard can; the answers are taken in
    // order, each within what is left under the limit.
    QStringList toRead;
    for (const QString& type : std::as_const(snapshot.types)) {
        if (PasteboardUTI::isStorable(type) && !snapshot.representations.contains(type) &&
            !toRead.contains(type)) {
            toRead.append(type);
        }
    }
    if (toRead.size() > 1 && !mixed()) {
        board.willRead(toRead);
    }
    std::int64_t total = 0;
    for (const QString& type : std::as_const(snapshot.types)) {
        if (!PasteboardUTI::isStorable(type) || snapshot.representations.contains(type)) {
            continue;
        }
        if (mixed()) {
            return notReady();
        }
        // Only what is left under the limit is received; a longer copy is refused without
        // holding more of it.
        Pasteboard::LimitedData read =
            board.limitedData(type, std::max<std::int64_t>(preferences.maxItemBytes - total, 0));
        if (mixed()) {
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
    if (mixed()) {
        return notReady();
    }
    if (snapshot.representations.isEmpty()) {
        return PasteboardReadOutcome::rejected(PrivacyFilter::Decision::denyNoUsableContent());
    }
    return PasteboardReadOutcome::snapshot(std::move(snapshot));
}

QList<QUrl> SystemPasteboardReader::readFileURLs(Pasteboard& board) {
    QList<QUrl> urls = board.fileURLs();
    urls.removeIf([](const QUrl& url) { return !url.isValid() || !url.isLocalFile(); });
    return urls;
}

} // namespace brindlo
