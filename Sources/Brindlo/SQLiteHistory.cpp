#include "Brindlo/SQLiteHistory.hpp"

#include "BrindloCore/ClipPayload.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"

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
    return {store, [store] { collectGarbage(store); }};
}

} // namespace brindlo
