#pragma once

#include <QString>

#include <exception>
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

    /// The text of the exception being handled, for the user: store errors carry no contents.
    static QString currentErrorText() {
        try {
            throw;
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        } catch (...) {
            return QStringLiteral("unknown error");
        }
    }

    friend bool operator==(const PopupNotice&, const PopupNotice&) = default;
};

} // namespace brindlo
