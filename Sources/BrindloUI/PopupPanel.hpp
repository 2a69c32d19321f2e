#pragma once

#include "BrindloPlatform/PopupWindowSystem.hpp"
#include "BrindloUI/KeyPress.hpp"

#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>

namespace brindlo {

class PopupView;

/// The popup's window: frameless, above other windows, out of taskbars and pagers, taking the
/// keyboard when shown. Rounded and translucent with a compositor, rounded by a mask without.
/// Key presses the focused widget leaves alone reach `onKeyDown`; those with Ctrl (command) are
/// offered to it before the focused widget sees them. Built once, never closed.
class PopupPanel final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{420, 480};

    /// The window system panels built from now on use; without one a panel is opaque and
    /// leaves taskbars to the window manager. Set once at start, before the first panel.
    static void useWindowSystem(std::shared_ptr<PopupWindowSystem> system);

    explicit PopupPanel(PopupView* contentView);
    ~PopupPanel() override;

    /// Answers whether the key press was consumed; unconsumed presses take the standard path.
    std::function<bool(const KeyPress&)> onKeyDown;

    PopupView* contentView() const { return view; }
    bool isTranslucent() const { return translucent; }

signals:
    /// The window lost the keyboard to another window.
    void resignedKey();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    static std::shared_ptr<PopupWindowSystem>& windowSystem();
    bool offer(QKeyEvent* event);

    PopupView* view;
    bool translucent = false;
};

} // namespace brindlo
