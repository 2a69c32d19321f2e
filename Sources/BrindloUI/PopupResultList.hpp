#pragma once

#include "BrindloCore/ClipItem.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace brindlo {

class PopupViewModel;

/// What the popup's result area shows besides the rows: section headers, the rows' context
/// menus and the explanation of an empty list.
class PopupResultList final {
public:
    PopupResultList() = delete;

    /// "Pinned" above a first pinned row, "Recent" (while searching "Other matches") above the
    /// first unpinned row after pins; none elsewhere.
    static std::optional<QString> sectionHeader(const PopupViewModel& model, qsizetype index);

    /// One entry of a row's context menu; a separator has no title.
    struct MenuEntry {
        enum class Action { togglePin, moveUp, moveDown, separator, paste, remove };
        Action action;
        QString title;
        bool isDestructive = false;
        friend bool operator==(const MenuEntry&, const MenuEntry&) = default;
    };
    static QList<MenuEntry> contextMenu(const ClipItem& item);

    /// The empty state's symbol, headline and message; only a search's message is centred.
    struct EmptyState {
        QString symbolName;
        QString headline;
        QString message;
        bool centersMessage = false;
        friend bool operator==(const EmptyState&, const EmptyState&) = default;
    };
    static EmptyState emptyState(const PopupViewModel& model);
};

} // namespace brindlo
