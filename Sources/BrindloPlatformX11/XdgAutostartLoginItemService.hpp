#pragma once

#include "BrindloPlatform/LoginItemService.hpp"

#include <QString>

namespace brindlo {

/// Login items as XDG autostart entries: the application is registered while
/// `<autostart folder>/dev.brindlo.Brindlo.desktop` exists, and its desktop switches it off by
/// marking that entry Hidden=true or X-GNOME-Autostart-enabled=false.
class XdgAutostartLoginItemService final : public LoginItemService {
public:
    static inline const QString entryFileName = QStringLiteral("dev.brindlo.Brindlo.desktop");

    /// `$XDG_CONFIG_HOME/autostart`, and the running executable.
    XdgAutostartLoginItemService();
    /// Over another folder and executable path.
    XdgAutostartLoginItemService(QString autostartFolder, QString executablePath);

    Status status() const override;
    /// Writes the entry atomically. Refused while the executable cannot be found, and while the
    /// desktop has switched the entry off: only the user turns it back on there.
    void registerApplication() override;
    /// Removes the entry; nothing to do when there is none.
    void unregisterApplication() override;

    QString entryPath() const;
    /// The entry's text for an executable path: Exec holds the path quoted as the desktop-entry
    /// format requires, so spaces, quotes, backslashes, '%' and line breaks stay one argument.
    static QByteArray entryContents(const QString& executablePath);

private:
    bool executableFound() const;

    QString folder;
    QString executable;
};

} // namespace brindlo
