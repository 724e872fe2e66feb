/*
 * Runs BookScanService on its native route against a scripted engine, so the rasters, curves,
 * messages and codes that normally come from the library are plain fields of a Script. A test
 * fills the Script, hands its address to a NativeEngine owned by the service, and calls one of the
 * service's processing methods. NativeEngine::processNative copies the request into the Script
 * and, on code 0, hands out a ScriptedSpread that reads the same Script while the service collects
 * the page lists. The Script is therefore both input and record, and it has to outlive the
 * service. Model files exist only as one-byte files, and environment variables are set through
 * guards that restore them.
 */
#include <gtest/gtest.h>

#include "services/book/BookNativeSpread.h"
#include "services/book/BookScanService.h"

#include "varnel/bookscan/book_records.h"

#include <QDir>
#include <QJsonArray>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <functional>

namespace bs = varnel::bookscan;
using Result = BookScanService::BookProcessResult;

namespace {

// Sets an environment variable for one scope. The members are initialised before the constructor
// body runs, so the old value is already stored when qputenv replaces it.
struct EnvGuard {
    QByteArray name, saved;
    bool had;
    EnvGuard(const char* n, const QByteArray& value) : name(n), saved(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {
        qputenv(n, value);
    }
    ~EnvGuard()
    {
        // qgetenv returns an empty array both for an unset variable and for an empty one, so the
        // separate flag decides between writing the old value back and removing the variable.
        if (had)
            qputenv(name.constData(), saved);
        else
            qunsetenv(name.constData());
    }
};

// The value is a raw pixel, not a colour object: in a one-bit image only its lowest bit counts, so
// 1 sets each bit, and in an 8-bit image the lowest byte is the grey level.
QImage filled(int w, int h, QImage::Format format, uint value)
{
    QImage image(w, h, format);
    image.fill(value);
    return image;
}

// One page of a scripted run: every raster the library would hand out.
struct ScriptedPage {
    // The defaults describe a page that passes, so a test changes only the field it is about.
    // Sizes have to agree with each other: page, tone and coverage are 60 x 80.
    bool hasImage = true;
    std::string message = "gcs-page";
    int textRows = 12;
    double minimumJacobian = 0.42;
    QImage page = filled(60, 80, QImage::Format_RGB888, 0xffffff);
    QImage tone = filled(60, 80, QImage::Format_Grayscale8, 200);
    QImage coverage = filled(60, 80, QImage::Format_Grayscale8, 255);
    // Eight times the page in both directions, 60 * 8 = 480 and 80 * 8 = 640, to match the
    // binaryScale of 8 in the request. One pixel less is enough to fail the run.
    QImage bilevel = filled(480, 640, QImage::Format_Mono, 1);
    // cv::Mat takes rows first, so this is a strip 10 wide and 80 high. Placed at outerColumn 50
    // it ends at 50 + 10 = 60, the right border of the page.
    cv::Mat outerCells = cv::Mat(80, 10, CV_8UC1, cv::Scalar(255));
    int outerColumn = 50;
    bool pictureSupportOk = true;
    // Left empty by default. Together with pictureSupportOk this is a valid answer that comes back
    // as a null image, unlike a refusal, which fails the run.
    cv::Mat pictureSupport;
    bool hasStamps = true;
    bs::detail::StampDetection stamps;
    ScriptedPage()
    {
        // Rows by columns again: 80 x 60 here is the same area as the 60 x 80 page image. A
        // support mask of another size makes the run fail.
        stamps.support = cv::Mat(80, 60, CV_8UC1, cv::Scalar(0));
        bs::detail::StampRegion region;
        // The four numbers all differ, so a report that mixed up x and y or width and height would
        // not pass. The confidences 0.75 and 0.5 are exact in binary, which lets the float survive
        // the trip to a JSON double unchanged.
        region.box = cv::Rect(5, 6, 20, 21);
        region.confidence = 0.75f;
        region.sourceConfidence = 0.5f;
        region.enhanced = true;
        stamps.regions = {region};
        stamps.elapsedMs = 3.5;
    }
};

// State shared by the test, the engine and the spread, which hold plain pointers to it. Changes
// made between two runs take effect in the next one.
struct Script {
    int code = 0;
    std::string error;
    zv_bookscan_detection detection{1, 0, 0, "paper", "ok"};
    ScriptedPage pages[2];
    std::vector<std::vector<cv::Point2f>> pictures;
    std::string fingerJson = R"({"status":"no-fingers"})";
    size_t fingerLength = 0; // 0: the text's own length plus one
    // What the service asked for, filled by the run.
    BookNativeRequest request;
    // Only ever set to true by the engine. A test that runs the service twice has to clear it in
    // between.
    bool ran = false;
    std::vector<std::pair<int, int>> imageCalls;
};

// Serves the read-back calls from the Script. It copies nothing at construction, so each call sees
// the Script as it is at that moment.
class ScriptedSpread : public BookNativeSpread {
public:
    explicit ScriptedSpread(Script* s) : m_s(s) { }
    zv_bookscan_detection detection() const override { return m_s->detection; }
    // The message pointer refers to the string inside the Script, so it stays valid only while
    // that string is neither changed nor destroyed. The value-initialised struct leaves the fields
    // not set here at zero.
    zv_bookscan_page_info pageInfo(int page) const override
    {
        zv_bookscan_page_info info{};
        const ScriptedPage& p = m_s->pages[page];
        info.hasImage = p.hasImage ? 1 : 0;
        info.message = p.message.c_str();
        info.minimumJacobian = p.minimumJacobian;
        info.textRows = p.textRows;
        // Shifts the right page by 200 so that swapped pages show up. Page 1 gets the corners
        // (210,5), (390,6), (391,295), (211,296), clockwise from the top left; the small offsets
        // keep the four from forming an exact rectangle.
        const float x0 = page == 0 ? 10.f : 210.f;
        const float corners[8] = {x0, 5.f, x0 + 180.f, 6.f, x0 + 181.f, 295.f, x0 + 1.f, 296.f};
        std::copy(std::begin(corners), std::end(corners), info.corners);
        info.outputSize = {600, 800};
        return info;
    }
    QImage image(int page, zv_bookscan_image_kind kind) const override
    {
        // Logged before the lookup, so even a request for a null raster is recorded. The method is
        // const, but the log lives behind the pointer and can still grow.
        m_s->imageCalls.emplace_back(page, kind);
        const ScriptedPage& p = m_s->pages[page];
        switch (kind) {
        case ZV_BOOKSCAN_IMAGE_PAGE: return p.page;
        case ZV_BOOKSCAN_IMAGE_TONE: return p.tone;
        case ZV_BOOKSCAN_IMAGE_BINARY: return p.bilevel;
        default: return p.coverage;
        }
    }
    QPolygonF curve(int page, folica_bookscan_curve kind) const override
    {
        // The spine belongs to the whole spread, so the page number is ignored for it. Other
        // curves encode their origin in x: page 1 with kind 4 starts at x = 104, which lets a test
        // tell exactly which curve landed in which place.
        if (kind == FOLICA_BOOKSCAN_CURVE_SPINE)
            return QPolygonF({QPointF(200, 0), QPointF(201, 300)});
        return QPolygonF({QPointF(page * 100 + kind, 1), QPointF(page * 100 + kind, 2)});
    }
    bool outerPaperCells(int page, cv::Mat& cells, int& column) const override
    {
        // Assigning a cv::Mat shares the pixels instead of copying them, so writing into the
        // result would also change the Script.
        cells = m_s->pages[page].outerCells;
        column = m_s->pages[page].outerColumn;
        return true;
    }
    bool pictureSupport(int page, cv::Mat& support, std::vector<std::vector<cv::Point2f>>& regions) const override
    {
        support = m_s->pages[page].pictureSupport;
        // Both pages report the same polygon list; only the support mask and the success flag
        // differ by page.
        regions = m_s->pictures;
        return m_s->pages[page].pictureSupportOk;
    }
    bool stampSupport(int page, bs::detail::StampDetection& stamps) const override
    {
        // Returning early leaves the caller's structure untouched, so a refusal delivers no
        // half-filled detection.
        if (!m_s->pages[page].hasStamps)
            return false;
        stamps = m_s->pages[page].stamps;
        return true;
    }
    // Follows the usual two-step pattern: the return value is the size needed, including the
    // terminating zero, and text is written only into a buffer that is large enough. The default
    // text has 23 characters, so 24 is returned. When fingerLength overrides the size with another
    // value, nothing is copied, because the real text would not fill the claimed length.
    size_t fingerDiagnostics(char* out, size_t size) const override
    {
        const size_t needed = m_s->fingerLength ? m_s->fingerLength : m_s->fingerJson.size() + 1;
        if (out && size >= needed && needed == m_s->fingerJson.size() + 1)
            std::memcpy(out, m_s->fingerJson.c_str(), needed);
        return needed;
    }

private:
    Script* m_s;
};

// Stands in for both routes. The native entry point plays the Script, while the classical one only
// counts its calls, so a test can tell which route the service took.
class NativeEngine : public BookEngineAdapter {
public:
    Script* script;
    int pipelineRuns = 0;
    explicit NativeEngine(Script* s) : script(s) { }
    bs::ProcessResult process(const bs::PipelineConfig&, int, const QImage&, bs::Layout,
                              const bs::DetectionResult*, std::optional<int>) override
    {
        // A cumulative count that is not reset between runs; compare it with an earlier value when
        // one service is used more than once.
        ++pipelineRuns;
        return {};
    }
    bs::DetectionResult detect(const bs::PipelineConfig&, int, const cv::Mat&, bs::Layout) override { return {}; }
    bool preflightAutomaticGutter(const bs::PipelineConfig&, int, const cv::Mat&, bs::DetectionResult&,
                                  std::string&) override
    {
        return true;
    }
    void reset() override { }
    int processNative(const folica_image* image, const BookNativeRequest& request,
                      std::unique_ptr<BookNativeSpread>& out, std::string& error) override
    {
        // A non-fatal check: a missing image marks the test as failed but the scripted run still
        // completes.
        EXPECT_NE(image, nullptr);
        script->ran = true;
        script->request = request;
        error = script->error;
        // A spread is handed out only on code 0. With other codes the output pointer is left as
        // the caller passed it, so the service has to work from the code alone.
        if (script->code == 0)
            out = std::make_unique<ScriptedSpread>(script);
        return script->code;
    }
};

// A model folder whose files exist (their content is never read: the run is
// scripted) and a stamp model beside them.
struct Models {
    // Owns the folder and removes it with its files when the object goes away, so it has to live
    // as long as the service runs on it.
    QTemporaryDir dir;
    Models(bool fingers = false)
    {
        touch("bookscan_ctc.onnx");
        touch("seal_detector.onnx");
        if (fingers) {
            // QFile::open creates a file but not its parent folder, so the subfolder has to exist
            // before the three finger models are touched.
            QDir(dir.path()).mkpath(QStringLiteral("finger-removal"));
            for (const char* n : {"finger-research.onnx", "mobile_sam.encoder.onnx", "mobile_sam.decoder.onnx"})
                touch(QStringLiteral("finger-removal/") + QLatin1String(n));
        }
    }
    void touch(const QString& name)
    {
        // The file is closed, and its byte flushed, by the destructor of f at the end of the call.
        QFile f(QDir(dir.path()).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
};

// The 400 x 300 size comes back as the sourceSize of the geometry.
QImage spreadPhoto() { return filled(400, 300, QImage::Format_RGB888, 0x806040); }

// The state of a failed run: the page lists are empty altogether rather than holding null entries.
// The checks are non-fatal, so one run shows each list that still has content.
void expectNoPageLists(const Result& r)
{
    EXPECT_TRUE(r.pages.isEmpty());
    EXPECT_TRUE(r.coverageMaps.isEmpty());
    EXPECT_TRUE(r.outerPaperCells.isEmpty());
    EXPECT_TRUE(r.stampSupport.isEmpty());
    EXPECT_TRUE(r.stampReports.isEmpty());
    EXPECT_TRUE(r.pictureSupport.isEmpty());
    EXPECT_TRUE(r.tonePages.isEmpty());
    EXPECT_TRUE(r.bilevelPages.isEmpty());
    EXPECT_TRUE(r.creaseMasks.isEmpty());
    EXPECT_TRUE(r.gridDocuments.isEmpty());
    EXPECT_TRUE(r.qualities.isEmpty());
    EXPECT_TRUE(r.corrections.isEmpty());
}

} // namespace

// Walks through the complete result of one good run. Page 1 is given its own message and no text
// rows, so that fields which depend on the page differ between the two entries.
TEST(BookNativeReadBack, SuccessfulSpreadFillsEveryPageListAndTheGeometry)
{
    Models models;
    EnvGuard seal("VARNEL_BOOKSCAN_SEAL_MODEL", QDir(models.dir.path()).filePath("seal_detector.onnx").toUtf8());
    Script script;
    script.pages[1].message = "gcs-picture-boundary-v2 kept 1 picture";
    script.pages[1].textRows = 0;
    // The raw pointer is kept for reading the counters. The service owns the engine through the
    // unique_ptr, so the pointer is valid only while the service exists.
    auto* engine = new NativeEngine(&script);
    BookScanService service{std::unique_ptr<BookEngineAdapter>(engine)};
    service.setModelDirectory(models.dir.path());
    service.setRoute(BookScanService::Route::Native);
    QStringList progress;
    QObject::connect(&service, &BookScanService::processingProgress, [&](const QString& m) { progress << m; });

    // The three flags ask, in this order, for the eightfold bilevel page, for stamps and for
    // finger removal. Here the first two are on, which is why the stamp model path is expected in
    // the request and the finger folder is not.
    const Result r = service.processBookAutomatically(spreadPhoto(), BookScanService::TwoPageSpread, true, true, false);

    ASSERT_TRUE(r.success) << r.message.toStdString();
    EXPECT_EQ(engine->pipelineRuns, 0);
    EXPECT_TRUE(progress.contains(QStringLiteral("正在检测并展平书页…")));
    EXPECT_EQ(script.request.binaryScale, 8);
    EXPECT_FALSE(script.request.stampModelPath.empty());
    EXPECT_TRUE(script.request.fingerModelDirectory.empty());
    EXPECT_TRUE(r.nativePipeline);
    EXPECT_TRUE(r.automaticProcessingRequested);
    EXPECT_FALSE(r.usedFallback);
    EXPECT_FALSE(r.usedNeuralDewarp);
    EXPECT_TRUE(r.usedTextRefinement);
    EXPECT_TRUE(r.processingRoute.isEmpty());
    EXPECT_EQ(r.message, QStringLiteral("书页展平完成"));

    ASSERT_EQ(r.pages.size(), 2);
    // Each of these lists has one entry per page, even when an entry is a null image, so that one
    // index addresses the same page in all of them.
    for (const auto* list : {&r.coverageMaps, &r.outerPaperCells, &r.pictureSupport, &r.stampSupport, &r.tonePages,
                             &r.bilevelPages, &r.creaseMasks})
        EXPECT_EQ(list->size(), 2);
    EXPECT_EQ(r.gridDocuments, QList<QByteArray>({QByteArray(), QByteArray()}));
    // The strip is returned as a small image whose offset carries the column, 50, where it sits on
    // the page. A consumer that ignored the offset would place it at the left border.
    EXPECT_EQ(r.outerPaperCells[0].offset(), QPoint(50, 0));
    EXPECT_EQ(r.outerPaperCells[0].format(), QImage::Format_Grayscale8);
    EXPECT_TRUE(r.pictureSupport[0].isNull()) << "an empty support mask is a null image";
    EXPECT_EQ(r.bilevelPages[1].size(), QSize(480, 640));
    ASSERT_EQ(r.stampReports.size(), 2);
    const QJsonObject stamp = r.stampReports[0].value("detected_stamps").toArray().at(0).toObject();
    EXPECT_EQ(stamp.value("x").toInt(), 5);
    EXPECT_EQ(stamp.value("height").toInt(), 21);
    EXPECT_DOUBLE_EQ(stamp.value("confidence").toDouble(), 0.75);
    EXPECT_TRUE(stamp.value("enhanced").toBool());
    EXPECT_DOUBLE_EQ(r.stampReports[0].value("stamp_detection_ms").toDouble(), 3.5);

    ASSERT_EQ(r.qualities.size(), 2);
    // The loss is not measured on this route, and NaN keeps that apart from a measured loss of
    // zero. NaN compares unequal to everything, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(r.qualities[0].sourceContentLossFraction));
    EXPECT_DOUBLE_EQ(r.qualities[0].minJacobian, 0.42);
    EXPECT_EQ(r.qualities[0].message,
              QStringLiteral("native-gcs-v5-v3; accepted-tone; faithful-dots8; final-source-ink-loss-unmeasured"));
    // A page message is appended after the fixed parts only where it says something particular:
    // page 0 with its plain "gcs-page" ends at "unmeasured", page 1 carries its picture note.
    EXPECT_EQ(r.qualities[1].message, QStringLiteral("native-gcs-v5-v3; accepted-tone; faithful-dots8; "
                                                     "final-source-ink-loss-unmeasured; gcs-picture-boundary-v2 kept 1 "
                                                     "picture"));
    // Whether a correction counts as applied follows the number of text rows: 12 on page 0 gives
    // true, 0 on page 1 gives false.
    EXPECT_TRUE(r.corrections[0].applied);
    EXPECT_EQ(r.corrections[0].textRows, 12);
    EXPECT_FALSE(r.corrections[1].applied);
    EXPECT_EQ(r.corrections[1].reason, QStringLiteral("native-gcs-v5-v3"));

    const auto& g = r.geometry;
    EXPECT_TRUE(g.valid);
    EXPECT_EQ(g.pageCount, 2);
    EXPECT_EQ(g.sourceSize, QSize(400, 300));
    EXPECT_EQ(g.method, QStringLiteral("native-gcs-v5-v3/paper"));
    EXPECT_EQ(g.quads[1], QPolygonF({QPointF(210, 5), QPointF(390, 6), QPointF(391, 295), QPointF(211, 296)}));
    ASSERT_EQ(g.boundaries[1].size(), 4);
    // The left edge is read from the curve of kind 4, and the scripted x for page 1 is 1 * 100 + 4
    // = 104. A different edge order would give another number here.
    EXPECT_EQ(g.boundaries[1][3].first(), QPointF(104, 1)) << "edges in the order top, right, bottom, left";
    EXPECT_EQ(g.outputSizes[0], QSize(600, 800));
    EXPECT_EQ(g.spine.size(), 2);
    // Known and empty together mean that pictures were looked for and none was found; that differs
    // from a geometry for which the question is still open.
    EXPECT_TRUE(g.pictureRegionsKnown);
    EXPECT_TRUE(g.pictureRegions.isEmpty());
}

// Runs a single confirmed page with pictures. The scripted polygon, the confirmed regions and the
// confirmed automatic regions have different coordinates, so the result shows where each list was
// taken from.
TEST(BookNativeReadBack, PictureRegionsAskForReviewAndKeepTheConfirmedAutomaticRegions)
{
    Models models;
    Script script;
    script.pictures = {{cv::Point2f(1, 2), cv::Point2f(30, 2), cv::Point2f(30, 40), cv::Point2f(1, 40)}};
    BookScanService service(std::make_unique<NativeEngine>(&script));
    service.setModelDirectory(models.dir.path());
    service.setRoute(BookScanService::Route::Native);

    BookScanService::PageSplitResult confirmed;
    confirmed.pageCount = 1;
    confirmed.valid = true;
    confirmed.quads[0] = QPolygonF({QPointF(10, 5), QPointF(190, 6), QPointF(191, 295), QPointF(11, 296)});
    confirmed.outputSizes[0] = QSize(600, 800);
    confirmed.pictureRegionsKnown = true;
    // Marks the regions as set by hand. This flag and the automatic list have to survive the run,
    // because the native output knows neither.
    confirmed.pictureRegionsManual = true;
    confirmed.automaticPictureRegions = {QPolygonF({QPointF(0, 0), QPointF(9, 0), QPointF(9, 9), QPointF(0, 9)})};
    confirmed.pictureRegions = {QPolygonF({QPointF(1, 1), QPointF(8, 1), QPointF(8, 8), QPointF(1, 8)})};
    script.pages[1].hasImage = false; // a confirmed single page never needs page 1

    const Result r = service.processIllustratedBook(spreadPhoto(), confirmed, false, false, false);

    ASSERT_TRUE(r.success) << r.message.toStdString();
    ASSERT_NE(script.request.pictures, nullptr);
    EXPECT_EQ(r.pages.size(), 1);
    EXPECT_EQ(r.geometry.pageCount, 1);
    // The scripted page 1 has no image and would fail a spread, so the run succeeds only if the
    // confirmed page count limits what is read.
    for (const auto& call : script.imageCalls)
        EXPECT_EQ(call.first, 0) << "page 1 is not read for a confirmed single page";
    // Two ways of leaving something out: without a bilevel request the list still has an entry per
    // page and that entry is null, whereas without a stamp request the stamp list has no entries
    // at all.
    EXPECT_TRUE(r.bilevelPages[0].isNull());
    EXPECT_TRUE(r.stampSupport.isEmpty());
    EXPECT_EQ(r.qualities[0].message,
              QStringLiteral("native-gcs-v5-v3; accepted-tone; binary-omitted; final-source-ink-loss-unmeasured"));
    EXPECT_TRUE(r.geometry.needsReview);
    EXPECT_EQ(r.message, QStringLiteral("书页展平完成，请检查图片区域与周围文字。"));
    ASSERT_EQ(r.geometry.pictureRegions.size(), 1);
    // (30, 40) is the third point of the polygon in the Script. The confirmed region has (8, 8)
    // there, so the regions come from the run's read-back.
    EXPECT_EQ(r.geometry.pictureRegions[0].at(2), QPointF(30, 40));
    EXPECT_TRUE(r.geometry.pictureRegionsManual);
    EXPECT_EQ(r.geometry.automaticPictureRegions, confirmed.automaticPictureRegions);
}

// Spoils one output at a time and expects the entire result to be withdrawn, including pages that
// were good.
TEST(BookNativeReadBack, AnyUnusableOutputFailsTheWholeRun)
{
    // The two flags request the output that the case spoils. A wrong bilevel page or stamp mask
    // can be noticed only in a run that asks for it.
    struct Case {
        const char* name;
        bool bilevel8, stamps;
        std::function<void(Script&)> spoil;
    };
    const QString rejected = QStringLiteral("书页处理未通过，原图已保留。请检查书页范围或版式。");
    const std::vector<Case> cases = {
        {"bilevel one pixel narrow", true, false,
         [](Script& s) { s.pages[1].bilevel = filled(479, 640, QImage::Format_Mono, 1); }},
        {"bilevel not one bit", true, false,
         [](Script& s) { s.pages[0].bilevel = filled(480, 640, QImage::Format_Grayscale8, 255); }},
        {"bilevel missing", true, false, [](Script& s) { s.pages[0].bilevel = QImage(); }},
        {"tone of another size", false, false,
         [](Script& s) { s.pages[1].tone = filled(60, 79, QImage::Format_Grayscale8, 200); }},
        {"coverage missing", false, false, [](Script& s) { s.pages[0].coverage = QImage(); }},
        {"stamp support missing", false, true, [](Script& s) { s.pages[1].hasStamps = false; }},
        {"stamp support of another size", false, true,
         [](Script& s) { s.pages[0].stamps.support = cv::Mat(80, 61, CV_8UC1, cv::Scalar(0)); }},
        {"picture support refused", false, false, [](Script& s) { s.pages[0].pictureSupportOk = false; }},
        {"detection not ok", false, false, [](Script& s) { s.detection.ok = 0; }},
        {"right page without image", false, false, [](Script& s) { s.pages[1].hasImage = false; }},
    };
    Models models;
    EnvGuard seal("VARNEL_BOOKSCAN_SEAL_MODEL", QDir(models.dir.path()).filePath("seal_detector.onnx").toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Script for each case, so that one defect does not carry over into the next and
        // each failure has a single cause.
        Script script;
        c.spoil(script);
        BookScanService service(std::make_unique<NativeEngine>(&script));
        service.setModelDirectory(models.dir.path());
        service.setRoute(BookScanService::Route::Native);
        const Result r = service.processBookAutomatically(spreadPhoto(), BookScanService::Automatic, c.bilevel8,
                                                          c.stamps, false);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.message, rejected);
        expectNoPageLists(r);
        // Only the page lists are cleared. The geometry was read before the rejection and stays in
        // the result.
        EXPECT_EQ(r.geometry.method, QStringLiteral("native-gcs-v5-v3/paper")) << "the geometry read back stays";
        EXPECT_TRUE(r.processingRoute.isEmpty());
    }
}

// Covers failures reported by the engine itself, then optional models that are not installed.
TEST(BookNativeReadBack, EngineCodesAndMissingModels)
{
    Models models;
    {
        Script script;
        script.code = 4;
        BookScanService service(std::make_unique<NativeEngine>(&script));
        service.setModelDirectory(models.dir.path());
        service.setRoute(BookScanService::Route::Native);
        EXPECT_EQ(service.processBookAutomatically(spreadPhoto(), BookScanService::Automatic, false, false, false).message,
                  QStringLiteral("书页处理超时，原图已保留。"));
        // The script still returns code 4 here, yet the message speaks of cancellation: a cancel
        // request takes precedence over the engine's code.
        service.requestProcessingCancellation();
        EXPECT_EQ(service.processBookAutomatically(spreadPhoto(), BookScanService::Automatic, false, false, false).message,
                  QStringLiteral("书页处理已取消，原图已保留。"));
        // No reset is called after the cancelled run, and this run reports the ordinary failure
        // again, so the earlier request does not stick.
        script.code = 3;
        const Result r = service.processBookAutomatically(spreadPhoto(), BookScanService::Automatic, false, false, false);
        EXPECT_EQ(r.message, QStringLiteral("书页处理未通过，原图已保留。请检查书页范围或版式。"));
        EXPECT_EQ(r.geometry.method, QString()) << "no geometry without a result";
    }
    // Only the recogniser is required: a missing stamp or finger model skips
    // its stage with a note in the geometry message, and the native run goes on.
    struct Missing {
        // The first two flags say what the caller asks for, the last two which models are present.
        // The note is the sentence expected at the end of the geometry message.
        const char* what;
        bool stamps;
        bool fingers;
        bool stampModel;
        bool fingerModels;
        const char* note;
    };
    Models withFingers(true);
    for (const Missing& c : {Missing{"stamps asked, no stamp model", true, false, false, false,
                                     "Stamp detection skipped: no stamp model is installed."},
                             Missing{"fingers asked, no finger models", false, true, true, false,
                                     "Finger removal skipped: no finger removal model is installed."},
                             Missing{"fingers asked, no stamp model", false, true, false, true,
                                     "Stamp detection skipped: no stamp model is installed."}}) {
        SCOPED_TRACE(c.what);
        const QString folder = c.fingerModels ? withFingers.dir.path() : models.dir.path();
        // Both folders contain seal_detector.onnx, so absence is produced by pointing the variable
        // at a name that was not created. That also shows that the variable is preferred to the
        // file in the folder.
        EnvGuard seal("VARNEL_BOOKSCAN_SEAL_MODEL",
                      QDir(folder).filePath(c.stampModel ? "seal_detector.onnx" : "absent.onnx").toUtf8());
        Script script;
        auto* engine = new NativeEngine(&script);
        BookScanService service{std::unique_ptr<BookEngineAdapter>(engine)};
        service.setModelDirectory(folder);
        service.setRoute(BookScanService::Route::Native);
        const Result r
            = service.processBookAutomatically(spreadPhoto(), BookScanService::TwoPageSpread, false, c.stamps, c.fingers);
        EXPECT_TRUE(script.ran);
        EXPECT_EQ(engine->pipelineRuns, 0);
        EXPECT_TRUE(r.success) << r.message.toStdString();
        EXPECT_TRUE(r.nativePipeline);
        EXPECT_TRUE(r.processingRoute.isEmpty());
        // Empty in all three cases, even the last one, where the finger models are present: finger
        // removal is dropped as well when there is no stamp model to protect stamps with.
        EXPECT_TRUE(script.request.fingerModelDirectory.empty());
        EXPECT_TRUE(script.request.stampModelPath.empty()) << "neither stamps nor a finger run to protect them";
        // Picture detection depends on the same model file as stamps, so the request carries a
        // picture part only in the second case.
        EXPECT_EQ(script.request.pictures != nullptr, c.stampModel) << "no picture detection without its model";
        EXPECT_TRUE(r.geometry.message.endsWith(QLatin1String(c.note))) << r.geometry.message.toStdString();
    }
}

// One service performs two finger runs that differ only in the size the diagnostics claim to need.
TEST(BookNativeReadBack, FingerRunCarriesItsDiagnosticsUnlessOversized)
{
    Models models(true);
    EnvGuard seal("VARNEL_BOOKSCAN_SEAL_MODEL", QDir(models.dir.path()).filePath("seal_detector.onnx").toUtf8());
    Script script;
    BookScanService service(std::make_unique<NativeEngine>(&script));
    service.setModelDirectory(models.dir.path());
    service.setRoute(BookScanService::Route::Native);
    Result r = service.processBookAutomatically(spreadPhoto(), BookScanService::TwoPageSpread, false, false, true);
    ASSERT_TRUE(r.success) << r.message.toStdString();
    // Cleaned because the request may spell the same folder with redundant separators.
    EXPECT_EQ(QDir::cleanPath(QString::fromStdString(script.request.fingerModelDirectory)),
              QDir(models.dir.path()).filePath("finger-removal"));
    EXPECT_FALSE(script.request.stampModelPath.empty()) << "the finger run protects stamps";
    EXPECT_EQ(r.fingerRemoval.value("status").toString(), QStringLiteral("no-fingers"));

    // The spread now asks for 1048576 bytes and writes nothing. The run is expected to succeed
    // regardless, with the diagnostics left empty: they are an extra and not a condition for the
    // pages.
    script.fingerLength = 1048576;
    r = service.processBookAutomatically(spreadPhoto(), BookScanService::TwoPageSpread, false, false, true);
    EXPECT_TRUE(r.success);
    EXPECT_TRUE(r.fingerRemoval.isEmpty());
}

// The route is a choice: by default a capture takes the classical route even
// with the recogniser installed; the native route runs when chosen (through
// the service or VARNEL_BOOKSCAN_ROUTE) and gives way to the classical one
// when its recogniser is missing. The record names the route that ran.
TEST(BookRouteChoice, TheChosenRouteRunsAndTheRecordNamesIt)
{
    // How the route is selected in a case: not at all, through setRoute, or through the
    // environment variable.
    enum class Set { Default, Classical, Native, EnvironmentNative, EnvironmentClassical };
    struct Case {
        const char* name;
        Set set;
        bool recogniser;
        bool nativeRuns;
        const char* route;
    };
    const Case cases[] = {
        {"default, recogniser installed", Set::Default, true, false, "classical"},
        {"default, no recogniser", Set::Default, false, false, "classical"},
        {"classical chosen, recogniser installed", Set::Classical, true, false, "classical"},
        {"native chosen, recogniser installed", Set::Native, true, true, ""},
        {"native chosen, no recogniser", Set::Native, false, false, "classical-native-models-unavailable"},
        {"native from the environment", Set::EnvironmentNative, true, true, ""},
        {"classical from the environment", Set::EnvironmentClassical, true, false, "classical"},
    };
    // Pinned separately, so that changing the default fails here with a clear cause and not only
    // in the first two cases.
    EXPECT_EQ(BookScanService::kDefaultRoute, BookScanService::Route::Classical);
    Models installed;
    QTemporaryDir empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the service is built and kept for the whole iteration. The cases that do not
        // use the variable override it too, so a value from the developer's shell cannot decide
        // the route.
        EnvGuard route("VARNEL_BOOKSCAN_ROUTE", c.set == Set::EnvironmentNative ? QByteArray("native")
                                                 : c.set == Set::EnvironmentClassical ? QByteArray("classical")
                                                                                      : QByteArray());
        Script script;
        auto* engine = new NativeEngine(&script);
        BookScanService service{std::unique_ptr<BookEngineAdapter>(engine)};
        service.setModelDirectory(c.recogniser ? installed.dir.path() : empty.path());
        if (c.set == Set::Classical)
            service.setRoute(BookScanService::Route::Classical);
        if (c.set == Set::Native)
            service.setRoute(BookScanService::Route::Native);
        const bool native = c.set == Set::Native || c.set == Set::EnvironmentNative;
        // The setting keeps the chosen route even when the recogniser is missing; only the run
        // gives way. With native chosen and no recogniser, route() is Native while the classical
        // engine does the work.
        EXPECT_EQ(service.route(), native ? BookScanService::Route::Native : BookScanService::Route::Classical);

        const Result automatic
            = service.processBookAutomatically(spreadPhoto(), BookScanService::TwoPageSpread, false, false, false);
        EXPECT_EQ(script.ran, c.nativeRuns);
        // Asks only whether the classical route ran at all, since the number of engine calls it
        // makes is no part of this contract.
        EXPECT_EQ(engine->pipelineRuns > 0, !c.nativeRuns);
        EXPECT_EQ(automatic.nativePipeline, c.nativeRuns);
        EXPECT_EQ(automatic.processingRoute, QLatin1String(c.route));

        // Prepares the second run on the same service: the flag is cleared by hand, and the
        // cumulative counter is compared with its value from before.
        script.ran = false;
        const int runsBefore = engine->pipelineRuns;
        BookScanService::PageSplitResult spread;
        spread.pageCount = 2;
        const Result illustrated = service.processIllustratedBook(spreadPhoto(), spread, false, false, false);
        EXPECT_EQ(script.ran, c.nativeRuns);
        EXPECT_EQ(engine->pipelineRuns > runsBefore, !c.nativeRuns);
        EXPECT_EQ(illustrated.processingRoute, QLatin1String(c.route));
    }
}
