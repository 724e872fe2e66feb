// The capture pipeline of a Document capture at the camera's full size,
// beside the same library calls made on a library image directly: the
// difference is what the QImage conversions cost.

#include <benchmark/benchmark.h>

#include "../tests/capture/scenes.h"
#include "folica/folica.h"
#include "services/capture/CaptureProcessor.h"
#include "utils/FolicaImageRef.h"

namespace {

struct Scene {
    QImage frame;
    QPolygonF page;
};

const Scene& scene()
{
    static const Scene s = [] {
        const scenes::Quad page = scenes::page({2104, 1560}, 2300, 2900, 3.0f);
        return Scene{scenes::deskScene(4208, 3120, {page}, 19), scenes::polygon(page)};
    }();
    return s;
}

void BM_CaptureProcess_AutoCropSingle_Binary_4208x3120(benchmark::State& state)
{
    CaptureProcessor processor;
    CaptureProcessor::ProcessParams params;
    params.cropMode = CaptureProcessor::AutoCropSingle;
    params.effect = CaptureProcessor::EffectBinary;
    params.detection.valid = true;
    params.detection.corners = scene().page;
    params.detection.boundingRect = scene().page.boundingRect();
    for (auto _ : state) {
        const CaptureProcessor::ProcessResult result = processor.process(scene().frame, params);
        if (!result.success)
            state.SkipWithError("process failed");
        benchmark::DoNotOptimize(result.image.constBits());
    }
}

void BM_LibraryDirect_CropRepairBinary_4208x3120(benchmark::State& state)
{
    const FolicaImageRef frame = FolicaImageRef::fromQImage(scene().frame);
    folica_point2f corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = {float(scene().page[i].x()), float(scene().page[i].y())};
    for (auto _ : state) {
        folica_image* crop = folica_crop_perspective(frame.get(), corners, 0, 0);
        folica_image* repaired = folica_edge_repair(crop);
        folica_image* binary = nullptr;
        if (!crop || !repaired || folica_apply_color_mode(repaired, 2, &binary) != 0)
            state.SkipWithError("library call failed");
        benchmark::DoNotOptimize(binary);
        folica_image_release(binary);
        folica_image_release(repaired);
        folica_image_release(crop);
    }
}

} // namespace

BENCHMARK(BM_CaptureProcess_AutoCropSingle_Binary_4208x3120)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryDirect_CropRepairBinary_4208x3120)->Unit(benchmark::kMillisecond)->UseRealTime();
