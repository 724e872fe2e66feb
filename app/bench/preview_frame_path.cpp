// The live picture's whole path on one core: a BGRA view handed to the camera
// service's frame callback (copy into the ring), delivery through the shared
// camera view model to the preview, the texture upload, paintGL with the
// overlays, and the window's composition, flushed with glFinish. Mesa's
// llvmpipe draws; it is kept to the one core (LP_NUM_THREADS=0, affinity set
// before any context exists).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QThread>
#include <QWindow>

#include <sched.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/FolicaCalls.h"
#include "services/camera/CameraService.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/shared/preview/SharedPreviewWidget.h"

namespace {

int g_benchCamera = 0;

QApplication& application()
{
    static std::unique_ptr<QApplication> app = [] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
        sched_setaffinity(0, sizeof(one), &one);
        setenv("LP_NUM_THREADS", "0", 1);
        if (!getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "bench_preview_frame_path";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

void scriptCamera()
{
    FolicaCalls& t = folicaCalls();
    auto* handle = reinterpret_cast<folica_device_handle>(&g_benchCamera);
    t.initialize = [] { return 0; };
    t.uninitialize = [] { return 0; };
    t.setLogCallback = [](folica_log_callback, void*) {};
    t.getDeviceCount = [] { return 1; };
    t.getDevice = [handle](int i) { return i == 0 ? handle : nullptr; };
    t.deviceGetId = [](folica_device_handle) { return "preview-bench"; };
    t.deviceGetName = [](folica_device_handle) { return "Preview Bench"; };
    t.deviceGetTransport = [](folica_device_handle) { return 2; };
    t.deviceHasCapability = [](folica_device_handle, int) { return 0; };
    t.deviceGetResolutionCount = [](folica_device_handle) { return 0; };
    t.openDevice = [](folica_device_handle) { return 0; };
    t.closeAllDevices = [] {};
    t.startPreview = [](folica_device_handle, int, int, folica_frame_callback, void*) { return 0; };
    t.stopPreview = [](folica_device_handle) { return 0; };
    t.registerDeviceListener = [](folica_device_listener_callback, void*) {};
    t.unregisterDeviceListener = [] {};
    t.setFlip = [](folica_device_handle, folica_flip_mode) { return 0; };
    t.setRotation = [](folica_device_handle, folica_rotation_mode) { return 0; };
}

// Times its own paintGL, flushed, so the rest of a repaint is composition.
class TimedPreview : public SharedPreviewWidget {
public:
    using SharedPreviewWidget::SharedPreviewWidget;
    qint64 paintNs = 0;

protected:
    void paintGL() override
    {
        QElapsedTimer t;
        t.start();
        SharedPreviewWidget::paintGL();
        context()->functions()->glFinish();
        paintNs += t.nsecsElapsed();
    }
};

// A desk with a page, in BGRA, as the camera library hands it over.
std::vector<uint8_t> cameraPixels(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient desk(0, 0, w, h);
    desk.setColorAt(0, QColor(120, 92, 64));
    desk.setColorAt(1, QColor(70, 52, 36));
    p.fillRect(img.rect(), desk);
    p.setBrush(QColor(236, 232, 222));
    p.drawPolygon(QPolygonF({QPointF(w * 0.2, h * 0.1), QPointF(w * 0.8, h * 0.12), QPointF(w * 0.78, h * 0.9),
                             QPointF(w * 0.22, h * 0.88)}));
    p.end();
    return std::vector<uint8_t>(img.constBits(), img.constBits() + img.sizeInBytes());
}

void BM_PreviewFramePath(benchmark::State& state)
{
    QApplication& app = application();
    const int frameW = 1920;
    const int frameH = 1080;
    const int widgetW = int(state.range(0));
    const int widgetH = int(state.range(1));
    const bool overlays = state.range(2) != 0;

    const FolicaCalls saved = folicaCalls();
    scriptCamera();
    std::vector<uint8_t> pixels = cameraPixels(frameW, frameH);
    const folica_image_view view{pixels.data(), int64_t(pixels.size()), int64_t(frameW) * 4, frameW, frameH,
                                 FOLICA_PIXEL_BGRA};
    {
        CameraService service;
        qint64 now = 0;
        service.setFrameClockSource([&now] { return now; });
        SharedCameraViewModel::initialize(&service);
        SharedCameraViewModel* vm = SharedCameraViewModel::instance();
        vm->resumeFrames();
        service.getDeviceList();
        service.openDevice(0);
        service.startPreview(frameW, frameH);

        QWidget window;
        window.resize(widgetW, widgetH);
        auto* preview = new TimedPreview(&window);
        preview->setGeometry(0, 0, widgetW, widgetH);
        window.show();
        QElapsedTimer exposeWait;
        exposeWait.start();
        while (!(window.windowHandle() && window.windowHandle()->isExposed()) && exposeWait.elapsed() < 5000) {
            app.processEvents();
            QThread::msleep(5);
        }
        app.processEvents();
        if (!preview->context() || !preview->context()->isValid()) {
            state.SkipWithError("no GL context (run under xvfb-run)");
            folicaCalls() = saved;
            return;
        }
        // A second, never-shown preview receives the same frames without a
        // context: its share of the delivery is everything but the upload.
        SharedPreviewWidget shadow;
        shadow.resize(widgetW, widgetH);

        // Overlays as a Document capture shows them: two numbered pages and
        // the processing sweep.
        const QList<QPolygonF> pages = {
            QPolygonF({QPointF(150, 120), QPointF(900, 100), QPointF(930, 980), QPointF(170, 1000)}),
            QPolygonF({QPointF(1000, 110), QPointF(1780, 130), QPointF(1760, 990), QPointF(1010, 960)})};
        BaseViewModel capture;
        auto frameOnce = [&]() {
            now += 70;
            CameraService::frameCallback(&view, &service);
        };
        frameOnce();
        QCoreApplication::sendPostedEvents();
        if (overlays) {
            preview->setDetectionContours(pages);
            preview->bindScanFeedback(&capture, {});
            capture.beginScanProcessing();
        }
        window.repaint();

        qint64 ringNs = 0, deliveryNs = 0, shadowNs = 0, totalPaintNs = 0;
        preview->paintNs = 0;
        bool shared = true;
        QOpenGLFunctions* gl = preview->context()->functions();
        for (auto _ : state) {
            QElapsedTimer t;
            t.start();
            frameOnce();
            const qint64 t1 = t.nsecsElapsed();
            QCoreApplication::sendPostedEvents(vm, QEvent::MetaCall);
            const qint64 t2 = t.nsecsElapsed();
            // Only the preview is dirty, as when a frame arrives in the app.
            preview->repaint();
            preview->makeCurrent();
            gl->glFinish();
            preview->doneCurrent();
            const qint64 t3 = t.nsecsElapsed();
            ringNs += t1;
            deliveryNs += t2 - t1;
            totalPaintNs += t3 - t2;

            // Not timed as part of the path: the same frame to the shadow.
            QElapsedTimer s;
            s.start();
            shadow.onFrameReceived(vm->currentFrame());
            shadowNs += s.nsecsElapsed();
            // One CPU copy only: the preview holds the ring slot itself.
            shared = shared && preview->frame().constBits() == service.latestFrame().constBits();
            // Preview detections come and go with each frame in the app.
            if (overlays)
                preview->setDetectionContours(pages);
        }
        if (overlays)
            capture.endScanProcessing();
        app.processEvents();
        if (!shared)
            state.SkipWithError("the preview's frame is not the ring slot: a copy was made");

        const double n = double(state.iterations());
        auto ms = [n](qint64 ns) { return double(ns) / n / 1e6; };
        state.counters["ring_ms"] = ms(ringNs);
        state.counters["delivery_ms"] = ms(shadowNs);
        state.counters["upload_ms"] = ms(std::max<qint64>(0, deliveryNs - shadowNs));
        state.counters["paintGL_ms"] = ms(preview->paintNs);
        state.counters["composition_ms"] = ms(std::max<qint64>(0, totalPaintNs - preview->paintNs));
        state.counters["whole_ms"] = ms(ringNs + deliveryNs + totalPaintNs);
        state.SetLabel(QStringLiteral("1920x1080 frame, %1x%2 widget%3").arg(widgetW).arg(widgetH).arg(overlays ? ", overlays" : "").toStdString());
        SharedCameraViewModel::initialize(nullptr);
    }
    folicaCalls() = saved;
}
BENCHMARK(BM_PreviewFramePath)
    ->Args({1280, 720, 1})
    ->Args({1920, 1080, 1})
    ->Args({1280, 720, 0})
    ->Args({1920, 1080, 0})->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
