// The X11 pasteboard's part of an idle poll: reading a change count that has not moved. It runs
// every 0.35 s for as long as Brindlo runs.
#include "BrindloPlatformX11/X11Pasteboard.hpp"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

void idleChangeCount(benchmark::State& state) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X display");
        return;
    }
    const brindlo::X11Pasteboard pasteboard;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pasteboard.changeCount());
    }
}
BENCHMARK(idleChangeCount);

} // namespace
