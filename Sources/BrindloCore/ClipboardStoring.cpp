#include "BrindloCore/ClipboardStoring.hpp"

namespace brindlo {

QCoro::Task<QList<ClipItem>> ClipboardStoring::itemsWithIDs(QList<QUuid> ids) {
    const QList<ClipItem> all = co_await items();
    QList<ClipItem> found;
    for (const ClipItem& item : all) {
        if (ids.contains(item.id)) {
            found.append(item);
        }
    }
    co_return found;
}

} // namespace brindlo
