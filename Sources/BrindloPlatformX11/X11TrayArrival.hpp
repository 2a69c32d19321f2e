#pragma once

#include <functional>
#include <memory>

namespace brindlo {

/// Tells when a system tray starts on the screen Qt opened: a tray announces itself to the root
/// window as it takes its selection, so nothing has to look for one meanwhile.
class X11TrayArrival final {
public:
    /// `arrived` runs on the event loop after each announcement.
    explicit X11TrayArrival(std::function<void()> arrived);
    ~X11TrayArrival();
    X11TrayArrival(const X11TrayArrival&) = delete;
    X11TrayArrival& operator=(const X11TrayArrival&) = delete;

private:
    class Filter;
    std::unique_ptr<Filter> filter;
};

} // namespace brindlo
