#pragma once

#include <QString>

namespace brindlo {

/// A number of items in words: "1 item", "2 items". Written out rather than left to a
/// translation catalogue, so the singular is right with none loaded.
class ItemCount final {
public:
    ItemCount() = delete;

    static QString text(qsizetype count) { return QString::number(count) + noun(count); }
    /// The words after the number, with their leading space.
    static QString noun(qsizetype count) {
        return count == 1 ? QStringLiteral(" item") : QStringLiteral(" items");
    }
};

} // namespace brindlo
