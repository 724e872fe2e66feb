// The page-range review of a photo (a camera still or a kept original), the
// confirmed scan that follows it, the cache export, the page slots of the
// single-page mode and the engine seam.

#include "viewmodels/modules/BookViewModel.h"

#include <QDebug>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "services/BookOriginalPreservation.h"
#include "services/BookProcessingRecord.h"
#include "services/BookReviewRecord.h"
#include "services/BookSavedPhoto.h"
#include "services/BookStampModel.h"
#include "services/OutputService.h"
#include "varnel/bookscan/book_pipeline.h"
#include "varnel/bookscan/bookscan_spread.h"
#include "varnel/bookscan/single_page_selection.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

namespace bs = varnel::bookscan;

namespace {

using Geometry = BookScanService::PageSplitResult;
using Result = BookScanService::BookProcessResult;

cv::Mat toBgr(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                       size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// The book-scan service's processing, and page detection on pipelines of
// its own: the service has no detection call, and its pipelines are
// private to its processing runs.
class ServicePageEngine : public BookPageEngine {
public:
    explicit ServicePageEngine(BookScanService* service) : m_service(service) { }

    Geometry detectPages(const QImage& photo, int layout, bool preview) override
    {
        if (photo.isNull())
            return {};
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            const cv::Mat bgr = toBgr(photo);
            const bool single = layout == BookScanService::SinglePage;
            bs::BookPipeline& pipeline = this->pipeline(preview, single);
            const bs::Layout engineLayout = layout == BookScanService::Automatic ? bs::Layout::Automatic
                : layout == BookScanService::TwoPageSpread                         ? bs::Layout::Spread
                                                                                   : bs::Layout::SinglePage;
            bs::DetectionResult detection = pipeline.detect(bgr, engineLayout);
            bs::BookPipeline* used = &pipeline;
            if (layout == BookScanService::Automatic && !detection.ok
                && detection.method == "onnx-paper-spine-partition-experimental") {
                bs::BookPipeline& dominant = this->pipeline(preview, true);
                bs::DetectionResult retry = dominant.detect(bgr, bs::Layout::DominantPage);
                if (retry.ok) {
                    detection = std::move(retry);
                    used = &dominant;
                }
            }
            const std::string model = bookscan_detail::stampModelPath().toStdString();
            std::vector<std::vector<cv::Point2f>> regions;
            char text[512] = {};
            const int checked = zv_bookscan_refine_picture_geometry(&bgr, model.c_str(), preview ? 1 : 0, &detection,
                                                                    &regions, text, sizeof text);
            if (checked < 0 && !preview)
                qWarning().noquote() << "Book picture boundary check:" << QString::fromUtf8(text);
            if (!preview && detection.ok && detection.pages.size() == 2 && !detection.pages[0].analysisInnerEdge.empty()
                && !detection.pages[1].analysisInnerEdge.empty()) {
                QElapsedTimer clock;
                clock.start();
                std::string reason;
                if (!used->preflightAutomaticGutter(bgr, detection, reason)) {
                    detection.ok = false;
                    detection.needsReview = true;
                    detection.boundaryRisk = true;
                    detection.message += " " + reason;
                }
                qInfo() << "Book frozen-frame automatic gutter preflight: elapsedMs=" << clock.elapsed()
                        << "valid=" << detection.ok << "reason=" << QString::fromStdString(reason);
            }
            Geometry geometry = BookScanService::toQtGeometry(detection);
            if (checked > 0) {
                geometry.pictureRegionsKnown = true;
                for (const auto& region : regions)
                    geometry.pictureRegions.append(bookscan_detail::toPolygon(region));
                geometry.automaticPictureRegions = geometry.pictureRegions;
            }
            return geometry;
        } catch (const std::exception& e) {
            Geometry failed;
            failed.sourceSize = photo.size();
            failed.message = QString::fromUtf8(e.what());
            return failed;
        }
    }
    void detectPictureRegions(const QImage& photo, Geometry& geometry) override
    {
        if (photo.isNull() || geometry.pictureRegionsKnown)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        BookScanService::ProcessingScope scope(m_service, 120000);
        const cv::Mat bgr = toBgr(photo);
        const std::string model = bookscan_detail::stampModelPath().toStdString();
        std::vector<std::vector<cv::Point2f>> regions;
        char text[512] = {};
        if (zv_bookscan_detect_pictures(&bgr, model.c_str(), &regions, text, sizeof text) != 1) {
            qWarning().noquote() << "Book picture detection failed:" << QString::fromUtf8(text);
            return;
        }
        geometry.pictureRegions.clear();
        geometry.pictureRegionsKnown = true;
        for (const auto& region : regions)
            geometry.pictureRegions.append(bookscan_detail::toPolygon(region));
        geometry.automaticPictureRegions = geometry.pictureRegions;
    }
    Result processBook(const QImage& photo, int layout, const Geometry* geometry) override
    {
        return m_service->processBook(photo, BookScanService::PageLayout(layout), geometry);
    }
    Result processBookAutomatically(const QImage& photo, int layout, bool bilevel8, bool preserveStamps,
                                    bool removeFingers) override
    {
        return m_service->processBookAutomatically(photo, BookScanService::PageLayout(layout), bilevel8,
                                                   preserveStamps, removeFingers);
    }
    Result processIllustratedBook(const QImage& photo, const Geometry& geometry, bool bilevel8, bool preserveStamps,
                                  bool removeFingers) override
    {
        return m_service->processIllustratedBook(photo, geometry, bilevel8, preserveStamps, removeFingers);
    }
    Geometry prepareGeometry(const QImage& photo, const Geometry& saved, bool refinePictures) override
    {
        if (photo.isNull() || photo.size() != saved.sourceSize)
            return saved;
        try {
            bs::DetectionResult detection = BookScanService::fromQtGeometry(saved);
            const cv::Mat bgr = toBgr(photo);
            if (refinePictures && !saved.pictureRegionsManual && !saved.pictureRegions.isEmpty()) {
                std::vector<std::vector<cv::Point2f>> regions;
                for (const QPolygonF& region : saved.pictureRegions) {
                    std::vector<cv::Point2f> points;
                    for (const QPointF& p : region)
                        points.emplace_back(float(p.x()), float(p.y()));
                    regions.push_back(std::move(points));
                }
                char text[512] = {};
                if (zv_bookscan_refine_picture_geometry(&bgr, nullptr, 0, &detection, &regions, text, sizeof text) < 0)
                    qWarning().noquote() << "Saved book picture boundary check:" << QString::fromUtf8(text);
            }
            std::string reason;
            if (bs::BookPipeline::preparePageGeometry(bgr, detection, reason)) {
                Geometry fitted = BookScanService::toQtGeometry(detection);
                fitted.automaticPictureRegions = saved.automaticPictureRegions;
                fitted.pictureRegions = saved.pictureRegions;
                fitted.pictureRegionsKnown = saved.pictureRegionsKnown;
                fitted.pictureRegionsManual = saved.pictureRegionsManual;
                return fitted;
            }
            qWarning() << "Saved book geometry fit:" << QString::fromStdString(reason);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Saved book geometry fit:" << QString::fromUtf8(e.what());
        }
        Geometry kept = saved;
        kept.needsReview = true;
        kept.boundaryRisk = true;
        return kept;
    }

private:
    bs::BookPipeline& pipeline(bool preview, bool single)
    {
        std::unique_ptr<bs::BookPipeline>& slot = m_pipelines[(preview ? 1 : 0) + (single ? 2 : 0)];
        if (!slot) {
            bs::PipelineConfig config;
            config.modelDirectory = m_service->modelDirectory().toStdString();
            config.analysisSize = preview ? 640 : 960;
            config.glyphWarmup = true;
            config.experimentalPartition = !single && m_service->experimentalPartitionEnabled();
            slot = std::make_unique<bs::BookPipeline>(config);
        }
        return *slot;
    }

    BookScanService* m_service;
    std::mutex m_mutex;
    std::unique_ptr<bs::BookPipeline> m_pipelines[4];
};

} // namespace

// ---- engine seam --------------------------------------------------------------

BookPageEngine* BookViewModel::engine() const
{
    if (m_engineOverride)
        return m_engineOverride;
    if (!m_bookScan)
        return nullptr;
    if (!m_serviceEngine)
        const_cast<BookViewModel*>(this)->m_serviceEngine = std::make_unique<ServicePageEngine>(m_bookScan);
    return m_serviceEngine.get();
}

// ---- page slots -------------------------------------------------------------

BookSinglePageChoice BookSinglePageSelection::select(const Geometry& geometry, int requestedSide)
{
    bs::SinglePageSelectionInput input;
    input.valid = geometry.valid;
    input.imageSize = cv::Size(geometry.sourceSize.width(), geometry.sourceSize.height());
    input.pageCount = geometry.pageCount == 2 ? 2 : 1;
    input.method = geometry.method.toStdString();
    for (int i = 0; i < input.pageCount; ++i) {
        const QPolygonF& polygon = geometry.quads[i].size() >= 3 ? geometry.quads[i] : geometry.outlines[i];
        for (const QPointF& p : polygon)
            input.outlines[size_t(i)].emplace_back(p.x(), p.y());
    }
    bs::SinglePageSelectionOutput output;
    zv_bookscan_select_single_page(&input, requestedSide, &output);
    BookSinglePageChoice choice;
    choice.page = output.page;
    choice.side = output.side;
    choice.reason = QString::fromLatin1(output.reason ? output.reason : "");
    choice.leftScore = output.leftScore;
    choice.rightScore = output.rightScore;
    return choice;
}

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
    const BookSinglePageChoice choice = BookSinglePageSelection::select(geometry, m_reviewParams.selectedPageSide);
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
    const bool single = ocr || format == FormatTif || format == FormatPdf;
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
    m_nextSerial += single ? 1 : int(images.size());
    OutputService* output = m_output;
    startTask([this, output, images, saveParams, single, ocr, first, rows, snapshot, ids] {
        const ImageProcessParams& s = saveParams;
        QStringList paths;
        if (ocr) {
            const QString path = output->exportOcrToFile(images, s.savePath, s.namingRule, s.outputFormat,
                                                         s.customPrefix, s.ocrLanguage, first);
            if (!path.isEmpty())
                paths.append(path);
        } else if (s.outputFormat == FormatTif || s.outputFormat == FormatPdf) {
            const QString path = output->generateFilePath(s.savePath, s.namingRule, s.outputFormat, s.customPrefix,
                                                          first);
            const bool ok = !path.isEmpty()
                && (s.outputFormat == FormatTif ? output->exportToMultiPageTiff(images, path)
                                                : output->exportToPdf(images, path, true, s.jpegQuality));
            if (ok)
                paths.append(path);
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
}
