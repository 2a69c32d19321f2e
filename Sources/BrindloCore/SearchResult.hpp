#pragma once

#include "BrindloCore/ClipItem.hpp"

#include <QList>

#include <cstdint>

namespace brindlo {

/// A half-open range of Unicode scalar positions.
struct ScalarRange {
    qsizetype lowerBound = 0;
    qsizetype upperBound = 0;
    friend bool operator==(const ScalarRange&, const ScalarRange&) = default;
};

/// One matching item with its rank and the matched ranges of its folded title.
struct SearchResult {
    ClipItem item;
    std::int64_t score = 0;
    QList<ScalarRange> titleRanges;

    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

} // namespace brindlo

// As a ClipItem, every field moves as its bytes do.
Q_DECLARE_TYPEINFO(brindlo::ScalarRange, Q_PRIMITIVE_TYPE);
Q_DECLARE_TYPEINFO(brindlo::SearchResult, Q_RELOCATABLE_TYPE);
