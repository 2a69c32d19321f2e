// Budgets: makeCapture of a 1 MB text ≤ 5 ms and of a 10 MB PNG ≤ 15 ms; the RTF extractor
// ≥ 50 MB/s; one idle poll ≤ 5 µs. The refused 40 MB read reports its resident peak.
#include "BrindloClipboard/CaptureService.hpp"
#include "BrindloClipboard/PasteboardMonitor.hpp"
#include "BrindloClipboard/PasteboardUTI.hpp"
#include "BrindloClipboard/RTFTextExtractor.hpp"
#include "BrindloClipboard/SystemPasteboardReader.hpp"
#include "BrindloPlatform/MemoryPasteboard.hpp"
#include "BrindloPlatform/MemoryWorkspace.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace brindlo;

namespace {

// Words and line breaks, a few of them accented: about `size` bytes of UTF-8.
QByteArray prose(qsizetype size) {
    static const char* const words[] = {"clipboard", "history", "café", "pasteboard", "item",
                                        "résumé",    "the",     "of",   "naïve",      "search"};
    QByteArray text;
    text.reserve(size + 16);
    std::uint32_t state = 12345;
    int column = 0;
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        text += words[(state >> 16) % 10];
        column += 8;
        text += column > 72 ? '\n' : ' ';
        column = column > 72 ? 0 : column;
    }
    text.truncate(size);
    return text;
}

QByteArray noisePNG(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < height; ++y) {
        random->fillRange(reinterpret_cast<quint32*>(image.scanLine(y)),
                          image.bytesPerLine() / int(sizeof(quint32)));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 0);
    return bytes;
}

// RTF as text editors write it: tables, styled runs, escapes, Unicode and a field.
QByteArray editorRTF(qsizetype size) {
    QByteArray rtf = R"({\rtf1\ansi\ansicpg1252\cocoartf2709
{\fonttbl\f0\fswiss\fcharset0 Helvetica;\f1\fnil\fcharset0 Menlo-Regular;}
{\colortbl;\red255\green255\blue255;\red0\green0\blue0;}
{\*\expandedcolortbl;;\cssrgb\c0\c0\c0;}
\paperw11900\paperh16840\margl1440\margr1440\vieww11520\viewh8400\viewkind0
)";
    const QByteArray paragraph =
        R"(\pard\tx566\tx1133\tx1700\pardirnatural\partightenfactor0
\f0\fs24 \cf2 The clipboard history keeps every \b copy\b0  you make, caf\'e9 and na\'efve, \u8220 quoted\u8221  text
{\field{\*\fldinst{HYPERLINK "https://example.com/"}}{\fldrslt \ul link}}\ulnone , and {\i more styled words} in \f1 code\f0 .\
)";
    while (rtf.size() < size) {
        rtf += paragraph;
    }
    rtf += "}";
    return rtf;
}

std::int64_t statusField(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').front().toLongLong() *
                   1024;
        }
    }
    return -1;
}

void BM_MakeCaptureOfText(benchmark::State& state) {
    PasteboardSnapshot snapshot;
    snapshot.types = {PasteboardUTI::utf8PlainText};
    snapshot.representations.insert(PasteboardUTI::utf8PlainText, prose(state.range(0)));
    const CaptureService service{200, 10000};
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.makeCapture(snapshot, Timestamp{0}));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MakeCaptureOfText)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_MakeCaptureOfPNG(benchmark::State& state) {
    PasteboardSnapshot snapshot;
    snapshot.types = {PasteboardUTI::png};
    const QByteArray png = noisePNG(1830, 1830); // ≈ 10 MB
    snapshot.representations.insert(PasteboardUTI::png, png);
    const CaptureService service{200, 10000};
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.makeCapture(snapshot, Timestamp{0}));
    }
    state.counters["pngBytes"] = double(png.size());
    state.SetBytesProcessed(state.iterations() * png.size());
}
BENCHMARK(BM_MakeCaptureOfPNG)->Unit(benchmark::kMillisecond);

void BM_RTFTextExtractor(benchmark::State& state) {
    const QByteArray rtf = editorRTF(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(RTFTextExtractor::plainText(rtf));
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_RTFTextExtractor)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_IdlePoll(benchmark::State& state) {
    auto pasteboard = std::make_shared<MemoryPasteboard>();
    pasteboard->setContents({PasteboardUTI::utf8PlainText}, {{PasteboardUTI::utf8PlainText, "x"}});
    auto reader =
        std::make_shared<SystemPasteboardReader>(pasteboard, std::make_shared<MemoryWorkspace>());
    PasteboardMonitor monitor({3600, 0.1}, std::weak_ptr<PasteboardReading>(reader));
    int calls = 0;
    monitor.start(true, [&](std::int64_t) {
        ++calls;
        return PasteboardMonitor::PollOutcome::settled;
    });
    for (auto _ : state) {
        monitor.poll();
    }
    if (calls != 1) {
        state.SkipWithError("the idle poll called its handler");
    }
}
BENCHMARK(BM_IdlePoll)->Unit(benchmark::kNanosecond);

/// The copy a real clipboard hands over: a fresh buffer for every request.
class FreshBytesPasteboard final : public Pasteboard {
public:
    std::int64_t changeCount() const override { return 1; }
    QStringList types() const override {
        return {PasteboardUTI::utf8PlainText, PasteboardUTI::plainText, PasteboardUTI::html};
    }
    std::optional<QByteArray> data(const QString&) const override {
        return QByteArray(40'000'000, 'x');
    }
    QList<QUrl> fileURLs() const override { return {}; }
    void clearContents() override {}
    bool declareTypes(const QStringList&) override { return true; }
    bool setData(const QByteArray&, const QString&) override { return false; }
    bool writeURLs(const QList<QUrl>&) override { return false; }
};

void BM_ReadRefused40MB(benchmark::State& state) {
    SystemPasteboardReader reader(std::make_shared<FreshBytesPasteboard>(), nullptr);
    const Preferences preferences = Preferences::defaults();
    std::int64_t peakGrowth = 0;
    for (auto _ : state) {
        QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
        const bool reset = clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
        clearRefs.close();
        const std::int64_t before = statusField("VmRSS:");
        benchmark::DoNotOptimize(reader.readSnapshot(PrivacyFilter(), preferences));
        if (reset) {
            peakGrowth = std::max(peakGrowth, statusField("VmHWM:") - before);
        }
    }
    state.counters["peakMB"] = double(peakGrowth) / 1e6;
}
BENCHMARK(BM_ReadRefused40MB)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
