// Export of captured pages: 20 camera pages of 4000 x 3000 (Format_RGB32)
// written as one PDF file (quality 85) and as a TIFF series, against the
// img2pdf program on the same pages as JPEG files, which only wraps the JPEG
// bytes and so marks the floor. The step benchmarks split one page's time.

#include "services/capture/ImageProcessingService.h"
#include "services/output/OutputService.h"
#include "utils/BinaryImageEncoding.h"
#include "utils/FolicaImageRef.h"
#include "../tests/support/page_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPages = 20;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "output_export_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication instance(argc, argv);
    return instance;
}

const QList<QImage>& pages()
{
    static const QList<QImage> list = [] {
        app();
        QList<QImage> out;
        for (int i = 0; i < kPages; ++i) {
            testsupport::PageFixtureOptions o;
            o.size = QSize(4000, 3000);
            o.pixelSize = 56;
            o.seed = static_cast<quint32>(i + 1);
            QStringList lines;
            for (int l = 0; l < 28; ++l)
                lines << QStringLiteral("Page %1 line %2: the quick brown fox jumps over the lazy dog 0123456789").arg(i + 1).arg(l + 1);
            out << testsupport::renderCapturedPage(lines, o).convertToFormat(QImage::Format_RGB32);
        }
        return out;
    }();
    return list;
}

void perPage(benchmark::State& state, int count)
{
    state.counters["s_per_page"] =
        benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The size target is relative to img2pdf's file, so both report what they wrote.
void fileSize(benchmark::State& state, const QString& file)
{
    state.counters["MB"] = QFileInfo(file).size() / 1e6;
}

void BM_ExportToPdf(benchmark::State& state)
{
    const QList<QImage>& list = pages();
    QTemporaryDir dir;
    ImageProcessingService processing;
    OutputService output(&processing);
    int n = 0;
    QString file;
    for (auto _ : state) {
        file = dir.filePath(QStringLiteral("all_%1.pdf").arg(n++));
        if (!output.exportToPdf(list, file, true, 85))
            state.SkipWithError("exportToPdf failed");
    }
    perPage(state, kPages);
    fileSize(state, file);
}
BENCHMARK(BM_ExportToPdf)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ExportToMultiPageTiff(benchmark::State& state)
{
    const QList<QImage>& list = pages();
    QTemporaryDir dir;
    ImageProcessingService processing;
    OutputService output(&processing);
    for (auto _ : state) {
        if (!output.exportToMultiPageTiff(list, dir.filePath("scan.tif")))
            state.SkipWithError("exportToMultiPageTiff failed");
    }
    perPage(state, kPages);
}
BENCHMARK(BM_ExportToMultiPageTiff)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_Img2pdfFloor(benchmark::State& state)
{
    const QList<QImage>& list = pages();
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < list.size(); ++i) {
        const QString file = dir.filePath(QStringLiteral("page_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        list.at(i).save(file, "JPEG", 85);
        files << file;
    }
    int n = 0;
    QString file;
    for (auto _ : state) {
        file = dir.filePath(QStringLiteral("floor_%1.pdf").arg(n++));
        QProcess process;
        process.start("img2pdf", QStringList(files) << "-o" << file);
        if (!process.waitForFinished(600000) || process.exitCode() != 0)
            state.SkipWithError("img2pdf failed");
    }
    perPage(state, kPages);
    fileSize(state, file);
}
BENCHMARK(BM_Img2pdfFloor)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// ---- one page's steps ----

void BM_PdfStep_PackTest(benchmark::State& state)
{
    const QImage& page = pages().first();
    for (auto _ : state)
        benchmark::DoNotOptimize(BinaryImageEncoding::pack(page));
}
BENCHMARK(BM_PdfStep_PackTest)->Unit(benchmark::kMillisecond);

void BM_PdfStep_JpegRoundTrip(benchmark::State& state)
{
    const QImage& page = pages().first();
    for (auto _ : state) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "JPEG", 85);
        QImage decoded;
        decoded.loadFromData(jpeg, "JPEG");
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_PdfStep_JpegRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PdfStep_OnePageFile(benchmark::State& state)
{
    const QImage& page = pages().first();
    QTemporaryDir dir;
    for (auto _ : state) {
        if (!BinaryImageEncoding::writePdf({page}, dir.filePath("one.pdf"), nullptr, 85))
            state.SkipWithError("writePdf failed");
    }
}
BENCHMARK(BM_PdfStep_OnePageFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffStep_ToLibraryImage(benchmark::State& state)
{
    const QImage& page = pages().first();
    for (auto _ : state)
        benchmark::DoNotOptimize(FolicaImageRef::fromQImage(page));
}
BENCHMARK(BM_TiffStep_ToLibraryImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffStep_PackTestAndLibrarySave(benchmark::State& state)
{
    const QImage& page = pages().first();
    QTemporaryDir dir;
    ImageProcessingService processing;
    OutputService output(&processing);
    for (auto _ : state) {
        if (!output.saveImage(page, dir.filePath("one.tif"), FormatTif, 100))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_TiffStep_PackTestAndLibrarySave)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
