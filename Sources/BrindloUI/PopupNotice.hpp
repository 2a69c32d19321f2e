#pragma once

#include <QString>

#include <functional>

namespace brindlo {

/// What the popup has to tell the user even while it is hidden: a failed operation on an item,
/// a history that could not be read, a paste that did not happen.
struct PopupNotice {
    enum class Kind {
        actionFailed, // an operation the user just asked for
        readFailed,   // the list could not be loaded
        pasteRefused, // the item is on the clipboard, but no paste was sent
    };
    using Handler = std::function<void(const PopupNotice&)>;

    Kind kind;
    QString message;

    friend bool operator==(const PopupNotice&, const PopupNotice&) = default;
};

} // namespace brindlo
