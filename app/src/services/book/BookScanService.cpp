#include "services/book/BookScanService.h"

#include "services/book/BookNativeSpread.h"
#include "services/book/BookStampModel.h"
#include "utils/FolicaImageRef.h"

#include "folica/folica_effects.h"
#include "varnel/bookscan/book_pipeline.h"
#include "varnel/bookscan/book_records.h"
#include "varnel/bookscan/bookscan_spread.h"
#include "varnel/bookscan/single_page_selection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <opencv2/core/persistence.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>

Q_LOGGING_CATEGORY(lcBookScan, "src/services/BookScanService")

namespace bs = varnel::bookscan;

namespace {

const char* const kPartitionMethod = "onnx-paper-spine-partition-experimental";
const char* const kClassicalRoute = "classical";
const char* const kClassicalStandIn = "classical-native-models-unavailable";

QString text(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string utf8(const QString& s) { return s.toUtf8().toStdString(); }
const char* flag(bool b) { return b ? "true" : "false"; }

using bookscan_detail::toPolygon;

std::vector<cv::Point2f> toFloatPoints(const QPolygonF& polygon)
{
    std::vector<cv::Point2f> out;
    out.reserve(size_t(polygon.size()));
    for (const QPointF& p : polygon)
        out.emplace_back(float(p.x()), float(p.y()));
    return out;
}

cv::Mat toBgr(const QImage& image)
{
    QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()), size_t(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

QImage fromBgr(const cv::Mat& bgr)
{
    if (bgr.empty())
        return {};
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

QImage grey(const cv::Mat& mask)
{
    return QImage(mask.data, mask.cols, mask.rows, int(mask.step), QImage::Format_Grayscale8).copy();
}

QByteArray gridDocument(const cv::Mat& grid, bool usedModel, const QSize& source)
{
    cv::FileStorage fs("grid.yml", cv::FileStorage::WRITE | cv::FileStorage::MEMORY | cv::FileStorage::BASE64);
    fs << "grid" << grid;
    fs << "coordinate_system"
       << (usedModel ? "normalized_page_analysis_align_corners_true" : "normalized_source_image_align_corners_true");
    fs << "source_width" << source.width();
    fs << "source_height" << source.height();
    return QByteArray::fromStdString(fs.releaseAndGetString());
}

// Builds real pipelines and keeps one per slot, so repeated captures reuse
// loaded models instead of rebuilding them.
class PipelineEngine : public BookEngineAdapter {
public:
    bs::ProcessResult process(const bs::PipelineConfig& config, int slot, const QImage& photo, bs::Layout layout,
                              const bs::DetectionResult* geometry, std::optional<int> singlePageSide) override
    {
        return at(config, slot).process(toBgr(photo), layout, geometry, singlePageSide);
    }
    bs::DetectionResult detect(const bs::PipelineConfig& config, int slot, const cv::Mat& bgr,
                               bs::Layout layout) override
    {
        return at(config, slot).detect(bgr, layout);
    }
    bool preflightAutomaticGutter(const bs::PipelineConfig& config, int slot, const cv::Mat& bgr,
                                  bs::DetectionResult& detection, std::string& reason) override
    {
        return at(config, slot).preflightAutomaticGutter(bgr, detection, reason);
    }
    void reset() override
    {
        for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it)
            it->reset();
    }

private:
    bs::BookPipeline& at(const bs::PipelineConfig& config, int slot)
    {
        auto& p = m_slots.at(size_t(slot));
        if (!p)
            p = std::make_unique<bs::BookPipeline>(config);
        return *p;
    }

    std::array<std::unique_ptr<bs::BookPipeline>, 7> m_slots;
};

// The outputs of one library run, read through the flat interface.
class LibraryNativeSpread : public BookNativeSpread {
public:
    explicit LibraryNativeSpread(folica_bookscan_result* handle) : m_handle(handle) { }
    ~LibraryNativeSpread() override { folica_bookscan_release(m_handle); }
    LibraryNativeSpread(const LibraryNativeSpread&) = delete;
    LibraryNativeSpread& operator=(const LibraryNativeSpread&) = delete;

    zv_bookscan_detection detection() const override
    {
        zv_bookscan_detection d{};
        zv_bookscan_get_detection(m_handle, &d);
        return d;
    }
    zv_bookscan_page_info pageInfo(int page) const override
    {
        zv_bookscan_page_info info{};
        zv_bookscan_get_page_info(m_handle, page, &info);
        return info;
    }
    QImage image(int page, zv_bookscan_image_kind kind) const override
    {
        folica_image* image = nullptr;
        if (zv_bookscan_get_image(m_handle, page, kind, &image) != 0 || !image)
            return {};
        return FolicaImageRef::toQImage(image);
    }
    QPolygonF curve(int page, folica_bookscan_curve kind) const override
    {
        const size_t count = zv_bookscan_get_curve(m_handle, page, kind, nullptr, 0);
        std::vector<folica_point2f> points(count);
        if (count == 0 || zv_bookscan_get_curve(m_handle, page, kind, points.data(), count) != count)
            return {};
        QPolygonF out;
        out.reserve(qsizetype(count));
        for (const folica_point2f& p : points)
            out.append(QPointF(p.x, p.y));
        return out;
    }
    bool outerPaperCells(int page, cv::Mat& cells, int& column) const override
    {
        return zv_bookscan_get_outer_paper_cells(m_handle, page, &cells, &column) == 1;
    }
    bool pictureSupport(int page, cv::Mat& support, std::vector<std::vector<cv::Point2f>>& regions) const override
    {
        return zv_bookscan_get_picture_support(m_handle, unsigned(page), &support, &regions) == 1;
    }
    bool stampSupport(int page, bs::detail::StampDetection& stamps) const override
    {
        return zv_bookscan_get_stamp_support(m_handle, unsigned(page), &stamps) == 1;
    }
    size_t fingerDiagnostics(char* out, size_t size) const override
    {
        return zv_bookscan_finger_diagnostics_v1(m_handle, out, size);
    }

private:
    folica_bookscan_result* m_handle;
};

enum Slot { Standard, AutomaticSlot, Preview, Manual, OutputLimited, Single, SinglePreview };

} // namespace

struct BookScanService::NativeState {
    mutable std::mutex mutex;
    QString modelDirectory;
    Route route = kDefaultRoute;
    bool experimentalPartition = false;
    std::unique_ptr<BookEngineAdapter> engine;
    int cachedOutputSizeLimit = 0;
    std::array<bool, 7> built{};
    std::atomic<unsigned char> cancelRequested{0};
    std::atomic<unsigned char> available{0};

    void computeExperimental()
    {
        const bool environmentRequested = qgetenv("VARNEL_BOOKSCAN_EXPERIMENTAL_PARTITION") == "1";
        bool bundleRequiresReview = false;
        if (!modelDirectory.isEmpty()) {
            QFile file(QDir(modelDirectory).filePath(QStringLiteral("bundle.json")));
            if (file.size() <= 65536 && file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.read(65537);
                if (bytes.size() <= 65536) {
                    const QJsonObject policy
                        = QJsonDocument::fromJson(bytes).object().value(QStringLiteral("runtime_policy")).toObject();
                    if (policy.value(QStringLiteral("experimental_spine_partition")).toBool(false))
                        bundleRequiresReview = policy.value(QStringLiteral("require_manual_confirmation")).toBool(false);
                }
            }
        }
        experimentalPartition = environmentRequested || bundleRequiresReview;
        qCInfo(lcBookScan).noquote() << "Book model configuration: experimental=" + QString(flag(experimentalPartition))
                                            + " modeldir=" + modelDirectory + " environmentRequested="
                                            + flag(environmentRequested) + " bundleRequiresReview="
                                            + flag(bundleRequiresReview);
    }

    // Selects the pipeline slot and its configuration; the caller holds the mutex.
    int pipeline(bool preview, bool manualConfirmed, int outputSizeLimit, bool automaticProcessing,
                 bs::PipelineConfig& config)
    {
        int slot;
        if (outputSizeLimit > 0) {
            if (outputSizeLimit != cachedOutputSizeLimit) {
                built[OutputLimited] = false;
                cachedOutputSizeLimit = outputSizeLimit;
            }
            slot = automaticProcessing ? AutomaticSlot : OutputLimited;
        } else {
            slot = automaticProcessing ? AutomaticSlot : manualConfirmed ? Manual : preview ? Preview : Standard;
        }
        config.modelDirectory = utf8(modelDirectory);
        config.threads = 2;
        config.analysisSize = preview ? 640 : 960;
        config.pixelBudget = 12000000;
        config.glyphWarmup = true;
        config.experimentalPartition = experimentalPartition && !manualConfirmed;
        config.outputSizeLimit = outputSizeLimit;
        config.automatic = automaticProcessing;
        if (!built[size_t(slot)])
            qCInfo(lcBookScan).noquote() << "Book pipeline initialized: experimental="
                                                + QString(flag(config.experimentalPartition)) + " modeldir="
                                                + modelDirectory + " preview=" + flag(preview) + " manualConfirmed="
                                                + flag(manualConfirmed) + " automaticProcessing="
                                                + flag(automaticProcessing);
        return slot;
    }

    int singlePagePipeline(bool preview, bs::PipelineConfig& config)
    {
        config.modelDirectory = utf8(modelDirectory);
        config.threads = 2;
        config.analysisSize = preview ? 640 : 960;
        config.pixelBudget = 12000000;
        config.glyphWarmup = true;
        config.experimentalPartition = false;
        config.outputSizeLimit = 0;
        config.automatic = false;
        return preview ? SinglePreview : Single;
    }

    bs::ProcessResult run(int slot, const bs::PipelineConfig& config, const QImage& photo, bs::Layout layout,
                          const bs::DetectionResult* geometry, std::optional<int> singlePageSide)
    {
        // An output-limited slot whose limit changed must be rebuilt.
        if (!built[size_t(slot)] && slot == OutputLimited)
            engine->reset();
        built[size_t(slot)] = true;
        return engine->process(config, slot, photo, layout, geometry, singlePageSide);
    }

    // The detection pipeline of a layout: the single-page one for a single
    // page, else the plain (not confirmed, unlimited, not automatic) one.
    int detectionPipeline(bool preview, bool single, bs::PipelineConfig& config)
    {
        const int slot = single ? singlePagePipeline(preview, config) : pipeline(preview, false, 0, false, config);
        built[size_t(slot)] = true;
        return slot;
    }

};

BookScanService::BookScanService(QObject* parent) : BookScanService(std::make_unique<PipelineEngine>(), parent) { }

BookScanService::BookScanService(std::unique_ptr<BookEngineAdapter> engine, QObject* parent)
    : QObject(parent), m_state(new NativeState)
{
    qRegisterMetaType<PageSplitResult>("BookScanService::PageSplitResult");
    m_state->engine = std::move(engine);
    const QString fromEnvironment = qEnvironmentVariable("VARNEL_BOOKSCAN_MODEL_DIR");
    if (!fromEnvironment.isEmpty()) {
        m_state->modelDirectory = fromEnvironment;
    } else {
        m_state->modelDirectory = bookscan_detail::defaultModelDirectory();
    }
    const QByteArray routeName = qgetenv("VARNEL_BOOKSCAN_ROUTE");
    if (routeName == "native")
        m_state->route = Route::Native;
    else if (routeName == "classical")
        m_state->route = Route::Classical;
    else if (!routeName.isEmpty())
        qCWarning(lcBookScan) << "VARNEL_BOOKSCAN_ROUTE is neither native nor classical:" << routeName;
    qCInfo(lcBookScan) << "Book processing backend: FOLICA / offline CPU, route"
                       << (m_state->route == Route::Native ? "native" : "classical");
    m_state->computeExperimental();
    m_state->available.exchange(m_state->modelDirectory.isEmpty() ? 0 : 1);
}

BookScanService::~BookScanService() { delete m_state; }

bool BookScanService::experimentalPartitionEnabled() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->experimentalPartition;
}

QString BookScanService::modelDirectory() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->modelDirectory;
}

void BookScanService::setModelDirectory(const QString& directory)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->modelDirectory = directory;
    m_state->available.exchange(directory.isEmpty() ? 0 : 1);
    m_state->computeExperimental();
    m_state->engine->reset();
    m_state->built.fill(false);
}

BookScanService::Route BookScanService::route() const
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->route;
}

void BookScanService::setRoute(Route route)
{
    std::lock_guard<std::mutex> lock(m_state->mutex);
    m_state->route = route;
}

void BookScanService::requestProcessingCancellation() { m_state->cancelRequested.exchange(1); }
void BookScanService::resetProcessingCancellation() { m_state->cancelRequested.exchange(0); }

// The control is installed whenever there is a service, models or not: the
// classical route that stands in for missing models needs cancel, deadline
// and progress just as much.
BookScanService::ProcessingScope::ProcessingScope(BookScanService* owner, int timeoutMs)
{
    if (!owner)
        return;
    service = owner;
    timer.start();
    static_assert(sizeof(std::atomic<unsigned char>) == 1, "cancel byte must be one byte");
    zv_bookscan_set_control(reinterpret_cast<const unsigned char*>(&owner->m_state->cancelRequested), timeoutMs,
                            &BookScanService::stageCallback, this);
    installed = true;
}

BookScanService::ProcessingScope::~ProcessingScope()
{
    if (installed)
        zv_bookscan_clear_control();
}

QString BookScanService::stageText(const QString& stage)
{
    if (stage.startsWith(QLatin1String("glyph-")))
        return BookScanService::tr("正在精修文字行，请稍候…");
    if (stage == QLatin1String("gutter-retarget"))
        return BookScanService::tr("正在校正书脊与页边…");
    if (stage == QLatin1String("final-sampling"))
        return BookScanService::tr("正在生成展平图片…");
    if (stage == QLatin1String("book-binarization"))
        return BookScanService::tr("正在生成黑白二值化图片…");
    if (stage == QLatin1String("uvdoc-inference") || stage == QLatin1String("gcs-surface"))
        return BookScanService::tr("正在进行书页曲面展平…");
    if (stage == QLatin1String("text-geometry"))
        return BookScanService::tr("正在校正文字行…");
    if (stage.startsWith(QLatin1String("finger-")))
        return BookScanService::tr("正在检查并修复压页手指…");
    return BookScanService::tr("正在分析书页范围…");
}

void BookScanService::stageCallback(const char* name, void* user)
{
    auto* scope = static_cast<ProcessingScope*>(user);
    const QString stage = QString::fromLatin1(name ? name : "");
    qCInfo(lcBookScan).noquote() << "Book processing stage:" << stage << "elapsed ms:" << scope->timer.elapsed();
    if (scope->service)
        emit scope->service->processingProgress(stageText(stage));
}

BookScanService::PageSplitResult BookScanService::toQtGeometry(const bs::DetectionResult& d)
{
    PageSplitResult g;
    g.valid = d.ok;
    g.sourceSize = QSize(d.sourceSize.width, d.sourceSize.height);
    g.needsReview = d.needsReview;
    g.partial = d.partial;
    g.partitionCandidate = d.partitionCandidate;
    g.boundaryRisk = d.boundaryRisk;
    g.experimentalPartition = d.experimental;
    g.partitionReason = text(d.reason);
    g.method = text(d.method);
    g.message = text(d.message);
    g.pageCount = d.pages.size() == 2 ? 2 : 1;
    g.spine = toPolygon(d.spine);
    if (g.spine.size() >= 2)
        g.spineLine = QLineF(g.spine.first(), g.spine.last());
    const int filled = d.pages.size() == 2 ? 2 : d.pages.empty() ? 0 : 1;
    for (int i = 0; i < filled; ++i) {
        const bs::PageGeometry& page = d.pages[size_t(i)];
        g.outlines[i] = toPolygon(page.outline);
        g.quads[i] = toPolygon(std::vector<cv::Point2f>(page.corners.begin(), page.corners.end()));
        g.outputSizes[i] = QSize(page.outputSize.width, page.outputSize.height);
        for (const auto& edge : page.edges)
            g.boundaries[i].append(toPolygon(edge));
        g.analysisInnerBoundaries[i] = toPolygon(page.analysisInnerEdge);
        g.analysisInnerEdges[i] = page.analysisInnerEdgeIndex;
        g.bounds = i == 0 ? g.outlines[0].boundingRect() : g.bounds.united(g.outlines[1].boundingRect());
    }
    return g;
}

bs::DetectionResult BookScanService::fromQtGeometry(const PageSplitResult& g)
{
    bs::DetectionResult d;
    d.ok = g.valid;
    d.needsReview = g.needsReview;
    d.partial = g.partial;
    d.experimental = g.experimentalPartition;
    d.partitionCandidate = g.partitionCandidate;
    d.boundaryRisk = g.boundaryRisk;
    d.sourceSize = cv::Size(g.sourceSize.width(), g.sourceSize.height());
    d.reason = utf8(g.partitionReason);
    d.method = utf8(g.method);
    d.message = utf8(g.message);
    for (int i = 0; i < 2; ++i) {
        if (i == 1 && g.quads[1].isEmpty())
            break;
        if (g.quads[i].size() != 4) {
            d.ok = false;
            continue;
        }
        bs::PageGeometry page;
        for (int k = 0; k < 4; ++k)
            page.corners[size_t(k)] = cv::Point2f(float(g.quads[i][k].x()), float(g.quads[i][k].y()));
        page.outline = toFloatPoints(g.outlines[i]);
        page.outputSize = cv::Size(g.outputSizes[i].width(), g.outputSizes[i].height());
        for (int k = 0; k < 4 && k < g.boundaries[i].size(); ++k)
            if (!g.boundaries[i][k].isEmpty())
                page.edges[size_t(k)] = toFloatPoints(g.boundaries[i][k]);
        page.analysisInnerEdge = toFloatPoints(g.analysisInnerBoundaries[i]);
        page.analysisInnerEdgeIndex = g.analysisInnerEdges[i];
        d.pages.push_back(std::move(page));
    }
    d.spine = toFloatPoints(g.spine);
    return d;
}

QString BookScanService::pipelineMessage(const bs::ProcessResult& r, const PageSplitResult& geometry)
{
    // Without the model a page is flattened by the text route; only a page
    // given as a plain or geometry-only crop did not complete flattening.
    const bool unflattened = std::any_of(r.pages.begin(), r.pages.end(),
                                         [](const bs::DewarpResult& page) { return !page.surfaceFlattened; });
    if (r.success && r.usedFallback && unflattened)
        return BookScanService::tr("已完成几何校正，曲面展平未完成，请检查结果。");
    if (r.success && geometry.partial)
        return BookScanService::tr("已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。");
    if (r.success && geometry.needsReview)
        return BookScanService::tr("展平完成，请检查页边与书脊附近的内容。");
    if (r.success)
        return BookScanService::tr("书页展平完成");
    if (r.message.find("processing cancelled") != std::string::npos)
        return BookScanService::tr("书页处理已取消，原图已保留。");
    if (r.message.find("time limit exceeded") != std::string::npos)
        return BookScanService::tr("书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。");
    for (const auto& page : r.pages)
        if (page.contentRisk)
            return BookScanService::tr("当前页边可能裁到文字，已保留原图。请向外调整页边后重试。");
    if (r.detection.partial)
        return BookScanService::tr("书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。");
    return BookScanService::tr("书页处理未完成，已保留原图。可检查并手动调整范围后重试。");
}

BookScanService::BookProcessResult BookScanService::processBook(const QImage& photo, PageLayout layout,
                                                                const PageSplitResult* confirmedGeometry,
                                                                std::optional<int> singlePageSide)
{
    return processBookInternal(photo, layout, confirmedGeometry, 0, false, true, false, false, singlePageSide);
}

BookScanService::BookProcessResult BookScanService::processBookAutomatically(const QImage& photo, PageLayout layout,
                                                                             bool bilevel8, bool preserveStamps,
                                                                             bool removeFingers,
                                                                             std::optional<int> singlePageSide)
{
    return processBookInternal(photo, layout, nullptr, 0, true, bilevel8, preserveStamps, removeFingers,
                               singlePageSide);
}

BookScanService::BookProcessResult BookScanService::previewBook(const QImage& photo, const PageSplitResult& geometry,
                                                                int maximumOutputSize)
{
    const int limit = maximumOutputSize > 0 ? std::min(maximumOutputSize, 4096) : 0;
    return processBookInternal(photo, PageLayout(geometry.pageCount), &geometry, limit, false, true, false, false);
}

BookScanService::BookProcessResult BookScanService::processIllustratedBook(const QImage& photo,
                                                                           const PageSplitResult& geometry,
                                                                           bool bilevel8, bool preserveStamps,
                                                                           bool removeFingers)
{
    if (geometry.pageCount != 1 && geometry.pageCount != 2) {
        BookProcessResult result;
        result.message = BookScanService::tr("图文页面请使用双页范围调整，原图已保留。");
        return result;
    }
    if (photo.isNull()) {
        BookProcessResult result;
        result.message = BookScanService::tr("图像为空");
        return result;
    }
    std::unique_lock<std::mutex> lock(m_state->mutex);
    bool modelsMissing = m_state->route != Route::Native;
    BookProcessResult result;
    if (!modelsMissing) {
        ProcessingScope scope(this, 180000);
        result = processAcceptedNative(photo, bilevel8, preserveStamps, &geometry, removeFingers, &modelsMissing);
        if (!modelsMissing)
            return result;
    }
    const char* route = m_state->route == Route::Native ? kClassicalStandIn : kClassicalRoute;
    lock.unlock();
    qCInfo(lcBookScan) << "Book illustrated capture: classical pipeline used," << route;
    result = processBookInternal(photo, PageLayout(geometry.pageCount), &geometry, 0, false, true, false, false);
    result.processingRoute = QString::fromLatin1(route);
    return result;
}

int BookEngineAdapter::processNative(const folica_image* image, const BookNativeRequest& request,
                                     std::unique_ptr<BookNativeSpread>& out, std::string& error)
{
    char buffer[1024] = {};
    folica_bookscan_result* handle = nullptr;
    const char* stamp = request.stampModelPath.empty() ? nullptr : request.stampModelPath.c_str();
    int code;
    if (!request.fingerModelDirectory.empty()) {
        const zv_bookscan_finger_options options{24, 1, request.pictures, request.fingerModelDirectory.c_str()};
        code = zv_bookscan_process_finger_spread_v1(image, request.modelDirectory.c_str(), request.textModelPath.c_str(),
                                                    stamp, request.binaryScale, &options, &handle, buffer,
                                                    sizeof buffer);
    } else if (request.pictures) {
        code = zv_bookscan_process_picture_spread(image, request.modelDirectory.c_str(), request.textModelPath.c_str(),
                                                  stamp, request.binaryScale, request.pictures, &handle, buffer,
                                                  sizeof buffer);
    } else {
        // Neither a picture detector nor given regions: the plain spread run.
        code = zv_bookscan_process_spread(image, request.modelDirectory.c_str(), request.textModelPath.c_str(),
                                          request.binaryScale, &handle, buffer, sizeof buffer);
    }
    error = buffer;
    if (code == 0 && handle) {
        out = std::make_unique<LibraryNativeSpread>(handle);
        return 0;
    }
    if (handle)
        folica_bookscan_release(handle);
    return code == 0 ? 3 : code;
}

namespace {

const char* const kNativeMethod = "native-gcs-v5-v3";
QString modelsUnavailable() { return BookScanService::tr("书扫模型不可用，原图已保留。"); }
QString unreadablePhoto() { return BookScanService::tr("无法读取书页图像，原图已保留。"); }
QString nativeRejected() { return BookScanService::tr("书页处理未通过，原图已保留。请检查书页范围或版式。"); }

QJsonObject stampReport(const bs::detail::StampDetection& stamps)
{
    QJsonArray detected;
    for (const auto& region : stamps.regions) {
        QJsonObject o;
        o.insert(QStringLiteral("x"), region.box.x);
        o.insert(QStringLiteral("y"), region.box.y);
        o.insert(QStringLiteral("width"), region.box.width);
        o.insert(QStringLiteral("height"), region.box.height);
        o.insert(QStringLiteral("confidence"), double(region.confidence));
        o.insert(QStringLiteral("source_confidence"), double(region.sourceConfidence));
        o.insert(QStringLiteral("enhanced"), region.enhanced);
        detected.append(o);
    }
    QJsonObject report;
    report.insert(QStringLiteral("detected_stamps"), detected);
    report.insert(QStringLiteral("stamp_detection_ms"), stamps.elapsedMs);
    return report;
}

// A deep Grayscale8 copy of an 8-bit mask; null for an empty one.
QImage maskImage(const cv::Mat& mask) { return mask.empty() ? QImage() : grey(mask); }

} // namespace

BookScanService::BookProcessResult BookScanService::processAcceptedNative(const QImage& photo, bool bilevel8,
                                                                          bool preserveStamps,
                                                                          const PageSplitResult* geometry,
                                                                          bool removeFingers, bool* modelsMissing)
{
    BookProcessResult result;
    result.automaticProcessingRequested = true;
    result.nativePipeline = true;
    QElapsedTimer timer;
    timer.start();
    *modelsMissing = false;

    const QDir models(m_state->modelDirectory);
    const QString textModel = models.filePath(QStringLiteral("bookscan_ctc.onnx"));
    const QString fingerFolder = models.filePath(QStringLiteral("finger-removal"));
    if (m_state->modelDirectory.isEmpty() || !QFileInfo(textModel).isFile()) {
        *modelsMissing = true;
        result.message = modelsUnavailable();
        return result;
    }
    // Only the recogniser is required: a stage whose own model is missing is
    // skipped with a note, and the capture goes on.
    QStringList skipped;
    if (removeFingers) {
        for (const char* name : {"finger-research.onnx", "mobile_sam.encoder.onnx", "mobile_sam.decoder.onnx"})
            removeFingers = removeFingers && QFileInfo(QDir(fingerFolder).filePath(QString::fromLatin1(name))).isFile();
        if (!removeFingers)
            skipped << QStringLiteral("Finger removal skipped: no finger removal model is installed.");
    }

    const QImage rgb = photo.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull() || qint64(rgb.bytesPerLine()) * rgb.height() > qint64(INT_MAX)) {
        result.message = unreadablePhoto();
        return result;
    }
    const folica_image_view view{rgb.constBits(), qint64(rgb.bytesPerLine()) * rgb.height(), rgb.bytesPerLine(),
                                 rgb.width(), rgb.height(), FOLICA_PIXEL_RGB};
    const FolicaImageRef image = FolicaImageRef::fromView(view);
    if (image.isNull()) {
        result.message = unreadablePhoto();
        return result;
    }

    emit processingProgress(BookScanService::tr("正在检测并展平书页…"));
    const QString stampModel = bookscan_detail::stampModelPath();
    const bool stampModelPresent = QFileInfo(stampModel).isFile();
    if (!stampModelPresent) {
        if (preserveStamps || removeFingers)
            skipped << QStringLiteral("Stamp detection skipped: no stamp model is installed.");
        preserveStamps = false;
        removeFingers = false;
    }

    bs::detail::PictureOptions pictures;
    pictures.modelPath = utf8(stampModel);
    bs::DetectionResult confirmed;
    if (geometry) {
        confirmed = fromQtGeometry(*geometry);
        pictures.geometry = &confirmed;
        // Without the detector model, regions the user did not give are none.
        pictures.regionsGiven = geometry->pictureRegionsKnown || !stampModelPresent;
        for (const QPolygonF& region : geometry->pictureRegions)
            pictures.regions.push_back(toFloatPoints(region));
    }

    BookNativeRequest request;
    request.modelDirectory = utf8(m_state->modelDirectory);
    request.textModelPath = utf8(textModel);
    request.binaryScale = bilevel8 ? 8 : 0;
    request.pictures = geometry || stampModelPresent ? &pictures : nullptr;
    if (removeFingers) {
        request.stampModelPath = utf8(stampModel);
        request.fingerModelDirectory = utf8(fingerFolder);
    } else if (preserveStamps) {
        request.stampModelPath = utf8(stampModel);
    }
    std::unique_ptr<BookNativeSpread> spread;
    std::string error;
    const int code = m_state->engine->processNative(image.get(), request, spread, error);
    result.elapsedMs = double(timer.elapsed());

    if (removeFingers && spread) {
        const size_t length = spread->fingerDiagnostics(nullptr, 0);
        if (length >= 1 && length <= 1048575) {
            QByteArray text(qsizetype(length), '\0');
            spread->fingerDiagnostics(text.data(), length);
            text.chop(1);
            result.fingerRemoval = QJsonDocument::fromJson(text).object();
        }
        qCInfo(lcBookScan).noquote() << "Book finger removal:"
                                     << QString::fromUtf8(QJsonDocument(result.fingerRemoval).toJson(QJsonDocument::Compact));
    }

    if (code != 0 || !spread) {
        if (code == 4)
            result.message = m_state->cancelRequested.load() & 1 ? BookScanService::tr("书页处理已取消，原图已保留。")
                                                                  : BookScanService::tr("书页处理超时，原图已保留。");
        else
            result.message = nativeRejected();
        qCInfo(lcBookScan).noquote() << "FOLICA book scan:" << code << text(error) << "elapsed ms:" << result.elapsedMs;
        return result;
    }

    // Geometry as the run saw it.
    const zv_bookscan_detection detection = spread->detection();
    PageSplitResult& g = result.geometry;
    g.sourceSize = photo.size();
    const bool onePage = geometry && geometry->pageCount == 1;
    g.pageCount = onePage ? 1 : 2;
    g.valid = detection.ok != 0;
    g.needsReview = detection.needsReview != 0;
    g.partial = detection.partial != 0;
    g.method = QString::fromLatin1(kNativeMethod) + QLatin1Char('/') + QString::fromUtf8(detection.method ? detection.method : "");
    g.message = QString::fromUtf8(detection.message ? detection.message : "");
    for (const QString& note : skipped)
        g.message = g.message.isEmpty() ? note : g.message + QLatin1Char(' ') + note;
    g.spine = spread->curve(0, FOLICA_BOOKSCAN_CURVE_SPINE);
    QString pageMessages[2];
    zv_bookscan_page_info infos[2] = {};
    for (int p = 0; p < g.pageCount; ++p) {
        infos[p] = spread->pageInfo(p);
        pageMessages[p] = QString::fromUtf8(infos[p].message ? infos[p].message : "");
        g.outlines[p] = spread->curve(p, FOLICA_BOOKSCAN_CURVE_OUTLINE);
        for (int k = 0; k < 4; ++k)
            g.quads[p].append(QPointF(infos[p].corners[2 * k], infos[p].corners[2 * k + 1]));
        for (folica_bookscan_curve kind = FOLICA_BOOKSCAN_CURVE_TOP; kind <= FOLICA_BOOKSCAN_CURVE_LEFT; ++kind)
            g.boundaries[p].append(spread->curve(p, kind));
        g.outputSizes[p] = QSize(infos[p].outputSize.width, infos[p].outputSize.height);
    }

    bool accepted = g.valid && infos[0].hasImage != 0 && (onePage || infos[1].hasImage != 0);
    for (int p = 0; accepted && p < g.pageCount; ++p) {
        const QImage page = spread->image(p, ZV_BOOKSCAN_IMAGE_PAGE);
        const QImage coverage = spread->image(p, ZV_BOOKSCAN_IMAGE_COVERAGE);
        const QImage tone = spread->image(p, ZV_BOOKSCAN_IMAGE_TONE);
        const QImage bilevel = bilevel8 ? spread->image(p, ZV_BOOKSCAN_IMAGE_BINARY) : QImage();
        // Every later effect samples these rasters pixel for pixel against
        // the page, so a size mismatch would misplace ink: refuse the run.
        if (page.isNull() || coverage.size() != page.size() || tone.size() != page.size()
            || (bilevel8
                && (bilevel.isNull() || bilevel.depth() != 1 || bilevel.size() != page.size() * 8))) {
            accepted = false;
            break;
        }
        result.pages.append(page);

        cv::Mat cells;
        int column = 0;
        if (spread->outerPaperCells(p, cells, column) && !cells.empty() && cells.type() == CV_8UC1) {
            QImage cellImage = grey(cells);
            cellImage.setOffset(QPoint(column, 0));
            result.outerPaperCells.append(cellImage);
        } else {
            result.outerPaperCells.append(QImage());
        }

        cv::Mat support;
        std::vector<std::vector<cv::Point2f>> regions;
        if (!spread->pictureSupport(p, support, regions) || (!support.empty() && support.type() != CV_8UC1)) {
            accepted = false;
            break;
        }
        result.pictureSupport.append(maskImage(support));
        if (p == 0) {
            g.pictureRegionsKnown = true;
            g.pictureRegionsManual = geometry ? geometry->pictureRegionsManual : false;
            for (const auto& region : regions)
                g.pictureRegions.append(toPolygon(region));
            g.automaticPictureRegions = geometry ? geometry->automaticPictureRegions : g.pictureRegions;
        }
        result.coverageMaps.append(coverage);

        if (preserveStamps) {
            bs::detail::StampDetection stamps;
            if (!spread->stampSupport(p, stamps) || stamps.support.type() != CV_8UC1
                || stamps.support.cols != page.width() || stamps.support.rows != page.height()) {
                accepted = false;
                break;
            }
            result.stampSupport.append(grey(stamps.support));
            result.stampReports.append(stampReport(stamps));
        }

        result.tonePages.append(tone);
        result.bilevelPages.append(bilevel);
        result.creaseMasks.append(QImage());
        result.gridDocuments.append(QByteArray());

        BookProcessResult::PageQuality q;
        q.boundaryConstrained = true;
        q.contentRisk = false;
        q.invalidFraction = 0.0;
        q.sourceContentLossFraction = std::numeric_limits<double>::quiet_NaN();
        q.minJacobian = infos[p].minimumJacobian;
        q.priorWeight = 0.0;
        q.message = bilevel8
            ? QStringLiteral("native-gcs-v5-v3; accepted-tone; faithful-dots8; final-source-ink-loss-unmeasured")
            : QStringLiteral("native-gcs-v5-v3; accepted-tone; binary-omitted; final-source-ink-loss-unmeasured");
        if (pageMessages[p].startsWith(QLatin1String("gcs-picture-boundary-v2")))
            q.message += QStringLiteral("; ") + pageMessages[p];
        result.qualities.append(q);

        PageCorrectionInfo c;
        c.applied = c.alignedRows = infos[p].textRows > 0;
        c.textRows = infos[p].textRows;
        c.validationRows = 0;
        c.reason = QString::fromLatin1(kNativeMethod);
        result.corrections.append(c);
    }

    if (accepted) {
        result.success = true;
        for (const PageCorrectionInfo& c : result.corrections)
            result.usedTextRefinement = result.usedTextRefinement || c.applied;
        result.message = BookScanService::tr("书页展平完成");
        if (!g.pictureRegions.isEmpty()) {
            g.needsReview = true;
            result.message = BookScanService::tr("书页展平完成，请检查图片区域与周围文字。");
        }
    } else {
        result.success = false;
        result.pages.clear();
        result.coverageMaps.clear();
        result.outerPaperCells.clear();
        result.stampSupport.clear();
        result.stampReports.clear();
        result.pictureSupport.clear();
        result.tonePages.clear();
        result.bilevelPages.clear();
        result.creaseMasks.clear();
        result.gridDocuments.clear();
        result.qualities.clear();
        result.corrections.clear();
        result.message = nativeRejected();
    }
    result.elapsedMs = double(timer.elapsed());
    qCInfo(lcBookScan).noquote() << "FOLICA book scan: native-gcs-v5-v3" << "success=" + QString(flag(result.success))
                                 << "elapsed ms:" << result.elapsedMs << pageMessages[0] << pageMessages[1];
    return result;
}

BookScanService::BookProcessResult BookScanService::processBookInternal(const QImage& photo, PageLayout layout,
                                                                        const PageSplitResult* geometry,
                                                                        int outputSizeLimit, bool automatic,
                                                                        bool bilevel8, bool preserveStamps,
                                                                        bool removeFingers,
                                                                        std::optional<int> singlePageSide)
{
    if (photo.isNull()) {
        BookProcessResult result;
        result.automaticProcessingRequested = automatic;
        result.message = BookScanService::tr("图像为空");
        return result;
    }
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (automatic && !geometry && outputSizeLimit == 0 && (layout == Automatic || layout == TwoPageSpread)) {
        if (m_state->route == Route::Native) {
            bool modelsMissing = false;
            BookProcessResult native;
            {
                ProcessingScope scope(this, 180000);
                native = processAcceptedNative(photo, bilevel8, preserveStamps, nullptr, removeFingers, &modelsMissing);
            }
            if (!modelsMissing)
                return native;
        }
        // The classical pipeline (detection, split, surface rectification,
        // cleanup) gives flat pages without models; finger removal and stamp
        // preservation are skipped. Chosen, or standing in for the native
        // route whose recogniser is missing.
        const char* route = m_state->route == Route::Native ? kClassicalStandIn : kClassicalRoute;
        qCInfo(lcBookScan) << "Book capture: classical pipeline used," << route;
        BookProcessResult result = runPipeline(photo, layout, nullptr, 0, true, singlePageSide);
        result.processingRoute = QString::fromLatin1(route);
        return result;
    }
    return runPipeline(photo, layout, geometry, outputSizeLimit, automatic, singlePageSide);
}

BookScanService::BookProcessResult BookScanService::runPipeline(const QImage& photo, PageLayout layout,
                                                                const PageSplitResult* geometry, int outputSizeLimit,
                                                                bool automatic, std::optional<int> singlePageSide)
{
    ProcessingScope scope(this, 120000);
    BookProcessResult result;
    result.automaticProcessingRequested = automatic;
    try {
        bs::DetectionResult confirmed;
        if (geometry)
            confirmed = fromQtGeometry(*geometry);
        bs::PipelineConfig config;
        int slot;
        bs::Layout engineLayout;
        if (layout == SinglePage && !geometry) {
            slot = m_state->singlePagePipeline(false, config);
            engineLayout = bs::Layout::SinglePage;
        } else {
            slot = m_state->pipeline(false, geometry != nullptr, outputSizeLimit, automatic, config);
            engineLayout = layout == TwoPageSpread ? bs::Layout::Spread
                : layout == Automatic             ? bs::Layout::Automatic
                                                  : bs::Layout::SinglePage;
        }
        bs::ProcessResult r = m_state->run(slot, config, photo, engineLayout, geometry ? &confirmed : nullptr,
                                           singlePageSide);
        if (layout == Automatic && automatic && !r.success && !r.detection.ok && r.detection.method == kPartitionMethod) {
            bs::PipelineConfig single;
            const int singleSlot = m_state->singlePagePipeline(false, single);
            bs::ProcessResult retry
                = m_state->run(singleSlot, single, photo, bs::Layout::DominantPage, nullptr, std::nullopt);
            qCInfo(lcBookScan).noquote() << "Book dominant-page retry:" << flag(retry.success) << text(retry.message);
            if (retry.success)
                r = std::move(retry);
        }
        result.geometry = toQtGeometry(r.detection);
        if (m_state->experimentalPartition && (geometry || r.detection.experimental)) {
            result.geometry.needsReview = true;
            result.geometry.experimentalPartition = true;
        }
        result.success = r.success;
        result.usedFallback = r.usedFallback;
        result.elapsedMs = r.elapsedMs;
        result.usedNeuralDewarp = !r.pages.empty();
        const QSize source(photo.size());
        int number = 0;
        for (const bs::DewarpResult& page : r.pages) {
            ++number;
            result.pages.append(fromBgr(page.image));
            if (!page.coverage.empty()) {
                cv::Mat cover8;
                page.coverage.convertTo(cover8, CV_8U, 255.0);
                result.coverageMaps.append(grey(cover8));
                if (page.image.type() == CV_8UC3
                    && page.geometryNote.find("verified crease sampled from adjacent ink-free paper") != std::string::npos) {
                    cv::Mat notWhite;
                    cv::inRange(page.image, cv::Scalar(255, 255, 255), cv::Scalar(255, 255, 255), notWhite);
                    cv::bitwise_not(notWhite, notWhite);
                    cv::Mat zero = page.coverage == 0;
                    cv::Mat mask;
                    cv::bitwise_and(zero, notWhite, mask);
                    result.creaseMasks.append(grey(mask));
                } else {
                    result.creaseMasks.append(QImage());
                }
            } else {
                result.coverageMaps.append(QImage());
                result.creaseMasks.append(QImage());
            }
            result.gridDocuments.append(page.grid.empty() ? QByteArray()
                                                          : gridDocument(page.grid, page.usedModel, source));
            BookProcessResult::PageQuality q;
            q.boundaryConstrained = page.geometryValidated;
            q.contentRisk = page.contentRisk;
            q.invalidFraction = page.invalidFraction;
            q.sourceContentLossFraction = page.excludedInkFraction;
            q.minJacobian = page.gridMetrics[0];
            q.priorWeight = page.gridMetrics[1];
            q.message = text(page.geometryNote);
            result.qualities.append(q);
            result.usedNeuralDewarp = result.usedNeuralDewarp && page.usedModel;
            const auto& t = page.textRefinement;
            result.usedTextRefinement = result.usedTextRefinement || t.applied;
            PageCorrectionInfo c;
            c.applied = t.applied;
            c.alignedRows = t.applied && t.alignmentModel;
            c.textRows = t.rows;
            c.validationRows = t.rows2;
            c.reason = text(t.note);
            c.localApplied = t.localApplied;
            c.localCorrectedRows = t.correctedRows;
            c.localProtectedShortRows = t.protectedShortRows;
            c.localWithheldPoints = t.withheldPoints;
            c.localValidationMode = text(t.status);
            result.corrections.append(c);
            qCInfo(lcBookScan).noquote().nospace()
                << "Book page correction: " << number << " applied=" << flag(c.applied)
                << " alignedRows=" << flag(t.alignmentModel) << " textRows=" << c.textRows
                << " localApplied=" << flag(c.localApplied) << " localCorrectedRows=" << c.localCorrectedRows
                << " localProtectedShortRows=" << c.localProtectedShortRows
                << " localWithheldPoints=" << c.localWithheldPoints << " localValidationMode=" << c.localValidationMode
                << " reason=" << c.reason;
        }
        qCInfo(lcBookScan).noquote() << "Book processing:" << text(r.message) << "detector:" << result.geometry.method
                                     << "elapsed ms:" << result.elapsedMs
                                     << "experimental=" + QString(flag(m_state->experimentalPartition))
                                     << "modeldir=" + m_state->modelDirectory
                                     << "manualConfirmed=" + QString(flag(geometry != nullptr));
        result.message = pipelineMessage(r, result.geometry);
    } catch (const std::exception& e) {
        qCWarning(lcBookScan) << "Book processing error:" << e.what();
        result.success = false;
        result.usedFallback = true;
        result.pages = {photo};
        result.message = BookScanService::tr("书页处理失败，已保留原图。");
    }
    return result;
}

QImage BookScanService::dewarpPage(const QImage& page, const DewarpConfig&)
{
    if (page.isNull())
        return page;
    PageSplitResult g;
    const qreal w = page.width() - 1, h = page.height() - 1;
    g.pageCount = 1;
    g.valid = true;
    g.outlines[0] = QPolygonF({QPointF(0, 0), QPointF(w, 0), QPointF(w, h), QPointF(0, h)});
    g.sourceSize = page.size();
    g.outputSizes[0] = page.size();
    g.method = QStringLiteral("provided_page");
    const BookProcessResult r = processBookInternal(page, SinglePage, &g, 0, false, true, false, false);
    return r.pages.isEmpty() ? page : r.pages.first();
}

bool BookScanService::isPageBlank(const QImage& image)
{
    if (image.isNull())
        return true;
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    const int rowStep = std::max(1, g.height() / 100);
    const int colStep = std::max(1, g.width() / 100);
    qint64 samples = 0, dark = 0;
    for (int y = 0; y < g.height(); y += rowStep) {
        const uchar* row = g.constScanLine(y);
        for (int x = 0; x < g.width(); x += colStep) {
            ++samples;
            dark += row[x] < 200 ? 1 : 0;
        }
    }
    return samples == 0 || double(dark) / double(samples) < 0.02;
}

// ---- page detection and saved geometry --------------------------------------

namespace {

using PictureRegions = std::vector<std::vector<cv::Point2f>>;

void appendRegions(QList<QPolygonF>& target, const PictureRegions& regions)
{
    for (const auto& region : regions)
        target.append(toPolygon(region));
}

} // namespace

BookScanService::PageSplitResult BookScanService::detectPages(const QImage& photo, PageLayout layout, bool preview)
{
    if (photo.isNull())
        return {};
    std::lock_guard<std::mutex> lock(m_state->mutex);
    try {
        const bool single = layout == SinglePage;
        const bs::Layout engineLayout = layout == Automatic ? bs::Layout::Automatic
            : layout == TwoPageSpread                       ? bs::Layout::Spread
                                                            : bs::Layout::SinglePage;
        bs::PipelineConfig config;
        const int slot = m_state->detectionPipeline(preview, single, config);
        const cv::Mat bgr = toBgr(photo);
        bs::DetectionResult detection = m_state->engine->detect(config, slot, bgr, engineLayout);
        if (layout == Automatic && !detection.ok && detection.method == kPartitionMethod) {
            // A failed experimental partition often still holds one dominant
            // page; the single-page pipeline can find it.
            bs::PipelineConfig dominantConfig;
            const int dominantSlot = m_state->detectionPipeline(preview, true, dominantConfig);
            bs::DetectionResult retry
                = m_state->engine->detect(dominantConfig, dominantSlot, bgr, bs::Layout::DominantPage);
            if (retry.ok)
                detection = std::move(retry);
        }

        const std::string model = utf8(bookscan_detail::stampModelPath());
        PictureRegions regions;
        char message[512] = {};
        const int checked = zv_bookscan_refine_picture_geometry(&bgr, model.c_str(), preview ? 1 : 0, &detection,
                                                                &regions, message, sizeof message);
        if (checked < 0 && !preview)
            qCWarning(lcBookScan).noquote() << "Book picture boundary check:" << QString::fromUtf8(message);

        if (!preview && detection.ok && detection.pages.size() == 2 && !detection.pages[0].analysisInnerEdge.empty()
            && !detection.pages[1].analysisInnerEdge.empty()) {
            QElapsedTimer clock;
            clock.start();
            std::string reason;
            if (!m_state->engine->preflightAutomaticGutter(config, slot, bgr, detection, reason)) {
                detection.ok = false;
                detection.needsReview = true;
                detection.boundaryRisk = true;
                detection.message += " " + reason;
            }
            qCInfo(lcBookScan).noquote() << "Book frozen-frame automatic gutter preflight: elapsedMs="
                                                + QString::number(clock.elapsed()) + " valid=" + flag(detection.ok)
                                                + " reason=\"" + text(reason) + "\"";
        }

        PageSplitResult geometry = toQtGeometry(detection);
        if (checked > 0) {
            // Known with an empty list means the photo has no pictures.
            geometry.pictureRegionsKnown = true;
            appendRegions(geometry.pictureRegions, regions);
            geometry.automaticPictureRegions = geometry.pictureRegions;
        }
        return geometry;
    } catch (const std::exception& e) {
        PageSplitResult failed;
        failed.sourceSize = photo.size();
        failed.message = QString::fromUtf8(e.what());
        return failed;
    }
}

BookScanService::PageSplitResult BookScanService::prepareGeometry(const QImage& photo, const PageSplitResult& saved,
                                                                  bool refinePictures) const
{
    if (photo.isNull() || photo.size() != saved.sourceSize)
        return saved;
    try {
        bs::DetectionResult detection = fromQtGeometry(saved);
        const cv::Mat bgr = toBgr(photo);
        if (refinePictures && !saved.pictureRegionsManual && !saved.pictureRegions.isEmpty()) {
            PictureRegions regions;
            for (const QPolygonF& region : saved.pictureRegions)
                regions.push_back(toFloatPoints(region));
            char message[512] = {};
            if (zv_bookscan_refine_picture_geometry(&bgr, nullptr, 0, &detection, &regions, message, sizeof message) < 0)
                qCWarning(lcBookScan).noquote() << "Saved book picture boundary check:" << QString::fromUtf8(message);
        }
        std::string reason;
        if (bs::BookPipeline::preparePageGeometry(bgr, detection, reason)) {
            PageSplitResult fitted = toQtGeometry(detection);
            fitted.automaticPictureRegions = saved.automaticPictureRegions;
            fitted.pictureRegions = saved.pictureRegions;
            fitted.pictureRegionsKnown = saved.pictureRegionsKnown;
            fitted.pictureRegionsManual = saved.pictureRegionsManual;
            return fitted;
        }
        qCWarning(lcBookScan) << "Saved book geometry fit:" << text(reason);
    } catch (const std::exception& e) {
        qCWarning(lcBookScan).noquote() << "Saved book geometry fit:" << QString::fromUtf8(e.what());
    }
    PageSplitResult kept = saved;
    kept.needsReview = true;
    kept.boundaryRisk = true;
    return kept;
}

void BookScanService::detectPictureRegions(const QImage& photo, PageSplitResult& geometry)
{
    if (photo.isNull() || geometry.pictureRegionsKnown)
        return;
    std::lock_guard<std::mutex> lock(m_state->mutex);
    ProcessingScope scope(this, 120000);
    const cv::Mat bgr = toBgr(photo);
    const std::string model = utf8(bookscan_detail::stampModelPath());
    PictureRegions regions;
    char message[512] = {};
    if (zv_bookscan_detect_pictures(&bgr, model.c_str(), &regions, message, sizeof message) != 1) {
        // Left unknown, so a later call tries again.
        qCWarning(lcBookScan).noquote() << "Book picture detection failed:" << QString::fromUtf8(message);
        return;
    }
    geometry.pictureRegions.clear();
    geometry.pictureRegionsKnown = true;
    appendRegions(geometry.pictureRegions, regions);
    geometry.automaticPictureRegions = geometry.pictureRegions;
}

BookScanService::SinglePageChoice BookScanService::selectSinglePage(const PageSplitResult& geometry,
                                                                    int requestedSide)
{
    bs::SinglePageSelectionInput input;
    input.valid = geometry.valid;
    input.imageSize = cv::Size(geometry.sourceSize.width(), geometry.sourceSize.height());
    input.pageCount = geometry.pageCount == 2 ? 2 : 1;
    input.method = utf8(geometry.method);
    for (int i = 0; i < input.pageCount; ++i) {
        const QPolygonF& polygon = geometry.quads[i].size() >= 3 ? geometry.quads[i] : geometry.outlines[i];
        for (const QPointF& p : polygon)
            input.outlines[size_t(i)].emplace_back(p.x(), p.y());
    }
    bs::SinglePageSelectionOutput output; // page -1, side -1, "invalid-geometry", scores 0
    zv_bookscan_select_single_page(&input, requestedSide, &output);
    SinglePageChoice choice;
    choice.page = output.page;
    choice.side = output.side;
    choice.reason = QString::fromLatin1(output.reason ? output.reason : "");
    choice.leftScore = output.leftScore;
    choice.rightScore = output.rightScore;
    return choice;
}

QImage BookScanService::extractLeftPage(const QImage& photo, const PageSplitResult& geometry) const
{
    return extractQuad(photo, geometry, 0);
}

QImage BookScanService::extractRightPage(const QImage& photo, const PageSplitResult& geometry) const
{
    return extractQuad(photo, geometry, 1);
}

QImage BookScanService::extractMainPage(const QImage& photo, const PageSplitResult& geometry) const
{
    return extractQuad(photo, geometry, 0);
}

QImage BookScanService::extractQuad(const QImage& photo, const PageSplitResult& geometry, int page)
{
    if (photo.isNull() || !geometry.valid || photo.size() != geometry.sourceSize
        || (geometry.experimentalPartition && geometry.needsReview))
        return {};
    try {
        const bs::DetectionResult detection = fromQtGeometry(geometry);
        std::string message;
        if (!bs::BookPipeline::validateGeometry(detection, cv::Size(photo.width(), photo.height()), message)
            || page < 0 || size_t(page) >= detection.pages.size())
            return {};
        const bs::PageGeometry& quad = detection.pages[size_t(page)];
        double w = quad.outputSize.width, h = quad.outputSize.height;
        constexpr double kMaximumPixels = 12000000.0;
        if (w * h > kMaximumPixels) {
            const double scale = std::sqrt(kMaximumPixels / (w * h));
            w = std::max(2.0, std::trunc(w * scale));
            h = std::max(2.0, std::trunc(h * scale));
        }
        if (w < 1 || h < 1)
            return {};
        const cv::Point2f target[4] = {{0.f, 0.f}, {float(w - 1), 0.f}, {float(w - 1), float(h - 1)}, {0.f, float(h - 1)}};
        const cv::Point2f source[4] = {quad.corners[0], quad.corners[1], quad.corners[2], quad.corners[3]};
        cv::Mat warped;
        cv::warpPerspective(toBgr(photo), warped, cv::getPerspectiveTransform(source, target), cv::Size(int(w), int(h)),
                            cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255, 255, 255));
        return fromBgr(warped);
    } catch (const std::exception& e) {
        qCWarning(lcBookScan).noquote() << "Book page extraction:" << QString::fromUtf8(e.what());
        return {};
    }
}
