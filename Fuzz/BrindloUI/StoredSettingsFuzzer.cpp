// Whatever settings decode from the settings file reach the history's trim, the popup's rows and
// its thumbnails: none may empty the history below its smallest size, overflow or crash.
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloCore/Preferences.hpp"
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupRow.hpp"
#include "BrindloUI/PopupThumbnails.hpp"

#include <QCoroTask>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPalette>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace brindlo;

namespace {

// The four settings with ranges, as any JSON number (or other value) the input spells, in the
// stored defaults; other inputs are taken as the whole settings text.
QByteArray settingsText(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (size < 1 || data[0] % 5 == 0) {
        return bytes;
    }
    static const char* const keys[] = {"historyLimit", "titleDisplayLength", "imagePreviewHeight",
                                       "maxItemBytes"};
    QJsonObject object = QJsonDocument::fromJson(*Preferences::defaults().encode()).object();
    const QJsonDocument value = QJsonDocument::fromJson("[" + bytes.mid(1) + "]");
    if (value.isArray() && !value.array().isEmpty()) {
        object.insert(QString::fromLatin1(keys[data[0] % 5 - 1]), value.array()[0]);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ClipItem item(int n, double created) {
    ClipItem made;
    made.id = QUuid::createUuid();
    made.kind = n % 2 == 0 ? ClipKind::text : ClipKind::image;
    made.title = QStringLiteral("item %1").arg(n);
    made.searchText = made.title;
    made.contentHash = made.title;
    made.createdAt = made.lastUsedAt = Timestamp{created};
    made.byteSize = 1;
    return made;
}

template <typename T>
T finished(QCoro::Task<T> task) {
    // The in-memory store never suspends, so the task is done once started.
    std::optional<T> result;
    [](QCoro::Task<T> running, std::optional<T>* into) -> QCoro::Task<void> {
        *into = co_await std::move(running);
    }(std::move(task), &result);
    if (!result) {
        std::abort();
    }
    return *result;
}

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<Preferences> stored = Preferences::decode(settingsText(data, size));
    if (!stored) {
        return 0;
    }
    // Every copy is read under this limit.
    check(stored->maxItemBytes >= Preferences::maxItemBytesRange.lowerBound &&
          stored->maxItemBytes <= Preferences::maxItemBytesRange.upperBound);

    // The history as a capture leaves it: a new copy stored and trimmed to the setting.
    auto store = std::make_shared<InMemoryClipboardStore>();
    for (int n = 0; n < 3; ++n) {
        finished(store->insert(item(n, 10 + n), {}));
    }
    const ClipItem copy = item(3, 20);
    finished(store->insertAndTrim(copy, {}, Preferences::usableHistoryLimit(stored->historyLimit)));
    const QList<ClipItem> kept = finished(store->items());
    check(!kept.isEmpty() && qsizetype(kept.size()) <= 4);

    // The popup holding these settings, its list following that copy, and one row drawn.
    PopupController popup(store, *stored, Paster(std::make_shared<MemorySyntheticInput>()),
                          std::make_shared<MemoryPasteboard>(), std::make_shared<MemoryWorkspace>(),
                          std::make_shared<MemoryMemoryPressureSource>());
    popup.model()->fill({item(0, 10), item(1, 11)});
    popup.itemStored(copy);
    check(!popup.model()->items().isEmpty());
    const int height = PopupRow::height(popup.model()->imagePreviewHeight());
    check(height > 0 && height < 1000);
    const int pixels = PopupThumbnails::pixelSize(stored->imagePreviewHeight);
    check(pixels > 0 && pixels < 1000);

    PopupRow::State row;
    row.result.item = copy;
    row.titleLength = popup.model()->titleDisplayLength();
    row.previewHeight = popup.model()->imagePreviewHeight();
    row.thumbnail = QImage(pixels, pixels / 2 + 1, QImage::Format_ARGB32_Premultiplied);
    QImage canvas(320, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    PopupRow::paint(painter, canvas.rect(), row, QPalette());
    return 0;
}
