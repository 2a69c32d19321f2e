// The popup's controller over the in-memory store: showing and hiding, reloads, the keyboard
// rules and the item operations.
#include "Support/Await.hpp"
#include "Support/ClipItems.hpp"

#include "BrindloClipboard/CaptureEngine.hpp"
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloCore/InMemoryClipboardStore.hpp"
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloPlatform/MemoryMemoryPressureSource.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"
#include "BrindloStore/SQLiteClipboardStore.hpp"
#include "BrindloUI/PopupController.hpp"
#include "BrindloUI/PopupPanel.hpp"
#include "BrindloUI/PopupView.hpp"

#include <QTemporaryDir>

#include <QBuffer>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace brindlo {
namespace {

// Throws the store's blobUnavailable error. Each FailingStore method calls this first, so every
// operation fails with the text that errorText() rebuilds.
[[noreturn]] void fail() {
    throw StoreError::blobUnavailable(QStringLiteral("gone"));
}

// A plain picture of that size in PNG form.
QByteArray pngBytes(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encodes through a write-only QBuffer into png, giving real PNG bytes that the thumbnail code
    // can decode.
    picture.save(&buffer, "PNG");
    return png;
}

// Gives the message of the same error fail() throws, for building the expected notice texts.
QString errorText() {
    return QString::fromUtf8(StoreError::blobUnavailable(QStringLiteral("gone")).what());
}

// A store whose every operation fails.
class FailingStore final : public ClipboardStoring {
public:
    // The co_return makes each method a coroutine. fail()'s exception is therefore held in the
    // returned task and raised where the task is awaited, not at the call.
    QCoro::Task<QList<ClipItem>> items() override {
        fail();
        co_return {};
    }
    QCoro::Task<ClipItem> insert(ClipItem, QList<ClipPayload>) override {
        fail();
        co_return {};
    }
    QCoro::Task<QList<ClipPayload>> payloads(QUuid) override {
        fail();
        co_return {};
    }
    QCoro::Task<QByteArray> data(ClipPayload) override {
        fail();
        co_return {};
    }
    QCoro::Task<std::optional<QUrl>> fileURL(ClipPayload) override {
        fail();
        co_return {};
    }
    QCoro::Task<void> setPinned(bool, QUuid) override {
        fail();
        co_return;
    }
    QCoro::Task<void> setPinnedAt(std::optional<Timestamp>, QUuid) override {
        fail();
        co_return;
    }
    QCoro::Task<void> deleteItem(QUuid) override {
        fail();
        co_return;
    }
    QCoro::Task<void> clear(bool) override {
        fail();
        co_return;
    }
    QCoro::Task<void> trim(std::int64_t) override {
        fail();
        co_return;
    }
};

// Builds a KeyPress as the controller receives it: the key code, the modifier flag bits and the
// unmodified characters.
KeyPress key(std::uint16_t code, std::uint32_t flags = 0, QString characters = {}) {
    return {code, flags, std::move(characters)};
}

constexpr auto command = KeyPress::commandFlag;
constexpr auto option = KeyPress::optionFlag;
constexpr auto shiftKey = KeyPress::shiftFlag;

// Each test gets fresh in-memory collaborators. Tests add items first and then call make(), so
// each can choose its own preferences.
class PopupControllerTest : public testing::Test {
protected:
    std::shared_ptr<InMemoryClipboardStore> store = std::make_shared<InMemoryClipboardStore>();
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<MemoryWorkspace> workspace = std::make_shared<MemoryWorkspace>();
    std::shared_ptr<MemorySyntheticInput> input = std::make_shared<MemorySyntheticInput>();
    std::unique_ptr<PopupController> controller;

    // The memory pressure source made here is not kept. Tests that need to signal pressure build
    // the controller themselves.
    void make(Preferences preferences = Preferences::defaults()) {
        controller = std::make_unique<PopupController>(
            store, preferences, Paster(input), pasteboard, workspace,
            std::make_shared<MemoryMemoryPressureSource>());
    }

    // Inserts an item with one payload, created at 1000 + time, so a larger time means a newer
    // item. The hash joins the text's hash with the time. Image items store the given bytes as
    // PNG; other items store the text, or the given bytes, as UTF-8 plain text. Pinning uses the
    // id the store returned.
    ClipItem add(const QString& text, bool pinned = false, double time = 0,
                 ClipKind kind = ClipKind::text, QByteArray bytes = {}) {
        const ClipItem item = test::makeItem(
            text, {.kind = kind,
                   .created = 1000 + time,
                   .contentHash = QString::number(qHash(text), 16) + QString::number(time)});
        const QString uti =
            kind == ClipKind::image ? PasteboardUTI::png : PasteboardUTI::utf8PlainText;
        const ClipPayload payload =
            test::inlinePayload(item, bytes.isNull() ? text.toUtf8() : bytes, uti);
        const ClipItem stored = test::await(store->insert(item, {payload}));
        if (pinned) {
            test::await(store->setPinned(true, stored.id));
        }
        return stored;
    }
    // Awaiting the reload makes the model mirror the store before any assertion.
    void reload() { test::await(controller->reload()); }
    PopupViewModel& model() { return *controller->model(); }
    // Returns titles in result order, after the model's search and category filtering.
    QStringList titles() {
        QStringList list;
        for (const auto& result : model().results()) {
            list.append(result.item.title);
        }
        return list;
    }
    // Runs the event loop until the store has settled after a started task.
    void settle() { QTest::qWait(1); }
};

TEST_F(PopupControllerTest, ShowHideToggleAndVisibility) {
    make();
    EXPECT_FALSE(controller->isVisible());
    // No panel exists until the popup is first shown.
    EXPECT_EQ(controller->panel(), nullptr);
    controller->toggle();
    ASSERT_NE(controller->panel(), nullptr);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(controller->panel()->size(), PopupPanel::defaultSize);
    PopupPanel* panel = controller->panel();
    controller->toggle();
    EXPECT_FALSE(controller->isVisible());
    // prewarm after a hide reuses the existing panel and builds no second one.
    controller->prewarm();
    EXPECT_EQ(controller->panel(), panel);
}

TEST_F(PopupControllerTest, ShowResetsTheQueryFocusStatusAndSelection) {
    add("one");
    add("two", false, 1);
    make();
    reload();
    // Puts every part of the model into a changed state, so each reset done by show() can be
    // checked.
    model().setSelectedIndex(1);
    model().setQuery("tw");
    model().setStatusMessage(QString("old"));
    model().setSearchFocused(true);
    model().setCategory(ClipCategory::images);
    controller->show();
    EXPECT_EQ(model().query(), "");
    EXPECT_EQ(model().statusMessage(), std::nullopt);
    EXPECT_FALSE(model().isSearchFocused());
    EXPECT_EQ(model().category(), ClipCategory::images); // the tab stays
    EXPECT_EQ(model().selectedIndex(), std::nullopt);    // no images
    // Back on the text tab, show selects the first row again.
    model().setCategory(ClipCategory::text);
    controller->show();
    EXPECT_EQ(model().selectedIndex(), 0);
}

TEST_F(PopupControllerTest, AFailingStoreReloadsToAnEmptyList) {
    controller = std::make_unique<PopupController>(
        std::make_shared<FailingStore>(), Preferences::defaults(), Paster(input), pasteboard,
        workspace, std::make_shared<MemoryMemoryPressureSource>());
    QList<PopupNotice> notices;
    controller->onNotice = [&](const PopupNotice& notice) { notices.append(notice); };
    // A stale placeholder row is loaded first. The failed reload must empty the list, not leave
    // the old contents.
    model().fill({ClipItem{}});
    reload();
    EXPECT_TRUE(model().items().isEmpty());
    EXPECT_TRUE(model().results().isEmpty());
    // The read failure is reported twice: as a readFailed notice and as the model's status line,
    // both ending in the store's error text.
    const PopupNotice told{PopupNotice::Kind::readFailed,
                           "Brindlo couldn't read its history: " + errorText()};
    EXPECT_EQ(notices, QList<PopupNotice>{told});
    EXPECT_EQ(model().statusMessage(), told.message);
}

TEST_F(PopupControllerTest, FailedItemOperationsAreToldWithTheStoreError) {
    controller = std::make_unique<PopupController>(
        std::make_shared<FailingStore>(), Preferences::defaults(), Paster(input), pasteboard,
        workspace, std::make_shared<MemoryMemoryPressureSource>());
    // first and second are pins with pinnedAt 2 and 1, and loose is unpinned. So togglePin(first)
    // is an unpin, togglePin(loose) is a pin, and movePin(first, 1) has a pin to move past. Each
    // action therefore reaches the store operation its message prefix names.
    ClipItem first;
    first.id = QUuid::createUuid();
    first.isPinned = true;
    first.pinnedAt = Timestamp{2};
    ClipItem second = first;
    second.id = QUuid::createUuid();
    second.pinnedAt = Timestamp{1};
    ClipItem loose;
    loose.id = QUuid::createUuid();
    const std::pair<std::function<void()>, QString> cases[] = {
        {[&] { controller->togglePin(loose); }, "Brindlo couldn't pin the item: "},
        {[&] { controller->togglePin(first); }, "Brindlo couldn't unpin the item: "},
        {[&] { controller->deleteItem(loose); }, "Brindlo couldn't delete the item: "},
        {[&] { controller->movePin(first, 1); }, "Brindlo couldn't move the pin: "},
        {[&] { controller->activate(loose); }, "Brindlo couldn't read the item: "},
    };
    // The handler is replaced each round so notices stay with their own case. settle lets the
    // started task fail before the check.
    for (const auto& [action, prefix] : cases) {
        QList<PopupNotice> notices;
        controller->onNotice = [&](const PopupNotice& notice) { notices.append(notice); };
        model().fill({first, second, loose});
        action();
        settle();
        ASSERT_FALSE(notices.isEmpty()) << prefix.toStdString();
        EXPECT_EQ(notices.first(),
                  (PopupNotice{PopupNotice::Kind::actionFailed, prefix + errorText()}));
    }
}

TEST_F(PopupControllerTest, PreferencesReachTheModelAndTheHints) {
    Preferences preferences = Preferences::defaults();
    preferences.fuzzySearchEnabled = false;
    preferences.titleDisplayLength = 30;
    // Binds paste to key 36 with command. Command is displayed as Ctrl, so the hint reads
    // Ctrl+Return.
    preferences.popupShortcuts[PopupAction::pasteSelected] = KeyCombo{36, KeyModifiers::command()};
    make(preferences);
    EXPECT_EQ(model().searchMode(), SearchMode::substring);
    EXPECT_EQ(model().titleDisplayLength(), 30);
    const auto& hints = model().shortcutHints();
    // There are exactly four hints, in a fixed order. The second carries the rebound paste key,
    // togglePin needs the list to have focus, and Delete lists both D and Del.
    ASSERT_EQ(hints.size(), 4);
    EXPECT_EQ(hints[0].id, "move");
    EXPECT_EQ(hints[1].keys, QStringList({"Ctrl+Return"}));
    EXPECT_EQ(hints[2].id, "togglePin");
    EXPECT_EQ(hints[2].keys, QStringList({"P"}));
    EXPECT_TRUE(hints[2].needsListFocus);
    EXPECT_EQ(hints[3].label, "Delete");
    EXPECT_EQ(hints[3].keys, QStringList({"D", "Del"}));
    model().setShortcutHints({});
    controller->setPreferences(controller->preferences()); // equal value re-applies
    EXPECT_EQ(model().shortcutHints().size(), 4);
}

TEST_F(PopupControllerTest, KeyboardRules) {
    const ClipItem pinA = add("pin a", true, 10);
    add("pin b", true, 20);
    add("alpha", false, 1);
    add("beta", false, 2);
    add("gamma", false, 3);
    make();
    reload();
    // Order: pin b, pin a (newest pin first), gamma, beta, alpha.
    ASSERT_EQ(titles(), QStringList({"pin b", "pin a", "gamma", "beta", "alpha"}));
    controller->show();

    // Records whether handle() consumed the key, and the selection and search focus left
    // afterwards.
    struct Case {
        const char* name;
        KeyPress press;
        bool consumed;
        std::optional<qsizetype> selected;
        bool searchFocused;
    };
    // Run in order; each starts from the state the one before left.
    const Case cases[] = {
        {"Cmd-0 is no row", key(29, command, "0"), false, 0, false},
        {"Cmd-A is not a digit", key(VirtualKey::a, command, "a"), false, 0, false},
        {"Down moves", key(VirtualKey::downArrow), true, 1, false},
        {"Down with Shift moves too", key(VirtualKey::downArrow, shiftKey), true, 2, false},
        {"Page Down clamps", key(VirtualKey::pageDown), true, 4, false},
        {"Home", key(VirtualKey::home), true, 0, false},
        {"End", key(VirtualKey::end), true, 4, false},
        {"Cmd-F focuses the field", key(3, command, "f"), true, 4, true},
        {"Shift-Cmd-F unfocuses it", key(3, command | shiftKey, "F"), true, 4, false},
        {"Escape with focus only unfocuses", key(3, command, "f"), true, 4, true},
        {"", key(VirtualKey::escape), true, 4, false},
        {"P with Shift is no single-key command", key(VirtualKey::p, shiftKey, "P"), false, 4,
         false},
        {"an unbound letter", key(7, 0, "x"), false, 4, false},
        {"Option-Up on an unpinned row moves the selection", key(VirtualKey::upArrow, option), true,
         3, false},
    };
    // The cases share one controller, so each expected state follows from the state before it. For
    // example, Page Down from row 2 stops at row 4, the last row. Option-Up on unpinned row 4
    // moves the selection to 3 instead of moving a pin.
    for (const Case& c : cases) {
        EXPECT_EQ(controller->handle(c.press), c.consumed) << c.name;
        EXPECT_EQ(model().selectedIndex(), c.selected) << c.name;
        EXPECT_EQ(model().isSearchFocused(), c.searchFocused) << c.name;
    }
    EXPECT_TRUE(controller->isVisible());
    // With the search field no longer focused, Escape hides the popup.
    EXPECT_TRUE(controller->handle(key(VirtualKey::escape)));
    EXPECT_FALSE(controller->isVisible());
    (void)pinA;
}

TEST_F(PopupControllerTest, SingleKeyCommandsNeedTheListFocusAndNoFlagsAtAll) {
    add("alpha", false, 1);
    add("beta", false, 2);
    make();
    reload();
    model().setSelectedIndex(0); // beta
    // Caps Lock blocks the single-key command; P is no configured shortcut either.
    EXPECT_FALSE(controller->handle(key(VirtualKey::p, KeyPress::capsLockFlag, "P")));
    model().setSearchFocused(true);
    EXPECT_FALSE(controller->handle(key(VirtualKey::p, 0, "p")));
    model().setSearchFocused(false);
    // Plain P with the list focused and no flags toggles the pin on beta. Once pinned, beta sorts
    // first.
    EXPECT_TRUE(controller->handle(key(VirtualKey::p, 0, "p")));
    settle();
    EXPECT_TRUE(model().results()[0].item.isPinned);
    EXPECT_EQ(model().results()[0].item.title, "beta");
    // Caps Lock does not stop a configured shortcut: Cmd-P toggles the pin back.
    model().setSelectedIndex(0);
    // Command plus Caps Lock still matches the togglePin shortcut, because modifiers() drops
    // capsLockFlag.
    EXPECT_TRUE(controller->handle(key(VirtualKey::p, command | KeyPress::capsLockFlag, "P")));
    settle();
    EXPECT_FALSE(model().results()[0].item.isPinned);
    // D deletes the selected item; the selection stays on its row.
    model().setSelectedIndex(1);
    EXPECT_TRUE(controller->handle(key(VirtualKey::d, 0, "d")));
    settle();
    EXPECT_EQ(titles(), QStringList({"beta"}));
    // Deleting alpha, the second row, leaves one row, and the selection is at index 0.
    EXPECT_EQ(model().selectedIndex(), 0);
}

TEST_F(PopupControllerTest, ShortcutsMatchExactModifierSetsAndTheFirstBindingWins) {
    add("alpha", true, 1);
    add("beta", true, 2);
    Preferences preferences = Preferences::defaults();
    const KeyCombo both{VirtualKey::p, KeyModifiers::command() | KeyModifiers::shift()};
    // Both actions get the same combo. The result below shows that togglePin is the one run.
    preferences.popupShortcuts[PopupAction::togglePin] = both;
    preferences.popupShortcuts[PopupAction::deleteItem] = both;
    make(preferences);
    reload();
    model().setSelectedIndex(0);
    // An extra Option does not match. The modifier set must equal the binding, not merely contain
    // it.
    EXPECT_FALSE(controller->handle(key(VirtualKey::p, command | shiftKey | option, "P")));
    EXPECT_TRUE(controller->handle(key(VirtualKey::p, command | shiftKey, "P")));
    settle();
    // Unpinned, not deleted.
    EXPECT_EQ(model().items().size(), 2);
    EXPECT_EQ(model().pinnedCount(), 1);
}

TEST_F(PopupControllerTest, OptionArrowsMovePinsAndStopAtTheEnds) {
    add("first", true, 1);
    add("second", true, 2);
    add("loose", false, 3);
    make();
    reload();
    ASSERT_EQ(titles(), QStringList({"second", "first", "loose"}));
    model().setSelectedIndex(0);
    EXPECT_TRUE(
        controller->handle(key(VirtualKey::upArrow, option))); // first pin: consumed, no move
    EXPECT_EQ(model().selectedIndex(), 0);
    // Option-Down on the top pin swaps it with the pin below. The selection goes with the item to
    // row 1.
    EXPECT_TRUE(controller->handle(key(VirtualKey::downArrow, option)));
    settle();
    EXPECT_EQ(titles(), QStringList({"first", "second", "loose"}));
    EXPECT_EQ(model().selectedItem()->title, "second"); // the selection follows its item
    controller->movePin(model().results()[1].item, 1);  // last pin: nothing
    controller->movePin(model().results()[2].item, -1); // unpinned: nothing
    settle();
    EXPECT_EQ(titles(), QStringList({"first", "second", "loose"}));
}

TEST_F(PopupControllerTest, CopyOnlyActivationWritesAndReinsertsWithoutReloadOrPaste) {
    const ClipItem item = add("hello", false, 1);
    add("newer", false, 2);
    Preferences preferences = Preferences::defaults();
    preferences.pasteBehavior = PasteBehavior::copyOnly;
    make(preferences);
    reload();
    controller->show();
    // Row 1 is "hello", the older item.
    model().setSelectedIndex(1);
    // Return activates the selected row. Under copyOnly the popup hides and the text goes onto the
    // pasteboard. The item's lastUsedAt also rises in the store. No keystroke is posted, and the
    // model keeps its old order.
    EXPECT_TRUE(controller->handle(key(VirtualKey::returnKey, 0, "\r")));
    EXPECT_FALSE(controller->isVisible());
    settle();
    EXPECT_EQ(pasteboard->data(PasteboardUTI::utf8PlainText), QByteArray("hello"));
    const auto stored = test::await(store->items());
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].id, item.id); // moved to the front by its last use
    EXPECT_GT(stored[0].lastUsedAt, item.lastUsedAt);
    EXPECT_EQ(titles(), QStringList({"newer", "hello"})); // not reloaded
    EXPECT_TRUE(input->postedKeystrokes().empty());
}

TEST_F(PopupControllerTest, CaptureSeesTheActivatedItemAsADuplicate) {
    std::vector<CaptureEngine::Event> events;
    // The engine reads the same memory pasteboard and writes to the same store, so a write made by
    // an activation shows up as a pasteboard change for its next poll. Each pollNow below is
    // followed by a wait for the next event.
    CaptureEngine engine(std::make_shared<SystemPasteboardReader>(pasteboard, workspace), store,
                         Preferences::defaults(), MonitorConfiguration{60.0, 0.1}, PrivacyFilter(),
                         CaptureService{200, 10000});
    engine.setOnEvent([&](const CaptureEngine::Event& event) { events.push_back(event); });
    engine.start(false);
    pasteboard->setContents({PasteboardUTI::utf8PlainText},
                            {{PasteboardUTI::utf8PlainText, "copied once"}});
    engine.pollNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 1; }, 5000));
    pasteboard->setContents({PasteboardUTI::utf8PlainText},
                            {{PasteboardUTI::utf8PlainText, "something else"}});
    engine.pollNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 2; }, 5000));

    Preferences preferences = Preferences::defaults();
    preferences.pasteBehavior = PasteBehavior::copyOnly;
    make(preferences);
    reload();
    ASSERT_EQ(titles(), QStringList({"something else", "copied once"}));
    // Activating the older item writes its text back to the pasteboard. The next poll must report
    // it as Deduplicated, with the id first captured, and the store must still hold two items.
    controller->activate(model().results()[1].item);
    settle();
    engine.pollNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.size() == 3; }, 5000));
    const auto* again = events[2].as<CaptureEngine::Event::Deduplicated>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->item.id, events[0].as<CaptureEngine::Event::Captured>()->item.id);
    EXPECT_EQ(test::await(store->items()).size(), 2);
}

TEST_F(PopupControllerTest, ARefusedPasteLeavesTheItemAndShowsWhy) {
    add("hello", false, 1);
    // The synthetic input is set with trusted false. The test expects the write to happen, then
    // one prompt, and no keystroke.
    input->trusted = false;
    make();
    QList<PopupNotice> notices;
    controller->onNotice = [&](const PopupNotice& notice) { notices.append(notice); };
    reload();
    // Command with key 18 and "1" activates the first row.
    EXPECT_TRUE(controller->handle(key(18, command, "1")));
    // A fixed wait lets the write and the refused paste run their course.
    QTest::qWait(150);
    EXPECT_EQ(pasteboard->data(PasteboardUTI::utf8PlainText), QByteArray("hello"));
    EXPECT_EQ(model().statusMessage(),
              userFacingReason(PasteAvailability::accessibilityNotGranted));
    // Told outside the popup as well: the popup is hidden, and its next show clears the line.
    const PopupNotice refused{PopupNotice::Kind::pasteRefused,
                              *userFacingReason(PasteAvailability::accessibilityNotGranted)};
    EXPECT_EQ(notices, QList<PopupNotice>{refused});
    EXPECT_EQ(input->promptCount(), 1);
    EXPECT_TRUE(input->postedKeystrokes().empty());
}

TEST_F(PopupControllerTest, ARefusedWritePastesNothingAndSaysSo) {
    const ClipItem item = add("hello", false, 1);
    // With writes refused, nothing may be pasted and the item's lastUsedAt must stay unchanged.
    pasteboard->setRefusingWrites();
    make();
    QList<PopupNotice> notices;
    controller->onNotice = [&](const PopupNotice& notice) { notices.append(notice); };
    reload();
    EXPECT_TRUE(controller->handle(key(18, command, "1")));
    QTest::qWait(150);
    EXPECT_TRUE(input->postedKeystrokes().empty()); // it would paste what another client copied
    EXPECT_EQ(model().statusMessage(), "Brindlo couldn't put the item on the clipboard.");
    const PopupNotice refused{PopupNotice::Kind::pasteRefused,
                              "Brindlo couldn't put the item on the clipboard."};
    EXPECT_EQ(notices, QList<PopupNotice>{refused});
    EXPECT_EQ(test::await(store->items()).first().lastUsedAt, item.lastUsedAt);
}

TEST_F(PopupControllerTest, CommandDigitBeyondTheRowsIsConsumedAndDoesNothing) {
    add("a", false, 1);
    make();
    reload();
    // Command-5 with a single row is consumed, yet nothing reaches the pasteboard.
    EXPECT_TRUE(controller->handle(key(23, command, "5")));
    settle();
    EXPECT_EQ(pasteboard->data(PasteboardUTI::utf8PlainText), std::nullopt);
}

TEST_F(PopupControllerTest, ThumbnailsComeFromImagePayloadsOnly) {
    const QByteArray png = pngBytes(QSize(400, 200), Qt::red);
    // A 400×200 PNG at the default preview height gives 80×40. The text item has no image payload,
    // so it gets std::nullopt.
    const ClipItem image = add("shot", false, 1, ClipKind::image, png);
    const ClipItem text = add("words", false, 2);
    make();
    const auto thumbnail = test::await(controller->thumbnail(image));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(80, 40)); // preview height 40 asks for 80 pixels
    EXPECT_EQ(test::await(controller->thumbnail(text)), std::nullopt);
}

TEST_F(PopupControllerTest, ThumbnailsAreTwiceThePreviewHeight) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double height;
        int pixels;
    } cases[] = {{40, 80},  {57.9, 115}, {200, 192},  {12, 48}, // stored beyond the window's range
                 {nan, 80}, {-5, 48},    {1e300, 192}};
    // The height is clamped to 24–96 and NaN counts as 40. The result is then doubled and cut to
    // an int. Worked cases: 57.9 gives 115.8, which becomes 115. 12 rises to 24 and gives 48.
    // 1e300 falls to 96 and gives 192.
    for (const auto& c : cases) {
        EXPECT_EQ(PopupThumbnails::pixelSize(c.height), c.pixels) << c.height;
    }

    const QByteArray png = pngBytes(QSize(1000, 500), Qt::red);
    const ClipItem image = add("shot", false, 1, ClipKind::image, png);
    Preferences tall = Preferences::defaults();
    tall.imagePreviewHeight = 200; // stored beyond the range: its top, 96, is used
    make(tall);
    const auto thumbnail = test::await(controller->thumbnail(image));
    ASSERT_TRUE(thumbnail);
    // The pixel size bounds the longer side and keeps the aspect ratio: 1000×500 becomes 192×96.
    EXPECT_EQ(thumbnail->size(), QSize(192, 96));
}

TEST_F(PopupControllerTest, RowsShowThumbnailsFromTheOneBoundedCache) {
    const QByteArray png = pngBytes(QSize(400, 200), Qt::red);
    const ClipItem image = add("shot", false, 1, ClipKind::image, png);
    const ClipItem text = add("words", false, 2);
    // The pressure source is kept here so the test can signal it later.
    auto pressure = std::make_shared<MemoryMemoryPressureSource>();
    controller = std::make_unique<PopupController>(store, Preferences::defaults(), Paster(input),
                                                   pasteboard, workspace, pressure);
    controller->prewarm();
    reload();
    // The panel's result model reads thumbnails through the controller's cache, the same cache
    // that pressure empties.
    PopupResultModel* rows = controller->panel()->contentView()->resultModel();
    const auto shown = [&] { return rows->thumbnail(image); };
    EXPECT_EQ(rows->thumbnail(text), std::nullopt);
    shown(); // starts loading
    // Loading is asynchronous, so the test polls until the thumbnail appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().has_value(); }, 2000));
    EXPECT_EQ(shown()->size(), QSize(80, 40));

    // Memory pressure empties the cache, and the rows keep no copy of their own: the thumbnail
    // is made again when the row is painted next.
    pressure->signalPressure();
    EXPECT_EQ(shown(), std::nullopt);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().has_value(); }, 2000));
}

TEST_F(PopupControllerTest, ThumbnailsFromBlobFilesFallBackToTheNextImagePayload) {
    QTemporaryDir folder;
    // Every payload above 16 bytes goes to a blob file.
    auto sqlite = std::make_shared<SQLiteClipboardStore>(folder.path(), 16);
    const QByteArray png = pngBytes(QSize(300, 600), Qt::blue);
    ClipItem item;
    item.id = QUuid::createUuid();
    item.kind = ClipKind::image;
    item.title = "picture";
    item.contentHash = "picture";
    // The first payload is 4096 bytes of TIFF-typed filler that holds no picture. Both payloads
    // exceed 16 bytes. The thumbnail must skip the filler and decode the PNG: 300×600 becomes
    // 40×80.
    const QList<ClipPayload> payloads{
        {QUuid::createUuid(), item.id, PasteboardUTI::tiff,
         PayloadStorage::inlineBytes(QByteArray(4096, 'x'))}, // no picture at all
        {QUuid::createUuid(), item.id, PasteboardUTI::png, PayloadStorage::inlineBytes(png)}};
    const ClipItem stored = test::await(sqlite->insert(item, payloads));
    const auto files = test::await(sqlite->payloads(stored.id));
    // Confirms that the PNG payload was stored as a blob file, so the thumbnail is read from a
    // file.
    ASSERT_TRUE(test::await(sqlite->fileURL(files[1])));
    controller = std::make_unique<PopupController>(sqlite, Preferences::defaults(), Paster(input),
                                                   pasteboard, workspace,
                                                   std::make_shared<MemoryMemoryPressureSource>());
    const auto thumbnail = test::await(controller->thumbnail(stored));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->size(), QSize(40, 80));
}

} // namespace
} // namespace brindlo
