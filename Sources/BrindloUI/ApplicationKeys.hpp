#pragma once

#include <QObject>

#include <functional>

namespace brindlo {

/// The keys the tray menu shows beside "Settings…" and "Quit Brindlo", Ctrl+, and Ctrl+Q, in
/// every Brindlo window: the open tray menu, the popup, the settings and welcome windows. A
/// menu's own action shortcuts never fire while the menu belongs to no window, so one filter
/// on the application catches them instead.
class ApplicationKeys final : public QObject {
    Q_OBJECT

public:
    ApplicationKeys(std::function<void()> openSettings, std::function<void()> quit,
                    QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> openSettings;
    std::function<void()> quit;
};

} // namespace brindlo
