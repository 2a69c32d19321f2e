/*
 * Checks that the in-memory and the settings-file stores behave alike by running one shared
 * checkContract routine against each. The settings-file store is then reopened from the same path
 * to show that its values outlive the instance. A third test writes through a default-constructed
 * store and expects a file to appear under $XDG_CONFIG_HOME/Brindlo.
 */
#include "BrindloPlatform/MemoryUserDefaults.hpp"
#include "BrindloPlatform/SettingsUserDefaults.hpp"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace brindlo;

namespace {

// Both implementations keep data and Booleans apart under opaque keys.
void checkContract(UserDefaults& defaults) {
    // A fresh store must report absence: nullopt rather than an empty array for data, and false
    // for an unset Boolean.
    EXPECT_EQ(defaults.data("dev.brindlo.preferences"), std::nullopt);
    EXPECT_FALSE(defaults.boolean("dev.brindlo.hasCompletedFirstRun"));

    // The key holds a slash and the value a backslash escape, bytes that must come back exactly as
    // written.
    const QByteArray json = R"({"a/b":"\u00e9"})";
    defaults.setData(json, "dev.brindlo.preferences");
    defaults.setBoolean(true, "dev.brindlo.hasCompletedFirstRun");
    EXPECT_EQ(defaults.data("dev.brindlo.preferences"), json);
    EXPECT_TRUE(defaults.boolean("dev.brindlo.hasCompletedFirstRun"));

    // A Boolean is not data, and data is not a Boolean.
    EXPECT_EQ(defaults.data("dev.brindlo.hasCompletedFirstRun"), std::nullopt);
    EXPECT_FALSE(defaults.boolean("dev.brindlo.preferences"));

    // Empty data stored under a key must read back as a present, empty QByteArray, unlike the
    // nullopt of a missing key, and the slashes in the key must not stop it being read.
    defaults.setData({}, "key/with/slashes");
    EXPECT_EQ(defaults.data("key/with/slashes"), QByteArray());
}

} // namespace

TEST(UserDefaultsTest, MemoryDefaultsKeepTheContract) {
    MemoryUserDefaults defaults;
    checkContract(defaults);
}

TEST(UserDefaultsTest, SettingsFileKeepsTheContractAcrossInstances) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Brindlo.conf");
    {
        SettingsUserDefaults defaults(path);
        checkContract(defaults);
    }
    // Opened only after the first instance is destroyed, so the values read here must come from
    // the file.
    SettingsUserDefaults reopened(path);
    EXPECT_TRUE(reopened.boolean("dev.brindlo.hasCompletedFirstRun"));
    EXPECT_EQ(reopened.data("dev.brindlo.preferences"), QByteArray(R"({"a/b":"\u00e9"})"));
}

TEST(UserDefaultsTest, StandardLocationIsUnderTheConfigHome) {
    {
        SettingsUserDefaults defaults;
        defaults.setBoolean(true, "dev.brindlo.hasCompletedFirstRun");
    }
    // Read after the store's scope has ended, so its file should already have been written.
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(configHome.isEmpty()); // the test runner gives every test its own
    EXPECT_FALSE(QDir(configHome + "/Brindlo").entryList(QDir::Files).isEmpty());
}
