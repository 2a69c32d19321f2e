/*
 * Gives each command one translated title through QObject::tr, so places offering it share the
 * wording.
 */
#include "BrindloUI/CommandTitles.hpp"

#include <QObject>

namespace brindlo::CommandTitles {

QString clearHistory() {
    return QObject::tr("Clear History");
}

QString clearEverything() {
    return QObject::tr("Clear Everything, Including Pins…");
}

QString quit() {
    return QObject::tr("Quit Brindlo");
}

} // namespace brindlo::CommandTitles
