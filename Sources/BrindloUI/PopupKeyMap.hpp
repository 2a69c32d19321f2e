#pragma once

#include "BrindloCore/PopupAction.hpp"
#include "BrindloCore/Preferences.hpp"
#include "BrindloUI/KeyPress.hpp"

#include <QList>

namespace brindlo {

/// One thing a key press asks of the popup.
struct PopupKeyCommand {
    enum class Kind {
        selectNumber,  ///< pick the row numbered `amount` (1 to 9) and paste it
        perform,       ///< `action` on the selected item; may not apply, see PopupKeyMap
        toggleSearch,  ///< focus or unfocus the search field
        selectFirst,   ///< the first row
        selectLast,    ///< the last row
        moveSelection, ///< `amount` rows down (up when negative)
        moveCategory,  ///< `amount` tabs right (left when negative)
        commit,        ///< paste the selected item, if any
    };
    Kind kind = Kind::commit;
    int amount = 0;
    PopupAction action = PopupAction::close;

    friend bool operator==(const PopupKeyCommand&, const PopupKeyCommand&) = default;
};

/// The popup's keyboard table: which commands a key press may mean, without any widget.
class PopupKeyMap final {
public:
    /// The commands the press may mean, in the order to try them: the first one that applies
    /// consumes the press. Only `perform` can fail to apply (no selected item, a pin move on an
    /// unpinned item, where `close` always applies); every other command applies. Empty when the
    /// press is no popup command. Configured shortcuts need their exact modifier set; single-key
    /// commands need the list to have the focus and no modifier flag at all.
    static QList<PopupKeyCommand> commands(const KeyPress& event, const Preferences& preferences,
                                           bool searchFocused);
};

} // namespace brindlo
