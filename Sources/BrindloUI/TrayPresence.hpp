#pragma once

#include <QObject>

#include <functional>

namespace brindlo {

/// Whether a system tray shows Brindlo's icon, and word when that changes: what stands in for
/// the tray's menu while there is none follows it. Main thread only.
class TrayPresence final : public QObject {
    Q_OBJECT

public:
    explicit TrayPresence(std::function<bool()> available, QObject* parent = nullptr);

    bool available() const { return last; }
    /// Asks again; `changed` when the answer differs from the last one.
    void recheck();

signals:
    void changed(bool available);

private:
    std::function<bool()> ask;
    bool last;
};

} // namespace brindlo
