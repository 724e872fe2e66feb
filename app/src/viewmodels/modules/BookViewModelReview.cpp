// The page-range review of a photo (a camera still or a kept original), the
// confirmed scan that follows it, the cache export, the page slots of the
// single-page mode and the engine seam.

#include "viewmodels/modules/BookViewModel.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>

#include "services/book/BookOriginalPreservation.h"
#include "services/book/BookProcessingRecord.h"
#include "services/book/BookReviewRecord.h"
#include "services/book/BookSavedPhoto.h"
#include "services/output/OutputService.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

namespace {

using Geometry = BookScanService::PageSplitResult;
using Result = BookScanService::BookProcessResult;

// The engine seam's real side: every call goes to the book-scan service,
// which serialises its engine runs.
class ServicePageEngine : public BookPageEngine {
public:
    explicit ServicePageEngine(BookScanService* service) : m_service(service) { }

    Geometry detectPages(const QImage& photo, int layout, bool preview) override
    {
        return m_service->detectPages(photo, BookScanService::PageLayout(layout), preview);
    }
    void detectPictureRegions(const QImage& photo, Geometry& geometry) override
    {
        m_service->detectPictureRegions(photo, geometry);
    }
    Result processBook(const QImage& photo, int layout, const Geometry* geometry,
                       std::optional<int> singlePageSide) override
    {
        return m_service->processBook(photo, BookScanService::PageLayout(layout), geometry, singlePageSide);
    }
    Result processBookAutomatically(const QImage& photo, int layout, bool bilevel8, bool preserveStamps,
                                    bool removeFingers, std::optional<int> singlePageSide) override
    {
        return m_service->processBookAutomatically(photo, BookScanService::PageLayout(layout), bilevel8,
                                                   preserveStamps, removeFingers, singlePageSide);
    }
    Result processIllustratedBook(const QImage& photo, const Geometry& geometry, bool bilevel8, bool preserveStamps,
                                  bool removeFingers) override
    {
        return m_service->processIllustratedBook(photo, geometry, bilevel8, preserveStamps, removeFingers);
    }
    Geometry prepareGeometry(const QImage& photo, const Geometry& saved, bool refinePictures) override
    {
        return m_service->prepareGeometry(photo, saved, refinePictures);
    }

private:
    BookScanService* m_service;
};

} // namespace

// ---- engine seam --------------------------------------------------------------

BookPageEngine* BookViewModel::engine() const
{
    return m_engineOverride ? m_engineOverride : m_serviceEngine.get();
}

std::unique_ptr<BookPageEngine> makeBookServicePageEngine(BookScanService* service)
{
    return std::make_unique<ServicePageEngine>(service);
}

// ---- page slots -------------------------------------------------------------

void BookSinglePageSelection::replacePage(Geometry& target, int targetIndex, const Geometry& source, int sourceIndex)
{
    const Geometry copy = source;
    const int from = sourceIndex != 0 ? 1 : 0;
    const int to = targetIndex != 0 ? 1 : 0;
    target.quads[to] = copy.quads[from];
    target.outlines[to] = copy.outlines[from];
    target.boundaries[to] = copy.boundaries[from];
    target.outputSizes[to] = copy.outputSizes[from];
    target.analysisInnerBoundaries[to] = copy.analysisInnerBoundaries[from];
    target.analysisInnerEdges[to] = copy.analysisInnerEdges[from];
}

Geometry BookSinglePageSelection::singleGeometry(const Geometry& spread, int page)
{
    Geometry single = spread;
    replacePage(single, 0, spread, page);
    single.quads[1].clear();
    single.outlines[1].clear();
    single.boundaries[1].clear();
    single.analysisInnerBoundaries[1].clear();
    single.outputSizes[1] = QSize();
    single.analysisInnerEdges[1] = -1;
    single.spine.clear();
    single.spineLine = QLineF();
    single.auxiliaryRect = QRectF();
    single.pageCount = 1;
    single.bounds = (single.quads[0].size() >= 3 ? single.quads[0] : single.outlines[0]).boundingRect();
    return single;
}

Geometry BookSinglePageSelection::reviewGeometry(const Geometry& spread, const Geometry& edited, int page)
{
    if (page < 0 || !spread.valid || spread.pageCount != 2 || edited.pageCount == 2)
        return edited;
    Geometry full = spread;
    replacePage(full, page, edited, 0);
    full.needsReview = true;
    full.automaticPictureRegions = edited.automaticPictureRegions;
    full.pictureRegions = edited.pictureRegions;
    full.pictureRegionsKnown = edited.pictureRegionsKnown;
    full.pictureRegionsManual = edited.pictureRegionsManual;
    return full;
}

// ---- review -----------------------------------------------------------------

void BookViewModel::reviewCurrentFrame()
{
    if (isBusy() || scanProcessingCount() > 0)
        return;
    if (!m_camera) {
        setError(tr("相机未初始化"));
        return;
    }
    reviewImage(m_camera->captureFrame());
}

void BookViewModel::reviewImage(const QImage& image)
{
    if (isBusy() || scanProcessingCount() > 0)
        return;
    if (image.isNull()) {
        setError(tr("无法获取图像"));
        return;
    }
    if (!m_bookScan || !m_bookScan->nativePipelineAvailable() || !engine()) {
        setError(tr("当前版本未启用书页范围修正功能"));
        return;
    }
    fullStop();
    m_retention.cleanup(QString());
    const bool keptAtStart = m_keepOriginals;
    const quint64 epoch = m_retentionEpoch;
    setBusy(true);
    m_reviewParams = captureParameters();
    m_reviewSaveParams = buildSaveParams();
    m_reviewSerial = m_nextSerial;
    m_reviewCacheKey = image.cacheKey();
    const quint64 generation = ++m_reviewGeneration;
    m_reviewOriginalPath.clear();
    m_reviewGeometry = Geometry();
    m_reviewGeometryHeld = false;
    emit processingStatusChanged(tr("正在识别书页范围…"));

    const int layout = m_reviewParams.pageMode != BookPageSingle ? BookScanService::TwoPageSpread
                                                                 : BookScanService::Automatic;
    const BookScanParams params = m_reviewParams;
    const ImageProcessParams saveParams = m_reviewSaveParams;
    const QString modelDirectory = m_bookScan->modelDirectory();
    QElapsedTimer timer;
    timer.start();
    BookPageEngine* pages = engine();
    const qint64 key = image.cacheKey();
    startTask([this, pages, image, layout, generation, params, saveParams, modelDirectory, timer, keptAtStart, epoch,
               key] {
        auto fail = [this, generation, key](const QString& message) {
            qWarning().noquote() << "Book review archive failed:" << message;
            QMetaObject::invokeMethod(
                this, [this, generation, key, message] { onReviewFailure(generation, key, message); },
                Qt::QueuedConnection);
        };
        const QString original = preserveBookOriginal(image, saveParams, QString());
        if (original.isEmpty()) {
            fail(tr("无法保存原图，请检查保存目录或磁盘空间。"));
            return;
        }
        QMetaObject::invokeMethod(
            this, [this, original, keptAtStart, epoch] { trackOriginal(original, true, keptAtStart, epoch); },
            Qt::QueuedConnection);
        Geometry geometry;
        geometry.sourceSize = image.size();
        QString origin = QStringLiteral("fresh-detection");
        if (isShuttingDown()) {
            origin = QStringLiteral("capture-only-shutdown");
            geometry.method = QStringLiteral("review-capture-preserved");
            geometry.message = QStringLiteral("Capture preserved; detection not started during shutdown.");
        } else {
            try {
                geometry = pages->detectPages(image, layout, false);
                pages->detectPictureRegions(image, geometry);
            } catch (const std::exception& e) {
                geometry.method = QStringLiteral("review-detection-exception");
                geometry.message = QString::fromUtf8(e.what());
            }
        }
        if (!geometry.valid)
            geometry.pageCount = layout != 0 ? layout : 1;
        if (!saveBookReviewRecord(original, params, geometry, modelDirectory, origin)) {
            fail(tr("保存失败: %1").arg(original + QStringLiteral(".bookscan-review.json")));
            return;
        }
        qInfo().noquote() << QStringLiteral("Book review preparation completed: duration_ms=%1 original=%2")
                                 .arg(timer.elapsed())
                                 .arg(original);
        QMetaObject::invokeMethod(
            this, [this, image, geometry, original, generation] { onReviewReady(image, geometry, original, generation); },
            Qt::QueuedConnection);
    });
}

void BookViewModel::onReviewFailure(quint64 generation, qint64 cacheKey, const QString& message)
{
    if (generation != m_reviewGeneration || cacheKey != m_reviewCacheKey)
        return;
    cancelGeometryReview();
    if (isModuleActive() && !isShuttingDown())
        setError(message);
}

void BookViewModel::onReviewReady(const QImage& image, const Geometry& geometry, const QString& original,
                                  quint64 generation)
{
    if (generation != m_reviewGeneration || image.cacheKey() != m_reviewCacheKey)
        return;
    if (!isModuleActive()) {
        m_reviewCacheKey = 0;
        m_reviewOriginalPath.clear();
        m_reviewGeometry = Geometry();
        m_reviewGeometryHeld = false;
        setBusy(false);
        return;
    }
    m_reviewOriginalPath = original;
    m_reviewGeometry = geometry;
    m_reviewGeometryHeld = true;
    Geometry shown;
    if (chooseReviewPage(geometry, &shown))
        emit geometryReviewRequested(image, shown);
}

bool BookViewModel::chooseReviewPage(const Geometry& geometry, Geometry* shown)
{
    m_reviewPageIndex = -1;
    *shown = geometry;
    if (m_reviewParams.pageMode != BookPageSingle || !geometry.valid)
        return true;
    const BookScanService::SinglePageChoice choice
        = BookScanService::selectSinglePage(geometry, m_reviewParams.selectedPageSide);
    if (choice.page < 0) {
        cancelGeometryReview();
        setError(tr("未检测到所选书页，请调整位置或重新选择自动取主页。"));
        return false;
    }
    // The editor shows one page; processing needs the whole spread as context.
    m_reviewGeometry = geometry;
    m_reviewGeometryHeld = true;
    m_reviewPageIndex = choice.page;
    m_reviewParams.selectedPageSide = choice.side;
    *shown = BookSinglePageSelection::singleGeometry(geometry, choice.page);
    return true;
}

void BookViewModel::reviewImageFile(const QString& path)
{
    if (isBusy() || scanProcessingCount() > 0)
        return;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage photo = reader.read();
    if (photo.isNull()) {
        setError(tr("无法打开书籍照片：%1").arg(reader.errorString()));
        return;
    }
    const std::optional<BookSavedPhotoRecord> record = readBookSavedPhotoRecord(path, photo.size());
    if (!record || !m_bookScan || !m_bookScan->nativePipelineAvailable() || !engine()) {
        reviewImage(photo);
        return;
    }
    ++m_reviewGeneration;
    fullStop();
    setBusy(true);
    m_reviewParams = captureParameters();
    m_reviewSaveParams = buildSaveParams();
    m_reviewSerial = m_nextSerial;
    applyBookSavedParameters(record->root, m_reviewParams);
    m_retention.beginUse(path);
    m_reviewCacheKey = photo.cacheKey();
    m_reviewOriginalPath = path;
    m_reviewGeometryHeld = false;
    m_reviewGeometry = Geometry();

    const Geometry geometry = engine()->prepareGeometry(photo, record->geometry, !record->manualConfirmation);
    if (!saveBookReviewRecord(path, m_reviewParams, geometry, m_bookScan->modelDirectory(),
                              QStringLiteral("saved-geometry"))) {
        cancelGeometryReview();
        setError(tr("保存失败: %1").arg(path + QStringLiteral(".bookscan-review.json")));
        return;
    }
    Geometry shown;
    if (!chooseReviewPage(geometry, &shown))
        return;
    emit processingStatusChanged(tr("已载入保存的页边和处理参数，可调整后重新生成。"));
    emit geometryReviewRequested(photo, shown);
}

void BookViewModel::cancelGeometryReview()
{
    m_retention.entries.remove(BookOriginalRetention::normalized(m_reviewOriginalPath));
    ++m_reviewGeneration;
    m_reviewPageIndex = -1;
    m_reviewCacheKey = 0;
    m_reviewOriginalPath.clear();
    m_reviewGeometry = Geometry();
    m_reviewGeometryHeld = false;
    setBusy(false);
    emit processingStatusChanged(tr("已取消，原图未修改"));
}

BookScanParams BookViewModel::reviewParameters(const QImage& image) const
{
    return image.cacheKey() == m_reviewCacheKey && m_reviewCacheKey != 0 ? m_reviewParams : m_params;
}

Geometry BookViewModel::reviewPageContext(const QImage& image) const
{
    if (image.cacheKey() == m_reviewCacheKey && m_reviewCacheKey != 0 && m_reviewParams.pageMode == BookPageSingle)
        return m_reviewGeometry;
    return {};
}

void BookViewModel::scanCorrectedImage(const QImage& image, const Geometry& geometry)
{
    scanCorrectedImage(image, geometry, reviewParameters(image).enhancement);
}

void BookViewModel::scanCorrectedImage(const QImage& image, const Geometry& geometry,
                                       const BookEnhancementSettings& settings)
{
    scanCorrectedImage(image, geometry, settings, BookOutputEffect(reviewParameters(image).outputEffect));
}

void BookViewModel::scanCorrectedImage(const QImage& image, const Geometry& geometry,
                                       const BookEnhancementSettings& settings, BookOutputEffect effect)
{
    const int mapped = effect >= 4 && effect <= 6 ? int(effect) - 4 : int(effect);
    const bool isReview = m_reviewCacheKey != 0 && image.cacheKey() == m_reviewCacheKey;
    BookScanParams params = isReview ? m_reviewParams : captureParameters();
    params.enhancement = settings;
    params.outputEffect = BookOutputEffect(mapped);
    m_params.enhancement = settings;
    if (m_params.outputEffect != mapped) {
        m_params.outputEffect = BookOutputEffect(mapped);
        emit outputEffectChanged();
    }
    ImageProcessParams saveParams = isReview ? m_reviewSaveParams : buildSaveParams();
    const QString original = isReview ? m_reviewOriginalPath : QString();
    const int serial = isReview ? m_reviewSerial : m_nextSerial;
    const bool context = isReview && m_reviewGeometryHeld;
    const Geometry reviewed = m_reviewGeometry;

    Geometry final = geometry;
    if (isReview && params.pageMode == BookPageSingle && m_reviewPageIndex >= 0 && reviewed.pageCount == 2
        && geometry.pageCount != 2)
        final = BookSinglePageSelection::reviewGeometry(reviewed, geometry, m_reviewPageIndex);
    else if (geometry.pageCount != 2)
        params.pageMode = BookPageSingle;

    m_reviewCacheKey = 0;
    ++m_reviewGeneration;
    m_reviewOriginalPath.clear();
    m_reviewGeometry = Geometry();
    m_reviewGeometryHeld = false;
    setBusy(false);
    performScan(image, &final, &params, &saveParams, original, serial, context ? &reviewed : nullptr);
}

// ---- cache export -----------------------------------------------------------

void BookViewModel::exportCache()
{
    if (!m_cache || !m_output)
        return;
    emit exportStarted();
    const ImageProcessParams saveParams = buildSaveParams();
    const QList<CachedImage> items = m_cache->checkedImages();
    if (items.isEmpty())
        return;
    const QMap<QString, QList<QString>> snapshot = m_retention.cacheSnapshot();
    QList<QImage> images;
    QList<QString> ids;
    for (const CachedImage& item : items) {
        const QImage image = m_cache->resolveImage(item);
        if (image.isNull())
            continue;
        images.append(image);
        ids.append(item.id);
    }
    if (images.isEmpty())
        return;
    const int format = saveParams.outputFormat;
    const bool ocr = format == FormatTxt || format == FormatXlsx || format == FormatDocx;
    if (ocr && !m_output->ensureOcrLanguage(saveParams.ocrLanguage))
        return;
    // A TIFF series takes one name but writes a file per page, each listed.
    const bool single = ocr || format == FormatPdf;
    const bool oneName = single || format == FormatTif;
    QList<int> rows;
    if (m_imageList) {
        if (single) {
            rows.append(m_imageList->addLoadingPlaceholder(images.first()));
        } else {
            for (const QImage& image : images)
                rows.append(m_imageList->addLoadingPlaceholder(image));
        }
    }
    const int first = m_nextSerial;
    m_nextSerial += oneName ? 1 : int(images.size());
    OutputService* output = m_output;
    if (isShuttingDown())
        return;
    beginExport();
    startTask([this, output, images, saveParams, single, ocr, first, rows, snapshot, ids] {
        const ImageProcessParams& s = saveParams;
        QStringList paths;
        if (ocr) {
            const QString path = output->exportOcrToFile(images, s.savePath, s.namingRule, s.outputFormat,
                                                         s.customPrefix, s.ocrLanguage, first);
            if (!path.isEmpty())
                paths.append(path);
        } else if (s.outputFormat == FormatTif) {
            // The pages are written as <name>_001.tif ...; the claimed <name>.tif
            // itself stays empty and goes.
            const QString path = output->generateFilePath(s.savePath, s.namingRule, FormatTif, s.customPrefix, first);
            QStringList files;
            if (!path.isEmpty() && output->exportToMultiPageTiff(images, path, &files))
                paths = files;
            OutputService::dropEmptyClaim(path);
        } else if (s.outputFormat == FormatPdf) {
            const QString path = output->generateFilePath(s.savePath, s.namingRule, FormatPdf, s.customPrefix, first);
            if (!path.isEmpty() && output->exportToPdf(images, path, true, s.jpegQuality))
                paths.append(path);
            else
                OutputService::dropEmptyClaim(path);
        } else {
            // One entry per image, empty where the save failed, so every row
            // is filled from its own file.
            paths = output->saveImagesEach(images, s, first);
        }
        QMetaObject::invokeMethod(
            this, [=, this] { onExportDone(images, paths, single, rows, snapshot, ids); }, Qt::QueuedConnection);
    });
}

void BookViewModel::onExportDone(const QList<QImage>& images, const QStringList& paths, bool single,
                                 const QList<int>& rows, const QMap<QString, QList<QString>>& snapshot,
                                 const QList<QString>& ids)
{
    auto exists = [](const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); };
    bool complete;
    if (single) {
        complete = paths.size() == 1 && exists(paths.first());
    } else {
        complete = paths.size() == images.size();
        for (const QString& path : paths)
            complete = complete && exists(path);
    }
    if (complete)
        m_retention.cacheSaved(snapshot, ids);

    // Rows are removed from the back so the indexes taken at the start stay
    // valid for the rows before them.
    QList<int> gone;
    for (int i = 0; i < rows.size(); ++i) {
        const QString path = i < paths.size() ? paths.at(i) : QString();
        const int image = single ? 0 : i;
        if (!path.isEmpty() && image < images.size() && m_imageList)
            m_imageList->finishLoadingItem(rows.at(i), images.at(image), path);
        else
            gone.append(rows.at(i));
    }
    std::sort(gone.begin(), gone.end(), std::greater<int>());
    if (m_imageList)
        for (int row : gone)
            m_imageList->removeAt(row);
    for (const QString& path : paths) {
        if (!path.isEmpty()) {
            emit exportCompleted(path);
            break;
        }
    }
    endExport();
}
