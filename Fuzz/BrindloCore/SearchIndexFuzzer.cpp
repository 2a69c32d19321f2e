// Titles, search texts and queries are arbitrary text: fold them, index them, search both ways,
// and check what every search promises.
#include "BrindloCore/SearchIndex.hpp"
#include "BrindloCore/TextFolding.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace brindlo;

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The first byte chooses the encoding: UTF-16 reaches unpaired surrogates, UTF-8 is denser.
QString decodeText(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return {};
    }
    if ((data[0] & 1) != 0) {
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(data + 1),
                                  qsizetype((size - 1) / 2));
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
}

// The query's trimming: horizontal spaces and tab, never line breaks.
bool isTrimmed(QChar unit) {
    return unit == u'\t' || unit.category() == QChar::Separator_Space;
}

QString trimmedQuery(QStringView query) {
    while (!query.isEmpty() && isTrimmed(query.front())) {
        query = query.sliced(1);
    }
    while (!query.isEmpty() && isTrimmed(query.back())) {
        query.chop(1);
    }
    return query.toString();
}

void checkResults(const SearchIndex& index, const QList<SearchResult>& results,
                  const QString& query) {
    require(results.size() <= index.count());
    const QList<ClipItem> items = index.allItems();
    if (trimmedQuery(query).isEmpty()) {
        require(results.size() == items.size());
        for (qsizetype i = 0; i < results.size(); ++i) {
            require(results[i].item == items[i] && results[i].score == 0 &&
                    results[i].titleRanges.isEmpty());
        }
        return;
    }
    const qsizetype needleLength = brindloFolded(trimmedQuery(query)).toUcs4().size();
    for (qsizetype i = 0; i < results.size(); ++i) {
        const SearchResult& result = results[i];
        if (i > 0) {
            const SearchResult& previous = results[i - 1];
            require(previous.item.isPinned >= result.item.isPinned);
            require(previous.item.isPinned != result.item.isPinned ||
                    previous.score >= result.score);
        }
        require(result.titleRanges.isEmpty() == (result.score == -1000000));
        const qsizetype titleLength = brindloFolded(result.item.title).toUcs4().size();
        qsizetype covered = 0;
        qsizetype previousEnd = -1;
        for (const ScalarRange& range : result.titleRanges) {
            require(range.lowerBound > previousEnd && range.lowerBound < range.upperBound &&
                    range.upperBound <= titleLength);
            covered += range.upperBound - range.lowerBound;
            previousEnd = range.upperBound;
        }
        require(result.titleRanges.isEmpty() || covered == needleLength);
    }
}

// Items are numbered through the first field of their id.
std::vector<bool> keptItems(const QList<SearchResult>& results, qsizetype count) {
    std::vector<bool> kept(std::size_t(count), false);
    for (const SearchResult& result : results) {
        kept[result.item.id.data1] = true;
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = decodeText(data, size);

    // Search texts are folded once at capture and compared with folded queries later.
    const QString folded = brindloFolded(text);
    require(brindloFolded(folded) == folded);

    // Pieces separated by U+001F: the query, then title and search text of each item in turn.
    const QList<QStringView> pieces = QStringView(text).split(u'\x1F');
    const QString query = pieces.front().toString();
    QList<ClipItem> items;
    for (qsizetype i = 1; i < pieces.size(); i += 2) {
        ClipItem item;
        item.id = QUuid(uint(items.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        item.title = pieces[i].toString();
        item.searchText =
            i + 1 < pieces.size() ? brindloFolded(pieces[i + 1].toString()) : QString();
        item.isPinned = item.title.size() % 3 == 1;
        items.append(item);
    }

    const SearchIndex index(items);
    require(index.count() == items.size() && index.allItems() == items);
    const QList<SearchResult> substring = index.search(query, SearchMode::substring);
    const QList<SearchResult> fuzzy = index.search(query, SearchMode::fuzzy);
    checkResults(index, substring, query);
    checkResults(index, fuzzy, query);
    // Fuzzy mode keeps everything substring mode keeps, and more.
    const std::vector<bool> keptByFuzzy = keptItems(fuzzy, items.size());
    const std::vector<bool> keptBySubstring = keptItems(substring, items.size());
    for (std::size_t i = 0; i < keptByFuzzy.size(); ++i) {
        require(keptByFuzzy[i] || !keptBySubstring[i]);
    }
    return 0;
}
