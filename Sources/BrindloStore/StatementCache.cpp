#include "BrindloStore/StatementCache.hpp"

namespace brindlo {

namespace {

thread_local StatementCache* current = nullptr;

} // namespace

StatementCache::Use::Use(StatementCache& cache) : previous(current) {
    current = &cache;
}

StatementCache::Use::~Use() {
    current = previous;
}

StatementCache::Lease::Lease(SQLite::Database& database, const std::string& sql) {
    StatementCache* cache = current;
    if (cache && &cache->database == &database) {
        auto it = cache->entries.find(sql);
        if (it == cache->entries.end() && cache->entries.size() < capacity) {
            it = cache->entries
                     .emplace(sql, Entry{std::make_unique<SQLite::Statement>(database, sql)})
                     .first;
        }
        if (it != cache->entries.end() && !it->second.inUse) {
            kept = &it->second;
            kept->inUse = true;
            used = kept->statement.get();
            return;
        }
    }
    own = std::make_unique<SQLite::Statement>(database, sql);
    used = own.get();
}

StatementCache::Lease::~Lease() {
    if (!kept) {
        return;
    }
    // Ends any read the statement holds open and drops the values bound to it; an error of its
    // last step has already reached the caller.
    kept->statement->tryReset();
    try {
        kept->statement->clearBindings();
    } catch (const SQLite::Exception&) {
    }
    kept->inUse = false;
}

} // namespace brindlo
