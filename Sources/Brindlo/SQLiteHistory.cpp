#include "Brindlo/SQLiteHistory.hpp"

#include "BrindloCore/ClipPayload.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"

#include <QCoreApplication>
#include <QCoroTask>

#include <exception>

namespace brindlo {

namespace {

QCoro::Task<void> collectGarbage(std::shared_ptr<SQLiteClipboardStore> store) {
    try {
        co_await store->collectGarbage();
    } catch (const std::exception&) {
        // A later start sweeps again.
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
