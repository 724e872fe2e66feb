// Page detection, saved geometry, picture detection, the single-page choice
// and page extraction of the book-scan service: on the real engine with a
// drawn spread, and on a scripted engine for the paths a plain photo cannot
// reach (a failed experimental partition, a rejected gutter, an engine error).

#include <gtest/gtest.h>

#include "services/book/BookScanService.h"
#include "support/message_capture.h"

#include "varnel/bookscan/book_records.h"

#include "../../../sdk/tests/support/book_spread.h"

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>

namespace bs = varnel::bookscan;
using Geometry = BookScanService::PageSplitResult;
using namespace std::chrono_literals;

namespace {

// Overrides the model folder from the environment for one scope, so that the results do not depend
// on what a developer has configured. It has to be created before the service.
struct ModelDirGuard {
    QByteArray saved = qgetenv("VARNEL_BOOKSCAN_MODEL_DIR");
    ModelDirGuard() { qputenv("VARNEL_BOOKSCAN_MODEL_DIR", QByteArray()); }
    ~ModelDirGuard() { qputenv("VARNEL_BOOKSCAN_MODEL_DIR", saved); }
};

// The QImage constructor only borrows the pixel buffer of rgb, which is freed on return; copy()
// gives the result its own memory. The row step is passed because QImage would otherwise assume
// rows padded to four bytes.
QImage toQImage(const cv::Mat& bgr)
{
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

// Drawn once on first use and shared by the tests, so it must be treated as read-only. The fixed
// seed makes the picture, and with it the true corners, the same for each test.
const book_spread::Spread& drawnSpread()
{
    static const book_spread::Spread spread = [] {
        book_spread::Options o;
        o.seed = 102;
        return book_spread::draw(o);
    }();
    return spread;
}

// Builds the page a perfect detector would return. The corners run clockwise from the top left, so
// the width is the distance from corner 0 to 1 and the height that from 0 to 3.
bs::PageGeometry truthPage(int side)
{
    const book_spread::Quad& q = drawnSpread().truth.corners[size_t(side)];
    bs::PageGeometry p;
    p.corners = q;
    p.outline = drawnSpread().truth.outlines[size_t(side)];
    p.outputSize = cv::Size(int(cv::norm(q[1] - q[0])), int(cv::norm(q[3] - q[0])));
    for (int k = 0; k < 4; ++k)
        p.edges[size_t(k)] = {q[size_t(k)], q[size_t((k + 1) % 4)]};
    // Edge k joins corner k to the next one: 0 top, 1 right, 2 bottom, 3 left. The gutter lies on
    // the right of the left page and on the left of the right page, hence 1 and 3.
    const int inner = side == 0 ? 1 : 3;
    p.analysisInnerEdge = p.edges[size_t(inner)];
    p.analysisInnerEdgeIndex = inner;
    return p;
}

// Wraps true pages in a detection whose verdict, method and message the test chooses. A failed
// detection still has usable page shapes, so the tests see the effect of the flag and not of bad
// coordinates.
bs::DetectionResult detection(bool ok, int pages, const char* method, const char* message)
{
    bs::DetectionResult d;
    d.ok = ok;
    d.needsReview = !ok;
    d.sourceSize = drawnSpread().image.size();
    d.method = method;
    d.message = message;
    for (int i = 0; i < pages; ++i)
        d.pages.push_back(truthPage(i));
    // A spine exists only between two pages; a one-page detection leaves it at its default.
    if (pages == 2)
        d.spine = drawnSpread().truth.gutter;
    return d;
}

// Answers detections from a script and records which pipeline slot, layout
// and preview size each call used.
class ScriptedDetection : public BookEngineAdapter {
public:
    struct Call {
        int slot;
        bs::Layout layout;
        int analysisSize;
    };
    std::vector<bs::DetectionResult> answers;
    std::vector<Call> calls;
    std::vector<int> preflightSlots;
    bool preflightAccepts = true;
    // Runs inside detect, on the thread that called the service, and so while the service is in
    // the middle of a detection.
    std::function<void()> duringDetect;

    bs::ProcessResult process(const bs::PipelineConfig&, int, const QImage&, bs::Layout,
                              const bs::DetectionResult*, std::optional<int>) override
    {
        return {};
    }
    bs::DetectionResult detect(const bs::PipelineConfig& config, int slot, const cv::Mat& bgr,
                               bs::Layout layout) override
    {
        EXPECT_EQ(bgr.type(), CV_8UC3);
        // Recorded before the callback and before the possible throw, so the call count is right
        // even for a call that fails.
        calls.push_back({slot, layout, config.analysisSize});
        if (duringDetect)
            duringDetect();
        // The n-th call takes answer n - 1. One call too many throws instead of repeating an
        // answer, and the same path serves as the engine error in the tests.
        if (calls.size() > answers.size())
            throw std::runtime_error("no scripted detection");
        return answers[calls.size() - 1];
    }
    bool preflightAutomaticGutter(const bs::PipelineConfig&, int slot, const cv::Mat&, bs::DetectionResult&,
                                  std::string& reason) override
    {
        preflightSlots.push_back(slot);
        // Gives a reason but leaves the detection itself untouched, so a geometry that ends up
        // invalid was made so by the service.
        if (!preflightAccepts)
            reason = "gutter-far-from-crease";
        return preflightAccepts;
    }
    void reset() override { }
};

// The member order matters: the guard is in place before the service is built, and the engine
// exists before the service takes ownership of it. The raw pointer is for scripting and must not
// be deleted.
struct ScriptedService {
    ModelDirGuard guard;
    ScriptedDetection* engine = new ScriptedDetection;
    BookScanService service{std::unique_ptr<BookEngineAdapter>(engine)};
};

// Slots of the service's pipeline cache.
enum { StandardSlot = 0, PreviewSlot = 2, SingleSlot = 5, SinglePreviewSlot = 6 };

// Matches only the start of a line, since what follows contains values that vary, such as elapsed
// times.
bool logged(const testsupport::MessageCapture& log, const char* prefix)
{
    for (const QString& line : log.texts())
        if (line.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

} // namespace

// Runs the real engine on the drawn spread from detection through page choice and refitting to
// extraction, each step using the geometry of the first.
TEST(BookPageDetection, DrawnSpreadGivesTwoPagesNearTheTruthAndAChoosablePage)
{
    ModelDirGuard guard;
    BookScanService service;
    const QImage photo = toQImage(drawnSpread().image);
    testsupport::MessageCapture log;
    const Geometry g = service.detectPages(photo, BookScanService::TwoPageSpread, false);
    ASSERT_TRUE(g.valid) << g.message.toStdString();
    ASSERT_EQ(g.pageCount, 2);
    EXPECT_EQ(g.sourceSize, photo.size());
    // Three percent of the photo width, applied to the straight-line distance of each corner from
    // its true position.
    const double tolerance = 0.03 * photo.width();
    for (int side = 0; side < 2; ++side) {
        ASSERT_EQ(g.quads[side].size(), 4);
        const book_spread::Quad& truth = drawnSpread().truth.corners[size_t(side)];
        for (int k = 0; k < 4; ++k)
            EXPECT_LT(std::hypot(g.quads[side][k].x() - truth[size_t(k)].x, g.quads[side][k].y() - truth[size_t(k)].y),
                      tolerance)
                << "page " << side << " corner " << k;
    }
    // The preflight needs an inner edge on both pages. Whether the real engine supplies them is
    // left open; the test only demands that the log line appears exactly when both are present.
    const bool innerEdges = !g.analysisInnerBoundaries[0].isEmpty() && !g.analysisInnerBoundaries[1].isEmpty();
    EXPECT_EQ(logged(log, "Book frozen-frame automatic gutter preflight: elapsedMs="), innerEdges);

    // The second argument is the wanted side, 0 for left and 1 for right, or -1 to let the scores
    // decide. Both sides are scored even when one is requested.
    const BookScanService::SinglePageChoice right = BookScanService::selectSinglePage(g, 1);
    EXPECT_EQ(right.page, 1);
    EXPECT_EQ(right.side, 1);
    EXPECT_EQ(right.reason, QStringLiteral("requested-side"));
    EXPECT_GT(right.leftScore, 0.0);
    EXPECT_GT(right.rightScore, 0.0);
    const BookScanService::SinglePageChoice automatic = BookScanService::selectSinglePage(g, -1);
    EXPECT_GE(automatic.page, 0);
    // In a two-page geometry the page index and the side are the same number.
    EXPECT_EQ(automatic.side, automatic.page);

    // The saved geometry fitted to its own photo stays a two-page geometry.
    Geometry saved = g;
    // Known and manual regions must pass through without a new picture detection; the missing log
    // line further down confirms that no failed attempt was made.
    saved.pictureRegionsKnown = true;
    saved.pictureRegionsManual = true;
    saved.pictureRegions = {QPolygonF({QPointF(500, 500), QPointF(600, 500), QPointF(600, 600)})};
    const Geometry fitted = service.prepareGeometry(photo, saved, true);
    EXPECT_TRUE(fitted.valid) << fitted.message.toStdString();
    EXPECT_EQ(fitted.pageCount, 2);
    EXPECT_EQ(fitted.pictureRegions, saved.pictureRegions) << "manual regions come back unchanged";
    EXPECT_TRUE(fitted.pictureRegionsManual);
    EXPECT_FALSE(logged(log, "Saved book picture boundary check:"));

    // The right page cut out upright at its output size.
    const QImage page = service.extractRightPage(photo, g);
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), g.outputSizes[1]);
    EXPECT_GT(page.height(), page.width());
}

// Two calls that yield no detection, one refused before the engine is reached and one failing
// inside it.
TEST(BookPageDetection, NullPhotoAndEngineErrors)
{
    ScriptedService s;
    const Geometry none = s.service.detectPages(QImage(), BookScanService::Automatic, false);
    EXPECT_TRUE(s.engine->calls.empty());
    EXPECT_FALSE(none.valid);
    // The defaults of a geometry: one page, not valid, marked for review.
    EXPECT_EQ(none.pageCount, 1);
    EXPECT_TRUE(none.needsReview);
    EXPECT_FALSE(none.sourceSize.isValid());

    // The engine throws (nothing scripted): a default geometry that carries
    // the photo size and the error, and the lock is free again.
    const QImage photo = toQImage(drawnSpread().image);
    const Geometry failed = s.service.detectPages(photo, BookScanService::TwoPageSpread, false);
    EXPECT_FALSE(failed.valid);
    EXPECT_EQ(failed.sourceSize, photo.size());
    EXPECT_EQ(failed.message, QStringLiteral("no scripted detection"));
    // modelDirectory() takes the same lock as detection, and it is called from another thread
    // because the question is whether the failed call left the lock held.
    auto free = std::async(std::launch::async, [&] { return s.service.modelDirectory(); });
    EXPECT_EQ(free.wait_for(2s), std::future_status::ready);
}

// Maps each public layout, with and without preview, to the pipeline slot, engine layout and
// analysis size it must use.
TEST(BookPageDetection, LayoutsPickTheirPipelineAndEngineLayout)
{
    // Full detections analyse at 960 and previews at 640. The single-page layout has pipelines of
    // its own, while MainPage shares the standard slot. The value 7 is no named layout and is
    // expected to behave like MainPage.
    struct Case {
        int layout;
        bool preview;
        int slot;
        bs::Layout engineLayout;
        int analysisSize;
    } cases[] = {
        {BookScanService::Automatic, false, StandardSlot, bs::Layout::Automatic, 960},
        {BookScanService::SinglePage, false, SingleSlot, bs::Layout::SinglePage, 960},
        {BookScanService::SinglePage, true, SinglePreviewSlot, bs::Layout::SinglePage, 640},
        {BookScanService::TwoPageSpread, true, PreviewSlot, bs::Layout::Spread, 640},
        {BookScanService::MainPage, false, StandardSlot, bs::Layout::SinglePage, 960},
        {7, false, StandardSlot, bs::Layout::SinglePage, 960},
    };
    for (const Case& c : cases) {
        // A new service each time, so calls[0] belongs to the current case.
        ScriptedService s;
        s.engine->answers = {detection(true, 1, "classical", "one page")};
        const Geometry g = s.service.detectPages(toQImage(drawnSpread().image), BookScanService::PageLayout(c.layout),
                                                 c.preview);
        ASSERT_EQ(s.engine->calls.size(), 1u) << "layout " << c.layout;
        EXPECT_EQ(s.engine->calls[0].slot, c.slot) << "layout " << c.layout;
        EXPECT_EQ(s.engine->calls[0].layout, c.engineLayout) << "layout " << c.layout;
        EXPECT_EQ(s.engine->calls[0].analysisSize, c.analysisSize) << "layout " << c.layout;
        EXPECT_EQ(g.method, QStringLiteral("classical"));
    }
}

// A failed automatic detection is tried a second time for the dominant page, but only after this
// one experimental method.
TEST(BookPageDetection, FailedExperimentalPartitionRetriesTheDominantPage)
{
    const char* partition = "onnx-paper-spine-partition-experimental";
    {
        ScriptedService s;
        // The answers are used in order: the failed partition first, then the result of the retry,
        // which replaces it completely, page count and method included.
        s.engine->answers = {detection(false, 2, partition, "no spine"),
                             detection(true, 1, "dominant-left", "dominant page")};
        const Geometry g = s.service.detectPages(toQImage(drawnSpread().image), BookScanService::Automatic, true);
        ASSERT_EQ(s.engine->calls.size(), 2u);
        EXPECT_EQ(s.engine->calls[1].slot, SinglePreviewSlot) << "same preview flag";
        EXPECT_EQ(s.engine->calls[1].layout, bs::Layout::DominantPage);
        EXPECT_TRUE(g.valid);
        EXPECT_EQ(g.pageCount, 1);
        EXPECT_EQ(g.method, QStringLiteral("dominant-left"));
        EXPECT_EQ(g.message, QStringLiteral("dominant page"));
    }
    {
        ScriptedService s;
        // The retry fails as well, so its answer is discarded. The page count tells them apart: 2
        // from the first detection, 1 from the second.
        s.engine->answers = {detection(false, 2, partition, "no spine"), detection(false, 1, "dominant", "none")};
        const Geometry g = s.service.detectPages(toQImage(drawnSpread().image), BookScanService::Automatic, false);
        ASSERT_EQ(s.engine->calls.size(), 2u);
        EXPECT_EQ(s.engine->calls[1].slot, SingleSlot);
        EXPECT_FALSE(g.valid);
        EXPECT_EQ(g.method, QString::fromLatin1(partition)) << "the first detection is kept";
        EXPECT_EQ(g.pageCount, 2);
    }
    // Only the automatic layout and only that method retry.
    for (const auto& [layout, method] : {std::pair{int(BookScanService::TwoPageSpread), partition},
                                         std::pair{int(BookScanService::Automatic), "classical"}}) {
        ScriptedService s;
        // Only one answer is scripted, and a retry would be recorded before the engine throws, so
        // the call count reveals it even though the service catches the error.
        s.engine->answers = {detection(false, 2, method, "failed")};
        s.service.detectPages(toQImage(drawnSpread().image), BookScanService::PageLayout(layout), false);
        EXPECT_EQ(s.engine->calls.size(), 1u) << layout << " " << method;
    }
}

// The gutter check may overturn a detection, so the test fixes both its effect and the conditions
// under which it runs.
TEST(BookPageDetection, GutterPreflightRunsOnlyOnFullTwoPageDetections)
{
    const QImage photo = toQImage(drawnSpread().image);
    {
        ScriptedService s;
        s.engine->answers = {detection(true, 2, "classical", "two pages")};
        // The detection itself is good. The refusal alone turns it invalid and sets the review and
        // risk flags, and the reason is joined to the message with a space.
        s.engine->preflightAccepts = false;
        // Installed before the call, because only messages written during its lifetime are
        // captured.
        testsupport::MessageCapture log;
        const Geometry g = s.service.detectPages(photo, BookScanService::TwoPageSpread, false);
        EXPECT_EQ(s.engine->preflightSlots, std::vector<int>{StandardSlot});
        EXPECT_FALSE(g.valid);
        EXPECT_TRUE(g.needsReview);
        EXPECT_TRUE(g.boundaryRisk);
        EXPECT_EQ(g.message, QStringLiteral("two pages gutter-far-from-crease"));
        bool line = false;
        for (const QString& text : log.texts())
            line = line
                || (text.startsWith(QLatin1String("Book frozen-frame automatic gutter preflight: elapsedMs="))
                    && text.contains(QLatin1String(" valid=false reason=\"gutter-far-from-crease\"")));
        EXPECT_TRUE(line) << log.texts().join(QLatin1Char('\n')).toStdString();
    }
    {
        // Accepted: the detection is left as it was.
        ScriptedService s;
        s.engine->answers = {detection(true, 2, "classical", "two pages")};
        const Geometry g = s.service.detectPages(photo, BookScanService::TwoPageSpread, false);
        EXPECT_EQ(s.engine->preflightSlots.size(), 1u);
        EXPECT_TRUE(g.valid);
        EXPECT_EQ(g.message, QStringLiteral("two pages"));
    }
    // A page without an inner edge curve, a preview, one page: no preflight, no line.
    bs::DetectionResult noInner = detection(true, 2, "classical", "two pages");
    // One missing inner edge is enough to skip the check, although the other page still has its
    // own.
    noInner.pages[1].analysisInnerEdge.clear();
    struct Case {
        bs::DetectionResult answer;
        bool preview;
    } cases[] = {{noInner, false}, {detection(true, 2, "classical", "x"), true}, {detection(true, 1, "c", "x"), false}};
    for (const Case& c : cases) {
        ScriptedService s;
        s.engine->answers = {c.answer};
        // Set to refuse, so a preflight that ran by mistake would also make the geometry invalid
        // and not just leave a recorded slot.
        s.engine->preflightAccepts = false;
        testsupport::MessageCapture log;
        const Geometry g = s.service.detectPages(photo, BookScanService::TwoPageSpread, c.preview);
        EXPECT_TRUE(s.engine->preflightSlots.empty());
        EXPECT_TRUE(g.valid);
        EXPECT_FALSE(logged(log, "Book frozen-frame automatic gutter preflight"));
    }
}

// A detection can take long. Other calls wait for it, but a cancel request has to get through, or
// it could not stop anything.
TEST(BookPageDetection, DetectionHoldsTheServiceLockButNotTheCancelFlag)
{
    ScriptedService s;
    s.engine->answers = {detection(true, 1, "classical", "one page")};
    // Declared outside the callback on purpose. The destructor of a future from std::async waits
    // for its task, and this task waits for the lock held by the running detection; destroying it
    // inside the callback would block forever.
    std::future<QString> waiting;
    bool cancelReturned = false;
    s.engine->duringDetect = [&] {
        waiting = std::async(std::launch::async, [&] { return s.service.modelDirectory(); });
        EXPECT_EQ(waiting.wait_for(150ms), std::future_status::timeout) << "the mutex is held during detection";
        // This future is destroyed at the end of the callback, so the request has to finish while
        // the lock is still held. A request that took the lock would hang here instead of merely
        // failing the check.
        auto cancel = std::async(std::launch::async, [&] { s.service.requestProcessingCancellation(); });
        cancelReturned = cancel.wait_for(2s) == std::future_status::ready;
    };
    s.service.detectPages(toQImage(drawnSpread().image), BookScanService::SinglePage, false);
    EXPECT_TRUE(cancelReturned);
    ASSERT_TRUE(waiting.valid());
    // Once detectPages has returned, the lock is released and the waiting call completes.
    EXPECT_EQ(waiting.wait_for(2s), std::future_status::ready);
    s.service.resetProcessingCancellation();
}

// Points the picture and stamp model variable at a file in the test model folder. A name that does
// not exist there stands for a model that is not installed.
struct SealModelGuard {
    QByteArray saved = qgetenv("VARNEL_BOOKSCAN_SEAL_MODEL");
    explicit SealModelGuard(const char* name) { qputenv("VARNEL_BOOKSCAN_SEAL_MODEL", TEST_MODEL_DIR "/" + QByteArray(name)); }
    ~SealModelGuard() { qputenv("VARNEL_BOOKSCAN_SEAL_MODEL", saved); }
};

// Covers each starting state of the regions: detection failed, already known, no photo, and
// unknown with an old list.
TEST(BookPageDetection, PictureRegionsAreDetectedOnceAndKnownListsAreKept)
{
    ModelDirGuard guard;
    BookScanService service;
    const QImage photo = toQImage(drawnSpread().image);
    const QList<QPolygonF> stale = {QPolygonF({QPointF(1, 1), QPointF(2, 1), QPointF(2, 2)})};
    {
        // Without the model: a warning, and the geometry stays unknown so a
        // later call tries again.
        SealModelGuard model("missing.onnx");
        Geometry g;
        g.pictureRegions = stale;
        testsupport::MessageCapture log;
        // Called twice to show that a failure is not remembered: the second call tries again,
        // which gives two warnings, and the old list survives both.
        service.detectPictureRegions(photo, g);
        service.detectPictureRegions(photo, g);
        EXPECT_FALSE(g.pictureRegionsKnown);
        EXPECT_EQ(g.pictureRegions, stale);
        EXPECT_EQ(log.texts().filter(QStringLiteral("Book picture detection failed:")).size(), 2);
    }
    SealModelGuard model("picture_whole.onnx");
    Geometry known;
    // A working model is available now, so an empty result here means that the known flag alone
    // prevented the detection.
    known.pictureRegionsKnown = true;
    service.detectPictureRegions(photo, known);
    EXPECT_TRUE(known.pictureRegions.isEmpty()) << "a known empty list stays empty";
    EXPECT_TRUE(known.automaticPictureRegions.isEmpty());

    Geometry untouched;
    service.detectPictureRegions(QImage(), untouched);
    EXPECT_FALSE(untouched.pictureRegionsKnown);

    Geometry g;
    g.pictureRegions = stale;
    service.detectPictureRegions(photo, g);
    ASSERT_TRUE(g.pictureRegionsKnown);
    ASSERT_FALSE(g.pictureRegions.isEmpty());
    EXPECT_EQ(g.automaticPictureRegions, g.pictureRegions);
    // The old triangle is one pixel wide, so a union wider than half the photo can only come from
    // newly detected regions.
    QRectF covered;
    for (const QPolygonF& region : g.pictureRegions)
        covered = covered.united(region.boundingRect());
    EXPECT_GT(covered.width(), photo.width() / 2) << "the stale list was replaced";
}

// The same picture detection as part of detectPages, where a problem with the model must not spoil
// the page result.
TEST(BookPageDetection, PictureCheckOfADetectionRecordsWhatItFound)
{
    ModelDirGuard guard;
    const QImage photo = toQImage(drawnSpread().image);
    // "nothing.onnx" runs and finds no picture, so the answer is known and empty. "missing.onnx"
    // cannot run, so the answer stays unknown and a warning is logged. A preview skips the step,
    // hence no warning even without a model.
    struct Case {
        const char* model;
        bool preview;
        bool known;
        bool regions;
        bool warning;
    } cases[] = {
        {"picture_whole.onnx", false, true, true, false},
        {"nothing.onnx", false, true, false, false},
        {"missing.onnx", false, false, false, true},
        {"missing.onnx", true, false, false, false},
    };
    for (const Case& c : cases) {
        SealModelGuard model(c.model);
        ScriptedService s;
        s.engine->answers = {detection(true, 2, "classical", "two pages")};
        testsupport::MessageCapture log;
        const Geometry g = s.service.detectPages(photo, BookScanService::TwoPageSpread, c.preview);
        const std::string label = std::string(c.model) + (c.preview ? " preview" : "");
        if (c.preview) {
            EXPECT_FALSE(logged(log, "Book picture boundary check:")) << label;
            continue;
        }
        EXPECT_EQ(g.pictureRegionsKnown, c.known) << label;
        EXPECT_EQ(!g.pictureRegions.isEmpty(), c.regions) << label;
        // Holds in the failed case too, where both lists are empty.
        EXPECT_EQ(g.automaticPictureRegions, g.pictureRegions) << label;
        EXPECT_EQ(logged(log, "Book picture boundary check:"), c.warning) << label;
    }
}

// A saved geometry is fitted only to a photo of its own size, and a failed fit keeps it instead of
// losing it.
TEST(BookPageDetection, SavedGeometryAgainstItsPhoto)
{
    ModelDirGuard guard;
    BookScanService service;
    const QImage photo = toQImage(drawnSpread().image);
    Geometry saved = BookScanService::toQtGeometry(detection(true, 2, "classical", "saved"));
    // Both flags are cleared by hand, so a flag that is set afterwards was set by prepareGeometry.
    saved.needsReview = false;
    saved.boundaryRisk = false;

    // Another size: the saved geometry unchanged, flags included.
    const Geometry other = service.prepareGeometry(photo.scaled(photo.width() / 2, photo.height() / 2), saved, true);
    EXPECT_FALSE(other.needsReview);
    EXPECT_FALSE(other.boundaryRisk);
    EXPECT_EQ(other.quads[0], saved.quads[0]);

    // A geometry the engine cannot fit: kept, but marked for review.
    Geometry broken = saved;
    // Two points enclose no area. The outline is replaced as well, so that no usable shape of page
    // 1 remains.
    broken.quads[1] = QPolygonF({QPointF(0, 0), QPointF(1, 0)});
    broken.outlines[1] = broken.quads[1];
    testsupport::MessageCapture log;
    const Geometry kept = service.prepareGeometry(photo, broken, false);
    EXPECT_TRUE(kept.needsReview);
    EXPECT_TRUE(kept.boundaryRisk);
    EXPECT_EQ(kept.quads[0], broken.quads[0]);
    EXPECT_TRUE(logged(log, "Saved book geometry fit:"));
}

TEST(BookPageDetection, SinglePageChoiceCountsOnlyTwoPageGeometriesAsSpreads)
{
    const Geometry spread = BookScanService::toQtGeometry(detection(true, 2, "classical", ""));
    // Three pages are not treated as a spread: the choice falls on page 0 as the only page, and
    // the right side is not scored.
    Geometry three = spread;
    three.pageCount = 3;
    const BookScanService::SinglePageChoice one = BookScanService::selectSinglePage(three, -1);
    EXPECT_EQ(one.page, 0);
    EXPECT_EQ(one.reason, QStringLiteral("only-page"));
    EXPECT_EQ(one.rightScore, 0.0);
    EXPECT_GT(BookScanService::selectSinglePage(spread, -1).rightScore, 0.0);

    // Side 0 is requested and its shape is intact, yet the invalid flag comes first and the answer
    // is -1 for both page and side.
    Geometry invalid = spread;
    invalid.valid = false;
    const BookScanService::SinglePageChoice none = BookScanService::selectSinglePage(invalid, 0);
    EXPECT_EQ(none.page, -1);
    EXPECT_EQ(none.side, -1);
    EXPECT_EQ(none.reason, QStringLiteral("invalid-geometry"));

    // Without corner quads the outlines stand in.
    Geometry outlined = spread;
    outlined.quads[0].clear();
    outlined.quads[1].clear();
    EXPECT_EQ(BookScanService::selectSinglePage(outlined, 1).page, 1);
}

// Extraction returns a null image instead of guessing when the page, the verdict or the photo size
// does not match.
TEST(BookPageDetection, ExtractionRefusesWhatDoesNotFitAndCapsThePageSize)
{
    ModelDirGuard guard;
    BookScanService service;
    const QImage photo = toQImage(drawnSpread().image);
    const Geometry spread = BookScanService::toQtGeometry(detection(true, 2, "classical", ""));
    const Geometry single = BookScanService::toQtGeometry(detection(true, 1, "classical", ""));
    EXPECT_FALSE(service.extractLeftPage(photo, spread).isNull());
    EXPECT_TRUE(service.extractRightPage(photo, single).isNull());
    EXPECT_FALSE(service.extractMainPage(photo, single).isNull());
    Geometry review = single;
    // The two flags are set together: an experimental partition that still needs review is not cut
    // out, even though the geometry is otherwise the one that just worked.
    review.experimentalPartition = true;
    review.needsReview = true;
    EXPECT_TRUE(service.extractMainPage(photo, review).isNull());
    // The corners are in pixels of the original photo, so on a scaled copy they would mark the
    // wrong area.
    EXPECT_TRUE(service.extractMainPage(photo.scaled(800, 600), single).isNull());

    // A page of 4000 x 4000 output pixels comes out at 3464 x 3464.
    Geometry big = single;
    // 4000 x 4000 is 16 million pixels. The expected 3464 x 3464 is 11,999,296, just under 12
    // million, while 3465 squared would be above it. Both sides shrink by the same factor, so the
    // page keeps its proportions.
    big.outputSizes[0] = QSize(4000, 4000);
    const QImage capped = service.extractMainPage(photo, big);
    EXPECT_EQ(capped.size(), QSize(3464, 3464));
}
