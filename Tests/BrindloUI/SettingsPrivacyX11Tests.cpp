// The privacy tab's choice of an application meets the application's real X11 window.
#include "SettingsWindowFixture.hpp"

#include "BrindloClipboard/PrivacyFilter.hpp"
#include "BrindloPlatformX11/CaptureX11Support.hpp"
#include "BrindloPlatformX11/X11Workspace.hpp"

#include <QGuiApplication>
#include <QListWidget>

namespace brindlo {
namespace {

using namespace settingstest;

TEST_F(SettingsWindowTests, AnAppAddedThroughTheDialogIsTheOneThePrivacyFilterRefuses) {
    showTab(3);
    withAppDialog([&](AppChooser* dialog) {
        const auto found =
            dialog->list()->findItems(QStringLiteral("Capture Peer"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        // A double click on it.
        emit dialog->list()->itemActivated(found.first());
    });
    ASSERT_EQ(preferences().ignoredAppBundleIDs,
              QSet<QString>{QStringLiteral("vendor-capture-peer")});

    // The peer's window, named by its window class through the same desktop entry.
    const test::Peer peer({QStringLiteral("window"), QStringLiteral("Ignored window")});
    ASSERT_TRUE(peer.isReady());
    const X11Workspace workspace(
        qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection(), {apps()});
    std::shared_ptr<RunningApplication> front;
    test::waitUntil([&] {
        front = workspace.frontmostApplication();
        return front && front->bundleIdentifier() == QStringLiteral("vendor-capture-peer");
    });
    ASSERT_TRUE(front);
    ASSERT_EQ(front->bundleIdentifier(), QStringLiteral("vendor-capture-peer"));

    const PrivacyFilter::Decision decision = PrivacyFilter().decide(
        {QStringLiteral("public.utf8-plain-text")}, front->bundleIdentifier(), preferences());
    EXPECT_EQ(decision,
              PrivacyFilter::Decision::denyIgnoredApp(QStringLiteral("vendor-capture-peer")));
}

} // namespace
} // namespace brindlo
