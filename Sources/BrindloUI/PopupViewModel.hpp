#pragma once

#include "BrindloCore/ClipCategory.hpp"
#include "BrindloCore/ClipItem.hpp"
#include "BrindloCore/HistorySortOrder.hpp"
#include "BrindloCore/SearchIndex.hpp"
#include "BrindloCore/SearchMode.hpp"
#include "BrindloCore/SearchResult.hpp"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdint>
#include <map>
#include <optional>

namespace brindlo {

/// The popup's observable state: items, search index, query and mode, the two tabs with their
/// counts, the rows, the selection with a memory per tab, the status line, the row settings and
/// the key legend. Pure arithmetic over values; no window, no store. Main thread only.
class PopupViewModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<brindlo::ClipItem> items READ items WRITE setItems NOTIFY itemsChanged)
    Q_PROPERTY(QList<brindlo::SearchResult> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(Counts counts READ counts NOTIFY countsChanged)
    Q_PROPERTY(
        brindlo::ClipCategory category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(
        Selections selectionByCategory READ selectionByCategory NOTIFY selectionByCategoryChanged)
    Q_PROPERTY(std::optional<qsizetype> selectedIndex READ selectedIndex WRITE setSelectedIndex
                   NOTIFY selectedIndexChanged)
    Q_PROPERTY(std::optional<QString> statusMessage READ statusMessage WRITE setStatusMessage NOTIFY
                   statusMessageChanged)
    Q_PROPERTY(
        brindlo::SearchMode searchMode READ searchMode WRITE setSearchMode NOTIFY searchModeChanged)
    Q_PROPERTY(brindlo::HistorySortOrder sortOrder READ sortOrder WRITE setSortOrder NOTIFY
                   sortOrderChanged)
    Q_PROPERTY(std::int64_t titleDisplayLength READ titleDisplayLength WRITE setTitleDisplayLength
                   NOTIFY titleDisplayLengthChanged)
    Q_PROPERTY(double imagePreviewHeight READ imagePreviewHeight WRITE setImagePreviewHeight NOTIFY
                   imagePreviewHeightChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(brindlo::SearchIndex index READ index WRITE setIndex NOTIFY indexChanged)
    Q_PROPERTY(bool isSearchFocused READ isSearchFocused WRITE setSearchFocused NOTIFY
                   isSearchFocusedChanged)
    Q_PROPERTY(QList<ShortcutHint> shortcutHints READ shortcutHints WRITE setShortcutHints NOTIFY
                   shortcutHintsChanged)

public:
    /// One entry of the key legend.
    struct ShortcutHint {
        QString id;
        QStringList keys;
        QString label;
        /// Applies only while the search field is not focused; dimmed while it is.
        bool needsListFocus = false;
        friend bool operator==(const ShortcutHint&, const ShortcutHint&) = default;
    };
    using Counts = std::map<ClipCategory, qsizetype>;
    using Selections = std::map<ClipCategory, QUuid>;

    explicit PopupViewModel(QObject* parent = nullptr);
    ~PopupViewModel() override;

    const QList<ClipItem>& items() const { return items_; }
    const QList<SearchResult>& results() const { return results_; }
    const Counts& counts() const { return counts_; }
    /// The count of a category; 0 when it has none.
    qsizetype count(ClipCategory category) const;
    ClipCategory category() const { return category_; }
    const Selections& selectionByCategory() const { return selectionByCategory_; }
    std::optional<qsizetype> selectedIndex() const { return selectedIndex_; }
    const std::optional<QString>& statusMessage() const { return statusMessage_; }
    SearchMode searchMode() const { return searchMode_; }
    HistorySortOrder sortOrder() const { return sortOrder_; }
    std::int64_t titleDisplayLength() const { return titleDisplayLength_; }
    double imagePreviewHeight() const { return imagePreviewHeight_; }
    const QString& query() const { return query_; }
    const SearchIndex& index() const { return index_; }
    bool isSearchFocused() const { return isSearchFocused_; }
    const QList<ShortcutHint>& shortcutHints() const { return shortcutHints_; }

    /// Written only as the first step of a filling; notifies on every write.
    void setItems(const QList<ClipItem>& items);
    /// Written only as the second step of a filling; notifies on every write.
    void setIndex(SearchIndex index);
    void setCategory(ClipCategory category);
    void setSelectedIndex(std::optional<qsizetype> index);
    void setStatusMessage(const std::optional<QString>& message);
    void setSearchMode(SearchMode mode);
    void setSortOrder(HistorySortOrder order);
    void setTitleDisplayLength(std::int64_t length);
    void setImagePreviewHeight(double height);
    void setQuery(const QString& query);
    /// Takes `query` and leaves the rows, counts and selection as they are until
    /// completeRefilter() (or any other refilter) searches with it, so a keystroke can show in
    /// the field before the search. True when the search is left for later; false when the
    /// query is unchanged or the index holds no more than `searchAtOnceUpTo` items and the
    /// search was done at once.
    bool takeQuery(const QString& query, qsizetype searchAtOnceUpTo);
    /// The search for a query taken by takeQuery(); nothing when none waits.
    void completeRefilter();
    bool isRefilterPending() const { return pendingAnchor_.has_value(); }
    void setSearchFocused(bool focused);
    void setShortcutHints(const QList<ShortcutHint>& hints);

    /// The three steps of a filling: the items, the index built in the sort order, refilter().
    void fill(const QList<ClipItem>& items);
    /// Follows a change to a few items as fill() with the whole history after the change would,
    /// folding only the changed titles: `changed` (stored values) go in at their places in
    /// place of any item with the same id, `removed` ids go, and with `trimLimit` the unpinned
    /// items beyond that many, newest created first, go as the store's trim removes them (never
    /// a `changed` one).
    void update(const QList<ClipItem>& changed, const QList<QUuid>& removed,
                std::optional<std::int64_t> trimLimit = std::nullopt);
    /// Whether `a` comes before `b` in the store's list: pinned items first, newest pin first
    /// (no pin date last), then the rest by last use, newest first.
    static bool listsBefore(const ClipItem& a, const ClipItem& b);
    /// Recomputes counts, results and the selection from the index, query, mode and tab.
    void refilter();
    /// The items in the order the index is built in.
    QList<ClipItem> applyingSortOrder(const QList<ClipItem>& items) const;

    std::optional<ClipItem> selectedItem() const;
    /// Selects row number n counted from 1; false, changing nothing, when there is no such row.
    bool selectItem(qsizetype number);
    /// Moves the selection, clamped to the rows, and takes the focus off the search field.
    void moveSelection(qsizetype delta);
    void selectLast();
    /// After a delete and the reload that followed it: the row the deleted item had, clamped.
    void selectAfterRemoval(qsizetype index);
    /// The query trimmed of spaces and tabs is not empty.
    bool isSearching() const;
    /// Pinned rows at the start of the results.
    qsizetype pinnedCount() const { return pinnedCount_; }
    /// What the last resultsChanged was: the ids of the items one change put in or changed, the
    /// other rows staying as they were; none when the results were replaced as a whole.
    const std::optional<QList<QUuid>>& resultsEdit() const { return resultsEdit_; }

signals:
    void itemsChanged();
    void resultsChanged();
    void countsChanged();
    void categoryChanged();
    void selectionByCategoryChanged();
    void selectedIndexChanged();
    void statusMessageChanged();
    void searchModeChanged();
    void sortOrderChanged();
    void titleDisplayLengthChanged();
    void imagePreviewHeightChanged();
    void queryChanged();
    void indexChanged();
    void isSearchFocusedChanged();
    void shortcutHintsChanged();

private:
    void rememberSelection(ClipCategory category);
    /// Notes the pinned rows (the list asks for them at every row) and tells of the new results,
    /// replaced as a whole or, with `edited`, changed at those items only.
    void resultsReplaced(std::optional<QList<QUuid>> edited = std::nullopt);
    /// The item the selection should stay on: the selected one, else the one remembered for the
    /// tab.
    std::optional<QUuid> selectionAnchor() const;
    /// Selects the anchor's row, else the first row, else nothing.
    void restoreSelection(std::optional<QUuid> anchor);

    QList<ClipItem> items_;
    QList<SearchResult> results_;
    qsizetype pinnedCount_ = 0;
    std::optional<QList<QUuid>> resultsEdit_;
    // While a search waits: the item selected before the query changed, which it keeps selected.
    std::optional<std::optional<QUuid>> pendingAnchor_;
    Counts counts_;
    ClipCategory category_ = ClipCategory::text;
    Selections selectionByCategory_;
    std::optional<qsizetype> selectedIndex_;
    std::optional<QString> statusMessage_;
    SearchMode searchMode_ = SearchMode::fuzzy;
    HistorySortOrder sortOrder_ = HistorySortOrder::lastUsed;
    std::int64_t titleDisplayLength_ = 80;
    double imagePreviewHeight_ = 40.0;
    QString query_;
    SearchIndex index_;
    bool isSearchFocused_ = false;
    QList<ShortcutHint> shortcutHints_;
};

} // namespace brindlo
