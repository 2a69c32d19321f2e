/*
 * Exercises InMemoryClipboardStore through its asynchronous interface, waiting on each call with
 * test::await. Items come from hashedItem, whose two numbers the tests read back as creation and
 * last-use times. The tests cover folding duplicate content hashes into one item and listing pins
 * first, newest pin first, then by last use. They also cover trimming by creation time while
 * sparing pins, clearing with or without pins, ignoring unknown ids, and refusing to read
 * file-backed payloads.
 */
#include "BrindloCore/InMemoryClipboardStore.hpp"

#include "Support/Await.hpp"
#include "Support/ClipItems.hpp"

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

using test::hashedItem;
using test::inlinePayload;

// Reduces a listing to creation seconds so that order checks read as plain numbers.
QList<double> createdTimes(const QList<ClipItem>& items) {
    QList<double> times;
    for (const ClipItem& item : items)
        times.append(item.createdAt.secondsSince1970);
    return times;
}

// Each test gets a fresh store, and the helpers block until the store's asynchronous result
// arrives.
class InMemoryStoreTest : public testing::Test {
protected:
    InMemoryClipboardStore store;
    QList<ClipItem> items() { return test::await(store.items()); }
    ClipItem insert(const ClipItem& item, QList<ClipPayload> payloads = {}) {
        return test::await(store.insert(item, std::move(payloads)));
    }
};

} // namespace

// The second insert with hash "h" is folded into the first item. It keeps a's id, creation time
// and payloads, takes only b's last-use time 9, and drops b's payload.
TEST_F(InMemoryStoreTest, DuplicateHashOnlyMovesLastUse) {
    const ClipItem a = hashedItem("h", 1, 1);
    const ClipPayload payload = inlinePayload(a, "first");
    insert(a, {payload});
    ClipItem b = hashedItem("h", 5, 9);
    const ClipItem stored = insert(b, {inlinePayload(b, "second")});
    EXPECT_EQ(stored.id, a.id);
    EXPECT_EQ(stored.createdAt, a.createdAt);
    EXPECT_EQ(stored.lastUsedAt, Timestamp{9});
    ClipItem expected = a;
    expected.lastUsedAt = Timestamp{9};
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(items(), QList<ClipItem>{expected}); // the kept item keeps its content
    EXPECT_EQ(test::await(store.payloads(a.id)), QList<ClipPayload>{payload});

    // A third copy still finds the item by its hash and returns it whole.
    expected.lastUsedAt = Timestamp{12};
    EXPECT_EQ(insert(hashedItem("h", 6, 12)), expected);
    EXPECT_EQ(items(), QList<ClipItem>{expected});

    test::await(store.deleteItem(a.id));
    // Once the item is deleted, its hash no longer matches, so b is stored under its own id.
    EXPECT_EQ(insert(b).id, b.id); // the hash is free again
}

TEST_F(InMemoryStoreTest, ListsByLastUseAndTrimsByCreation) {
    insert(hashedItem("a", 1, 3));
    insert(hashedItem("b", 2, 1));
    insert(hashedItem("c", 3, 2));
    // Listing is by last use, descending: a (used 3), c (used 2), b (used 1), which gives creation
    // times 1, 3, 2.
    EXPECT_EQ(createdTimes(items()), (QList<double>{1, 3, 2}));
    // Trimming to three items leaves a three-item store unchanged. trim(1) then keeps the newest
    // creation (3), even though that item was listed second.
    test::await(store.trim(3));
    EXPECT_EQ(store.count(), 3);
    test::await(store.trim(1));
    EXPECT_EQ(createdTimes(items()), (QList<double>{3}));
}

TEST_F(InMemoryStoreTest, PinsComeFirstNewestPinFirstAndSurviveTrimAndClear) {
    const ClipItem a = insert(hashedItem("a", 1, 1));
    const ClipItem b = insert(hashedItem("b", 2, 2));
    const ClipItem c = insert(hashedItem("c", 3, 3));
    // Setting a pin date on an unpinned item does not affect the order checked below.
    test::await(store.setPinnedAt(Timestamp{50},
                                  a.id)); // not pinned: pin date alone changes nothing visible
    test::await(store.setPinned(true, a.id));
    test::await(store.setPinned(true, b.id));
    QList<ClipItem> listed = items();
    ASSERT_EQ(listed.size(), 3);
    // b was pinned after a, so b comes first, and the unpinned c comes last.
    EXPECT_EQ(listed[0].id, b.id);
    EXPECT_EQ(listed[1].id, a.id);
    EXPECT_EQ(listed[2].id, c.id);

    test::await(store.setPinnedAt(std::nullopt, b.id)); // still pinned, listed after dated pins
    listed = items();
    EXPECT_TRUE(listed[1].isPinned);
    EXPECT_EQ(listed[1].id, b.id);

    // trim(0) removes only the unpinned c, and clear(false) keeps both pins. clear(true) removes
    // everything, freeing hash "a" so it is stored with creation time 9.
    test::await(store.trim(0));
    EXPECT_EQ(store.count(), 2);
    test::await(store.clear(false));
    EXPECT_EQ(store.count(), 2);
    test::await(store.clear(true));
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(insert(hashedItem("a", 9, 9)).createdAt, Timestamp{9}); // stored as new
}

TEST_F(InMemoryStoreTest, RepinningMovesPinDateAndUnpinningClearsIt) {
    const ClipItem a = insert(hashedItem("a", 1, 1));
    test::await(store.setPinned(true, a.id));
    test::await(store.setPinnedAt(Timestamp{5}, a.id));
    test::await(store.setPinned(true, a.id)); // pinning again stamps the current time
    ASSERT_TRUE(items()[0].pinnedAt.has_value());
    // The earlier date 5 must be replaced by the time of the second pin.
    EXPECT_GT(items()[0].pinnedAt->secondsSince1970, 5);
    test::await(store.setPinned(false, a.id));
    EXPECT_FALSE(items()[0].isPinned);
    EXPECT_EQ(items()[0].pinnedAt, std::nullopt);
}

// Unknown ids must not throw, alter the listing or yield payloads.
TEST_F(InMemoryStoreTest, UnknownIdsChangeNothing) {
    insert(hashedItem("a", 1, 1));
    const QList<ClipItem> before = items();
    const QUuid stranger = QUuid::createUuid();
    test::await(store.setPinned(true, stranger));
    test::await(store.setPinnedAt(Timestamp{1}, stranger));
    test::await(store.deleteItem(stranger));
    EXPECT_EQ(items(), before);
    EXPECT_TRUE(test::await(store.payloads(stranger)).isEmpty());
}

TEST_F(InMemoryStoreTest, FilePayloadsAreUnavailable) {
    // Only inline bytes are held in this store. Reading a file payload throws blobUnavailable
    // naming its path, and fileURL is empty for both storage kinds.
    const ClipPayload filePayload{QUuid::createUuid(), QUuid::createUuid(), "public.png",
                                  PayloadStorage::file("blobs/x.blob")};
    try {
        test::await(store.data(filePayload));
        FAIL() << "expected blobUnavailable";
    } catch (const StoreError& error) {
        EXPECT_EQ(error, StoreError::blobUnavailable("blobs/x.blob"));
    }
    EXPECT_EQ(test::await(store.fileURL(filePayload)), std::nullopt);
    const ClipPayload inlineOne = inlinePayload(hashedItem("a", 1, 1), "bytes");
    EXPECT_EQ(test::await(store.data(inlineOne)), "bytes");
    EXPECT_EQ(test::await(store.fileURL(inlineOne)), std::nullopt);
}

TEST_F(InMemoryStoreTest, TrimRemovesOnlyTheDoomedEntriesWhenIDsRepeat) {
    // The interface does not forbid a repeated id; a pinned entry must survive its twin's trim.
    const ClipItem pinned = insert(hashedItem("pinned", 1, 1));
    test::await(store.setPinned(true, pinned.id));
    ClipItem twin = hashedItem("twin", 2, 2);
    twin.id = pinned.id;
    insert(twin);
    const ClipItem newer = insert(hashedItem("newer", 3, 3));

    // Three entries exist: the pinned one, its unpinned twin created at 2, and newer created at 3.
    // Trimming to one removes only the twin entry, not every entry sharing its id.
    test::await(store.trim(1));
    const QList<ClipItem> listed = items();
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].contentHash, "pinned");
    EXPECT_TRUE(listed[0].isPinned);
    EXPECT_EQ(listed[1], newer);
    // The removed twin's hash is unknown again, so the item is stored as new with creation time 4.
    EXPECT_EQ(insert(hashedItem("twin", 4, 4)).createdAt, Timestamp{4}); // the twin's hash is free
}
