// Notifications against a notification service of the test's own, on a private bus daemon: the
// user's session bus is never reached.
#include "BrindloPlatformX11/DesktopNotifier.hpp"

#include <QDBusContext>
#include <QProcess>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace brindlo {
namespace {

/// What a desktop's notification service does with Notify: records it, or answers with an error.
class FakeNotificationService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One recorded Notify call; replacesId, actions and timeout are not kept.
    struct Call {
        QString appName, icon, summary, body;
        QVariantMap hints;
    };
    QList<Call> calls;
    bool refuse = false;

public slots:
    // Exported as a D-Bus method; each recorded call returns the count of calls so far, so ids run
    // 1, 2, ...
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& icon,
                const QString& summary, const QString& body, const QStringList& /*actions*/,
                const QVariantMap& hints, int /*timeout*/) {
        if (refuse) {
            // The caller receives this error instead of a reply; the 0 returned below is not sent.
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
            return 0;
        }
        calls.append({appName, icon, summary, body, hints});
        return static_cast<uint>(calls.size());
    }

public:
    // Name of the Qt connection that exported this object, set in SetUp; registerService uses it
    // to claim the service name only when a test asks.
    QString busName;
};

/// A bus daemon of its own for the test, stopped at the end.
class PrivateBus {
public:
    PrivateBus() {
        // --print-address=1 writes the bus address to stdout, so the first line read is that
        // address.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--nofork"),
                      QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!daemon.waitForStarted(30000)) {
            // On failure address stays empty, and SetUp reports it.
            return;
        }
        // Waits for a whole line, giving up if the daemon exits first.
        while (!daemon.canReadLine() && daemon.state() == QProcess::Running) {
            daemon.waitForReadyRead(1000);
        }
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon.kill();
        daemon.waitForFinished(30000);
    }
    // Returns the connection already open under this name if there is one, so each name reaches
    // one bus at a time.
    QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(address, name);
    }

    QString address;

private:
    QProcess daemon;
};

class DesktopNotifierTest : public testing::Test {
protected:
    // The object is exported but the service name stays unowned, so a test can first check a
    // notifier with no service present.
    void SetUp() override {
        ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon did not start";
        QDBusConnection serviceSide = bus.connect(QStringLiteral("notification-service"));
        ASSERT_TRUE(serviceSide.isConnected());
        service.busName = serviceSide.name();
        ASSERT_TRUE(serviceSide.registerObject(DesktopNotifier::path, &service,
                                               QDBusConnection::ExportAllSlots));
    }
    // Dropping both named connections means the next test, with its own daemon, gets fresh
    // connections instead of ones to the killed bus.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("brindlo"));
    }
    bool registerService() {
        return QDBusConnection(service.busName).registerService(DesktopNotifier::service);
    }

    // Declared before service, so the bus outlives the exported object.
    PrivateBus bus;
    FakeNotificationService service;
};

TEST_F(DesktopNotifierTest, ServiceGetsTheNotificationUnderBrindlosNameAndIcon) {
    ASSERT_TRUE(registerService());
    DesktopNotifier notifier(QStringLiteral("Brindlo"), QStringLiteral("dev.brindlo.Brindlo"),
                             bus.connect(QStringLiteral("brindlo")));
    int fallbacks = 0;
    notifier.notify(QStringLiteral("Brindlo"), QStringLiteral("Nothing to paste into"),
                    [&] { ++fallbacks; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.isEmpty(); }, 30000));
    const auto& call = service.calls.first();
    EXPECT_EQ(call.appName, "Brindlo");
    EXPECT_EQ(call.icon, "dev.brindlo.Brindlo");
    EXPECT_EQ(call.summary, "Brindlo");
    EXPECT_EQ(call.body, "Nothing to paste into");
    // The desktop-entry hint carries the same id that was given as the icon.
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), "dev.brindlo.Brindlo");
    // The reply has come back without a fallback by the time a second notification arrives.
    notifier.notify(QStringLiteral("Brindlo"), QStringLiteral("second"), [&] { ++fallbacks; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.calls.size() == 2; }, 30000));
    // Lets any reply or queued fallback still pending run before fallbacks is checked.
    QTest::qWait(0);
    EXPECT_EQ(fallbacks, 0);
}

TEST_F(DesktopNotifierTest, FallsBackWithoutAServiceAnErrorOrABus) {
    const auto fallsBack = [](DesktopNotifier& notifier) {
        bool fellBack = false;
        notifier.notify(QStringLiteral("Brindlo"), QStringLiteral("text"),
                        [&] { fellBack = true; });
        return QTest::qWaitFor([&] { return fellBack; }, 30000);
    };
    {
        // Nobody owns the service name yet, so the call fails and the fallback must run.
        DesktopNotifier noService(QStringLiteral("Brindlo"), QStringLiteral("icon"),
                                  bus.connect(QStringLiteral("brindlo")));
        EXPECT_TRUE(fallsBack(noService)) << "nobody owns the service name";
    }
    ASSERT_TRUE(registerService());
    service.refuse = true;
    {
        DesktopNotifier refused(QStringLiteral("Brindlo"), QStringLiteral("icon"),
                                bus.connect(QStringLiteral("brindlo")));
        EXPECT_TRUE(fallsBack(refused)) << "the service answers with an error";
    }
    // The path has no bus socket, so the connection never opens and the notifier must still fall
    // back.
    DesktopNotifier noBus(
        QStringLiteral("Brindlo"), QStringLiteral("icon"),
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/brindlo-bus"),
                                      QStringLiteral("nowhere")));
    EXPECT_TRUE(fallsBack(noBus)) << "no bus at all";
    // The refused call errored before recording anything, and the other calls never reached the
    // service.
    EXPECT_TRUE(service.calls.isEmpty());
}

} // namespace
} // namespace brindlo

#include "DesktopNotifierTests.moc"
