/*
 * Times brindloFolded on generated prose, with and without diacritics, and on a repeated non-ASCII
 * sentence, reporting how many bytes of input text are folded per second.
 */
#include "BenchmarkTexts.hpp"

#include "BrindloCore/TextFolding.hpp"

#include <benchmark/benchmark.h>

using namespace brindlo;

namespace {

// Capture folds search texts of up to 10 000 characters, one per copy.
void BM_Fold(benchmark::State& state, bool withDiacritics) {
    // state.range(0) is the Arg value, 200 or 10000; the 7 and the diacritics flag are passed to
    // the text generator.
    const QString text = bench::prose(state.range(0), 7, withDiacritics);
    for (auto _ : state) {
        benchmark::DoNotOptimize(brindloFolded(text));
    }
    // Bytes count UTF-16 code units times two, so 10 000 characters make 20 000 bytes per
    // iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
// Ten repetitions per size, reporting only their aggregates.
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

// Text without ASCII goes through ICU whole.
void BM_FoldJapanese(benchmark::State& state) {
    const QString sentence = QString::fromUtf8(
        "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8\u3001\u30ab\u30bf\u30ab\u30ca\u3068"
        "\uff76\uff80\uff76\uff85\u3002");
    QString text;
    // Appends whole sentences until the length is reached; truncate then cuts the overshoot to
    // exactly range(0) code units, possibly mid-sentence.
    while (text.size() < state.range(0)) {
        text += sentence;
    }
    text.truncate(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(brindloFolded(text));
    }
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}
BENCHMARK(BM_FoldJapanese)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

} // namespace
