#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brindlo {

/// The applications installed on the desktop, by id, with the names the user reads in the
/// system's language.
class InstalledApplications {
public:
    struct Application {
        QString id;
        QString name;
        /// An icon name of the icon theme, or an absolute file path; empty when none.
        QString icon;

        friend bool operator==(const Application&, const Application&) = default;
    };

    InstalledApplications() = default;
    virtual ~InstalledApplications() = default;
    InstalledApplications(const InstalledApplications&) = delete;
    InstalledApplications& operator=(const InstalledApplications&) = delete;

    /// The application with this id; none when it is not installed.
    virtual std::optional<Application> application(const QString& id) const = 0;
    /// The applications an application menu lists, in no particular order.
    virtual QList<Application> listed() const = 0;
};

} // namespace brindlo
