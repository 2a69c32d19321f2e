// The popup's speed budgets: a keystroke's refilter, painting the popup after it, filling the
// model, following one copy, and thumbnails. Runs without a display (Qt's offscreen platform).
#include "BrindloCore/BenchmarkTexts.hpp"

#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloUI/PopupView.hpp"
#include "BrindloUI/PopupViewModel.hpp"
#include "BrindloUI/ThumbnailCache.hpp"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLayout>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace brindlo;

namespace {

constexpr qsizetype itemCount = 999;

const QList<ClipItem>& items() {
    static const QList<ClipItem> list = bench::items(itemCount, 80, 2048);
    return list;
}

// Shows the popup's view at its size without putting it on a screen.
void showOffScreen(PopupView& view) {
    view.resize(420, 480);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
}

// A new copy to put at the top of the list, with an id and times of its own each call.
ClipItem newCopy() {
    ClipItem copy = items().front();
    copy.title = QStringLiteral("A copy to put at the top of the list");
    copy.searchText = copy.title.toLower();
    copy.id = QUuid::createUuid();
    copy.createdAt = copy.lastUsedAt = Timestamp::now();
    return copy;
}

// A keystroke: the query grows by one letter (the index is already built).
void BM_KeystrokeRefilter(benchmark::State& state) {
    PopupViewModel model;
    model.fill(items());
    model.setQuery(QStringLiteral("jq"));
    for (auto _ : state) {
        model.setQuery(QStringLiteral("jqz"));
        benchmark::DoNotOptimize(model.results().size());
        state.PauseTiming();
        model.setQuery(QStringLiteral("jq"));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeystrokeRefilter)->Unit(benchmark::kMillisecond);

void BM_FillModel(benchmark::State& state) {
    PopupViewModel model;
    for (auto _ : state) {
        model.fill(items());
        benchmark::DoNotOptimize(model.results().size());
    }
}
BENCHMARK(BM_FillModel)->Unit(benchmark::kMillisecond);

// What a captured copy costs the main thread in the popup: one new item put into a full model
// (and the oldest unpinned one trimmed away), in each sort order, with and without a query.
void BM_UpdateModelWithOneCopy(benchmark::State& state) {
    PopupViewModel model;
    model.setSortOrder(state.range(0) == 0 ? HistorySortOrder::lastUsed
                                           : HistorySortOrder::firstCopied);
    model.fill(items());
    if (state.range(1) != 0) {
        model.setQuery(QStringLiteral("ab"));
    }
    for (auto _ : state) {
        model.update({newCopy()}, {}, itemCount);
        benchmark::DoNotOptimize(model.results().size());
    }
}
BENCHMARK(BM_UpdateModelWithOneCopy)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"firstCopied", "query"})
    ->Unit(benchmark::kMicrosecond);

// The same with the popup built and hidden, as it waits in the running application: the list
// lays its rows out again after the change.
void BM_UpdateHiddenPopupWithOneCopy(benchmark::State& state) {
    PopupViewModel model;
    model.fill(items());
    PopupView view(&model, {}, {}, {}, {}, {}, {});
    showOffScreen(view);
    view.hide();
    QApplication::processEvents();
    for (auto _ : state) {
        model.update({newCopy()}, {}, itemCount);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_UpdateHiddenPopupWithOneCopy)->Unit(benchmark::kMicrosecond);

// The whole popup painted into an image after a keystroke's refilter.
void BM_PaintPopupAfterKeystroke(benchmark::State& state) {
    PopupViewModel model;
    model.fill(items());
    PopupView view(&model, {}, {}, {}, {}, {}, {});
    showOffScreen(view);
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    bool longer = false;
    for (auto _ : state) {
        state.PauseTiming();
        model.setQuery(longer ? QStringLiteral("t") : QStringLiteral("th"));
        longer = !longer;
        QApplication::processEvents();
        state.ResumeTiming();
        image.fill(Qt::transparent);
        view.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintPopupAfterKeystroke)->Unit(benchmark::kMillisecond);

QByteArray largeJpeg() {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

void BM_ThumbnailOfLargeJpeg(benchmark::State& state) {
    const QByteArray bytes = largeJpeg();
    ThumbnailCache cache(std::make_shared<MemoryMemoryPressureSource>());
    for (auto _ : state) {
        auto image = cache.thumbnail(bytes, QUuid::createUuid(), 80);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ThumbnailOfLargeJpeg)->Unit(benchmark::kMillisecond);

void BM_ThumbnailCacheHit(benchmark::State& state) {
    const QByteArray bytes = largeJpeg();
    ThumbnailCache cache(std::make_shared<MemoryMemoryPressureSource>());
    const QUuid id = QUuid::createUuid();
    cache.thumbnail(bytes, id, 80);
    for (auto _ : state) {
        auto image = cache.thumbnail(bytes, id, 80);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_ThumbnailCacheHit)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
