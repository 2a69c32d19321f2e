// Global hot keys on a real X server: presses from xdotool, combinations held by another client,
// lock-key variants and keys the keyboard map cannot type.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloHotKey/HotKeyRegistry.hpp"
#include "BrindloPlatformX11/HotKeyPastePeerProcess.hpp"
#include "BrindloPlatformX11/X11HotKeySystem.hpp"
#include "Support/Patience.hpp"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

namespace brindlo {

void PrintTo(const HotKeyRegistry::RegistrationError& error, std::ostream* out) {
    *out << "RegistrationError(" << int(error.kind()) << ", " << error.status().value_or(0) << ")";
}

namespace {

using Error = HotKeyRegistry::RegistrationError;

const KeyModifiers commandShift = KeyModifiers::command() | KeyModifiers::shift();

void xdotool(const QStringList& arguments) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0)
        << qPrintable(arguments.join(QLatin1Char(' ')));
}

class HotKeyX11Test : public testing::Test {
protected:
    std::shared_ptr<X11HotKeySystem> system = std::make_shared<X11HotKeySystem>();
    std::optional<HotKeyRegistry> registry{std::in_place, system};
    int markers = 0;

    // A second hot key pressed after the keys under test: once its action ran, every earlier
    // press has been handled.
    void SetUp() override {
        registry->registerHotKey({VirtualKey::d, commandShift}, [this] { ++markers; });
    }
    // Presses `keys`, then the marker, and waits for the marker.
    void pressThenSync(const QStringList& keys) {
        const int before = markers;
        xdotool(QStringList{QStringLiteral("key")} + keys + QStringList{"ctrl+shift+d"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return markers > before; }, test::patienceMs));
    }
    std::optional<Error> registrationError(const KeyCombo& combo) {
        try {
            registry->registerHotKey(combo, [] {});
        } catch (const Error& error) {
            return error;
        }
        return std::nullopt;
    }
};

TEST_F(HotKeyX11Test, PressRunsTheActionOnceOnTheMainThreadUntilUnregistered) {
    int summons = 0;
    bool onMainThread = true;
    const auto token = registry->registerHotKey(KeyCombo::defaultSummon(), [&] {
        ++summons;
        onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
    });

    pressThenSync({"ctrl+alt+v"});
    EXPECT_EQ(summons, 1);
    EXPECT_TRUE(onMainThread);
    // Other modifiers make another combination.
    pressThenSync({"ctrl+v", "ctrl+shift+alt+v", "v"});
    EXPECT_EQ(summons, 1);

    registry->unregister(token);
    pressThenSync({"ctrl+alt+v"});
    EXPECT_EQ(summons, 1);
}

TEST_F(HotKeyX11Test, FiresWithCapsLockOrNumLockOn) {
    int summons = 0;
    registry->registerHotKey(KeyCombo::defaultSummon(), [&] { ++summons; });
    for (const QString lockKey : {"Caps_Lock", "Num_Lock"}) {
        xdotool({"key", lockKey});
        pressThenSync({"ctrl+alt+v"});
        xdotool({"key", lockKey});
    }
    EXPECT_EQ(summons, 2);
}

TEST_F(HotKeyX11Test, ModifierConventionMapsEachMemberToItsXModifier) {
    const struct {
        KeyModifiers modifiers;
        const char* keys;
    } cases[] = {
        {KeyModifiers::command() | KeyModifiers::option(), "ctrl+alt+p"},
        {KeyModifiers::control() | KeyModifiers::shift(), "super+shift+p"},
        {KeyModifiers::command() | KeyModifiers::control(), "ctrl+super+p"},
    };
    for (const auto& c : cases) {
        int runs = 0;
        const auto token = registry->registerHotKey({VirtualKey::p, c.modifiers}, [&] { ++runs; });
        pressThenSync({c.keys});
        EXPECT_EQ(runs, 1) << c.keys;
        registry->unregister(token);
    }
}

TEST_F(HotKeyX11Test, HeldKeyRepeatingIsOnePress) {
    int summons = 0;
    registry->registerHotKey(KeyCombo::defaultSummon(), [&] { ++summons; });
    // Held past the server's repeat delay (660 ms on Xvfb).
    xdotool({"keydown", "ctrl+alt+v", "sleep", "1", "keyup", "v"});
    pressThenSync({"ctrl+alt+v"});
    xdotool({"keyup", "ctrl+alt"});
    EXPECT_EQ(summons, 2);
}

TEST_F(HotKeyX11Test, CombinationHeldByAnotherClientIsRefused) {
    {
        HotKeyPastePeerProcess holder({"grab-key", "9", "2304"});
        ASSERT_TRUE(holder.waitForLine("registered"));
        EXPECT_EQ(registrationError(KeyCombo::defaultSummon()),
                  Error::carbonRefused(HotKeySystem::hotKeyExistsErr));
        EXPECT_EQ(registry->registeredCount(), 1);
    }
    // Once the other client is gone the combination is free; the server lets go on its own time.
    int summons = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !registrationError(KeyCombo::defaultSummon()); },
                                test::patienceMs));
    registry->unregisterAll();
    registry->registerHotKey(KeyCombo::defaultSummon(), [&] { ++summons; });
    registry->registerHotKey({VirtualKey::d, commandShift}, [this] { ++markers; });
    pressThenSync({"ctrl+alt+v"});
    EXPECT_EQ(summons, 1);
}

TEST_F(HotKeyX11Test, SameCombinationTwiceIsRefusedAndTheFirstKeepsWorking) {
    int summons = 0;
    registry->registerHotKey(KeyCombo::defaultSummon(), [&] { ++summons; });
    EXPECT_EQ(registrationError(KeyCombo::defaultSummon()),
              Error::carbonRefused(HotKeySystem::hotKeyExistsErr));
    pressThenSync({"ctrl+alt+v"});
    EXPECT_EQ(summons, 1);
}

TEST_F(HotKeyX11Test, KeysTheMapCannotTypeAreRefusedWithAStatus) {
    // 105 has no key symbol; F20 (90) has one, but Xvfb's map has no key for it.
    for (const std::uint16_t code :
         {std::uint16_t(105), std::uint16_t(90), std::uint16_t(0xFFFF)}) {
        EXPECT_EQ(registrationError({code, KeyModifiers::command()}),
                  Error::carbonRefused(HotKeySystem::hotKeyInvalidErr))
            << code;
    }
    EXPECT_EQ(registry->registeredCount(), 1);
}

TEST_F(HotKeyX11Test, EveryNamedKeyWithAKeyOnTheMapRegisters) {
    // All four modifiers: openbox itself holds some combinations, such as Ctrl+Alt+arrows.
    const KeyModifiers all{15};
    int registered = 0;
    for (const std::uint16_t code : VirtualKey::qtKeys().keys()) {
        const auto error = registrationError({code, all});
        if (!error) {
            ++registered;
        } else {
            EXPECT_EQ(*error, Error::carbonRefused(HotKeySystem::hotKeyInvalidErr)) << code;
        }
    }
    // All but F16 to F20, which Xvfb's map lacks.
    EXPECT_EQ(registered, VirtualKey::qtKeys().size() - 5);
}

TEST_F(HotKeyX11Test, EndingTheRegistryReleasesTheGrabs) {
    registry->registerHotKey(KeyCombo::defaultSummon(), [] {});
    registry.reset();
    HotKeyPastePeerProcess other({"grab-key", "9", "2304"});
    EXPECT_TRUE(other.waitForLine("registered"));
}

// The key code xmodmap lists for a key symbol's name.
int keycodeOf(const QString& name) {
    QProcess xmodmap;
    xmodmap.start(QStringLiteral("xmodmap"), {QStringLiteral("-pke")});
    xmodmap.waitForFinished();
    for (const QString& line : QString::fromUtf8(xmodmap.readAllStandardOutput()).split(u'\n')) {
        // "keycode  54 = c C c C"
        const QStringList words = line.simplified().split(u' ');
        if (words.size() >= 4 && words.at(0) == QLatin1String("keycode") && words.at(3) == name) {
            return words.at(1).toInt();
        }
    }
    return 0;
}

void swapKeys(int first, int second, const QString& firstKeys, const QString& secondKeys) {
    ASSERT_EQ(QProcess::execute(QStringLiteral("xmodmap"),
                                {QStringLiteral("-e"),
                                 QStringLiteral("keycode %1 = %2").arg(first).arg(secondKeys),
                                 QStringLiteral("-e"),
                                 QStringLiteral("keycode %1 = %2").arg(second).arg(firstKeys)}),
              0);
}

TEST_F(HotKeyX11Test, HotKeysFollowTheirKeysWhenTheKeyboardMapChanges) {
    const int v = keycodeOf(QStringLiteral("v"));
    const int x = keycodeOf(QStringLiteral("x"));
    ASSERT_NE(v, 0);
    ASSERT_NE(x, 0);
    int summons = 0;
    registry->registerHotKey(KeyCombo::defaultSummon(), [&] { ++summons; });

    // As a layout switch moves letters to other keys.
    swapKeys(v, x, QStringLiteral("v V"), QStringLiteral("x X"));
    // The marker alone: the new map has reached this process.
    pressThenSync({});
    pressThenSync({"ctrl+alt+v"});
    EXPECT_EQ(summons, 1);
    pressThenSync({"ctrl+alt+x"});
    EXPECT_EQ(summons, 1);

    swapKeys(v, x, QStringLiteral("x X"), QStringLiteral("v V"));
    pressThenSync({});
    pressThenSync({"ctrl+alt+v", "ctrl+alt+x"});
    EXPECT_EQ(summons, 2);
}

TEST(HotKeyX11LifetimeTest, RegistryEndingOnAnotherThreadWaitsForARunningAction) {
    auto registry = std::make_unique<HotKeyRegistry>(std::make_shared<X11HotKeySystem>());
    std::atomic<bool> actionDone = false;
    std::atomic<bool> endedWhileRunning = false;
    std::atomic<bool> ended = false;
    std::thread ender;
    registry->registerHotKey(KeyCombo::defaultSummon(), [&] {
        ender = std::thread([&] {
            registry.reset();
            endedWhileRunning = !actionDone;
            ended = true;
        });
        // The action is still running while the registry ends on the other thread.
        QThread::msleep(300);
        actionDone = true;
    });
    xdotool({"key", "ctrl+alt+v"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, test::patienceMs));
    ender.join();
    EXPECT_FALSE(endedWhileRunning);

    // Presses go on reaching Qt's connection without touching the ended system.
    xdotool({"key", "ctrl+alt+v"});
    QTest::qWait(100);
}

TEST(HotKeyX11LifetimeTest, RegistryOutlivingTheApplicationEndsQuietly) {
    HotKeyPastePeerProcess peer({"outlive-app"});
    EXPECT_EQ(peer.waitForExitCode(), 0);
    EXPECT_TRUE(peer.lines().contains("ended"));
}

TEST(HotKeyX11LifetimeTest, RegistryEndingOnAnotherThreadLeavesNothingBehind) {
    auto ending = std::make_unique<HotKeyRegistry>(std::make_shared<X11HotKeySystem>());
    ending->registerHotKey(KeyCombo::defaultSummon(), [] {});
    std::thread([&] { ending.reset(); }).join();

    // The key is free again, and its presses reach Qt's connection without touching the ended
    // system.
    HotKeyRegistry registry(std::make_shared<X11HotKeySystem>());
    int summons = 0;
    registry.registerHotKey(KeyCombo::defaultSummon(), [&] { ++summons; });
    xdotool({"key", "ctrl+alt+v"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return summons == 1; }, test::patienceMs));
}

} // namespace
} // namespace brindlo
