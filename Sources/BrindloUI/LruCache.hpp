#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <list>
#include <optional>
#include <utility>

namespace brindlo {

/// A least-recently-used cache keyed by string with two limits: the number of entries and their
/// total cost. An entry costlier than the whole cost limit is not kept.
template <typename Value>
class LruCache final {
public:
    LruCache(qsizetype countLimit, std::int64_t costLimit)
        : countLimit(countLimit), costLimit(costLimit) {}

    /// The entry, now the most recently used; none on a miss.
    std::optional<Value> object(const QString& key) {
        const auto it = positions.constFind(key);
        if (it == positions.cend()) {
            return std::nullopt;
        }
        entries.splice(entries.begin(), entries, *it);
        return entries.front().value;
    }

    void insert(const QString& key, Value value, std::int64_t cost) {
        remove(key);
        if (cost > costLimit) {
            return;
        }
        entries.push_front({key, std::move(value), cost});
        positions.insert(key, entries.begin());
        totalCost += cost;
        while (qsizetype(entries.size()) > countLimit || totalCost > costLimit) {
            remove(entries.back().key);
        }
    }

    void remove(const QString& key) {
        const auto it = positions.constFind(key);
        if (it == positions.cend()) {
            return;
        }
        totalCost -= (*it)->cost;
        entries.erase(*it);
        positions.erase(it);
    }

    void clear() {
        entries.clear();
        positions.clear();
        totalCost = 0;
    }

    qsizetype count() const { return qsizetype(entries.size()); }
    std::int64_t cost() const { return totalCost; }

private:
    struct Entry {
        QString key;
        Value value;
        std::int64_t cost;
    };

    qsizetype countLimit;
    std::int64_t costLimit;
    std::int64_t totalCost = 0;
    // Most recently used first.
    std::list<Entry> entries;
    QHash<QString, typename std::list<Entry>::iterator> positions;
};

} // namespace brindlo
