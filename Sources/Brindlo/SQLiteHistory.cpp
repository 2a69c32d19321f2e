#include "Brindlo/SQLiteHistory.hpp"

#include "BrindloCore/ClipPayload.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "BrindloStore/StoreLog.hpp"

#include <QCoreApplication>
#include <QCoroTask>

#include <exception>

namespace brindlo {

namespace {

QCoro::Task<void> collectGarbage(std::shared_ptr<SQLiteClipboardStore> store) {
    try {
        const std::int64_t removed = co_await store->collectGarbage();
        qCDebug(storeLog, "removed %lld stored files no item refers to",
                static_cast<long long>(removed));
    } catch (const std::exception& error) {
        // A later start sweeps again.
        qCWarning(storeLog) << "the sweep of stored files no item refers to failed:"
                            << error.what();
    }
}

} // namespace

AppCoordinator::OpenedStore SQLiteHistory::open(const QString& folder) {
    auto store = std::make_shared<SQLiteClipboardStore>(folder, ClipPayload::inlineByteLimit);
    // At a quit the writes queued so far finish and their log goes into the main file, even
    // where a pending task keeps the store from closing.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     QCoreApplication::instance(),
                     [weak = std::weak_ptr<SQLiteClipboardStore>(store)] {
                         if (const auto live = weak.lock()) {
                             live->checkpoint();
                         }
                     });
    return {store, [store] { collectGarbage(store); }};
}

} // namespace brindlo
