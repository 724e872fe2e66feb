// The application's share of the live preview and the recording: one library
// frame through the camera service's frame callback to the emitted QImage
// (copy into the reused ring), and one turn of the record loop (scale check,
// annotation drawn over the full frame, library copy and push).

#include <benchmark/benchmark.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdint>
#include <set>
#include <vector>

#include "platform/FolicaCalls.h"
#include "services/camera/CameraService.h"
#include "services/camera/RecordingService.h"

namespace {

int g_fakeDevice = 0;

// A camera that opens and previews without hardware; frames come from the
// benchmark itself.
void scriptCamera()
{
    FolicaCalls& t = folicaCalls();
    auto* handle = reinterpret_cast<folica_device_handle>(&g_fakeDevice);
    t.initialize = [] { return 0; };
    t.uninitialize = [] { return 0; };
    t.setLogCallback = [](folica_log_callback, void*) {};
    t.getDeviceCount = [] { return 1; };
    t.getDevice = [handle](int i) { return i == 0 ? handle : nullptr; };
    t.deviceGetId = [](folica_device_handle) { return "bench-camera"; };
    t.deviceGetName = [](folica_device_handle) { return "Bench Camera"; };
    t.deviceGetTransport = [](folica_device_handle) { return 2; }; // no permission probe
    t.deviceHasCapability = [](folica_device_handle, int) { return 0; };
    t.deviceGetResolutionCount = [](folica_device_handle) { return 0; };
    t.openDevice = [](folica_device_handle) { return 0; };
    t.closeAllDevices = [] {};
    t.startPreview = [](folica_device_handle, int, int, folica_frame_callback, void*) { return 0; };
    t.stopPreview = [](folica_device_handle) { return 0; };
}

void BM_FrameCallbackToEmittedFrame(benchmark::State& state)
{
    const FolicaCalls saved = folicaCalls();
    scriptCamera();
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t((i * 37) >> 3);
    folica_image_view view{pixels.data(), int64_t(pixels.size()), int64_t(w) * 4, w, h, FOLICA_PIXEL_BGRA};

    qint64 now = 0;
    {
        CameraService service;
        service.setFrameClockSource([&now] { return now; });
        service.getDeviceList();
        service.openDevice(0);
        service.startPreview(w, h);
        std::set<const uchar*> buffers;
        int64_t emitted = 0;
        QObject::connect(&service, &CameraService::frameReceived, &service, [&](const QImage& frame) {
            buffers.insert(frame.constBits());
            ++emitted;
        }, Qt::DirectConnection);
        for (auto _ : state) {
            now += 70; // every frame passes the 15-a-second throttle
            CameraService::frameCallback(&view, &service);
        }
        state.counters["emitted"] = double(emitted);
        // Three ring buffers however many frames: nothing allocated per frame.
        state.counters["buffers"] = double(buffers.size());
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
    }
    folicaCalls() = saved;
}
BENCHMARK(BM_FrameCallbackToEmittedFrame)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

QImage boardFrame()
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
    QPainter p(&frame);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(230, 228, 220));
    g.setColorAt(1, QColor(180, 176, 168));
    p.fillRect(frame.rect(), g);
    return frame;
}

// A whiteboard layer the size of the video: strokes all over it.
QImage boardAnnotation()
{
    QImage annotation(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    annotation.fill(Qt::transparent);
    QPainter p(&annotation);
    p.setPen(QPen(QColor(220, 30, 30), 6));
    for (int i = 0; i < 40; ++i)
        p.drawLine(i * 48, 0, 1920 - i * 48, 1080);
    return annotation;
}

// Record-loop turns at 30 frames a second over one camera frame.
void runTurns(benchmark::State& state, folica_recorder_internal* recorder)
{
    const QImage frame = boardFrame();
    RecordingService recording;
    recording.setAnnotationSnapshot(boardAnnotation());
    int64_t stamp = 1;
    for (auto _ : state) {
        recording.pushFrame(recorder, frame, QSize(1920, 1080), stamp);
        stamp += 33;
    }
}

// The application's part of a turn alone: the push only takes the image.
void BM_RecordLoopTurnApplicationSide(benchmark::State& state)
{
    const FolicaCalls saved = folicaCalls();
    int64_t pushed = 0;
    folicaCalls().recorderPushVideoFrame = [&pushed](folica_recorder_internal*, const folica_image*, int64_t) {
        ++pushed;
        return 0;
    };
    runTurns(state, nullptr);
    state.counters["pushed"] = double(pushed);
    folicaCalls() = saved;
}
BENCHMARK(BM_RecordLoopTurnApplicationSide)->Unit(benchmark::kMillisecond);

void BM_RecordLoopTurn(benchmark::State& state)
{
    QTemporaryDir dir;
    const QByteArray path = QDir(dir.path()).filePath("bench.mp4").toUtf8();
    folica_record_config config{};
    config.output_path = path.constData();
    config.container = FOLICA_CONTAINER_MP4;
    config.video = folica_video_config{FOLICA_VIDEO_H264, 1920, 1080, 30, 4000, 12000, 1, 2, 2, 80, FOLICA_HW_AUTO};
    folica_recorder_internal* recorder = folica_recorder_create(&config);
    if (!recorder || folica_recorder_start(recorder) != 0) {
        state.SkipWithError("recorder unavailable");
        if (recorder)
            folica_recorder_destroy(recorder);
        return;
    }

    runTurns(state, recorder);
    folica_recorder_stop(recorder);
    folica_recorder_destroy(recorder);
}
BENCHMARK(BM_RecordLoopTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
