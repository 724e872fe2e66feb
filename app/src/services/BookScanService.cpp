#include "services/BookScanService.h"

#include "services/BookStampModel.h"

#include "folica/folica_effects.h"
#include "varnel/bookscan/book_pipeline.h"
#include "varnel/bookscan/book_records.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <opencv2/core/persistence.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <mutex>

Q_LOGGING_CATEGORY(lcBookScan, "src/services/BookScanService")

namespace bs = varnel::bookscan;

namespace {

const char* const kPartitionMethod = "onnx-paper-spine-partition-experimental";
const char* const kClassicalRoute = "classical-native-models-unavailable";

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
                              const bs::DetectionResult* geometry) override
    {
        auto& p = m_slots.at(size_t(slot));
        if (!p)
            p = std::make_unique<bs::BookPipeline>(config);
        return p->process(toBgr(photo), layout, geometry);
    }
    void reset() override
    {
        for (auto it = m_slots.rbegin(); it != m_slots.rend(); ++it)
            it->reset();
    }

private:
    std::array<std::unique_ptr<bs::BookPipeline>, 7> m_slots;
};

enum Slot { Standard, AutomaticSlot, Preview, Manual, OutputLimited, Single, SinglePreview };

} // namespace

struct BookScanService::NativeState {
    mutable std::mutex mutex;
    QString modelDirectory;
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
                          const bs::DetectionResult* geometry)
    {
        // An output-limited slot whose limit changed must be rebuilt.
        if (!built[size_t(slot)] && slot == OutputLimited)
            engine->reset();
        built[size_t(slot)] = true;
        return engine->process(config, slot, photo, layout, geometry);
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
        const QDir appDir(QCoreApplication::applicationDirPath());
        for (const QString& candidate : {QStringLiteral("bookscan-models"), QStringLiteral("../Resources/bookscan-models")}) {
            const QDir dir(appDir.filePath(candidate));
            if (QFileInfo::exists(dir.filePath(QStringLiteral("uvdoc_grid.onnx")))) {
                m_state->modelDirectory = dir.absolutePath();
                break;
            }
        }
    }
    qCInfo(lcBookScan) << "Book processing backend: FOLICA / offline CPU";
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
        return QStringLiteral("正在精修文字行，请稍候…");
    if (stage == QLatin1String("gutter-retarget"))
        return QStringLiteral("正在校正书脊与页边…");
    if (stage == QLatin1String("final-sampling"))
        return QStringLiteral("正在生成展平图片…");
    if (stage == QLatin1String("book-binarization"))
        return QStringLiteral("正在生成黑白二值化图片…");
    if (stage == QLatin1String("uvdoc-inference") || stage == QLatin1String("gcs-surface"))
        return QStringLiteral("正在进行书页曲面展平…");
    if (stage == QLatin1String("text-geometry"))
        return QStringLiteral("正在校正文字行…");
    if (stage.startsWith(QLatin1String("finger-")))
        return QStringLiteral("正在检查并修复压页手指…");
    return QStringLiteral("正在分析书页范围…");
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
    if (r.success && r.usedFallback)
        return QStringLiteral("已完成几何校正，曲面展平未完成，请检查结果。");
    if (r.success && geometry.partial)
        return QStringLiteral("已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。");
    if (r.success && geometry.needsReview)
        return QStringLiteral("展平完成，请检查页边与书脊附近的内容。");
    if (r.success)
        return QStringLiteral("书页展平完成");
    if (r.message.find("processing cancelled") != std::string::npos)
        return QStringLiteral("书页处理已取消，原图已保留。");
    if (r.message.find("time limit exceeded") != std::string::npos)
        return QStringLiteral("书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。");
    for (const auto& page : r.pages)
        if (page.contentRisk)
            return QStringLiteral("当前页边可能裁到文字，已保留原图。请向外调整页边后重试。");
    if (r.detection.partial)
        return QStringLiteral("书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。");
    return QStringLiteral("书页处理未完成，已保留原图。可检查并手动调整范围后重试。");
}

BookScanService::BookProcessResult BookScanService::processBook(const QImage& photo, PageLayout layout,
                                                                const PageSplitResult* confirmedGeometry)
{
    return processBookInternal(photo, layout, confirmedGeometry, 0, false, true, false, false);
}

BookScanService::BookProcessResult BookScanService::processBookAutomatically(const QImage& photo, PageLayout layout,
                                                                             bool bilevel8, bool preserveStamps,
                                                                             bool removeFingers)
{
    return processBookInternal(photo, layout, nullptr, 0, true, bilevel8, preserveStamps, removeFingers);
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
        result.message = QStringLiteral("图文页面请使用双页范围调整，原图已保留。");
        return result;
    }
    if (photo.isNull()) {
        BookProcessResult result;
        result.message = QStringLiteral("图像为空");
        return result;
    }
    std::unique_lock<std::mutex> lock(m_state->mutex);
    bool modelsMissing = false;
    BookProcessResult result;
    {
        ProcessingScope scope(this, 180000);
        result = processAcceptedNative(photo, bilevel8, preserveStamps, &geometry, removeFingers, &modelsMissing);
    }
    if (modelsMissing) {
        lock.unlock();
        qCInfo(lcBookScan) << "Book native models unavailable; classical pipeline used";
        result = processBookInternal(photo, PageLayout(geometry.pageCount), &geometry, 0, false, true, false, false);
        result.processingRoute = QString::fromLatin1(kClassicalRoute);
    }
    return result;
}

BookScanService::BookProcessResult BookScanService::processAcceptedNative(const QImage& photo, bool bilevel8,
                                                                          bool preserveStamps,
                                                                          const PageSplitResult* geometry,
                                                                          bool removeFingers, bool* modelsMissing)
{
    Q_UNUSED(photo);
    Q_UNUSED(bilevel8);
    Q_UNUSED(geometry);
    BookProcessResult result;
    result.automaticProcessingRequested = true;
    result.nativePipeline = true;
    const QDir models(m_state->modelDirectory);
    bool ready = !m_state->modelDirectory.isEmpty()
        && QFileInfo(models.filePath(QStringLiteral("bookscan_ctc.onnx"))).isFile();
    if (ready && removeFingers) {
        const QDir finger(models.filePath(QStringLiteral("finger-removal")));
        for (const char* name : {"finger-research.onnx", "mobile_sam.encoder.onnx", "mobile_sam.decoder.onnx"})
            ready = ready && QFileInfo(finger.filePath(QString::fromLatin1(name))).isFile();
    }
    if (ready && (preserveStamps || removeFingers))
        ready = QFileInfo(bookscan_detail::stampModelPath()).isFile();
    // The native spread read-back is not wired in this build: every run that
    // would take it goes through the pipeline instead, models or not.
    *modelsMissing = true;
    result.message = QStringLiteral("书扫模型不可用，原图已保留。");
    if (ready)
        qCInfo(lcBookScan) << "Book native spread run not available; pipeline used";
    return result;
}

BookScanService::BookProcessResult BookScanService::processBookInternal(const QImage& photo, PageLayout layout,
                                                                        const PageSplitResult* geometry,
                                                                        int outputSizeLimit, bool automatic,
                                                                        bool bilevel8, bool preserveStamps,
                                                                        bool removeFingers)
{
    if (photo.isNull()) {
        BookProcessResult result;
        result.automaticProcessingRequested = automatic;
        result.message = QStringLiteral("图像为空");
        return result;
    }
    std::unique_lock<std::mutex> lock(m_state->mutex);
    if (automatic && !geometry && outputSizeLimit == 0 && (layout == Automatic || layout == TwoPageSpread)) {
        bool modelsMissing = false;
        BookProcessResult native;
        {
            ProcessingScope scope(this, 180000);
            native = processAcceptedNative(photo, bilevel8, preserveStamps, nullptr, removeFingers, &modelsMissing);
        }
        if (!modelsMissing)
            return native;
        // Without the native models a capture must still give flat pages: the
        // classical pipeline (detection, split, surface rectification, cleanup)
        // stands in; finger removal and stamp preservation are skipped.
        qCInfo(lcBookScan) << "Book native models unavailable; classical pipeline used";
        BookProcessResult result = runPipeline(photo, layout, nullptr, 0, true);
        result.processingRoute = QString::fromLatin1(kClassicalRoute);
        return result;
    }
    return runPipeline(photo, layout, geometry, outputSizeLimit, automatic);
}

BookScanService::BookProcessResult BookScanService::runPipeline(const QImage& photo, PageLayout layout,
                                                                const PageSplitResult* geometry, int outputSizeLimit,
                                                                bool automatic)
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
        bs::ProcessResult r = m_state->run(slot, config, photo, engineLayout, geometry ? &confirmed : nullptr);
        if (layout == Automatic && automatic && !r.success && !r.detection.ok && r.detection.method == kPartitionMethod) {
            bs::PipelineConfig single;
            const int singleSlot = m_state->singlePagePipeline(false, single);
            bs::ProcessResult retry = m_state->run(singleSlot, single, photo, bs::Layout::DominantPage, nullptr);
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
        result.message = QStringLiteral("书页处理失败，已保留原图。");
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
