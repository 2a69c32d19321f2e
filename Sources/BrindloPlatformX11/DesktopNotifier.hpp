#pragma once

#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QString>

#include <functional>

namespace brindlo {

/// Sends notifications to the desktop's notification service (org.freedesktop.Notifications on
/// the session bus). Where no service takes one — no bus, no service, or an error reply — the
/// caller's fallback shows it some other way.
class DesktopNotifier final : public QObject {
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");

    /// `iconName` is the desktop icon theme's name for the application's icon.
    explicit DesktopNotifier(QString appName, QString iconName,
                             QDBusConnection bus = QDBusConnection::sessionBus(),
                             QObject* parent = nullptr);

    /// Does not wait for the service: `fallback` runs later, on the caller's thread, when the
    /// service did not take the notification; at once when there is no bus.
    void notify(const QString& summary, const QString& body, std::function<void()> fallback);

private:
    QString appName;
    QString iconName;
    QDBusConnection bus;
};

} // namespace brindlo
