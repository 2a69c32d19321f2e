/*
 * Caches a tray check's answer and emits changed only when a recheck gives a different one.
 */
#include "BrindloUI/TrayPresence.hpp"

namespace brindlo {

TrayPresence::TrayPresence(std::function<bool()> available, QObject* parent)
    : QObject(parent), ask(std::move(available)), last(ask && ask()) {}

void TrayPresence::recheck() {
    const bool now = ask && ask();
    if (now != last) {
        last = now;
        emit changed(now);
    }
}

} // namespace brindlo
