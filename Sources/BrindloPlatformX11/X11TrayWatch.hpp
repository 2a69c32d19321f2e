#pragma once

#include <functional>
#include <memory>

namespace brindlo {

/// Tells when the system tray of the screen Qt opened changes hands: a tray starts (takes its
/// selection), goes away (its window is destroyed or its client quits) or another replaces it.
/// Nothing is looked at meanwhile: the X server reports each change.
class X11TrayWatch final {
public:
    /// `changed` runs on the event loop after each change, once Qt has seen it too.
    explicit X11TrayWatch(std::function<void()> changed);
    ~X11TrayWatch();
    X11TrayWatch(const X11TrayWatch&) = delete;
    X11TrayWatch& operator=(const X11TrayWatch&) = delete;

private:
    class Filter;
    std::unique_ptr<Filter> filter;
};

} // namespace brindlo
