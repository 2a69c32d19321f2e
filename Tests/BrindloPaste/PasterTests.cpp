// The paster's order of checks, activation and wait, over in-memory input and applications.
#include "BrindloCore/VirtualKey.hpp"
#include "BrindloPaste/Paster.hpp"
#include "BrindloPlatform/MemorySyntheticInput.hpp"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace brindlo {
namespace {

using Keystroke = MemorySyntheticInput::Keystroke;

// What happened, in order, with the time since the test began.
struct Journal {
    QElapsedTimer clock;
    // events and times run in parallel; index i of each describes one note.
    std::vector<QString> events;
    std::vector<qint64> times;

    // The clock starts when the journal is made, so times are milliseconds since then.
    Journal() { clock.start(); }
    void note(const QString& event) {
        events.push_back(event);
        times.push_back(clock.elapsed());
    }
    // Returns the time of the first matching note, or -1 when the event was never noted.
    qint64 timeOf(const QString& event) const {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i] == event) {
                return times[i];
            }
        }
        return -1;
    }
};

// Comes to the front `frontAfter` milliseconds after its activation, or never.
class JournalApplication final : public RunningApplication {
public:
    // frontAfter 0 means front as soon as activated; nullopt means never front unless active was
    // set.
    JournalApplication(Journal& journal, bool active, std::optional<qint64> frontAfter = 0)
        : journal(journal), active(active), frontAfter(frontAfter) {}

    std::optional<QString> bundleIdentifier() const override { return QStringLiteral("target"); }
    std::optional<QString> localizedName() const override { return QStringLiteral("Target"); }
    // Derived from the journal alone: activated at 10 ms with frontAfter 150, the app counts as
    // active from 160 ms on. An engaged 0 still passes the optional test, so frontAfter 0 is
    // active at once.
    bool isActive() const override {
        const qint64 activated = journal.timeOf(QStringLiteral("activate"));
        return active ||
               (activated >= 0 && frontAfter && journal.clock.elapsed() - activated >= *frontAfter);
    }
    // Always reports success and leaves the note that isActive and the tests read.
    bool activate() override {
        journal.note(QStringLiteral("activate"));
        return true;
    }

private:
    Journal& journal;
    bool active;
    std::optional<qint64> frontAfter;
};

class PasterTest : public testing::Test {
protected:
    Journal journal;
    std::shared_ptr<MemorySyntheticInput> input = std::make_shared<MemorySyntheticInput>();
    // What the journaling checks return; tests set them before calling journaling.
    bool trusted = true;
    bool secure = false;
    // Counts trust-check calls, so a test can show the check was skipped.
    int trustChecks = 0;

    // A paster with journaling checks over `trusted` and `secure` and the built-in poster.
    Paster journaling() {
        // The two closures replace the trust and secure-input checks; no poster is given, so
        // keystrokes go to input.
        return Paster(
            input,
            [this] {
                ++trustChecks;
                journal.note(QStringLiteral("trust"));
                return trusted;
            },
            [this] {
                journal.note(QStringLiteral("secure"));
                return secure;
            });
    }
    std::shared_ptr<JournalApplication> target(bool active, std::optional<qint64> frontAfter = 0) {
        return std::make_shared<JournalApplication>(journal, active, frontAfter);
    }
};

// The secure-input check runs first and ends the paste; trust is never asked and no key is posted.
TEST_F(PasterTest, SecureInputWinsAndNothingElseIsAsked) {
    secure = true;
    trusted = false;
    const Paster paster = journaling();
    EXPECT_EQ(QCoro::waitFor(paster.paste(target(false))), PasteAvailability::secureInputActive);
    EXPECT_EQ(trustChecks, 0);
    EXPECT_EQ(journal.events, (std::vector<QString>{"secure"}));
    EXPECT_TRUE(input->postedKeystrokes().empty());
}

// Secure is asked before trust, and without trust the target is neither activated nor posted to.
TEST_F(PasterTest, MissingGrantNeitherActivatesNorPosts) {
    trusted = false;
    const Paster paster = journaling();
    EXPECT_EQ(QCoro::waitFor(paster.paste(target(false))),
              PasteAvailability::accessibilityNotGranted);
    EXPECT_EQ(journal.events, (std::vector<QString>{"secure", "trust"}));
    EXPECT_TRUE(input->postedKeystrokes().empty());
}

// An active target and a null target both paste at once; the task is ready on return, so it never
// suspended.
TEST_F(PasterTest, ActiveOrAbsentTargetIsPastedIntoAtOnce) {
    const Paster paster = journaling();
    for (const auto& app : {std::shared_ptr<RunningApplication>(target(true)),
                            std::shared_ptr<RunningApplication>()}) {
        auto task = paster.paste(app);
        // Finished without suspending: no activation, no wait.
        ASSERT_TRUE(task.isReady());
        EXPECT_EQ(QCoro::waitFor(std::move(task)), PasteAvailability::ready);
    }
    EXPECT_EQ(journal.timeOf(QStringLiteral("activate")), -1);
    // The built-in poster sends VirtualKey::help with shift once per paste, two in all.
    EXPECT_EQ(input->postedKeystrokes(),
              (std::vector<Keystroke>{{VirtualKey::help, KeyModifiers::shift()},
                                      {VirtualKey::help, KeyModifiers::shift()}}));
}

TEST_F(PasterTest, InactiveTargetIsActivatedThenWaitedForThenPostedWhileTheLoopRuns) {
    // A fourth argument replaces the poster, so posting is journaled instead of sent to input.
    const Paster paster(
        input, [] { return true; }, [] { return false; },
        [this] { journal.note(QStringLiteral("post")); });
    QTimer tick;
    // Notes tick once and only after activation, so a tick between activate and post shows the
    // event loop ran during the wait.
    QObject::connect(&tick, &QTimer::timeout, [this] {
        if (journal.timeOf(QStringLiteral("activate")) >= 0 &&
            journal.timeOf(QStringLiteral("tick")) < 0) {
            journal.note(QStringLiteral("tick"));
        }
    });
    tick.start(5);

    EXPECT_EQ(QCoro::waitFor(paster.paste(target(false))), PasteAvailability::ready);
    EXPECT_EQ(journal.events, (std::vector<QString>{"activate", "tick", "post"}));
    // The target is front right after activation, yet posting still comes at least 60 ms later.
    EXPECT_GE(journal.timeOf(QStringLiteral("post")) - journal.timeOf(QStringLiteral("activate")),
              60);
}

TEST_F(PasterTest, ASlowTargetIsWaitedForAndOneThatNeverComesIsPastedIntoAllTheSame) {
    const Paster paster(
        input, [] { return true; }, [] { return false; },
        [this] { journal.note(QStringLiteral("post")); });
    const auto postDelay = [&](std::optional<qint64> frontAfter) {
        // A fresh journal restarts the clock; targets hold a reference to this same fixture
        // journal, so they read the reset one.
        journal = Journal();
        EXPECT_EQ(QCoro::waitFor(paster.paste(target(false, frontAfter))),
                  PasteAvailability::ready);
        EXPECT_EQ(journal.events, (std::vector<QString>{"activate", "post"}));
        return journal.timeOf(QStringLiteral("post")) - journal.timeOf(QStringLiteral("activate"));
    };
    EXPECT_GE(postDelay(150), 150);
    // A target that never becomes active is still posted to once activationDelay plus
    // activationGrace have passed.
    EXPECT_GE(postDelay(std::nullopt), (Paster::activationDelay + Paster::activationGrace).count());
}

TEST_F(PasterTest, BuiltInPosterPostsOneShiftInsert) {
    // Only the input is given, so the checks and the poster come from MemorySyntheticInput.
    const Paster paster(input);
    EXPECT_EQ(QCoro::waitFor(paster.paste(target(false))), PasteAvailability::ready);
    EXPECT_GE(journal.timeOf(QStringLiteral("activate")), 0);
    ASSERT_EQ(input->postedKeystrokes().size(), 1u);
    EXPECT_EQ(input->postedKeystrokes()[0], (Keystroke{VirtualKey::help, KeyModifiers::shift()}));
}

TEST_F(PasterTest, DefaultChecksAreTheSystems) {
    const Paster paster(input);
    const struct {
        bool secure;
        bool trusted;
        PasteAvailability expected;
    } cases[] = {
        {true, true, PasteAvailability::secureInputActive},
        {true, false, PasteAvailability::secureInputActive},
        {false, false, PasteAvailability::accessibilityNotGranted},
        {false, true, PasteAvailability::ready},
    };
    for (const auto& c : cases) {
        input->secureInput = c.secure;
        input->trusted = c.trusted;
        EXPECT_EQ(paster.availability(), c.expected);
        EXPECT_EQ(QCoro::waitFor(paster.paste(nullptr)), c.expected);
    }
    // Only the last case is ready, so exactly one paste posted.
    EXPECT_EQ(input->postedKeystrokes().size(), 1u);
}

// availability runs both checks for each combination but posts nothing; the target is never handed
// to the paster, so it stays inactive.
TEST_F(PasterTest, AvailabilityAsksWithoutSideEffects) {
    const Paster paster = journaling();
    const auto app = target(false);
    for (const bool s : {false, true}) {
        for (const bool t : {false, true}) {
            secure = s;
            trusted = t;
            const PasteAvailability expected = s   ? PasteAvailability::secureInputActive
                                               : t ? PasteAvailability::ready
                                                   : PasteAvailability::accessibilityNotGranted;
            EXPECT_EQ(paster.availability(), expected);
        }
    }
    EXPECT_FALSE(app->isActive());
    EXPECT_TRUE(input->postedKeystrokes().empty());
}

// requestAccessibilityPermission skips the replaceable trust closure: it prompts through input
// once and returns input's trusted value.
TEST_F(PasterTest, PermissionRequestUsesTheSystemPromptNotTheReplaceableCheck) {
    input->trusted = true;
    trusted = false;
    const Paster paster = journaling();
    EXPECT_TRUE(paster.requestAccessibilityPermission());
    EXPECT_EQ(trustChecks, 0);
    EXPECT_EQ(input->promptCount(), 1);
    input->trusted = false;
    EXPECT_FALSE(paster.requestAccessibilityPermission());
}

// The paste suspends in its wait; destroying the Paster then must not stop it, and the keystroke
// is still posted when it resumes.
TEST_F(PasterTest, PasterGoneDuringTheWaitStillPosts) {
    auto paster = std::make_unique<Paster>(input);
    auto task = paster->paste(target(false));
    ASSERT_FALSE(task.isReady());
    paster.reset();
    EXPECT_EQ(QCoro::waitFor(std::move(task)), PasteAvailability::ready);
    EXPECT_EQ(input->postedKeystrokes().size(), 1u);
}

// Only ready allows pasting, and only the two blocked states have a reason to show.
TEST(PasteAvailabilityTest, ReasonsAndCanPaste) {
    EXPECT_TRUE(canPaste(PasteAvailability::ready));
    EXPECT_FALSE(canPaste(PasteAvailability::accessibilityNotGranted));
    EXPECT_FALSE(canPaste(PasteAvailability::secureInputActive));
    EXPECT_EQ(userFacingReason(PasteAvailability::ready), std::nullopt);
    EXPECT_EQ(userFacingReason(PasteAvailability::accessibilityNotGranted),
              QString::fromUtf8("Brindlo can't type into other apps on this display. The item is "
                                "on the clipboard: paste it with Shift+Insert."));
    EXPECT_EQ(userFacingReason(PasteAvailability::secureInputActive),
              QString::fromUtf8("Copied. Another program holds the keyboard, such as a password "
                                "prompt \xE2\x80\x94 paste it with Shift+Insert."));
}

} // namespace
} // namespace brindlo
