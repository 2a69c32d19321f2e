// The store as the application drives it: every operation started and awaited on the main thread
// through the interface. Wall-clock time, since the work happens on the store's own threads.
#include "BrindloStore/SQLiteClipboardStore.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

using namespace brindlo;

namespace {

constexpr int repetitions = 10;

// Awaits on the main thread; these operations do not throw here.
template <typename T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

QString hashFor(int n) {
    return QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Sha256).toHex());
}

ClipItem textItem(int n, double time) {
    const QString title =
        QString("Copied text number %1, long enough to look like a sentence someone copied").arg(n);
    return {QUuid::createUuid(),
            hashFor(n),
            ClipKind::text,
            {time},
            {time},
            false,
            std::nullopt,
            title,
            title.toLower(),
            QString("org.example.Editor"),
            QString("Editor"),
            title.size()};
}

QList<ClipPayload> textPayloads(const ClipItem& item) {
    const QByteArray text = item.title.toUtf8();
    return {
        {QUuid::createUuid(), item.id, "public.utf8-plain-text", PayloadStorage::inlineBytes(text)},
        {QUuid::createUuid(), item.id, "public.html",
         PayloadStorage::inlineBytes("<p>" + text + "</p>")}};
}

QByteArray noise(qsizetype size) {
    std::mt19937 random(42);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(random());
    return bytes;
}

class Folder {
public:
    Folder() : directory(temporary.filePath("Brindlo")) {}
    QTemporaryDir temporary;
    QString directory;
};

// A store holding `count` text items, the last `blobCount` of them with an image in a blob file.
void fill(SQLiteClipboardStore& store, int count, int blobCount = 0) {
    const QByteArray image = noise(300 * 1024);
    for (int n = 0; n < count; ++n) {
        ClipItem item = textItem(n, 1000 + n);
        QList<ClipPayload> payloads = textPayloads(item);
        if (n >= count - blobCount) {
            item.kind = ClipKind::image;
            payloads.append(
                {QUuid::createUuid(), item.id, "public.png", PayloadStorage::inlineBytes(image)});
        }
        await(store.insert(item, payloads));
    }
}

void BM_InsertNewTextAndTrimTo200(benchmark::State& state) {
    Folder folder;
    SQLiteClipboardStore store(folder.directory, ClipPayload::inlineByteLimit);
    fill(store, 200);
    ClipboardStoring& history = store;
    int n = 1000000;
    for (auto _ : state) {
        const ClipItem item = textItem(n, 5000 + n);
        ++n;
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            co_await history.insert(item, textPayloads(item));
            co_await history.trim(200);
        }());
    }
}
BENCHMARK(BM_InsertNewTextAndTrimTo200)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(repetitions);

// What one recorded copy costs the store in a full history, as the capture stores it: one write
// that inserts and trims, then the hop back. The CPU column counts every thread of the process
// (the writer's and the waiting one's).
void BM_InsertAndTrimIn999(benchmark::State& state) {
    Folder folder;
    SQLiteClipboardStore store(folder.directory, ClipPayload::inlineByteLimit);
    fill(store, 999);
    ClipboardStoring& history = store;
    int n = 2000000;
    for (auto _ : state) {
        const ClipItem item = textItem(n, 5000 + n);
        ++n;
        benchmark::DoNotOptimize(await(history.insertAndTrim(item, textPayloads(item), 999)));
    }
}
BENCHMARK(BM_InsertAndTrimIn999)
    ->Unit(benchmark::kMicrosecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Repetitions(repetitions);

void BM_InsertDuplicate(benchmark::State& state) {
    Folder folder;
    SQLiteClipboardStore store(folder.directory, ClipPayload::inlineByteLimit);
    fill(store, 200);
    ClipboardStoring& history = store;
    int n = 0;
    for (auto _ : state) {
        const ClipItem copy = textItem(n % 200, 9000 + n);
        ++n;
        benchmark::DoNotOptimize(await(history.insert(copy, textPayloads(copy))));
    }
}
BENCHMARK(BM_InsertDuplicate)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(repetitions);

void BM_Items999(benchmark::State& state) {
    Folder folder;
    SQLiteClipboardStore store(folder.directory, ClipPayload::inlineByteLimit);
    fill(store, 999);
    ClipboardStoring& history = store;
    for (auto _ : state) {
        const QList<ClipItem> items = await(history.items());
        if (items.size() != 999)
            state.SkipWithError("wrong item count");
    }
}
BENCHMARK(BM_Items999)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(repetitions);

void BM_OpenExisting999With20Blobs(benchmark::State& state) {
    Folder folder;
    {
        SQLiteClipboardStore store(folder.directory, ClipPayload::inlineByteLimit);
        fill(store, 999, 20);
    }
    for (auto _ : state) {
        auto store =
            std::make_unique<SQLiteClipboardStore>(folder.directory, ClipPayload::inlineByteLimit);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenExisting999With20Blobs)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(repetitions);

// Times inserting a new item with a 5 MiB image; each one is deleted untimed, which keeps the
// folder from growing by 5 MiB a turn.
void insertImages5MiB(benchmark::State& state, ClipboardStoring& history, int firstNumber) {
    const QByteArray image = noise(5 * 1024 * 1024);
    int n = firstNumber;
    for (auto _ : state) {
        ClipItem item = textItem(n, n);
        ++n;
        item.kind = ClipKind::image;
        const QList<ClipPayload> payloads{
            {QUuid::createUuid(), item.id, "public.png", PayloadStorage::inlineBytes(image)}};
        await(history.insert(item, payloads));
        state.PauseTiming();
        await(history.deleteItem(item.id));
        state.ResumeTiming();
    }
}

void BM_InsertImage5MiB(benchmark::State& state) {
    Folder folder;
    SQLiteClipboardStore store(folder.directory, ClipPayload::inlineByteLimit);
    fill(store, 200);
    insertImages5MiB(state, store, 2000000);
}
BENCHMARK(BM_InsertImage5MiB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(repetitions);

// One folder holding `imageCount` image items, made once and shared by the repetitions (each
// leaves it as it found it). Each item has its PNG in a blob file of the smallest size that goes
// to a file, and a JPEG rendition of 12 to 20 KiB kept in its payload row (sizes vary, as real
// ones do, and with them how much of each row SQLite keeps on the table's own pages).
const QString& imageStore(int imageCount) {
    static std::map<int, std::unique_ptr<Folder>> folders;
    std::unique_ptr<Folder>& folder = folders[imageCount];
    if (!folder) {
        folder = std::make_unique<Folder>();
        SQLiteClipboardStore store(folder->directory, ClipPayload::inlineByteLimit);
        const QByteArray png = noise(ClipPayload::inlineByteLimit);
        const QByteArray jpegs = noise(20 * 1024);
        for (int n = 0; n < imageCount; ++n) {
            const QByteArray jpeg = jpegs.first(12 * 1024 + (n * 977) % (8 * 1024));
            ClipItem item = textItem(n, 1000 + n);
            item.kind = ClipKind::image;
            const QList<ClipPayload> payloads{
                {QUuid::createUuid(), item.id, "public.png", PayloadStorage::inlineBytes(png)},
                {QUuid::createUuid(), item.id, "public.jpeg", PayloadStorage::inlineBytes(jpeg)}};
            await(store.insert(item, payloads));
        }
    }
    return folder->directory;
}

// The same copy of a 5 MiB image into an empty store and into one with 999 image items: the
// insertion must not grow with the number of stored blobs.
void BM_InsertImage5MiBBeside(benchmark::State& state) {
    SQLiteClipboardStore store(imageStore(int(state.range(0))), ClipPayload::inlineByteLimit);
    insertImages5MiB(state, store, 3000000);
}
BENCHMARK(BM_InsertImage5MiBBeside)
    ->ArgName("images")
    ->Arg(0)
    ->Arg(999)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(repetitions);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
