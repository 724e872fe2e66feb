#pragma once

// The Book view model on scripted engine results: a real output service,
// image list, scan cache and book-scan service (for its cancel flag), an
// engine whose detections and processing results each test writes, and a
// task runner that runs every background task at once on the test thread.

#include "support/page_fixture.h"
#include "support/qt_test_env.h"

#include "services/book/BookScanService.h"
#include "services/system/ConfigService.h"
#include "services/capture/ImageProcessingService.h"
#include "services/output/OutputService.h"
#include "viewmodels/modules/BookViewModel.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

namespace booktest {

using Geometry = BookScanService::PageSplitResult;
using Result = BookScanService::BookProcessResult;

struct FakeEngine : BookPageEngine {
    Geometry detection;
    std::function<Result(const QImage&, const Geometry*)> process;
    QStringList routes;
    bool confirmed = false;
    Geometry lastConfirmed;
    int lastLayout = -1;
    std::optional<int> lastSinglePageSide;
    // Run inside a detection (after the review has kept its original) and
    // inside the picture detection that follows it.
    std::function<void()> duringDetection;
    std::function<void()> duringPictures;

    Geometry detectPages(const QImage& photo, int, bool) override
    {
        routes << QStringLiteral("detect");
        if (duringDetection)
            duringDetection();
        Geometry g = detection;
        g.sourceSize = photo.size();
        return g;
    }
    void detectPictureRegions(const QImage&, Geometry& g) override
    {
        if (duringPictures)
            duringPictures();
        g.pictureRegionsKnown = true;
    }
    Result processBook(const QImage& photo, int layout, const Geometry* g, std::optional<int> singlePageSide) override
    {
        routes << QStringLiteral("book");
        lastLayout = layout;
        lastSinglePageSide = singlePageSide;
        return run(photo, g);
    }
    Result processBookAutomatically(const QImage& photo, int layout, bool, bool, bool,
                                    std::optional<int> singlePageSide) override
    {
        routes << QStringLiteral("automatic");
        lastLayout = layout;
        lastSinglePageSide = singlePageSide;
        return run(photo, nullptr);
    }
    Result processIllustratedBook(const QImage& photo, const Geometry& g, bool, bool, bool) override
    {
        routes << QStringLiteral("illustrated");
        return run(photo, &g);
    }
    Result run(const QImage& photo, const Geometry* g)
    {
        confirmed = g != nullptr;
        if (g)
            lastConfirmed = *g;
        return process ? process(photo, g) : Result();
    }
};

// A flattened page as the engine returns it: set text on paper with noise.
inline QImage textPage(int width = 620, int height = 860, quint32 seed = 3)
{
    testsupport::PageFixtureOptions o;
    o.size = QSize(width, height);
    o.pixelSize = 26;
    o.turnDegrees = 0.0;
    o.paperFraction = 1.0;
    o.seed = seed;
    QStringList lines;
    for (int i = 0; i < 22; ++i)
        lines << QStringLiteral("第%1行 The line of set text on the page %2").arg(i + 1).arg(seed * 31 + i);
    return testsupport::renderCapturedPage(lines, o);
}

// Paper with noise, a faint fall-off of the light and nothing printed.
inline QImage blankPage(int width = 620, int height = 860)
{
    QImage page(width, height, QImage::Format_RGB32);
    QRandomGenerator rng(5);
    for (int y = 0; y < height; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int v = 246 - 18 * (x + y) / (width + height) + rng.bounded(-6, 7);
            row[x] = qRgb(v, v - 2, v - 8);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", 88);
    QImage decoded;
    decoded.loadFromData(jpeg, "JPEG");
    return decoded.convertToFormat(QImage::Format_RGB32);
}

// The camera's photo of an open book.
inline QImage spreadPhoto(quint32 seed = 11)
{
    testsupport::PageFixtureOptions o;
    o.size = QSize(1400, 900);
    o.pixelSize = 22;
    o.seed = seed;
    return testsupport::renderCapturedPage({QStringLiteral("左页 left page text"), QStringLiteral("右页 right page text"),
                                            QStringLiteral("书脊 the spine in between")},
                                           o);
}

inline Geometry spreadGeometry(const QSize& size = QSize(1400, 900))
{
    Geometry g;
    g.valid = true;
    g.pageCount = 2;
    g.sourceSize = size;
    g.method = QStringLiteral("scripted");
    g.quads[0] = QPolygonF({{60, 50}, {690, 60}, {690, 850}, {60, 840}});
    g.quads[1] = QPolygonF({{710, 60}, {1340, 50}, {1340, 840}, {710, 850}});
    g.outlines[0] = g.quads[0];
    g.outlines[1] = g.quads[1];
    g.outputSizes[0] = QSize(620, 860);
    g.outputSizes[1] = QSize(620, 860);
    g.needsReview = false;
    return g;
}

// A native run of a spread: the engine's clean tone and bilevel pages.
inline Result nativeResult(const QList<QImage>& pages)
{
    Result r;
    r.success = true;
    r.nativePipeline = true;
    r.message = QStringLiteral("scripted run");
    r.geometry = spreadGeometry();
    for (const QImage& page : pages) {
        r.pages << page;
        r.tonePages << page.convertToFormat(QImage::Format_Grayscale8);
        r.bilevelPages << page.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        r.qualities << Result::PageQuality();
    }
    return r;
}

inline void flush()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::processEvents();
    }
}

struct Rig {
    QTemporaryDir dir;
    // The folders the rig works in: its own, or those of an earlier rig (the
    // program started again over the same save folder).
    QString root;
    ImageProcessingService processing;
    OutputService output{&processing};
    ImageListViewModel list;
    CacheListViewModel cache;
    BookScanService service;
    FakeEngine engine;
    BookViewModel vm;

    explicit Rig(bool synchronous = true, const QString& over = QString())
        : root(over.isEmpty() ? dir.path() : over)
    {
        cache.setCacheDir(root + QStringLiteral("/cache/book"));
        QDir().mkpath(savePath());
        if (synchronous)
            vm.setTaskRunner([](std::function<void()> task) { task(); });
        vm.setPageEngine(&engine);
        vm.setBookScanService(&service);
        vm.setOutputService(&output);
        vm.setImageListViewModel(&list);
        vm.setCacheListViewModel(&cache);
        vm.setSavePath(savePath());
        vm.setOutputFormat(BookFormatPng);
        vm.setPageMode(BookPageTwoLeft);
        vm.setOutputEffect(BookEffectGrey);
    }
    QString savePath() const { return root + QStringLiteral("/Book"); }
    QStringList files(const QString& pattern = QStringLiteral("*")) const
    {
        return QDir(savePath()).entryList({pattern}, QDir::Files, QDir::Name);
    }
    QStringList originals() const
    {
        return QDir(savePath() + QStringLiteral("/Originals")).entryList({QStringLiteral("*.png")}, QDir::Files);
    }
};

inline QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Where the retention table holds the original: -1 when it forgets it.
inline int retentionState(const BookViewModel& vm, const QString& original)
{
    const auto& entries = vm.retention().entries;
    const auto it = entries.find(BookOriginalRetention::normalized(original));
    return it == entries.end() ? -1 : it->state;
}

} // namespace booktest
