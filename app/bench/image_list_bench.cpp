// The image list on a folder of 100 photographs of 4000 × 3000: time from
// loadFromDirectory on a shown 300 × 900 list until every row on screen has
// its thumbnail, without thumbnail cache files and with them. Two cores.

#include "utils/AppPaths.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "views/shared/lists/ImageListWidget.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QWindow>

#include <functional>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <memory>

namespace {

QApplication& application()
{
    static std::unique_ptr<QApplication> app = [] {
        cpu_set_t two;
        CPU_ZERO(&two);
        const int first = sched_getcpu() < 0 ? 0 : sched_getcpu();
        CPU_SET(first, &two);
        CPU_SET(first ^ 1, &two);
        sched_setaffinity(0, sizeof(two), &two);
        static QTemporaryDir home(QDir::tempPath() + "/leafwright-bench-home-XXXXXX");
        setenv("HOME", home.path().toUtf8().constData(), 1);
        setenv("XDG_DOCUMENTS_DIR", (home.path() + "/Documents").toUtf8().constData(), 1);
        if (!getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", getenv("DISPLAY") ? "xcb" : "offscreen", 1);
        static int argc = 1;
        static char name[] = "bench_image_list_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

// A camera photograph of a page on a desk: light falloff, paper, text, noise.
QImage photograph(int seed)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient light(0, 0, 4000, 3000);
    light.setColorAt(0, QColor(128, 100, 72));
    light.setColorAt(1, QColor(64, 50, 36));
    p.fillRect(image.rect(), light);
    p.translate(2000, 1500);
    p.rotate(-2.0 + seed);
    p.fillRect(QRect(-1300, -1350, 2600, 2700), QColor(236, 232, 220));
    QFont font("DejaVu Sans");
    font.setPixelSize(56);
    p.setFont(font);
    p.setPen(QColor(40, 40, 44));
    for (int line = 0; line < 36; ++line)
        p.drawText(-1150, -1200 + line * 72, QStringLiteral("Lorem ipsum dolor sit amet, consectetur %1").arg(line));
    p.end();
    QRandomGenerator rng(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); x += 3) {
            const int n = int(rng.bounded(13)) - 6;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

const QString& photoFolder()
{
    static QTemporaryDir dir;
    static bool made = [] {
        QList<QByteArray> photos;
        for (int s = 0; s < 4; ++s) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            photograph(s).save(&buffer, "JPEG", 90);
            photos.append(bytes);
        }
        const QDateTime base = QDateTime::currentDateTime().addDays(-1);
        for (int i = 0; i < 100; ++i) {
            QFile file(dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))));
            file.open(QIODevice::WriteOnly);
            file.write(photos[i % photos.size()]);
            file.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime);
        }
        return true;
    }();
    (void)made;
    static const QString path = dir.path();
    return path;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool visibleRowsLoaded(ImageListWidget& widget)
{
    QListView* view = widget.listView();
    const int height = view->viewport()->height();
    bool any = false;
    for (int y = 0; y < height; y += 8) {
        const QModelIndex index = view->indexAt(QPoint(8, y));
        if (!index.isValid())
            continue;
        any = true;
        if (index.data(ImageListWidget::ThumbnailRole).value<QImage>().isNull())
            return false;
    }
    return any;
}

void removeThumbnailCache()
{
    QDir(AppPaths::thumbnailCachePath()).removeRecursively();
}

void runLoad(benchmark::State& state, bool withCache)
{
    application();
    const QString folder = photoFolder();
    ImageListViewModel model;
    ImageListWidget widget;
    widget.resize(300, 900);
    widget.bindViewModel(&model);
    widget.show();
    (void)waitFor([&]() { return widget.windowHandle() && widget.windowHandle()->isExposed(); }, 5000);
    if (withCache) {
        model.loadFromDirectory(folder);
        (void)waitFor([&]() { return visibleRowsLoaded(widget) && widget.loadsInFlight() == 0; }, 30000);
    }
    for (auto _ : state) {
        state.PauseTiming();
        model.clear();
        if (!withCache)
            removeThumbnailCache();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        model.loadFromDirectory(folder);
        const bool done = waitFor([&]() { return visibleRowsLoaded(widget); }, 30000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (!done)
            state.SkipWithError("thumbnails did not arrive");
        state.PauseTiming();
        (void)waitFor([&]() { return widget.loadsInFlight() == 0; }, 30000);
        state.ResumeTiming();
    }
}

void BM_ListThumbnailsWithoutCache(benchmark::State& state)
{
    runLoad(state, false);
}
void BM_ListThumbnailsWithCache(benchmark::State& state)
{
    runLoad(state, true);
}

} // namespace

BENCHMARK(BM_ListThumbnailsWithoutCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListThumbnailsWithCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
