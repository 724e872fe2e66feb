#include <gtest/gtest.h>

#include "services/book/BookScanService.h"

#include "varnel/bookscan/book_records.h"

#include "../../../sdk/tests/support/book_spread.h"

#include <QFile>
#include <QTemporaryDir>

#include "support/env_guard.h"
#include "support/message_capture.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <stdexcept>

namespace bs = varnel::bookscan;
using Geometry = BookScanService::PageSplitResult;

namespace {

struct ModelDirGuard {
    QByteArray saved = qgetenv("VARNEL_BOOKSCAN_MODEL_DIR");
    explicit ModelDirGuard(const QByteArray& value) { qputenv("VARNEL_BOOKSCAN_MODEL_DIR", value); }
    ~ModelDirGuard() { qputenv("VARNEL_BOOKSCAN_MODEL_DIR", saved); }
};

// Records every call and answers with a scripted result per call.
class ScriptedEngine : public BookEngineAdapter {
public:
    struct Call {
        int slot;
        bs::Layout layout;
        bool geometry;
        bs::PipelineConfig config;
        std::optional<int> singlePageSide;
    };
    std::vector<Call>* calls;
    std::vector<bs::ProcessResult> answers;
    size_t next = 0;
    // The engine fails with an exception, as on exhausted memory.
    bool fault = false;
    explicit ScriptedEngine(std::vector<Call>* c) : calls(c) { }
    bs::ProcessResult process(const bs::PipelineConfig& config, int slot, const QImage&, bs::Layout layout,
                              const bs::DetectionResult* geometry, std::optional<int> singlePageSide) override
    {
        calls->push_back({slot, layout, geometry != nullptr, config, singlePageSide});
        if (fault)
            throw std::runtime_error("scripted engine fault");
        return next < answers.size() ? answers[next++] : bs::ProcessResult{};
    }
    bs::DetectionResult detect(const bs::PipelineConfig&, int, const cv::Mat&, bs::Layout) override { return {}; }
    bool preflightAutomaticGutter(const bs::PipelineConfig&, int, const cv::Mat&, bs::DetectionResult&,
                                  std::string&) override
    {
        return true;
    }
    void reset() override { }
};

bs::PageGeometry page(float x0, float x1)
{
    bs::PageGeometry p;
    p.corners = {cv::Point2f(x0, 10), cv::Point2f(x1, 12), cv::Point2f(x1, 300), cv::Point2f(x0, 298)};
    p.outline = {p.corners.begin(), p.corners.end()};
    p.outputSize = cv::Size(int(x1 - x0), 290);
    for (int k = 0; k < 4; ++k)
        p.edges[size_t(k)] = {p.corners[size_t(k)], p.corners[size_t((k + 1) % 4)]};
    p.analysisInnerEdge = {cv::Point2f(x1, 12), cv::Point2f(x1, 300)};
    p.analysisInnerEdgeIndex = 1;
    return p;
}

QImage photo(int w = 400, int h = 320)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(90, 80, 70));
    return image;
}

} // namespace

TEST(BookGeometry, RoundTripKeepsPagesFlagsAndTextsAndDropsApplicationOnlyMembers)
{
    bs::DetectionResult d;
    d.ok = true;
    d.needsReview = false;
    d.partial = true;
    d.boundaryRisk = true;
    d.partitionCandidate = true;
    d.experimental = true;
    d.sourceSize = cv::Size(400, 320);
    d.pages = {page(10.25f, 200.5f), page(201.f, 390.f)};
    d.spine = {cv::Point2f(200.5f, 12), cv::Point2f(190, 150), cv::Point2f(200.5f, 300)};
    d.method = "classical";
    d.message = "页面 ok";
    d.reason = "why";

    Geometry g = BookScanService::toQtGeometry(d);
    EXPECT_EQ(g.pageCount, 2);
    EXPECT_EQ(g.spineLine, QLineF(200.5, 12, 200.5, 300)) << "first to last spine point, middle ignored";
    EXPECT_EQ(g.bounds, g.outlines[0].boundingRect().united(g.outlines[1].boundingRect()));
    EXPECT_EQ(g.message, QStringLiteral("页面 ok"));
    EXPECT_FALSE(g.pictureRegionsKnown);
    g.pictureRegions = {QPolygonF({QPointF(1, 1), QPointF(2, 2), QPointF(1, 2)})};
    g.pictureRegionsKnown = true;
    g.auxiliaryRect = QRectF(1, 2, 3, 4);

    const Geometry back = BookScanService::toQtGeometry(BookScanService::fromQtGeometry(g));
    EXPECT_TRUE(back.valid);
    EXPECT_TRUE(back.partial && back.boundaryRisk && back.partitionCandidate && back.experimentalPartition);
    EXPECT_FALSE(back.needsReview);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(back.quads[i], g.quads[i]);
        EXPECT_EQ(back.boundaries[i], g.boundaries[i]);
        EXPECT_EQ(back.outputSizes[i], g.outputSizes[i]);
        EXPECT_EQ(back.analysisInnerEdges[i], 1);
    }
    EXPECT_TRUE(back.pictureRegions.isEmpty());
    EXPECT_FALSE(back.pictureRegionsKnown);
    EXPECT_TRUE(back.auxiliaryRect.isNull());
}

TEST(BookGeometry, EdgeCasesOfTheConversions)
{
    bs::DetectionResult three;
    three.ok = true;
    three.pages = {page(0, 10), page(10, 20), page(20, 30)};
    three.spine = {cv::Point2f(5, 5)};
    const Geometry g3 = BookScanService::toQtGeometry(three);
    EXPECT_EQ(g3.pageCount, 1);
    EXPECT_FALSE(g3.quads[0].isEmpty());
    EXPECT_TRUE(g3.quads[1].isEmpty());
    EXPECT_TRUE(g3.spineLine.isNull());

    const bs::DetectionResult none = BookScanService::fromQtGeometry(Geometry());
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.pages.empty());

    Geometry broken = BookScanService::toQtGeometry(three);
    broken.quads[1] = broken.quads[0];
    broken.quads[0].removeLast();
    broken.boundaries[1] = {QPolygonF({QPointF(1, 1)}), QPolygonF(), QPolygonF({QPointF(2, 2)}),
                            QPolygonF({QPointF(3, 3)}), QPolygonF({QPointF(4, 4)})};
    broken.valid = true;
    const bs::DetectionResult d = BookScanService::fromQtGeometry(broken);
    EXPECT_FALSE(d.ok);
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_TRUE(d.pages[0].edges[1].empty());
    EXPECT_EQ(d.pages[0].edges[3].size(), 1u);
    EXPECT_EQ(d.pages[0].edges[3][0], cv::Point2f(3, 3));
}

TEST(BookScanService, StageTexts)
{
    const std::vector<std::pair<const char*, const char*>> table = {
        {"glyph-rows", "正在精修文字行，请稍候…"},     {"gutter-retarget", "正在校正书脊与页边…"},
        {"final-sampling", "正在生成展平图片…"},        {"book-binarization", "正在生成黑白二值化图片…"},
        {"uvdoc-inference", "正在进行书页曲面展平…"},   {"gcs-surface", "正在进行书页曲面展平…"},
        {"text-geometry", "正在校正文字行…"},           {"finger-mask", "正在检查并修复压页手指…"},
        {"", "正在分析书页范围…"},                      {"Glyph-x", "正在分析书页范围…"},
    };
    for (const auto& [stage, expected] : table)
        EXPECT_EQ(BookScanService::stageText(QString::fromLatin1(stage)), QString::fromUtf8(expected)) << stage;
}

TEST(BookScanService, PipelineMessages)
{
    Geometry partial;
    partial.partial = true;
    Geometry plain;
    plain.needsReview = false;
    struct Case {
        bool success, fallback;
        const char* engine;
        bool contentRisk, detectionPartial;
        Geometry geometry;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {true, true, "", false, false, partial, "已完成几何校正，曲面展平未完成，请检查结果。"},
        {true, false, "", false, false, partial, "已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。"},
        {true, false, "", false, false, Geometry(), "展平完成，请检查页边与书脊附近的内容。"},
        {true, false, "", false, false, plain, "书页展平完成"},
        {false, false, "Book processing cancelled", true, true, plain, "书页处理已取消，原图已保留。"},
        {false, false, "Book processing time limit exceeded", false, false, plain,
         "书页处理超过时限，已停止任务并保留原图。可调整书页范围后重试。"},
        {false, false, "", true, true, plain, "当前页边可能裁到文字，已保留原图。请向外调整页边后重试。"},
        {false, false, "", false, true, plain,
         "书页靠近照片边缘，无法确认正文是否被截断，已保留原图。请将整本书移入画面，或调整当前书页范围后重试。"},
        {false, false, "", false, false, plain, "书页处理未完成，已保留原图。可检查并手动调整范围后重试。"},
    };
    for (const Case& c : cases) {
        bs::ProcessResult r;
        r.success = c.success;
        r.usedFallback = c.fallback;
        r.message = c.engine;
        r.detection.partial = c.detectionPartial;
        r.pages.resize(1);
        r.pages[0].contentRisk = c.contentRisk;
        EXPECT_EQ(BookScanService::pipelineMessage(r, c.geometry), QString::fromUtf8(c.expected)) << c.expected;
    }
}

// Without the model every capture takes the classical route (the engine
// reports it as a fallback from the model); a page that route flattened is
// reported flattened, and only a plain or geometry-only crop is not.
TEST(BookScanService, PipelineMessagesWithoutTheModel)
{
    Geometry partial;
    partial.partial = true;
    Geometry plain;
    plain.needsReview = false;
    struct Case {
        std::vector<bool> flattened; // per page
        Geometry geometry;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {{true}, plain, "书页展平完成"},
        {{true}, Geometry(), "展平完成，请检查页边与书脊附近的内容。"},
        {{true}, partial, "已展平照片内可见书页。部分纸张超出画面，请检查页边及内容是否完整。"},
        {{true, true}, plain, "书页展平完成"},
        {{false}, plain, "已完成几何校正，曲面展平未完成，请检查结果。"},
        {{true, false}, plain, "已完成几何校正，曲面展平未完成，请检查结果。"},
    };
    for (const Case& c : cases) {
        bs::ProcessResult r;
        r.success = true;
        r.usedFallback = true;
        for (const bool flattened : c.flattened) {
            bs::DewarpResult page;
            page.ok = true;
            page.surfaceFlattened = flattened;
            r.pages.push_back(page);
        }
        EXPECT_EQ(BookScanService::pipelineMessage(r, c.geometry), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(BookScanService, BlankPageThreshold)
{
    QImage page(1000, 1000, QImage::Format_Grayscale8);
    page.fill(255);
    auto darken = [&](int n) {
        page.fill(255);
        for (int i = 0; i < n; ++i)
            page.setPixel((i % 100) * 10, (i / 100) * 10, qRgb(0, 0, 0));
    };
    darken(199);
    EXPECT_TRUE(BookScanService::isPageBlank(page));
    darken(200);
    EXPECT_FALSE(BookScanService::isPageBlank(page));
    EXPECT_TRUE(BookScanService::isPageBlank(QImage()));
}

TEST(BookScanService, DispatchOnScriptedEngine)
{
    QTemporaryDir models;
    ModelDirGuard guard(models.path().toUtf8());
    std::vector<ScriptedEngine::Call> calls;
    auto engine = std::make_unique<ScriptedEngine>(&calls);
    ScriptedEngine* script = engine.get();
    bs::ProcessResult failedPartition;
    failedPartition.detection.method = "onnx-paper-spine-partition-experimental";
    failedPartition.message = "no";
    bs::ProcessResult retryOk;
    retryOk.success = true;
    retryOk.detection.ok = true;
    retryOk.detection.pages = {page(10, 200)};
    retryOk.pages.resize(1);
    retryOk.pages[0].image = cv::Mat(50, 40, CV_8UC3, cv::Scalar(200, 200, 200));
    script->answers = {bs::ProcessResult{}, failedPartition, retryOk, bs::ProcessResult{}};
    BookScanService service(std::move(engine));

    // Layout 1 runs the single-page pipeline, native flags ignored.
    auto r = service.processBookAutomatically(photo(), BookScanService::SinglePage, true, true, true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].layout, bs::Layout::SinglePage);
    EXPECT_FALSE(calls[0].config.automatic);
    EXPECT_TRUE(r.automaticProcessingRequested);
    EXPECT_FALSE(r.nativePipeline);
    EXPECT_TRUE(r.processingRoute.isEmpty());

    // Layout 0 without models takes the classical route; a failed partition
    // detection is retried as the dominant page. The side a single-page
    // capture keeps reaches the engine; the retry has one page anyway.
    EXPECT_EQ(calls[0].singlePageSide, std::nullopt);
    r = service.processBookAutomatically(photo(), BookScanService::Automatic, false, false, false, 1);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].layout, bs::Layout::Automatic);
    EXPECT_TRUE(calls[1].config.automatic);
    EXPECT_EQ(calls[1].singlePageSide, std::optional<int>(1));
    EXPECT_EQ(calls[2].layout, bs::Layout::DominantPage);
    EXPECT_EQ(calls[2].singlePageSide, std::nullopt);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.processingRoute, QStringLiteral("classical"));
    EXPECT_EQ(r.pages[0].size(), QSize(40, 50));

    // Layout 3 with a confirmed geometry: manual slot, engine layout 1, and
    // the picture regions do not come back.
    Geometry confirmed = BookScanService::toQtGeometry(retryOk.detection);
    confirmed.pictureRegionsKnown = true;
    confirmed.pictureRegions = {QPolygonF({QPointF(1, 1), QPointF(5, 1), QPointF(5, 5)})};
    r = service.processBook(photo(), BookScanService::MainPage, &confirmed);
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_TRUE(calls[3].geometry);
    EXPECT_EQ(calls[3].layout, bs::Layout::SinglePage);
    EXPECT_FALSE(r.geometry.pictureRegionsKnown);
    EXPECT_TRUE(r.geometry.pictureRegions.isEmpty());
    EXPECT_EQ(calls[3].singlePageSide, std::nullopt);
    // A reviewed spread of which one page is kept passes that side on.
    service.processBook(photo(), BookScanService::SinglePage, &confirmed, 0);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_TRUE(calls[4].geometry);
    EXPECT_EQ(calls[4].singlePageSide, std::optional<int>(0));

    EXPECT_EQ(service.processBook(QImage(), BookScanService::Automatic, nullptr).message, QStringLiteral("图像为空"));
    EXPECT_EQ(calls.size(), 5u);
}

// What the service reads back from each engine page, and an engine that
// throws: the photo is kept as the only page, and the service still works.
TEST(BookScanService, PageReadBackAndAnEngineFault)
{
    QTemporaryDir models;
    ModelDirGuard guard(models.path().toUtf8());
    std::vector<ScriptedEngine::Call> calls;
    auto engine = std::make_unique<ScriptedEngine>(&calls);
    ScriptedEngine* script = engine.get();

    bs::ProcessResult run;
    run.success = true;
    run.detection.ok = true;
    run.detection.pages = {page(10, 200), page(210, 390)};
    bs::DewarpResult modelled;
    modelled.ok = true;
    modelled.usedModel = true;
    modelled.image = cv::Mat(6, 8, CV_8UC3, cv::Scalar(120, 130, 140));
    modelled.image(cv::Rect(0, 0, 2, 6)).setTo(cv::Scalar(255, 255, 255));
    modelled.coverage = cv::Mat(6, 8, CV_32F, cv::Scalar(1.0f));
    modelled.coverage(cv::Rect(0, 0, 4, 6)).setTo(0.0f); // columns 0-1 white, 2-3 ink, unsampled
    modelled.coverage.at<float>(5, 7) = 0.5f;
    modelled.grid = cv::Mat(3, 4, CV_32FC2, cv::Scalar(0.25f, 0.75f));
    modelled.geometryNote = "boundary ok; verified crease sampled from adjacent ink-free paper";
    modelled.geometryValidated = true;
    modelled.invalidFraction = 0.25;
    modelled.excludedInkFraction = 0.125;
    modelled.gridMetrics = {0.5, 0.75};
    bs::TextLineRefinement& t = modelled.textRefinement;
    t.applied = true;
    t.alignmentModel = true;
    t.rows = 12;
    t.rows2 = 9;
    t.note = "rows aligned";
    t.localApplied = true;
    t.correctedRows = 3;
    t.protectedShortRows = 2;
    t.withheldPoints = 1;
    t.status = "scripted-mode";
    bs::DewarpResult plain;
    plain.ok = true;
    plain.image = cv::Mat(5, 7, CV_8UC3, cv::Scalar(90, 90, 90));
    plain.contentRisk = true;
    plain.textRefinement.alignmentModel = true; // not applied: no aligned rows
    run.pages = {modelled, plain};
    script->answers = {run};
    BookScanService service(std::move(engine));

    Geometry confirmed = BookScanService::toQtGeometry(run.detection);
    const auto r = service.processBook(photo(), BookScanService::TwoPageSpread, &confirmed);
    ASSERT_EQ(r.pages.size(), 2);
    EXPECT_EQ(r.pages[0].size(), QSize(8, 6));
    EXPECT_EQ(r.pages[1].size(), QSize(7, 5));
    ASSERT_EQ(r.coverageMaps.size(), 2);
    ASSERT_EQ(r.creaseMasks.size(), 2);
    ASSERT_EQ(r.gridDocuments.size(), 2);
    ASSERT_EQ(r.qualities.size(), 2);
    ASSERT_EQ(r.corrections.size(), 2);

    const QImage& coverage = r.coverageMaps[0];
    ASSERT_EQ(coverage.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(coverage.pixel(1, 1)), 0);
    EXPECT_EQ(qGray(coverage.pixel(6, 1)), 255);
    EXPECT_NEAR(qGray(coverage.pixel(7, 5)), 128, 1);
    const QImage& crease = r.creaseMasks[0];
    ASSERT_EQ(crease.format(), QImage::Format_Grayscale8);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(qGray(crease.pixel(x, 3)), x == 2 || x == 3 ? 255 : 0)
            << "unsampled and not white only, column " << x;
    EXPECT_TRUE(r.coverageMaps[1].isNull());
    EXPECT_TRUE(r.creaseMasks[1].isNull());

    cv::FileStorage fs(r.gridDocuments[0].toStdString(), cv::FileStorage::READ | cv::FileStorage::MEMORY);
    ASSERT_TRUE(fs.isOpened());
    cv::Mat grid;
    fs["grid"] >> grid;
    ASSERT_EQ(grid.type(), CV_32FC2);
    EXPECT_EQ(cv::norm(grid, modelled.grid, cv::NORM_INF), 0.0);
    EXPECT_EQ(std::string(fs["coordinate_system"]), "normalized_page_analysis_align_corners_true");
    EXPECT_EQ(int(fs["source_width"]), 400);
    EXPECT_EQ(int(fs["source_height"]), 320);
    EXPECT_TRUE(r.gridDocuments[1].isEmpty());

    const auto& q = r.qualities[0];
    EXPECT_TRUE(q.boundaryConstrained);
    EXPECT_FALSE(q.contentRisk);
    EXPECT_DOUBLE_EQ(q.invalidFraction, 0.25);
    EXPECT_DOUBLE_EQ(q.sourceContentLossFraction, 0.125);
    EXPECT_DOUBLE_EQ(q.minJacobian, 0.5);
    EXPECT_DOUBLE_EQ(q.priorWeight, 0.75);
    EXPECT_EQ(q.message, QString::fromStdString(modelled.geometryNote));
    EXPECT_TRUE(r.qualities[1].contentRisk);
    const auto& c = r.corrections[0];
    EXPECT_TRUE(c.applied);
    EXPECT_TRUE(c.alignedRows);
    EXPECT_EQ(c.textRows, 12);
    EXPECT_EQ(c.validationRows, 9);
    EXPECT_EQ(c.reason, "rows aligned");
    EXPECT_TRUE(c.localApplied);
    EXPECT_EQ(c.localCorrectedRows, 3);
    EXPECT_EQ(c.localProtectedShortRows, 2);
    EXPECT_EQ(c.localWithheldPoints, 1);
    EXPECT_EQ(c.localValidationMode, "scripted-mode");
    EXPECT_FALSE(r.corrections[1].alignedRows) << "the alignment model counts only for applied rows";
    EXPECT_EQ(r.corrections[1].localValidationMode, "not-attempted");
    EXPECT_FALSE(r.usedNeuralDewarp) << "the second page did without the model";
    EXPECT_TRUE(r.usedTextRefinement);

    script->fault = true;
    const QImage shot = photo(410, 330);
    const auto failed = service.processBook(shot, BookScanService::TwoPageSpread, &confirmed);
    EXPECT_FALSE(failed.success);
    EXPECT_TRUE(failed.usedFallback);
    ASSERT_EQ(failed.pages.size(), 1);
    EXPECT_EQ(failed.pages[0], shot) << "the photo stands in for the pages";
    EXPECT_EQ(failed.message, QStringLiteral("书页处理失败，已保留原图。"));
    script->fault = false;
    script->answers = {run};
    script->next = 0;
    EXPECT_TRUE(service.processBook(photo(), BookScanService::TwoPageSpread, &confirmed).success)
        << "the service is free again after the fault";
}

TEST(BookScanService, IllustratedRejectsOddPageCount)
{
    BookScanService service;
    Geometry g;
    g.pageCount = 3;
    EXPECT_EQ(service.processIllustratedBook(photo(), g, false, false, false).message,
              QStringLiteral("图文页面请使用双页范围调整，原图已保留。"));
}

namespace {

// A model folder's "bundle.json" asking for the experimental partition under
// review, padded with JSON blanks to `size` bytes.
QByteArray reviewBundle(bool experimental, bool review, int size)
{
    QByteArray json = QByteArray("{\"runtime_policy\":{\"experimental_spine_partition\":")
                      + (experimental ? "true" : "false") + ",\"require_manual_confirmation\":"
                      + (review ? "true" : "false") + "}}";
    return json + QByteArray(size - json.size(), ' ');
}

} // namespace

// The experimental partition is on when the environment asks for it with
// exactly "1", or when the model folder's bundle asks for it with manual
// review; a bundle over 64 KiB is not read. The flag reaches the pipelines
// except a manually confirmed run's.
TEST(BookScanService, ExperimentalPartitionPolicy)
{
    struct Case {
        const char* name;
        QByteArray environment; // null: unset
        QByteArray bundle;      // null: no file
        bool requested, review;
    };
    const Case cases[] = {
        {"nothing", QByteArray(), QByteArray(), false, false},
        {"environment 1", "1", QByteArray(), true, false},
        {"environment true", "true", QByteArray(), false, false},
        {"environment 01", "01", QByteArray(), false, false},
        {"bundle of 65536 bytes", QByteArray(), reviewBundle(true, true, 65536), false, true},
        {"bundle of 65537 bytes", QByteArray(), reviewBundle(true, true, 65537), false, false},
        {"review without partition", QByteArray(), reviewBundle(false, true, 200), false, false},
        {"partition without review", QByteArray(), reviewBundle(true, false, 200), false, false},
        {"bundle not JSON", QByteArray(), QByteArray("runtime_policy: yes"), false, false},
        {"environment and a bundle without review", "1", reviewBundle(true, false, 200), true, false},
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir models;
        if (!c.bundle.isNull()) {
            QFile file(models.filePath("bundle.json"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(c.bundle), c.bundle.size());
        }
        ModelDirGuard guard(models.path().toUtf8());
        testsupport::EnvGuard environment("VARNEL_BOOKSCAN_EXPERIMENTAL_PARTITION", c.environment);
        std::vector<ScriptedEngine::Call> calls;
        testsupport::MessageCapture log;
        BookScanService service(std::make_unique<ScriptedEngine>(&calls));
        const bool expected = c.requested || c.review;
        EXPECT_EQ(service.experimentalPartitionEnabled(), expected);
        const QString line = "Book model configuration: experimental=" + flag(expected) + " modeldir=" + models.path()
                             + " environmentRequested=" + flag(c.requested) + " bundleRequiresReview=" + flag(c.review);
        EXPECT_TRUE(log.texts().contains(line)) << line.toStdString() << "\n in " << log.texts().join("\n").toStdString();

        service.processBook(photo(), BookScanService::Automatic, nullptr);
        Geometry confirmed = BookScanService::toQtGeometry([] {
            bs::DetectionResult d;
            d.ok = true;
            d.pages = {page(10, 200)};
            return d;
        }());
        service.processBook(photo(), BookScanService::MainPage, &confirmed);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].config.experimentalPartition, expected);
        EXPECT_FALSE(calls[1].config.experimentalPartition) << "a confirmed geometry is never partitioned anew";
    }

    // Another model folder is read again.
    QTemporaryDir reviewed;
    {
        QFile file(reviewed.filePath("bundle.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reviewBundle(true, true, 300));
    }
    QTemporaryDir plain;
    ModelDirGuard guard(plain.path().toUtf8());
    testsupport::EnvGuard environment("VARNEL_BOOKSCAN_EXPERIMENTAL_PARTITION", QByteArray());
    std::vector<ScriptedEngine::Call> calls;
    BookScanService service(std::make_unique<ScriptedEngine>(&calls));
    EXPECT_FALSE(service.experimentalPartitionEnabled());
    service.setModelDirectory(reviewed.path());
    EXPECT_TRUE(service.experimentalPartitionEnabled());
    service.setModelDirectory(plain.path());
    EXPECT_FALSE(service.experimentalPartitionEnabled());
}

namespace {

QImage spreadPhoto()
{
    book_spread::Options o;
    o.size = cv::Size(4000, 3000);
    o.seed = 35;
    const book_spread::Spread s = book_spread::draw(o);
    // A mark on the left page so page order is visible.
    cv::Mat image = s.image.clone();
    const auto& c = s.truth.corners[0];
    const cv::Point2f centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
    cv::circle(image, cv::Point(int(centre.x), int(centre.y) + 400), 60, cv::Scalar(30, 30, 200), cv::FILLED);
    cv::Mat rgb;
    cv::cvtColor(image, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

// Row profile of ink in a vertical strip of the page.
std::vector<double> rowProfile(const cv::Mat& greyPage, int x0, int x1)
{
    std::vector<double> profile(size_t(greyPage.rows), 0.0);
    for (int y = 0; y < greyPage.rows; ++y)
        for (int x = x0; x < x1; ++x)
            profile[size_t(y)] += greyPage.at<uchar>(y, x) < 110 ? 1.0 : 0.0;
    return profile;
}

// Vertical shift of the text rows between two strips, found by correlating
// their row profiles; straight rows give (near) zero.
int rowShift(const std::vector<double>& a, const std::vector<double>& b, int maxShift)
{
    int best = 0;
    double bestScore = -1;
    for (int s = -maxShift; s <= maxShift; ++s) {
        double score = 0;
        for (size_t y = size_t(maxShift); y + size_t(maxShift) < a.size(); ++y)
            score += a[y] * b[size_t(int(y) + s)];
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

} // namespace

TEST(BookScanServiceEngine, SpreadWithoutModelsGivesTwoFlatPagesThroughTheClassicalRoute)
{
    ModelDirGuard guard{QByteArray()};
    BookScanService service;
    ASSERT_TRUE(service.modelDirectory().isEmpty());
    QStringList progress;
    QObject::connect(&service, &BookScanService::processingProgress, [&](const QString& m) { progress << m; });
    const QImage spread = spreadPhoto();
    const auto r = service.processBookAutomatically(spread, BookScanService::TwoPageSpread, false, false, false);
    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_TRUE(r.usedFallback);
    EXPECT_EQ(r.processingRoute, QStringLiteral("classical"));
    EXPECT_FALSE(progress.isEmpty()) << "the control is installed without models";
    ASSERT_EQ(r.pages.size(), 2);
    EXPECT_EQ(r.geometry.pageCount, 2);
    for (const QImage& page : r.pages) {
        ASSERT_FALSE(page.isNull());
        EXPECT_GT(page.height(), page.width()) << "portrait page";
        const QImage g = page.convertToFormat(QImage::Format_Grayscale8);
        const cv::Mat grey(g.height(), g.width(), CV_8UC1, const_cast<uchar*>(g.constBits()), size_t(g.bytesPerLine()));
        const int w = grey.cols, strip = w / 6;
        const auto middle = rowProfile(grey, w / 2 - strip / 2, w / 2 + strip / 2);
        const int limit = std::max(1, grey.rows / 100);
        for (int x0 : {w / 6, (w * 4) / 6}) {
            const int shift = rowShift(rowProfile(grey, x0, x0 + strip), middle, grey.rows / 20);
            EXPECT_LE(std::abs(shift), limit) << "rows bend by " << shift << " px in a page of " << grey.rows;
        }
    }
    // The mark sits on the left page.
    auto redShare = [](const QImage& page) {
        int n = 0;
        for (int y = 0; y < page.height(); y += 4)
            for (int x = 0; x < page.width(); x += 4) {
                const QRgb p = page.pixel(x, y);
                n += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90 ? 1 : 0;
            }
        return n;
    };
    EXPECT_GT(redShare(r.pages[0]), 50);
    EXPECT_EQ(redShare(r.pages[1]), 0);
}

TEST(BookScanServiceEngine, CancelMidRunGivesTheCancellationMessage)
{
    ModelDirGuard guard{QByteArray()};
    BookScanService service;
    QObject::connect(&service, &BookScanService::processingProgress, &service,
                     [&]() { service.requestProcessingCancellation(); }, Qt::DirectConnection);
    const auto r = service.processBookAutomatically(spreadPhoto(), BookScanService::TwoPageSpread, false, false, false);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message, QStringLiteral("书页处理已取消，原图已保留。"));
    service.resetProcessingCancellation();
}
