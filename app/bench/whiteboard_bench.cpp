// The whiteboard's annotation image at 1920 × 1080 with 200 strokes of 40
// points, pen 10, on one core: rendering again after a change, the cached
// export (asked on every preview frame while recording) and the composite
// of a frame with the annotations.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

#include <sched.h>

#include <cstdlib>
#include <memory>

#include "views/modules/whiteboard/WhiteboardView.h"

namespace {

QApplication& application()
{
    static std::unique_ptr<QApplication> app = [] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
        sched_setaffinity(0, sizeof(one), &one);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "whiteboard_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// Strokes as a hand makes them: short wandering paths across the board.
std::unique_ptr<WhiteboardView> boardWithStrokes()
{
    application();
    auto view = std::make_unique<WhiteboardView>();
    view->annotationScene()->setSceneRect(0, 0, 1920, 1080);
    QRandomGenerator rng(7);
    const QPen pen(QColor(255, 50, 50), 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    for (int s = 0; s < 200; ++s) {
        QPointF p(rng.bounded(1800.0) + 60, rng.bounded(960.0) + 60);
        QPainterPath path(p);
        for (int i = 1; i < 40; ++i) {
            p += QPointF(rng.bounded(16.0) - 6, rng.bounded(12.0) - 6);
            path.lineTo(p);
        }
        view->annotationScene()->addPath(path, pen);
    }
    return view;
}

QImage frame1080()
{
    QImage frame(1920, 1080, QImage::Format_RGB32);
    QPainter p(&frame);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(200, 190, 170));
    g.setColorAt(1, QColor(120, 110, 100));
    p.fillRect(frame.rect(), g);
    return frame;
}

void BM_RenderAfterChange(benchmark::State& state)
{
    auto view = boardWithStrokes();
    QGraphicsItem* first = view->annotationScene()->items().last();
    bool hidden = false;
    for (auto _ : state) {
        // One visible change (as an undo or redo makes), reported by the
        // scene's change signal, then the export renders anew.
        hidden = !hidden;
        first->setVisible(!hidden);
        QCoreApplication::processEvents();
        if (!view->annotationImageChanged())
            state.SkipWithError("the change was not seen");
        const QImage& image = view->exportAnnotationsOnly();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_RenderAfterChange)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CachedExport(benchmark::State& state)
{
    auto view = boardWithStrokes();
    view->exportAnnotationsOnly();
    for (auto _ : state) {
        const QImage& image = view->exportAnnotationsOnly();
        benchmark::DoNotOptimize(&image);
    }
}
BENCHMARK(BM_CachedExport)->Unit(benchmark::kNanosecond);

void BM_CompositeImage(benchmark::State& state)
{
    auto view = boardWithStrokes();
    const QImage frame = frame1080();
    view->exportAnnotationsOnly();
    for (auto _ : state) {
        QImage out = view->compositeImage(frame);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_CompositeImage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace


