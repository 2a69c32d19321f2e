// The popup's list follows single changes without reading the whole history, and ends up exactly
// where a whole reload would put it: items, search index, results, counts and selection.
#include "Support/Await.hpp"
#include "Support/ClipItems.hpp"

#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupResultModel.hpp"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace brindlo {
namespace {

// After every insert, `copy` trims the history to this many items. The three copies in the
// "capture past the limit trims" operation take the history past it.
constexpr std::int64_t historyLimit = 6;

// A store that counts whole listings and payload reads, wrapping a real one.
class CountingStore final : public ClipboardStoring {
public:
    explicit CountingStore(std::shared_ptr<ClipboardStoring> inner) : inner(std::move(inner)) {}
    // Each call counts one whole listing. The tests take the count after the initial reload and
    // expect it unchanged, which shows the popup never reloaded everything.
    QCoro::Task<QList<ClipItem>> items() override {
        ++listings;
        return inner->items();
    }
    // Calls here are not counted; only `items()` counts as a whole listing.
    QCoro::Task<QList<ClipItem>> itemsWithIDs(QList<QUuid> ids) override {
        return inner->itemsWithIDs(std::move(ids));
    }
    // The hook runs before the insert is forwarded, so it sees the state at the moment an insert
    // starts.
    QCoro::Task<ClipItem> insert(ClipItem item, QList<ClipPayload> payloads) override {
        if (onInsert) {
            onInsert();
        }
        return inner->insert(std::move(item), std::move(payloads));
    }
    // Counts payload reads; the paste test expects exactly one per activation.
    QCoro::Task<QList<ClipPayload>> payloads(QUuid id) override {
        ++payloadReads;
        return inner->payloads(id);
    }
    QCoro::Task<QByteArray> data(ClipPayload payload) override { return inner->data(payload); }
    QCoro::Task<std::optional<QUrl>> fileURL(ClipPayload payload) override {
        return inner->fileURL(payload);
    }
    QCoro::Task<void> setPinned(bool pinned, QUuid id) override {
        return inner->setPinned(pinned, id);
    }
    QCoro::Task<void> setPinnedAt(std::optional<Timestamp> date, QUuid id) override {
        return inner->setPinnedAt(date, id);
    }
    QCoro::Task<void> deleteItem(QUuid id) override { return inner->deleteItem(id); }
    QCoro::Task<void> clear(bool includingPinned) override { return inner->clear(includingPinned); }
    QCoro::Task<void> trim(std::int64_t limit) override { return inner->trim(limit); }

    // Public, so the tests can read the real history through `store->inner->items()` without
    // adding to `listings`.
    std::shared_ptr<ClipboardStoring> inner;
    int listings = 0;
    int payloadReads = 0;
    // Empty by default; the paste test sets it to sample the keystrokes posted so far.
    std::function<void()> onInsert;
};

// Turns items into a readable string of titles and pin marks, so a failing comparison shows the
// difference before the exact equality check.
std::string describe(const QList<ClipItem>& items) {
    QStringList lines;
    for (const ClipItem& item : items) {
        lines.append(item.title + (item.isPinned ? QStringLiteral(" (pinned)") : QString()));
    }
    return lines.join(QStringLiteral(", ")).toStdString();
}

// Does the same for results, with each title followed by its score.
std::string describe(const QList<SearchResult>& results) {
    QStringList lines;
    for (const SearchResult& result : results) {
        lines.append(result.item.title + QStringLiteral(" ") + QString::number(result.score));
    }
    return lines.join(QStringLiteral(", ")).toStdString();
}

// One test configuration: `persistent` selects SQLite in a temporary folder rather than memory,
// `order` sets the sort, and `query` is the search text, either empty or "e".
struct Setting {
    const char* name;
    bool persistent;
    HistorySortOrder order;
    const char* query = "";
};

class PopupListUpdateTest : public testing::TestWithParam<Setting> {
protected:
    // The folder is checked first because the SQLite store writes into it.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        std::shared_ptr<ClipboardStoring> inner;
        if (GetParam().persistent) {
            inner =
                std::make_shared<SQLiteClipboardStore>(folder.path(), ClipPayload::inlineByteLimit);
        } else {
            inner = std::make_shared<InMemoryClipboardStore>();
        }
        // The controller receives the counting wrapper, so every read it makes passes through the
        // counters.
        store = std::make_shared<CountingStore>(inner);
        Preferences preferences = Preferences::defaults();
        preferences.historyLimit = historyLimit;
        preferences.sortOrder = GetParam().order;
        controller = std::make_unique<PopupController>(
            store, preferences, Paster(input), std::make_shared<MemoryPasteboard>(),
            std::make_shared<MemoryWorkspace>(), std::make_shared<MemoryMemoryPressureSource>());
    }

    // A copy as capture records it: insert, trim, then the stored item goes to the popup.
    ClipItem copy(const QString& text, ClipKind kind = ClipKind::text) {
        // Each copy is created one second after the previous one, starting at 1.7e9, so creation
        // order matches the order of calls.
        time += 1;
        // The hash comes from the text alone, so equal text gives equal hashes; the deduplicate
        // operations copy text that is already stored.
        const ClipItem item = test::makeItem(text, {.kind = kind,
                                                    .created = time,
                                                    .searchText = text.toLower(),
                                                    .contentHash = QString::number(qHash(text), 16),
                                                    .byteSize = text.size()});
        const ClipPayload payload = test::inlinePayload(item, text.toUtf8());
        // The store's returned item, not `item`, goes on to the controller and the caller.
        const ClipItem stored = test::await(store->insert(item, {payload}));
        test::await(store->trim(historyLimit));
        // The controller receives only this one item, not a fresh listing.
        controller->itemStored(stored);
        return stored;
    }

    // Finds an item by title among the popup's current items. On a miss it records a failure and
    // returns a static empty item, so the reference stays valid.
    const ClipItem& shown(const QString& title) {
        for (const ClipItem& item : controller->model()->items()) {
            if (item.title == title) {
                return item;
            }
        }
        ADD_FAILURE() << "not listed: " << title.toStdString();
        static const ClipItem none;
        return none;
    }

    // Declared first, so it is destroyed after the controller and store members that use its path.
    QTemporaryDir folder;
    std::shared_ptr<CountingStore> store;
    std::shared_ptr<MemorySyntheticInput> input = std::make_shared<MemorySyntheticInput>();
    std::unique_ptr<PopupController> controller;
    double time = 1.7e9;
};

// Every change ends where a whole reload of the history would: items, index, results and
// counts. The list's Qt model follows each one by row insertions, removals and moves, never a
// reset, and its selection stays on the item it was on (after a delete, on its row).
TEST_P(PopupListUpdateTest, EveryChangeGivesTheModelAWholeReloadGives) {
    for (const char* text : {"alpha one", "beta two", "gamma three", "delta four"}) {
        copy(QString::fromLatin1(text));
    }
    // The only whole listing the test expects; `listingsBefore` is taken after this call.
    test::await(controller->reload());
    PopupViewModel& model = *controller->model();
    // On the text tab; with a query, one that keeps some rows and drops others.
    model.setQuery(QString::fromLatin1(GetParam().query));
    // The tester checks the Qt model's consistency on every signal and aborts the test on a
    // violation. The spy counts resets over all the operations.
    PopupResultModel rows(&model, {});
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    const int listingsBefore = store->listings;

    // The item to keep selected during an operation: not the one it deletes.
    const auto keepSelected = [&](const QString& unlessTitle) {
        const auto& results = model.results();
        for (qsizetype row = results.size() - 1; row >= 0; --row) {
            if (results[row].item.title != unlessTitle) {
                model.setSelectedIndex(row);
                return std::optional<QUuid>(results[row].item.id);
            }
        }
        return std::optional<QUuid>();
    };
    // Each entry is a name, the title the selection must avoid (set only for delete), and the
    // action. They run in order on shared state, so unpin and move pin rely on the earlier pins.
    const std::vector<std::tuple<const char*, QString, std::function<void()>>> operations{
        {"capture new", {}, [&] { copy(QStringLiteral("epsilon five")); }},
        {"deduplicate", {}, [&] { copy(QStringLiteral("beta two")); }},
        {"capture an image (the other tab)",
         {},
         [&] { copy(QStringLiteral("Image 640 × 480"), ClipKind::image); }},
        {"paste", {}, [&] { controller->activate(shown(QStringLiteral("beta two"))); }},
        {"pin", {}, [&] { controller->togglePin(shown(QStringLiteral("gamma three"))); }},
        {"pin another", {}, [&] { controller->togglePin(shown(QStringLiteral("alpha one"))); }},
        {"move pin", {}, [&] { controller->movePin(shown(QStringLiteral("alpha one")), 1); }},
        {"capture past the limit trims",
         {},
         [&] {
             copy(QStringLiteral("zeta six"));
             copy(QStringLiteral("eta seven"));
             copy(QStringLiteral("theta eight"));
         }},
        {"unpin", {}, [&] { controller->togglePin(shown(QStringLiteral("gamma three"))); }},
        {"delete", QStringLiteral("delta four"),
         [&] { controller->deleteItem(shown(QStringLiteral("delta four"))); }},
        {"deduplicate a pinned item", {}, [&] { copy(QStringLiteral("alpha one")); }},
    };
    // Selecting the item, recording its row and taking a snapshot all happen before each
    // operation; the snapshot is read from the inner store, so no listing is counted.
    for (const auto& [name, spared, operation] : operations) {
        SCOPED_TRACE(name);
        const std::optional<QUuid> selected = keepSelected(spared);
        const std::optional<qsizetype> selectedRow = model.selectedIndex();
        const QList<ClipItem> before = test::await(store->inner->items());
        operation();
        // The popup's store tasks end on the event loop; a persistent store takes a moment.
        QList<ClipItem> stored;
        // Processes events for up to 2000 ms until the store differs from the snapshot and the
        // popup's items equal it. An operation that left the history unchanged would never settle.
        const bool settled = QTest::qWaitFor(
            [&] {
                // Every operation changes the history: settled is changed and followed.
                stored = test::await(store->inner->items());
                return stored != before && model.items() == stored;
            },
            2000);
        EXPECT_TRUE(settled);
        // A fresh view model with the same sort, query, search mode and category, filled from the
        // stored list, gives the whole-reload result. Each readable comparison comes before the
        // exact one, which also checks fields the strings leave out.
        PopupViewModel whole;
        whole.setSortOrder(model.sortOrder());
        whole.setQuery(model.query());
        whole.setSearchMode(model.searchMode());
        whole.setCategory(model.category());
        whole.fill(stored);
        EXPECT_EQ(describe(model.items()), describe(whole.items()));
        EXPECT_EQ(model.items(), whole.items());
        EXPECT_EQ(describe(model.index().allItems()), describe(whole.index().allItems()));
        EXPECT_TRUE(model.index() == whole.index());
        EXPECT_EQ(describe(model.results()), describe(whole.results()));
        EXPECT_EQ(model.results(), whole.results());
        EXPECT_EQ(model.counts(), whole.counts());

        // The Qt model's rows are the results, reached without a reset.
        EXPECT_EQ(resets.size(), 0);
        // The rows read through `DisplayRole` must be the result titles, in the same order.
        QStringList rowTitles;
        for (int row = 0; row < rows.rowCount(); ++row) {
            rowTitles.append(rows.index(row).data(Qt::DisplayRole).toString());
        }
        QStringList resultTitles;
        for (const SearchResult& result : whole.results()) {
            resultTitles.append(result.item.title);
        }
        EXPECT_EQ(rowTitles, resultTitles);
        // The selection model holds the view model's selected row, on the item selected before.
        const QModelIndexList selectedRows = rows.selectionModel()->selectedIndexes();
        // The selection model holds exactly one index when the view model has a selected row, and
        // none otherwise.
        ASSERT_EQ(selectedRows.size(), model.selectedIndex() ? 1 : 0);
        if (model.selectedIndex()) {
            EXPECT_EQ(selectedRows.front().row(), *model.selectedIndex());
        }
        // A delete keeps the selection on the row it had, as far as the list still reaches.
        if (!spared.isEmpty() && selectedRow) {
            ASSERT_EQ(selectedRows.size(), 1);
            EXPECT_EQ(selectedRows.front().row(),
                      std::min<qsizetype>(*selectedRow, whole.results().size() - 1));
            continue;
        }
        // In other cases it checks the identity only if the item is still listed; an item that was
        // trimmed or filtered away is not checked.
        const bool stillListed =
            selected && std::any_of(whole.results().cbegin(), whole.results().cend(),
                                    [&](const SearchResult& r) { return r.item.id == *selected; });
        if (stillListed) {
            ASSERT_EQ(selectedRows.size(), 1);
            EXPECT_EQ(selectedRows.front().data(PopupResultModel::itemIDRole).toUuid(), *selected);
            EXPECT_EQ(model.selectedItem()->id, *selected);
        }
    }
    // None of it read the whole history again.
    EXPECT_EQ(store->listings, listingsBefore);
}

// Uses three copies so that "beta two" is neither the newest nor the oldest.
TEST_P(PopupListUpdateTest, APasteReadsTheItemOnceAndTypesBeforeRecordingItsUse) {
    copy(QStringLiteral("alpha one"));
    const ClipItem older = copy(QStringLiteral("beta two"));
    copy(QStringLiteral("gamma three"));
    test::await(controller->reload());
    const int listingsBefore = store->listings;
    const int readsBefore = store->payloadReads;
    std::optional<std::size_t> typedBeforeInsert;
    // Records how many keystrokes had been posted when the controller's insert begins.
    store->onInsert = [&] { typedBeforeInsert = input->postedKeystrokes().size(); };

    controller->activate(shown(QStringLiteral("beta two")));
    // Waits until the pasted item's last-use time passes its earlier value, which shows the use
    // was recorded.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown(QStringLiteral("beta two")).lastUsedAt > older.lastUsedAt; }, 2000));
    EXPECT_EQ(store->payloadReads - readsBefore, 1);
    ASSERT_TRUE(typedBeforeInsert.has_value());
    // A nonzero count shows the keystrokes were posted before the insert began.
    EXPECT_GT(*typedBeforeInsert, 0u);
    EXPECT_EQ(store->listings, listingsBefore);
}

// Eight configurations: every pairing of store and sort order, each with and without the query.
// `Setting::name` names each one.
INSTANTIATE_TEST_SUITE_P(
    StoresAndSortOrders, PopupListUpdateTest,
    testing::Values(
        Setting{"InMemoryByLastUse", false, HistorySortOrder::lastUsed},
        Setting{"InMemoryByFirstCopy", false, HistorySortOrder::firstCopied},
        Setting{"SQLiteByLastUse", true, HistorySortOrder::lastUsed},
        Setting{"SQLiteByFirstCopy", true, HistorySortOrder::firstCopied},
        Setting{"InMemoryByLastUseSearching", false, HistorySortOrder::lastUsed, "e"},
        Setting{"InMemoryByFirstCopySearching", false, HistorySortOrder::firstCopied, "e"},
        Setting{"SQLiteByLastUseSearching", true, HistorySortOrder::lastUsed, "e"},
        Setting{"SQLiteByFirstCopySearching", true, HistorySortOrder::firstCopied, "e"}),
    [](const testing::TestParamInfo<Setting>& info) { return std::string(info.param.name); });

// `setItems` installs items without building an index. `update` must find the index out of step
// and rebuild it, matching a fill with the newer item first.
TEST(PopupViewModelUpdate, AnIndexOutOfStepWithTheItemsIsBuiltAgain) {
    PopupViewModel model;
    ClipItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("only");
    item.createdAt = item.lastUsedAt = Timestamp{1};
    model.setItems({item}); // an index that was never built
    ClipItem other = item;
    other.id = QUuid::createUuid();
    other.title = QStringLiteral("other");
    other.createdAt = other.lastUsedAt = Timestamp{2};
    model.update({other}, {});
    PopupViewModel whole;
    whole.fill({other, item});
    EXPECT_TRUE(model.index() == whole.index());
    EXPECT_EQ(model.results(), whole.results());
}

TEST(PopupViewModelUpdate, AStoredItemDatedBeforeTheRestIsNotTrimmed) {
    // The clock was set back: the new copy is the oldest created, and the store kept it.
    const auto dated = [](const char* title, double created) {
        ClipItem item;
        item.id = QUuid::createUuid();
        item.title = QString::fromLatin1(title);
        item.createdAt = item.lastUsedAt = Timestamp{created};
        return item;
    };
    const ClipItem older = dated("older", 1000);
    const ClipItem newer = dated("newer", 1001);
    const ClipItem copy = dated("copy", 5);
    PopupViewModel model;
    model.fill({newer, older});
    // With 2 as the third argument the list ends at two items. "copy" stays although it was
    // created at 5, and "older" (1000) is dropped.
    model.update({copy}, {}, 2);
    EXPECT_EQ(describe(model.items()), "newer, copy");
}

} // namespace
} // namespace brindlo
