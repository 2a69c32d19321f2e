#include "BrindloPlatformX11/QtX11Connection.hpp"

#include <QGuiApplication>

namespace brindlo {

xcb_connection_t* qtX11Connection() {
    // qGuiApp would be a bad cast under a plain QCoreApplication.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto* x11 =
        application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace brindlo
