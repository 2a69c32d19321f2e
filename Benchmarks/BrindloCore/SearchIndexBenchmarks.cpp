#include "BenchmarkTexts.hpp"

#include "BrindloCore/SearchIndex.hpp"

#include <benchmark/benchmark.h>

using namespace brindlo;

namespace {

constexpr qsizetype itemCount = 999;
constexpr qsizetype titleLength = 200;

void BM_SearchIndexBuild(benchmark::State& state) {
    const QList<ClipItem> items = bench::items(itemCount, titleLength, 2048);
    for (auto _ : state) {
        SearchIndex index(items);
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}
BENCHMARK(BM_SearchIndexBuild)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

// "jqz" matches only the planted items, so most items are scanned to the end of their search text;
// "tqe" also never occurs, but its first and last letters often stand two apart, so the text scan
// finds many candidates to check; "tle" matches most titles.
void BM_Search(benchmark::State& state, SearchMode mode, const char* query) {
    const SearchIndex index(bench::items(itemCount, titleLength, state.range(0)));
    const QString typed = QString::fromLatin1(query);
    qsizetype matches = 0;
    for (auto _ : state) {
        const QList<SearchResult> results = index.search(typed, mode);
        matches = results.size();
        benchmark::DoNotOptimize(results);
    }
    state.counters["matches"] = double(matches);
}

#define BRINDLO_SEARCH_BENCHMARK(name, mode, query)                                                \
    BENCHMARK_CAPTURE(BM_Search, name, mode, query)                                                \
        ->Arg(2048)                                                                                \
        ->Arg(10000)                                                                               \
        ->Unit(benchmark::kMicrosecond)                                                            \
        ->Repetitions(10)                                                                          \
        ->ReportAggregatesOnly()

BRINDLO_SEARCH_BENCHMARK(fuzzy_jqz, SearchMode::fuzzy, bench::query);
BRINDLO_SEARCH_BENCHMARK(fuzzy_tqe, SearchMode::fuzzy, "tqe");
BRINDLO_SEARCH_BENCHMARK(fuzzy_tle, SearchMode::fuzzy, "tle");
BRINDLO_SEARCH_BENCHMARK(substring_jqz, SearchMode::substring, bench::query);

} // namespace
