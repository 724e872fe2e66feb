// A 12 MP photographed spread without book models: the whole service run the
// capture takes (detection, split, page-surface rectification, cleanup) and
// the engine's pipeline alone, so the application's share shows.

#include <benchmark/benchmark.h>

#include "../../sdk/tests/support/book_spread.h"
#include "services/book/BookScanService.h"
#include "varnel/bookscan/book_pipeline.h"
#include "varnel/bookscan/book_records.h"

#include <opencv2/imgproc.hpp>

namespace {

const cv::Mat& spread()
{
    static const cv::Mat image = [] {
        book_spread::Options o;
        o.size = cv::Size(4000, 3000);
        o.seed = 35;
        return book_spread::draw(o).image;
    }();
    return image;
}

QImage spreadImage()
{
    cv::Mat rgb;
    cv::cvtColor(spread(), rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

void BM_BookSpreadClassical_Service_4000x3000(benchmark::State& state)
{
    qputenv("VARNEL_BOOKSCAN_MODEL_DIR", QByteArray());
    BookScanService service;
    const QImage photo = spreadImage();
    for (auto _ : state) {
        const auto result = service.processBookAutomatically(photo, BookScanService::TwoPageSpread, false, false, false);
        if (!result.success || result.pages.size() != 2)
            state.SkipWithError("the spread did not give two pages");
        benchmark::DoNotOptimize(result.pages);
    }
}
BENCHMARK(BM_BookSpreadClassical_Service_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_BookSpreadClassical_PipelineProcess_4000x3000(benchmark::State& state)
{
    varnel::bookscan::PipelineConfig config;
    config.automatic = true;
    config.glyphWarmup = true;
    varnel::bookscan::BookPipeline pipeline(config);
    for (auto _ : state) {
        auto result = pipeline.process(spread(), varnel::bookscan::Layout::Spread, nullptr);
        if (!result.success)
            state.SkipWithError("the pipeline failed");
        benchmark::DoNotOptimize(result.pages);
    }
}
BENCHMARK(BM_BookSpreadClassical_PipelineProcess_4000x3000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
