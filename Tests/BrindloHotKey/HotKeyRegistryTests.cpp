// The registry's rules over the in-memory hot-key system: ids, refusals, the one handler, and
// dispatch of presses to actions.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloHotKey/HotKeyRegistry.hpp"
#include "BrindloHotKey/KeyComboX11.hpp"
#include "BrindloPlatform/MemoryHotKeySystem.hpp"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace brindlo {
namespace {

using Error = HotKeyRegistry::RegistrationError;

const KeyModifiers commandShift = KeyModifiers::command() | KeyModifiers::shift();
const KeyCombo summon{VirtualKey::c, commandShift};
const KeyCombo other{VirtualKey::v, commandShift};
// Equals carbonFlags of raw 3 (1 gives 0x100, 2 gives 0x200); press and claim calls must use this
// exact mask to match the registered combos.
constexpr std::uint32_t commandShiftMask = 0x300;

// The registry lives in an optional built in place over the shared memory system, so a test can
// destroy it with reset and then inspect what the system still holds.
class HotKeyRegistryTest : public testing::Test {
protected:
    std::shared_ptr<MemoryHotKeySystem> system = std::make_shared<MemoryHotKeySystem>();
    std::optional<HotKeyRegistry> registry{std::in_place, system};

    // Runs `register` expecting a thrown RegistrationError and returns it.
    Error registrationError(const KeyCombo& combo) {
        // registerHotKey reports refusals by throwing RegistrationError, which is caught and
        // returned for comparison.
        try {
            registry->registerHotKey(combo, [] {});
        } catch (const Error& error) {
            return error;
        }
        // Reached only when registration succeeded, which marks the test failed.
        ADD_FAILURE() << "registration did not fail";
        return Error::comboNeedsModifiers();
    }
};

// Each named raw bit maps to its own flag, e.g. 15 gives 0x100|0x200|0x800|0x1000 = 0x1B00; bits
// from 16 up are dropped, so 16 and 0xFFFFFFF0 give 0 while 0xFFFFFFFF gives 0x1B00.
TEST(KeyComboX11Test, CarbonFlagsOfModifierSets) {
    const struct {
        std::uint32_t raw;
        std::uint32_t flags;
    } cases[] = {
        {0, 0},     {1, 0x100},   {2, 0x200}, {4, 0x800},      {8, 0x1000},
        {3, 0x300}, {15, 0x1B00}, {16, 0},    {0xFFFFFFF0, 0}, {0xFFFFFFFF, 0x1B00},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(carbonFlags(KeyModifiers{c.raw}), c.flags) << "raw " << c.raw;
    }
}

TEST(HotKeyRegistrySignatureTest, IsBRDLWithTheFirstCharacterHighest) {
    // The same constant appears as the signature half of every HotKeyID the registry hands to the
    // system below.
    EXPECT_EQ(HotKeyRegistry::signature(), 0x4252444Cu);
}

// Ids start at 1 and rise by one per registration, and both registrations share one installed
// event handler.
TEST_F(HotKeyRegistryTest, RegistersWithKeyCodeCarbonMaskSignatureAndIdsFromOne) {
    EXPECT_EQ(registry->registerHotKey(summon, [] {}), HotKeyRegistry::Token{1});
    EXPECT_EQ(registry->registerHotKey(other, [] {}), HotKeyRegistry::Token{2});
    EXPECT_EQ(registry->registeredCount(), 2);

    const auto entries = system->registrations();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].keyCode, VirtualKey::c);
    EXPECT_EQ(entries[0].modifiers, commandShiftMask);
    EXPECT_EQ(entries[0].hotKeyID, (HotKeySystem::HotKeyID{0x4252444C, 1}));
    EXPECT_EQ(entries[1].hotKeyID.id, 2u);
    EXPECT_EQ(system->installedHandlerCount(), 1);
}

// A combo with no modifier bits is rejected before the handler is installed or the system is
// asked; the error carries no system status and takes no id.
TEST_F(HotKeyRegistryTest, ComboWithoutModifiersIsRefusedBeforeAnythingElse) {
    EXPECT_EQ(registrationError({VirtualKey::c, KeyModifiers{}}), Error::comboNeedsModifiers());
    EXPECT_EQ(registrationError({VirtualKey::c, KeyModifiers{}}).status(), std::nullopt);
    EXPECT_EQ(system->handlerInstallationCount(), 0);
    EXPECT_EQ(system->registrationAttemptCount(), 0);
    EXPECT_EQ(registry->registeredCount(), 0);
    // No id was taken.
    EXPECT_EQ(registry->registerHotKey(summon, [] {}).id, 1u);
}

TEST_F(HotKeyRegistryTest, UnnamedModifierBitsAloneStillAskTheSystem) {
    // Raw 16 is a valid global shortcut by the combo's rule; it registers with an empty mask.
    EXPECT_EQ(registry->registerHotKey({VirtualKey::c, KeyModifiers{16}}, [] {}).id, 1u);
    // carbonFlags drops bit 16, so the mask sent to the system is 0 even though the combo passed
    // the modifier check.
    EXPECT_EQ(system->registrations().at(0).modifiers, 0u);
}

// The refused attempt takes id 1 and stores no action; after the other client releases the combo,
// a retry gets a fresh id 3.
TEST_F(HotKeyRegistryTest, RefusedRegistrationUsesUpItsIdAndStoresNothing) {
    system->claimByAnotherClient(VirtualKey::c, commandShiftMask);
    const Error refused = registrationError(summon);
    EXPECT_EQ(refused, Error::carbonRefused(HotKeySystem::hotKeyExistsErr));
    EXPECT_EQ(refused.kind(), Error::Kind::carbonRefused);
    EXPECT_EQ(registry->registeredCount(), 0);

    EXPECT_EQ(registry->registerHotKey(other, [] {}).id, 2u);
    system->releaseByAnotherClient(VirtualKey::c, commandShiftMask);
    EXPECT_EQ(registry->registerHotKey(summon, [] {}).id, 3u);
}

// Global because qInstallMessageHandler takes a plain function pointer, which cannot capture.
QStringList logged;

void record(QtMsgType, const QMessageLogContext& context, const QString& message) {
    logged.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
}

// The debug category is switched on and the handler swapped for this test only, then both are
// restored so later tests log as before. The expected lines name combos in KeyDisplay's text
// rather than raw codes.
TEST_F(HotKeyRegistryTest, TheLogNamesShortcutsAsBrindloShowsThem) {
    QLoggingCategory::setFilterRules(QStringLiteral("brindlo.hotkeys.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(&record);
    logged.clear();
    const KeyCombo ctrlAltV = KeyCombo::defaultSummon();
    registry->registerHotKey(ctrlAltV, [] {});
    system->claimByAnotherClient(VirtualKey::c, commandShiftMask);
    registrationError(summon);
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});
    EXPECT_EQ(logged, (QStringList{"brindlo.hotkeys: registered the global shortcut Ctrl+Alt+V",
                                   "brindlo.hotkeys: the global shortcut Ctrl+Shift+C was refused: "
                                   "another application holds it"}));
}

TEST_F(HotKeyRegistryTest, SystemAnswerWithoutReferenceIsRefusedWithItsStatus) {
    // Even a noErr answer that leaves no registration counts as refused and keeps its status.
    system->failNextRegistration(HotKeySystem::noErr);
    EXPECT_EQ(registrationError(summon), Error::carbonRefused(HotKeySystem::noErr));
    system->failNextRegistration(-9879);
    EXPECT_EQ(registrationError(summon), Error::carbonRefused(-9879));
    // Both refused attempts took ids 1 and 2, so the first success gets 3.
    EXPECT_EQ(registry->registerHotKey(summon, [] {}).id, 3u);
}

// The registry does not stop a second registration of the same combo: the attempt reaches the
// system, as the count of two shows, and the system's refusal comes back.
TEST_F(HotKeyRegistryTest, SameComboTwiceAsksTheSystemTwice) {
    registry->registerHotKey(summon, [] {});
    EXPECT_EQ(registrationError(summon), Error::carbonRefused(HotKeySystem::hotKeyExistsErr));
    EXPECT_EQ(system->registrationAttemptCount(), 2);
    EXPECT_EQ(registry->registeredCount(), 1);
}

// A failed handler installation ends registration before any attempt and takes no id; a noErr
// status there still counts as failure. The next registration installs the handler and gets id 1,
// and a further one installs nothing new.
TEST_F(HotKeyRegistryTest, FailedHandlerInstallationTakesNoIdAndIsRetried) {
    system->failNextHandlerInstallation(-108);
    EXPECT_EQ(registrationError(summon), Error::handlerInstallationFailed(-108));
    EXPECT_EQ(system->registrationAttemptCount(), 0);

    system->failNextHandlerInstallation(HotKeySystem::noErr);
    EXPECT_EQ(registrationError(summon), Error::handlerInstallationFailed(HotKeySystem::noErr));

    EXPECT_EQ(registry->registerHotKey(summon, [] {}).id, 1u);
    EXPECT_EQ(system->installedHandlerCount(), 1);
    registry->registerHotKey(other, [] {});
    EXPECT_EQ(system->handlerInstallationCount(), 1);
}

// Each press is routed by the hot-key id the system reports, so the actions run in press order, 1,
// 2, 1.
TEST_F(HotKeyRegistryTest, PressRunsTheActionOfItsIdOnly) {
    std::vector<int> runs;
    registry->registerHotKey(summon, [&] { runs.push_back(1); });
    registry->registerHotKey(other, [&] { runs.push_back(2); });

    EXPECT_EQ(system->press(VirtualKey::c, commandShiftMask), HotKeySystem::noErr);
    EXPECT_EQ(system->press(VirtualKey::v, commandShiftMask), HotKeySystem::noErr);
    EXPECT_EQ(system->press(VirtualKey::c, commandShiftMask), HotKeySystem::noErr);
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 1}));
}

// handleEvent is the static callback the system calls with the event and the registry as its user
// data.
TEST_F(HotKeyRegistryTest, EventHandlerAnswersForOddEvents) {
    int runs = 0;
    registry->registerHotKey(summon, [&] { ++runs; });
    const HotKeySystem::HotKeyEvent forOne{HotKeySystem::HotKeyID{0, 1}, HotKeySystem::noErr};
    const HotKeySystem::HotKeyEvent unknownId{HotKeySystem::HotKeyID{0x4252444C, 99}, 0};
    const HotKeySystem::HotKeyEvent unreadable{std::nullopt, -9870};

    // A missing event or a missing registry is answered eventNotHandledErr.
    EXPECT_EQ(HotKeyRegistry::handleEvent(nullptr, &*registry), HotKeySystem::eventNotHandledErr);
    EXPECT_EQ(HotKeyRegistry::handleEvent(&forOne, nullptr), HotKeySystem::eventNotHandledErr);
    // An event whose id could not be read returns the status it carries.
    EXPECT_EQ(system->deliver(&unreadable), -9870);
    // An id the registry does not know is answered noErr and runs nothing.
    EXPECT_EQ(system->deliver(&unknownId), HotKeySystem::noErr);
    EXPECT_EQ(runs, 0);
    // Only the id counts; the signature is not compared.
    EXPECT_EQ(system->deliver(&forOne), HotKeySystem::noErr);
    EXPECT_EQ(runs, 1);
}

// Unregistering twice with one token, or with a token never issued, changes nothing beyond the
// first removal.
TEST_F(HotKeyRegistryTest, UnregisterRemovesOneAndIgnoresUnknownTokens) {
    int summons = 0;
    const auto token = registry->registerHotKey(summon, [&] { ++summons; });
    registry->registerHotKey(other, [] {});

    registry->unregister(token);
    registry->unregister(token);
    registry->unregister(HotKeyRegistry::Token{77});
    EXPECT_EQ(registry->registeredCount(), 1);
    ASSERT_EQ(system->registrations().size(), 1u);
    EXPECT_EQ(system->registrations()[0].keyCode, VirtualKey::v);

    // The combination is gone from the system; an event still carrying the id does nothing.
    EXPECT_EQ(system->press(VirtualKey::c, commandShiftMask), std::nullopt);
    const HotKeySystem::HotKeyEvent stale{HotKeySystem::HotKeyID{0x4252444C, token.id}, 0};
    EXPECT_EQ(system->deliver(&stale), HotKeySystem::noErr);
    EXPECT_EQ(summons, 0);
}

TEST_F(HotKeyRegistryTest, ActionMayUnregisterItselfWhileRunning) {
    int runs = 0;
    // Declared first so the action can capture it by reference and see the value assigned from
    // registerHotKey.
    HotKeyRegistry::Token token;
    token = registry->registerHotKey(summon, [&] {
        registry->unregister(token);
        ++runs;
    });
    system->press(VirtualKey::c, commandShiftMask);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(registry->registeredCount(), 0);
}

// unregisterAll releases every combo but keeps the handler and the id counter, so the next
// registration gets 3 without installing again.
TEST_F(HotKeyRegistryTest, UnregisterAllKeepsTheHandlerAndIdsGoOn) {
    registry->registerHotKey(summon, [] {});
    registry->registerHotKey(other, [] {});
    registry->unregisterAll();
    EXPECT_EQ(registry->registeredCount(), 0);
    EXPECT_TRUE(system->registrations().empty());
    EXPECT_EQ(system->installedHandlerCount(), 1);

    EXPECT_EQ(registry->registerHotKey(summon, [] {}).id, 3u);
    EXPECT_EQ(system->handlerInstallationCount(), 1);
}

// Destroying the registry unregisters its combos and removes the handler, so a later press finds
// nothing and no action runs.
TEST_F(HotKeyRegistryTest, EndingTheRegistryReleasesHotKeysAndHandler) {
    int runs = 0;
    registry->registerHotKey(summon, [&] { ++runs; });
    registry.reset();
    EXPECT_TRUE(system->registrations().empty());
    EXPECT_EQ(system->installedHandlerCount(), 0);
    EXPECT_EQ(system->press(VirtualKey::c, commandShiftMask), std::nullopt);
    EXPECT_EQ(runs, 0);
}

// Neither construction nor destruction of an unused registry installs a handler.
TEST_F(HotKeyRegistryTest, EndingARegistryThatNeverRegisteredTouchesNothing) {
    registry.reset();
    EXPECT_EQ(system->handlerInstallationCount(), 0);
}

} // namespace
} // namespace brindlo
