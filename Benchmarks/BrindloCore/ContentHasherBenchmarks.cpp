/*
 * Times ContentHasher::hash over one generated image buffer of 1 MiB or 32 MiB plus a short text,
 * reporting image bytes per second as aggregates of ten repetitions.
 */
#include "BrindloCore/ContentHasher.hpp"

#include <benchmark/benchmark.h>

using namespace brindlo;

namespace {

// The largest copy the default size limit lets through, as one image representation.
void BM_ContentHasher(benchmark::State& state) {
    QByteArray image(state.range(0), '\0');
    for (qsizetype i = 0; i < image.size(); ++i) {
        // A multiplicative hash of the index, shifted by 13, varies the bytes the same way on
        // every run.
        image[i] = char((i * 2654435761u) >> 13);
    }
    const QMap<QString, QByteArray> representations{{"public.png", image},
                                                    {"public.utf8-plain-text", "screenshot.png"}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ContentHasher::hash(representations));
    }
    state.SetBytesProcessed(state.iterations() * image.size());
}
BENCHMARK(BM_ContentHasher)
    ->Arg(1024 * 1024)
    ->Arg(32 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(10)
    ->ReportAggregatesOnly();

} // namespace
