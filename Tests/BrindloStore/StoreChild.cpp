// A separate process for the store tests: opens a store as another user, or inserts until killed.
//   StoreChild open <directory>          prints "opened" or "error: <text>"
//   StoreChild insert-loop <directory>   prints "inserted <item id>" after each completed insert
//   StoreChild insert-one <directory>    prints "inserted <item id>" or "error: <text>"
//   StoreChild fill <directory>          inserts texts until one fails, then deletes one item
//                                        and clears; prints each outcome and the count kept
#include "BrindloCore/Uuid.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTimer>

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

using namespace brindlo;

namespace {

void say(const QString& line) {
    const QByteArray bytes = (line + '\n').toUtf8();
    // Unbuffered, so every line before a SIGKILL reaches the parent.
    [[maybe_unused]] const auto written =
        ::write(STDOUT_FILENO, bytes.constData(), std::size_t(bytes.size()));
}

QCoro::Task<void> insertOne(SQLiteClipboardStore& store, int n) {
    ClipItem item{QUuid::createUuid(),
                  QString("hash-%1").arg(n),
                  ClipKind::image,
                  {double(n)},
                  {double(n)},
                  false,
                  std::nullopt,
                  "image",
                  "image",
                  std::nullopt,
                  std::nullopt,
                  1};
    const QList<ClipPayload> payloads{
        {QUuid::createUuid(), item.id, "public.png",
         PayloadStorage::inlineBytes(QByteArray(1 << 20, char('a' + n % 26)))},
        {QUuid::createUuid(), item.id, "public.utf8-plain-text",
         PayloadStorage::inlineBytes("small")}};
    const ClipItem stored = co_await store.insert(item, payloads);
    say("inserted " + Uuid::canonicalText(stored.id));
}

QCoro::Task<QString> outcomeOf(QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        co_return QString("error: ") + error.what();
    }
    co_return QStringLiteral("ok");
}

QCoro::Task<void> reopen(std::unique_ptr<SQLiteClipboardStore>& store, QString directory);

// Fills the file system under the store, then tries the writes a user makes on a full disk.
QCoro::Task<void> fill(std::unique_ptr<SQLiteClipboardStore>& store, QString directory) {
    QList<QUuid> stored;
    for (int n = 0;; ++n) {
        ClipItem item{QUuid::createUuid(),
                      QString("hash-%1").arg(n),
                      ClipKind::text,
                      {double(n)},
                      {double(n)},
                      false,
                      std::nullopt,
                      "text",
                      "text",
                      std::nullopt,
                      std::nullopt,
                      1};
        const QList<ClipPayload> payloads{{QUuid::createUuid(), item.id, "public.utf8-plain-text",
                                           PayloadStorage::inlineBytes(QByteArray(8192, 'a'))}};
        try {
            co_await store->insert(item, payloads);
            stored.append(item.id);
        } catch (const std::exception& error) {
            say(QString("full after %1: ").arg(stored.size()) + error.what());
            break;
        }
    }
    say("delete " + co_await outcomeOf(store->deleteItem(stored.first())));
    say("clear " + co_await outcomeOf(store->clear(false)));
    // From the event loop: the store must not go inside the continuation of its own work.
    QTimer::singleShot(0, [&store, directory] { reopen(store, directory); });
}

QCoro::Task<void> reopen(std::unique_ptr<SQLiteClipboardStore>& store, QString directory) {
    store.reset();
    try {
        SQLiteClipboardStore reopened(directory, ClipPayload::inlineByteLimit);
        say(QString("kept %1").arg(co_await reopened.count()));
    } catch (const std::exception& error) {
        say(QString("reopening: ") + error.what());
    }
    QCoreApplication::quit();
}

// Keeps several insertions in flight, so a kill usually lands between a blob write and its commit.
QCoro::Task<void> insertForever(SQLiteClipboardStore& store) {
    constexpr int inFlight = 4;
    std::vector<QCoro::Task<void>> running;
    for (int n = 0;; ++n) {
        running.push_back(insertOne(store, n));
        if (running.size() == inFlight) {
            co_await running.front();
            running.erase(running.begin());
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s open|insert-loop|insert-one|fill <directory>\n", argv[0]);
        return 64;
    }
    const std::string mode = argv[1];
    const QString directory = QString::fromLocal8Bit(argv[2]);
    std::unique_ptr<SQLiteClipboardStore> store;
    try {
        store = std::make_unique<SQLiteClipboardStore>(directory, ClipPayload::inlineByteLimit);
    } catch (const std::exception& error) {
        say(QString("error: ") + error.what());
        return 2;
    }
    if (mode == "open") {
        say("opened");
        return 0;
    }
    if (mode == "fill") {
        QTimer::singleShot(0, [&store, directory] { fill(store, directory); });
        return app.exec();
    }
    if (mode == "insert-one") {
        auto once = [&store]() -> QCoro::Task<void> {
            try {
                co_await insertOne(*store, 0);
            } catch (const std::exception& error) {
                say(QString("error: ") + error.what());
            }
            QCoreApplication::quit();
        };
        QTimer::singleShot(0, [&once] { once(); });
        return app.exec();
    }
    auto loop = insertForever(*store);
    return app.exec();
}
