/*
 * Checks PreferencesStore over an in-memory defaults store. It writes the whole encoded value
 * under one key, and only when the value changes, first calling onChange and then emitting
 * preferencesChanged. Unreadable stored data yields the defaults without being overwritten. A
 * value that cannot be encoded is kept and reported but not saved, and resetShortcuts applies its
 * changes one field at a time.
 */
#include "BrindloCore/PreferencesStore.hpp"
#include "BrindloPlatform/MemoryUserDefaults.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace brindlo;

namespace {

class PreferencesStoreTest : public testing::Test {
protected:
    MemoryUserDefaults defaults;
    QList<Preferences> reported;
    QStringList order;

    // Each call builds a store over the same defaults, so a later store shows what the earlier one
    // saved. Both notification routes append to order, which the tests use to check their
    // sequence.
    std::unique_ptr<PreferencesStore> makeStore() {
        auto store = std::make_unique<PreferencesStore>(defaults, PreferencesStore::defaultsKey);
        store->onChange = [this](const Preferences& value) {
            reported.append(value);
            order.append("onChange");
        };
        QObject::connect(store.get(), &PreferencesStore::preferencesChanged,
                         [this] { order.append("observer"); });
        return store;
    }
};

} // namespace

TEST_F(PreferencesStoreTest, SavesWholeValueThenReportsThenNotifies) {
    auto store = makeStore();
    Preferences value = store->preferences();
    // Setting an equal value neither writes nor reports.
    store->setPreferences(value);
    EXPECT_EQ(defaults.writeCount(), 0);
    EXPECT_TRUE(reported.isEmpty());

    value.historyLimit = 42;
    store->setPreferences(value);
    EXPECT_EQ(defaults.writeCount(), 1);
    const QJsonObject saved =
        QJsonDocument::fromJson(*defaults.data(PreferencesStore::defaultsKey)).object();
    // The saved object holds every field, 16 keys, rather than only the changed one.
    EXPECT_EQ(saved.size(), 16);
    EXPECT_EQ(saved["historyLimit"].toInt(), 42);
    EXPECT_EQ(reported, QList<Preferences>{value});
    EXPECT_EQ(order, (QStringList{"onChange", "observer"}));

    auto reloaded = makeStore();
    EXPECT_EQ(reloaded->preferences().historyLimit, 42);
}

TEST_F(PreferencesStoreTest, BadStoredSettingsGiveDefaultsAndStayUntilTheFirstChange) {
    // Malformed JSON, an object missing keys, a boolean and a string all count as unreadable. Each
    // leaves the stored bytes in place with zero writes.
    for (const MemoryUserDefaults::Value& stored :
         {MemoryUserDefaults::Value(QByteArray("{not json")),
          MemoryUserDefaults::Value(QByteArray("{}")), MemoryUserDefaults::Value(true),
          MemoryUserDefaults::Value(QString("text"))}) {
        defaults.setValue(stored, PreferencesStore::defaultsKey);
        auto store = makeStore();
        EXPECT_EQ(store->preferences(), Preferences::defaults());
        EXPECT_EQ(defaults.writeCount(), 0);
    }
    auto store = makeStore();
    store->resetToDefaults(); // equal: nothing happens
    EXPECT_EQ(defaults.writeCount(), 0);
    Preferences value = store->preferences();
    value.fuzzySearchEnabled = false;
    store->setPreferences(value);
    EXPECT_EQ(Preferences::decode(*defaults.data(PreferencesStore::defaultsKey)), value);
}

TEST_F(PreferencesStoreTest, ValueThatCannotBeEncodedIsReportedButNotSaved) {
    auto store = makeStore();
    Preferences value = store->preferences();
    value.historyLimit = 42;
    store->setPreferences(value);
    const auto saved = defaults.data(PreferencesStore::defaultsKey);

    // An infinite height cannot be encoded. The store still adopts and reports it, but leaves the
    // last saved bytes unchanged.
    value.imagePreviewHeight = std::numeric_limits<double>::infinity();
    store->setPreferences(value);
    EXPECT_EQ(store->preferences(), value);
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(defaults.data(PreferencesStore::defaultsKey), saved);
    EXPECT_EQ(makeStore()->preferences().historyLimit, 42); // the last saved value, not defaults
}

TEST_F(PreferencesStoreTest, ResetShortcutsWritesOncePerChangedField) {
    auto store = makeStore();
    store->resetShortcuts();
    EXPECT_EQ(defaults.writeCount(), 0);

    Preferences custom = store->preferences();
    // Both the summon key and the popup overrides differ from the defaults, so resetting must
    // change two fields.
    custom.summonHotKey = {9, {1}};
    custom.popupShortcuts = {{PopupAction::close, {1, {}}}, {PopupAction::togglePin, {2, {1}}}};
    store->setPreferences(custom);
    reported.clear();
    const int writesBefore = defaults.writeCount();
    store->resetShortcuts();
    // Two fields reset give two writes and two reports. The summon key is reset first, so the
    // first report still carries the old popup overrides.
    EXPECT_EQ(defaults.writeCount() - writesBefore, 2);
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[0].summonHotKey, KeyCombo::defaultSummon());
    EXPECT_EQ(reported[0].popupShortcuts.size(), 2u); // first report still has the old overrides
    EXPECT_TRUE(reported[1].popupShortcuts.empty());

    custom = store->preferences();
    custom.popupShortcuts = {{PopupAction::close, {1, {}}}};
    store->setPreferences(custom);
    reported.clear();
    store->resetShortcuts();
    // With the summon key already at its default, only the popup overrides change, which gives one
    // report.
    EXPECT_EQ(reported.size(), 1);
}
