#pragma once

#include "BrindloCore/SearchResult.hpp"

#include <QImage>
#include <QList>
#include <QPalette>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;

namespace brindlo {

/// One result row of the popup: icon or thumbnail, the title with its matches emphasised, the
/// source application, the pin mark and the Ctrl+1 to Ctrl+9 badge. Painted by the list's delegate.
class PopupRow final {
public:
    /// A run of emphasised text in UTF-16 positions of the displayed title.
    struct Emphasis {
        qsizetype start = 0;
        qsizetype length = 0;
        friend bool operator==(const Emphasis&, const Emphasis&) = default;
    };
    struct Title {
        QString text;
        QList<Emphasis> emphasized;
    };
    /// What one row shows.
    struct State {
        SearchResult result;
        qsizetype index = 0;
        bool isSelected = false;
        qsizetype titleLength = 80;
        double previewHeight = 40.0;
        /// The loaded thumbnail of an image item; none until it arrives.
        std::optional<QImage> thumbnail;
    };

    PopupRow() = delete;

    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 6;
    static constexpr int spacing = 10;
    static constexpr int cornerRadius = 6;

    /// The title cut to `titleLength` characters (graphemes) plus "…", "(empty)" for no title,
    /// with the result's scalar ranges turned into emphasised characters of that text and its
    /// direction controls made visible.
    static Title highlightedTitle(const SearchResult& result, qsizetype titleLength);
    /// The text with each explicit direction control (embeddings, overrides, isolates and their
    /// ends) shown as U+FFFD, one for one: such a control in a copy would make a row show its
    /// text in an order the copy does not hold ("U+202E gnp.exe" as "exe.png").
    static QString withVisibleDirectionControls(QString text);
    /// "Pinned. " when pinned, the kind, ": ", the whole title, " from " and the source.
    static QString accessibilityLabel(const ClipItem& item);
    /// The Ctrl+number badge of rows 0 to 8; empty for later rows.
    static QString badge(qsizetype index);
    /// The symbol of the row's icon; the thumbnail replaces "photo" once it is there.
    static QString symbolName(ClipKind kind);

    static int height(double previewHeight);
    static void paint(QPainter& painter, const QRect& rect, const State& state,
                      const QPalette& palette);
};

} // namespace brindlo
