#include "BrindloPlatformX11/DesktopNotifier.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace brindlo {

namespace {

// Long enough for a service that is started on demand; a fallback after that comes late but
// still comes.
constexpr int replyTimeoutMilliseconds = 10000;

} // namespace

DesktopNotifier::DesktopNotifier(QString appName, QString iconName, QDBusConnection bus,
                                 QObject* parent)
    : QObject(parent), appName(std::move(appName)), iconName(std::move(iconName)),
      bus(std::move(bus)) {}

void DesktopNotifier::notify(const QString& summary, const QString& body,
                             std::function<void()> fallback) {
    if (!bus.isConnected()) {
        if (fallback) {
            fallback();
        }
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), iconName}};
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // service's default).
    call << appName << 0U << iconName << summary << body << QStringList() << hints << -1;
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call, replyTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [fallback = std::move(fallback)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                if (finished->isError() && fallback) {
                    fallback();
                }
            });
}

} // namespace brindlo
