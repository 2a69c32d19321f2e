#include "BenchmarkTexts.hpp"

#include "BrindloCore/TextFolding.hpp"

#include <benchmark/benchmark.h>

using namespace brindlo;

namespace {

// Capture folds search texts of up to 10 000 characters, one per copy.
void BM_Fold(benchmark::State& state, bool withDiacritics) {
    const QString text = bench::prose(state.range(0), 7, withDiacritics);
    for (auto _ : state) {
        benchmark::DoNotOptimize(brindloFolded(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK_CAPTURE(BM_Fold, ascii, false)
    ->Arg(200)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();
BENCHMARK_CAPTURE(BM_Fold, diacritics, true)
    ->Arg(200)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

} // namespace
