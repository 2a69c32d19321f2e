// The popup's speed budgets: a keystroke's refilter, painting the popup after it, the first
// search key's frame, filling the model, following one copy, and thumbnails. Runs without a
// display (Qt's offscreen platform).
#include "BrindloCore/BenchmarkTexts.hpp"

#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloUI/PopupSearchField.hpp"
#include "BrindloUI/PopupView.hpp"
#include "BrindloUI/PopupViewModel.hpp"
#include "BrindloUI/ThumbnailCache.hpp"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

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

// Notes the end of each frame the popup's window paints: the update request is handled here so
// the time is taken once the frame is in the backing store.
class FrameWatch final : public QObject {
public:
    explicit FrameWatch(QWidget& window) {
        window.installEventFilter(this);
        window.windowHandle()->installEventFilter(this);
    }
    std::function<void()> onFrame;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest || inFrame) {
            return false;
        }
        inFrame = true;
        static_cast<QObject*>(watched)->event(event);
        inFrame = false;
        if (onFrame) {
            onFrame();
        }
        return true;
    }

private:
    bool inFrame = false;
};

// Shows the popup's view in an exposed window of the offscreen platform, so it paints frames.
void showExposed(PopupView& view) {
    view.resize(420, 480);
    view.show();
    (void)QTest::qWaitForWindowExposed(&view);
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

// The same with the popup open: the copy is in the next painted frame.
void BM_UpdateShownPopupWithOneCopy(benchmark::State& state) {
    PopupViewModel model;
    model.fill(items());
    PopupView view(&model, {}, {}, {}, {}, {}, {});
    showExposed(view);
    FrameWatch frames(view);
    bool painted = false;
    frames.onFrame = [&] { painted = true; };
    for (auto _ : state) {
        painted = false;
        model.update({newCopy()}, {}, itemCount);
        while (!painted) {
            QApplication::processEvents();
        }
    }
}
BENCHMARK(BM_UpdateShownPopupWithOneCopy)->Unit(benchmark::kMicrosecond);

// A person types four letters 12 ms apart into the open popup's search field. The time is from
// the first key press to the end of the first frame painted after it; "settled" is from the
// first key to the first frame that shows the full search's results for all four letters.
void BM_FirstSearchKeyToFrame(benchmark::State& state) {
    const QString letters = QStringLiteral("jqze");
    PopupViewModel model;
    model.fill(items());
    PopupViewModel whole;
    whole.fill(items());
    whole.setQuery(letters);
    const QList<SearchResult> expected = whole.results();
    PopupView view(&model, {}, {}, {}, {}, {}, {});
    showExposed(view);
    FrameWatch frames(view);
    QElapsedTimer clock;
    std::optional<qint64> firstFrame;
    std::optional<qint64> settled;
    frames.onFrame = [&] {
        if (!clock.isValid()) {
            return;
        }
        if (!firstFrame) {
            firstFrame = clock.nsecsElapsed();
        }
        if (!settled && model.query() == letters && model.results() == expected) {
            settled = clock.nsecsElapsed();
        }
    };
    // Medians besides the mean: on a loaded machine a few late frames move the mean.
    std::vector<double> firstFrames;
    std::vector<double> settleTimes;
    for (auto _ : state) {
        clock.invalidate();
        firstFrame.reset();
        settled.reset();
        view.searchField()->clear();
        QTest::qWait(50);
        clock.start();
        for (const QChar letter : letters) {
            if (letter != letters.front()) {
                QTest::qWait(12);
            }
            QTest::keyClick(view.searchField(), letter.toLatin1());
        }
        QElapsedTimer limit;
        limit.start();
        while ((!firstFrame || !settled) && limit.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        if (!firstFrame || !settled) {
            state.SkipWithError("the popup did not settle");
            return;
        }
        state.SetIterationTime(double(*firstFrame) / 1e9);
        firstFrames.push_back(double(*firstFrame) / 1e6);
        settleTimes.push_back(double(*settled) / 1e6);
    }
    const auto median = [](std::vector<double> values) {
        if (values.empty()) {
            return 0.0;
        }
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    state.counters["first_frame_median_ms"] = median(firstFrames);
    state.counters["settled_median_ms"] = median(settleTimes);
}
BENCHMARK(BM_FirstSearchKeyToFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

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
