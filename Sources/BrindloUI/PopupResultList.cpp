/*
 * Builds the parts of the popup's result area that are not rows, each from the view model or an
 * item with no state kept: the header above a given row, a row's context menu entries and the
 * empty-list text. The header depends on where the view model's pinned rows end.
 */
#include "BrindloUI/PopupResultList.hpp"

#include "BrindloUI/PopupViewModel.hpp"

namespace brindlo {

std::optional<QString> PopupResultList::sectionHeader(const PopupViewModel& model,
                                                      qsizetype index) {
    const auto& results = model.results();
    if (index < 0 || index >= results.size()) {
        return std::nullopt;
    }
    // Only row 0 can carry "Pinned", and only when its item is pinned.
    if (index == 0 && results[0].item.isPinned) {
        return QStringLiteral("Pinned");
    }
    const qsizetype pinned = model.pinnedCount();
    // The pinned count marks the first unpinned row: with 2 pins, row 2 gets the header. With no
    // pins there is no header, and when every row is pinned no index equals the count.
    if (index == pinned && pinned >= 1) {
        return model.isSearching() ? QStringLiteral("Other matches") : QStringLiteral("Recent");
    }
    return std::nullopt;
}

QList<PopupResultList::MenuEntry> PopupResultList::contextMenu(const ClipItem& item) {
    using Action = MenuEntry::Action;
    QList<MenuEntry> entries;
    entries.append({Action::togglePin,
                    item.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"), false});
    // Only pinned items can be reordered.
    if (item.isPinned) {
        entries.append({Action::moveUp, QStringLiteral("Move Up"), false});
        entries.append({Action::moveDown, QStringLiteral("Move Down"), false});
    }
    entries.append({Action::separator, {}, false});
    entries.append({Action::paste, QStringLiteral("Paste"), false});
    entries.append({Action::separator, {}, false});
    entries.append({Action::remove, QStringLiteral("Delete"), true});
    return entries;
}

PopupResultList::EmptyState PopupResultList::emptyState(const PopupViewModel& model) {
    // A search comes before the category check; the category title is lowercased into the
    // sentence, e.g. "Nothing in text matches “foo”."
    if (model.isSearching()) {
        return {QStringLiteral("magnifyingglass"), QStringLiteral("No matches"),
                QStringLiteral("Nothing in ") + ClipCategories::title(model.category()).toLower() +
                    QStringLiteral(" matches \u201C") + model.query() + QStringLiteral("\u201D."),
                true};
    }
    if (model.category() == ClipCategory::images) {
        return {QStringLiteral("doc.on.clipboard"), QStringLiteral("No images yet"),
                QStringLiteral("Copy an image and it'll show up here. Press \u2192 for text."),
                false};
    }
    return {QStringLiteral("doc.on.clipboard"), QStringLiteral("Nothing copied yet"),
            QStringLiteral("Copy something and it'll show up here."), false};
}

} // namespace brindlo
