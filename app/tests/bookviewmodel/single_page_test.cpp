// The default page mode (single page) of the Book view model on scripted
// engine results: the page slots of a spread, the review of one page and
// its confirmation back into the spread, the side choice and its texts, the
// review task's failures, the completion calls, the "keep originals"
// setting, and the picture restore, outer-edge cleanup and page order of
// the page output.

#include "book_rig.h"

#include "services/book/BookScanService.h"
#include "utils/BookImageTags.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace booktest;
using Pages = BookSinglePageSelection;

namespace {

// The six per-page members of one slot.
struct Slot {
    QPolygonF quad, outline;
    QList<QPolygonF> boundaries;
    QSize outputSize;
    QPolygonF inner;
    int innerEdge = -1;
    bool operator==(const Slot&) const = default;
};

Slot slotOf(const Geometry& g, int i)
{
    return {g.quads[i], g.outlines[i], g.boundaries[i], g.outputSizes[i], g.analysisInnerBoundaries[i],
            g.analysisInnerEdges[i]};
}

// A spread whose two slots differ in every per-page member.
Geometry richSpread()
{
    Geometry g = spreadGeometry();
    for (int i = 0; i < 2; ++i) {
        const qreal x = 60 + 650 * i;
        g.outlines[i] = QPolygonF({{x - 2, 48}, {x + 632, 58}, {x + 632, 852}, {x - 2, 842}});
        g.boundaries[i] = {QPolygonF({{x, 50}, {x + 300, 45.0 + 10 * i}, {x + 630, 60}})};
        g.analysisInnerBoundaries[i] = QPolygonF({{x + 630 * (1 - i), 60}, {x + 630 * (1 - i), 850}});
        g.analysisInnerEdges[i] = i == 0 ? 1 : 3;
    }
    g.outputSizes[1] = QSize(640, 850);
    g.spine = QPolygonF({{700, 55}, {700, 855}});
    g.spineLine = QLineF(700, 55, 700, 855);
    g.auxiliaryRect = QRectF(1, 2, 3, 4);
    g.pictureRegions = {QPolygonF({{100, 100}, {200, 100}, {200, 200}})};
    g.pictureRegionsKnown = true;
    g.message = QStringLiteral("scripted spread");
    return g;
}

struct Observed {
    QStringList errors;
    QStringList statuses;
    QList<QImage> completed;
    QList<QPair<QImage, Geometry>> reviews;
    // Errors and statuses in the order they came.
    QStringList messages;
};

void observe(BookViewModel& vm, Observed& seen)
{
    QObject::connect(&vm, &BookViewModel::errorOccurred, &vm, [&seen](const QString& m) {
        seen.errors << m;
        seen.messages << m;
    });
    QObject::connect(&vm, &BookViewModel::processingStatusChanged, &vm, [&seen](const QString& m) {
        seen.statuses << m;
        seen.messages << m;
    });
    QObject::connect(&vm, &BookViewModel::scanCompleted, &vm, [&seen](const QImage& i) { seen.completed << i; });
    QObject::connect(&vm, &BookViewModel::geometryReviewRequested, &vm,
                     [&seen](const QImage& i, const Geometry& g) { seen.reviews << qMakePair(i, g); });
}

void capture(Rig& rig, const QImage& photo)
{
    rig.vm.performScan(photo, nullptr, nullptr, nullptr, QString(), -1, nullptr);
    flush();
}

QString onlyOriginal(const Rig& rig)
{
    const QStringList names = rig.originals();
    return names.size() == 1 ? rig.savePath() + "/Originals/" + names.first() : QString();
}

// Two pages told apart by their widths: 600 left, 640 right (drawn once).
Result twoPages()
{
    static const QList<QImage> pages{textPage(600, 860, 1), textPage(640, 860, 2)};
    return nativeResult(pages);
}

// One page on the left half of the photo: there is no right page.
Geometry leftPageOnly()
{
    Geometry g = Pages::singleGeometry(spreadGeometry(), 0);
    g.method = QStringLiteral("scripted-one-page");
    return g;
}

} // namespace

// replacePage moves exactly the six per-page members; singleGeometry and
// reviewGeometry are built on it.
TEST(BookSinglePage, PageSlotsOfASpread)
{
    const Geometry spread = richSpread();

    Geometry g = spread;
    Pages::replacePage(g, 0, g, 1);
    EXPECT_EQ(slotOf(g, 0), slotOf(spread, 1)) << "its own slot 1 into slot 0";
    EXPECT_EQ(slotOf(g, 1), slotOf(spread, 1));

    g = spread;
    Pages::replacePage(g, 1, g, 1);
    EXPECT_EQ(slotOf(g, 0), slotOf(spread, 0)) << "a slot replaced by itself";
    EXPECT_EQ(slotOf(g, 1), slotOf(spread, 1));

    Geometry other = spreadGeometry(QSize(1200, 800));
    other.quads[0] = QPolygonF({{5, 6}, {400, 7}, {400, 700}, {5, 699}});
    other.outputSizes[0] = QSize(395, 693);
    other.analysisInnerEdges[0] = 2;
    other.pageCount = 1;
    g = spread;
    Pages::replacePage(g, -1, other, 0);
    EXPECT_EQ(slotOf(g, 1), slotOf(other, 0)) << "any index but 0 means slot 1";
    EXPECT_EQ(slotOf(g, 0), slotOf(spread, 0));
    EXPECT_EQ(g.pageCount, 2);
    EXPECT_EQ(g.sourceSize, spread.sourceSize);
    EXPECT_EQ(g.spine, spread.spine);
    EXPECT_EQ(g.pictureRegions, spread.pictureRegions);
    EXPECT_EQ(g.message, spread.message);

    // The right page alone, in slot 0.
    const Geometry single = Pages::singleGeometry(spread, 1);
    EXPECT_EQ(slotOf(single, 0), slotOf(spread, 1));
    EXPECT_EQ(slotOf(single, 1), Slot{}) << "slot 1 emptied";
    EXPECT_FALSE(single.outputSizes[1].isValid());
    EXPECT_TRUE(single.spine.isEmpty());
    EXPECT_TRUE(single.spineLine.isNull());
    EXPECT_TRUE(single.auxiliaryRect.isNull());
    EXPECT_EQ(single.pageCount, 1);
    EXPECT_EQ(single.bounds, spread.quads[1].boundingRect());
    EXPECT_TRUE(single.valid);
    EXPECT_EQ(single.sourceSize, spread.sourceSize);
    EXPECT_EQ(single.pictureRegions, spread.pictureRegions);
    EXPECT_EQ(single.message, spread.message);
    Geometry outlineOnly = spread;
    outlineOnly.quads[0] = QPolygonF({{1, 1}, {2, 2}});
    EXPECT_EQ(Pages::singleGeometry(outlineOnly, 0).bounds, spread.outlines[0].boundingRect())
        << "bounds of the outline when the quad has fewer than three points";

    // The edited page goes back to its place in the spread.
    Geometry edited = single;
    edited.quads[0][0] += QPointF(7, 3);
    edited.pictureRegions = {QPolygonF({{800, 100}, {900, 100}, {900, 200}})};
    edited.automaticPictureRegions = edited.pictureRegions;
    edited.pictureRegionsManual = true;
    const Geometry full = Pages::reviewGeometry(spread, edited, 1);
    EXPECT_EQ(full.pageCount, 2);
    EXPECT_EQ(slotOf(full, 0), slotOf(spread, 0));
    EXPECT_EQ(full.quads[1][0], spread.quads[1][0] + QPointF(7, 3));
    EXPECT_EQ(full.quads[1][2], spread.quads[1][2]);
    EXPECT_TRUE(full.needsReview) << "the spread was marked reviewed before";
    EXPECT_EQ(full.pictureRegions, edited.pictureRegions);
    EXPECT_EQ(full.automaticPictureRegions, edited.automaticPictureRegions);
    EXPECT_TRUE(full.pictureRegionsManual);
    EXPECT_EQ(full.spine, spread.spine);

    Geometry invalid = spread;
    invalid.valid = false;
    Geometry onePage = spread;
    onePage.pageCount = 1;
    Geometry editedSpread = spread;
    editedSpread.quads[0][0] += QPointF(1, 1);
    const struct {
        const char* name;
        Geometry spread, edited;
        int page;
    } unchanged[] = {
        {"no page chosen", spread, edited, -1},
        {"invalid spread", invalid, edited, 1},
        {"spread of one page", onePage, edited, 1},
        {"edited geometry of two pages", spread, editedSpread, 1},
    };
    for (const auto& c : unchanged) {
        SCOPED_TRACE(c.name);
        const Geometry back = Pages::reviewGeometry(c.spread, c.edited, c.page);
        EXPECT_EQ(back.pageCount, c.edited.pageCount);
        EXPECT_EQ(slotOf(back, 0), slotOf(c.edited, 0));
        EXPECT_EQ(slotOf(back, 1), slotOf(c.edited, 1));
    }
}

// Single page: the review shows the chosen page alone, the confirmation puts
// the edited page back into the spread and saves that one page; a cancel
// keeps the original for good.
TEST(BookSinglePage, ReviewConfirmAndCancel)
{
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        rig.vm.setPageMode(BookPageSingle);
        rig.vm.setSinglePageSide(1);
        rig.engine.detection = spreadGeometry();
        rig.engine.process = [](const QImage&, const Geometry*) { return twoPages(); };
        rig.vm.setModuleActive(true);
        const QImage photo = spreadPhoto();
        rig.vm.reviewImage(photo);
        flush();
        ASSERT_EQ(seen.reviews.size(), 1) << seen.errors.join("; ").toStdString();
        const Geometry shown = seen.reviews.first().second;
        EXPECT_EQ(shown.pageCount, 1);
        EXPECT_EQ(shown.quads[0], spreadGeometry().quads[1]) << "the right page, in slot 0";
        EXPECT_TRUE(shown.quads[1].isEmpty());
        EXPECT_EQ(rig.vm.reviewPageContext(photo).pageCount, 2) << "the whole spread stays as context";
        EXPECT_EQ(rig.vm.reviewParameters(photo).selectedPageSide, 1);
        EXPECT_TRUE(rig.vm.isBusy());
        const QString original = onlyOriginal(rig);
        ASSERT_FALSE(original.isEmpty());
        EXPECT_EQ(retentionState(rig.vm, original), 0) << "tracked while the review is open";

        if (!confirm) {
            rig.vm.cancelGeometryReview();
            flush();
            EXPECT_EQ(seen.statuses.last(), "已取消，原图未修改");
            EXPECT_FALSE(rig.vm.isBusy());
            EXPECT_FALSE(rig.vm.isReviewPending());
            EXPECT_EQ(retentionState(rig.vm, original), -1) << "a cancelled review's original is never removed";
            capture(rig, photo);
            capture(rig, photo);
            EXPECT_TRUE(QFileInfo::exists(original));
            continue;
        }

        Geometry edited = shown;
        edited.quads[0][0] += QPointF(5, 4);
        rig.vm.scanCorrectedImage(seen.reviews.first().first, edited);
        flush();
        EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
        EXPECT_EQ(rig.engine.routes, (QStringList{"detect", "book"}));
        EXPECT_EQ(rig.engine.lastLayout, int(BookScanService::SinglePage));
        EXPECT_EQ(rig.engine.lastSinglePageSide, std::optional<int>(1)) << "only the kept page is flattened";
        const Geometry& sent = rig.engine.lastConfirmed;
        ASSERT_EQ(sent.pageCount, 2) << "the edited page goes back into the spread";
        EXPECT_EQ(sent.quads[0], spreadGeometry().quads[0]);
        EXPECT_EQ(sent.quads[1][0], spreadGeometry().quads[1][0] + QPointF(5, 4));
        EXPECT_TRUE(sent.needsReview);
        const QStringList pages = rig.files("*.png");
        ASSERT_EQ(pages.size(), 1) << "one page in single-page mode";
        EXPECT_EQ(QImage(rig.savePath() + "/" + pages.first()).width(), 640) << "the right page";
        EXPECT_EQ(onlyOriginal(rig), original) << "the review's original is reused";
        EXPECT_EQ(readJson(original + ".bookscan.json").value("selected_page_side").toInt(-1), 1);
        EXPECT_EQ(retentionState(rig.vm, original), 2);
        EXPECT_FALSE(rig.vm.isBusy());
    }
}

// A side the spread does not have cancels the review (the status before the
// error); at capture, a chosen page the engine did not return fails it.
TEST(BookSinglePage, AMissingSideFailsTheReviewAndTheCapture)
{
    Rig rig;
    Observed seen;
    observe(rig.vm, seen);
    rig.vm.setPageMode(BookPageSingle);
    rig.vm.setSinglePageSide(1);
    rig.engine.detection = leftPageOnly();
    rig.vm.setModuleActive(true);
    rig.vm.reviewImage(spreadPhoto());
    flush();
    EXPECT_TRUE(seen.reviews.isEmpty()) << "no editor";
    ASSERT_EQ(seen.errors, QStringList{"未检测到所选书页，请调整位置或重新选择自动取主页。"});
    EXPECT_EQ(seen.messages.mid(seen.messages.size() - 2),
              (QStringList{"已取消，原图未修改", "未检测到所选书页，请调整位置或重新选择自动取主页。"}));
    EXPECT_FALSE(rig.vm.isBusy());
    EXPECT_FALSE(rig.vm.isReviewPending());

    // The engine finds the spread but returns the left page only.
    seen.errors.clear();
    rig.engine.process = [](const QImage&, const Geometry*) {
        Result r = nativeResult({textPage()});
        r.geometry = spreadGeometry();
        return r;
    };
    capture(rig, spreadPhoto());
    ASSERT_EQ(seen.errors.size(), 1);
    EXPECT_TRUE(seen.errors.first().startsWith(
        "书页处理失败，未生成扫描结果。未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。\n原图保存在："))
        << seen.errors.first().toStdString();
    EXPECT_TRUE(rig.files("*.png").isEmpty());
    EXPECT_EQ(rig.list.count(), 0);
}

// A two-page review confirmed with one page is scanned as a single page; an
// image that is not under review is scanned with the current settings and
// closes the open review; the confirmed effect becomes the module's.
TEST(BookSinglePage, ConfirmingOnePageOrAnotherImage)
{
    {
        SCOPED_TRACE("two-page review confirmed with one page");
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        rig.engine.detection = spreadGeometry();
        rig.engine.process = [](const QImage&, const Geometry*) { return twoPages(); };
        rig.vm.setModuleActive(true);
        rig.vm.reviewImage(spreadPhoto());
        flush();
        ASSERT_EQ(seen.reviews.size(), 1);
        EXPECT_EQ(seen.reviews.first().second.pageCount, 2);
        rig.vm.scanCorrectedImage(seen.reviews.first().first, Pages::singleGeometry(seen.reviews.first().second, 0));
        flush();
        EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
        EXPECT_EQ(rig.engine.lastLayout, int(BookScanService::SinglePage));
        EXPECT_EQ(rig.engine.lastConfirmed.pageCount, 1);
        EXPECT_EQ(rig.engine.lastSinglePageSide, std::nullopt) << "one page given, nothing to leave out";
        EXPECT_EQ(rig.files("*.png").size(), 1);
        const QString original = onlyOriginal(rig);
        EXPECT_EQ(readJson(original + ".bookscan.json").value("page_mode").toInt(-1), int(BookPageSingle));
        EXPECT_EQ(rig.vm.pageMode(), BookPageTwoLeft) << "only that scan changes mode";
    }
    {
        SCOPED_TRACE("an image that is not under review");
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        rig.vm.setOutputEffect(BookEffectOriginal);
        rig.engine.detection = spreadGeometry();
        QSize processed;
        rig.engine.process = [&processed](const QImage& photo, const Geometry*) {
            processed = photo.size();
            return twoPages();
        };
        rig.vm.setModuleActive(true);
        rig.vm.reviewImage(spreadPhoto());
        flush();
        ASSERT_EQ(seen.reviews.size(), 1);
        const QString reviewed = onlyOriginal(rig);
        // The module's settings change while the editor is open.
        rig.vm.setPageMode(BookPageTwoRight);
        QSignalSpy effect(&rig.vm, &BookViewModel::outputEffectChanged);
        BookEnhancementSettings settings;
        settings.speckleRemoval = 0.1;
        const QImage other = spreadPhoto(12).scaled(1200, 800);
        rig.vm.scanCorrectedImage(other, spreadGeometry(QSize(1200, 800)), settings, BookOutputEffect(5));
        flush();
        EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
        EXPECT_FALSE(rig.vm.isReviewPending()) << "the open review is closed";
        EXPECT_FALSE(rig.vm.isBusy());
        EXPECT_EQ(processed, QSize(1200, 800));
        EXPECT_EQ(rig.vm.outputEffect(), BookEffectGrey) << "effect 5 is stored as 1";
        EXPECT_EQ(effect.count(), 1);
        EXPECT_DOUBLE_EQ(rig.vm.enhancement().speckleRemoval, 0.1);
        EXPECT_EQ(rig.originals().size(), 2) << "a new original, not the review's";
        EXPECT_TRUE(QFileInfo::exists(reviewed));
        const QStringList pages = rig.files("*.png");
        ASSERT_EQ(pages.size(), 2);
        EXPECT_EQ(QImage(rig.savePath() + "/" + pages.first()).width(), 640)
            << "the current two-page mode turning right saves the right page first";
    }
}

// The side of the single page: the choice for the preview geometry, the
// three status texts, the requested and the kept side, and the side a
// capture resolves.
TEST(BookSinglePage, SideChoiceTextsAndTheResolvedSide)
{
    Rig rig;
    QSignalSpy changed(&rig.vm, &BookViewModel::singlePageSelectionChanged);
    rig.vm.updateSinglePageSelection(spreadGeometry());
    EXPECT_EQ(rig.vm.singlePageSelectionText(), "当前取页：未检测到所选书页") << "two-page modes choose nothing";

    rig.vm.setPageMode(BookPageSingle);
    EXPECT_EQ(rig.vm.captureParameters().selectedPageSide, -1) << "nothing to resolve yet";
    rig.vm.updateSinglePageSelection(spreadGeometry());
    const BookScanService::SinglePageChoice automatic = rig.vm.singlePageChoice();
    ASSERT_GE(automatic.page, 0);
    ASSERT_GE(automatic.side, 0);
    const QString autoSide = automatic.side == 1 ? "右页" : "左页";
    EXPECT_EQ(rig.vm.singlePageSelectionText(), "当前取页：" + autoSide + "（自动）");
    EXPECT_EQ(rig.vm.captureParameters().selectedPageSide, automatic.side);
    EXPECT_EQ(rig.vm.selectedPageSide(), -1) << "the stored request stays automatic";

    const int other = 1 - automatic.side;
    rig.vm.setSinglePageSide(other);
    EXPECT_EQ(rig.vm.singlePageChoice().side, other);
    EXPECT_EQ(rig.vm.singlePageSelectionText(),
              QString("当前取页：%1（手动）").arg(other == 1 ? "右页" : "左页"));
    EXPECT_EQ(rig.vm.captureParameters().selectedPageSide, other);

    rig.vm.updateSinglePageSelection(leftPageOnly());
    rig.vm.setSinglePageSide(-1);
    EXPECT_EQ(rig.vm.singlePageSelectionText(), "当前取页：唯一书页");

    // Out of range: nothing happens. The same side again: a new round.
    quint64 generation = rig.vm.previewGeneration();
    int emitted = int(changed.count());
    rig.vm.setSinglePageSide(2);
    EXPECT_EQ(rig.vm.selectedPageSide(), -1);
    EXPECT_EQ(rig.vm.previewGeneration(), generation);
    EXPECT_EQ(int(changed.count()), emitted);
    rig.vm.setSinglePageSide(-1);
    EXPECT_EQ(rig.vm.previewGeneration(), generation + 1);
    EXPECT_GT(int(changed.count()), emitted);

    // The current mode again changes nothing.
    QSignalSpy mode(&rig.vm, &BookViewModel::pageModeChanged);
    QSignalSpy shown(&rig.vm, &BookViewModel::pageGeometryChanged);
    generation = rig.vm.previewGeneration();
    rig.vm.setPageMode(BookPageSingle);
    EXPECT_EQ(mode.count(), 0);
    EXPECT_EQ(shown.count(), 0);
    EXPECT_EQ(rig.vm.previewGeneration(), generation);

    // Switching: nothing detected, automatic, nothing kept asks for the right
    // page; with a page chosen it asks for the other side.
    rig.vm.updateSinglePageSelection(Geometry());
    rig.vm.switchSinglePageSide();
    EXPECT_EQ(rig.vm.selectedPageSide(), 1);
    rig.vm.updateSinglePageSelection(spreadGeometry());
    ASSERT_EQ(rig.vm.singlePageChoice().side, 1);
    rig.vm.switchSinglePageSide();
    EXPECT_EQ(rig.vm.selectedPageSide(), 0);
    EXPECT_EQ(rig.vm.singlePageSelectionText(), "当前取页：左页（手动）");
}

// An automatic single-page capture keeps its side for the next captures,
// unless the scene, the mode or the side changed while it ran.
TEST(BookSinglePage, AnAutomaticCaptureKeepsItsSide)
{
    Rig rig;
    rig.vm.setPageMode(BookPageSingle);
    rig.engine.process = [](const QImage&, const Geometry*) { return twoPages(); };
    rig.vm.updateSinglePageSelection(spreadGeometry());
    const int automatic = rig.vm.singlePageChoice().side;
    ASSERT_GE(automatic, 0);

    // Requested by hand: nothing is kept. The engine is told the side, so
    // that it flattens that page alone.
    rig.vm.setSinglePageSide(1 - automatic);
    capture(rig, spreadPhoto());
    EXPECT_EQ(rig.vm.keptPageSide(), -1);
    EXPECT_EQ(rig.engine.lastSinglePageSide, std::optional<int>(1 - automatic));
    rig.vm.setSinglePageSide(-1);

    // The scene changed while the capture ran.
    rig.vm.performScan(spreadPhoto(), nullptr, nullptr, nullptr, QString(), -1, nullptr);
    rig.vm.resetPreviewDetection();
    flush();
    EXPECT_EQ(rig.vm.keptPageSide(), -1);
    EXPECT_EQ(rig.files("*.png").size(), 2);

    QSignalSpy changed(&rig.vm, &BookViewModel::singlePageSelectionChanged);
    rig.vm.updateSinglePageSelection(spreadGeometry());
    capture(rig, spreadPhoto());
    EXPECT_EQ(rig.vm.keptPageSide(), automatic);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(rig.vm.singlePageSelectionText(),
              QString("当前取页：%1（已保持）").arg(automatic == 1 ? "右页" : "左页"));
    EXPECT_EQ(rig.vm.captureParameters().selectedPageSide, automatic);
    rig.vm.updateSinglePageSelection(Geometry());
    EXPECT_EQ(rig.vm.captureParameters().selectedPageSide, automatic) << "the kept side outlives the preview";

    rig.vm.setPageMode(BookPageTwoLeft);
    EXPECT_EQ(rig.vm.keptPageSide(), -1);
    capture(rig, spreadPhoto());
    EXPECT_EQ(rig.engine.lastSinglePageSide, std::nullopt) << "both pages are saved";
}

// The review task's failures, each from a fixture that makes it fail.
TEST(BookReviewTask, FailureRows)
{
    struct Case {
        const char* name;
        int pageMode;
        std::function<void(Rig&)> arrange;
        std::function<void(Rig&, const Observed&)> check;
    };
    const std::vector<Case> cases = {
        {"the original cannot be saved", BookPageTwoLeft,
         [](Rig& rig) {
             QFile blocker(rig.savePath() + "/Originals");
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         [](Rig& rig, const Observed& seen) {
             EXPECT_TRUE(seen.reviews.isEmpty());
             EXPECT_EQ(seen.errors, QStringList{"无法保存原图，请检查保存目录或磁盘空间。"});
             EXPECT_EQ(seen.messages.mid(seen.messages.size() - 2, 1), QStringList{"已取消，原图未修改"});
             EXPECT_FALSE(rig.engine.routes.contains("detect"));
         }},
        {"the review record cannot be written", BookPageTwoLeft,
         [](Rig& rig) {
             rig.engine.duringDetection = [&rig] {
                 // The record's name is taken by a folder.
                 QDir().mkpath(onlyOriginal(rig) + ".bookscan-review.json");
             };
         },
         [](Rig& rig, const Observed& seen) {
             const QString original = onlyOriginal(rig);
             ASSERT_FALSE(original.isEmpty());
             EXPECT_TRUE(seen.reviews.isEmpty());
             EXPECT_EQ(seen.errors, QStringList{"保存失败: " + original + ".bookscan-review.json"});
             EXPECT_EQ(retentionState(rig.vm, original), 0) << "the original stays registered";
         }},
        {"detection raises, two pages", BookPageTwoLeft,
         [](Rig& rig) {
             rig.engine.duringDetection = [] { throw std::runtime_error("scripted detector fault"); };
         },
         [](Rig&, const Observed& seen) {
             EXPECT_TRUE(seen.errors.isEmpty());
             ASSERT_EQ(seen.reviews.size(), 1) << "the editor opens on the photo";
             const Geometry& g = seen.reviews.first().second;
             EXPECT_EQ(g.method, "review-detection-exception");
             EXPECT_EQ(g.message, "scripted detector fault");
             EXPECT_FALSE(g.valid);
             EXPECT_EQ(g.pageCount, 2);
         }},
        {"detection raises, single page", BookPageSingle,
         [](Rig& rig) {
             rig.engine.duringDetection = [] { throw std::runtime_error("scripted detector fault"); };
         },
         [](Rig&, const Observed& seen) {
             EXPECT_TRUE(seen.errors.isEmpty());
             ASSERT_EQ(seen.reviews.size(), 1) << "no page choice on an invalid geometry";
             EXPECT_EQ(seen.reviews.first().second.pageCount, 1);
             EXPECT_EQ(seen.reviews.first().second.method, "review-detection-exception");
         }},
        {"picture detection raises", BookPageTwoLeft,
         [](Rig& rig) {
             rig.engine.duringPictures = [] { throw std::runtime_error("scripted picture fault"); };
         },
         [](Rig&, const Observed& seen) {
             ASSERT_EQ(seen.reviews.size(), 1);
             const Geometry& g = seen.reviews.first().second;
             EXPECT_EQ(g.method, "review-detection-exception");
             EXPECT_EQ(g.message, "scripted picture fault");
             EXPECT_TRUE(g.valid) << "the detected pages stay";
             EXPECT_EQ(g.quads[1], spreadGeometry().quads[1]);
         }},
        {"shutdown before detection", BookPageTwoLeft,
         [](Rig& rig) {
             rig.vm.setTaskRunner([&rig](std::function<void()> task) {
                 rig.vm.beginShutdown();
                 task();
             });
         },
         [](Rig& rig, const Observed& seen) {
             EXPECT_FALSE(rig.engine.routes.contains("detect"));
             EXPECT_TRUE(seen.reviews.isEmpty());
             EXPECT_TRUE(seen.errors.isEmpty());
             const QString original = onlyOriginal(rig);
             ASSERT_FALSE(original.isEmpty());
             const QJsonObject record = readJson(original + ".bookscan-review.json");
             EXPECT_EQ(record.value("geometry_origin").toString(), "capture-only-shutdown");
             EXPECT_EQ(record.value("detection").toObject().value("method").toString(), "review-capture-preserved");
         }},
        {"single page without the chosen side", BookPageSingle,
         [](Rig& rig) {
             rig.vm.setSinglePageSide(1);
             rig.engine.detection = leftPageOnly();
         },
         [](Rig&, const Observed& seen) {
             EXPECT_TRUE(seen.reviews.isEmpty());
             EXPECT_EQ(seen.errors, QStringList{"未检测到所选书页，请调整位置或重新选择自动取主页。"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        rig.vm.setPageMode(BookPageMode(c.pageMode));
        rig.engine.detection = spreadGeometry();
        rig.vm.setModuleActive(true);
        c.arrange(rig);
        rig.vm.reviewImage(spreadPhoto());
        flush();
        c.check(rig, seen);
        EXPECT_EQ(rig.vm.isBusy(), !seen.reviews.isEmpty()) << "busy only while the editor is open";
        EXPECT_EQ(rig.vm.isReviewPending(), !seen.reviews.isEmpty());
        if (rig.vm.isShuttingDown())
            rig.vm.finishShutdown();
    }
}

// The completion calls the capture table does not reach: the capture without
// the engine, the engine's status, the deferred save, the stage texts and
// the OCR notices.
TEST(BookCompletion, EffectOnlyStatusDeferredSaveAndNotices)
{
    for (bool cacheMode : {false, true}) {
        SCOPED_TRACE(cacheMode ? "effect only, cache" : "effect only, saved");
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        rig.vm.setBookScanService(nullptr);
        rig.vm.setScanMode(cacheMode ? BookScanMulti : BookScanSingle);
        capture(rig, spreadPhoto());
        EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
        EXPECT_TRUE(rig.engine.routes.isEmpty()) << "no engine run";
        ASSERT_EQ(seen.completed.size(), 1);
        EXPECT_EQ(seen.completed.first().size(), spreadPhoto().size()) << "the whole photo with its effect";
        const QString original = onlyOriginal(rig);
        ASSERT_FALSE(original.isEmpty());
        if (cacheMode) {
            ASSERT_EQ(rig.cache.count(), 1);
            EXPECT_FALSE(rig.cache.imageAt(0).loading);
            EXPECT_TRUE(rig.files("*.png").isEmpty());
            EXPECT_EQ(retentionState(rig.vm, original), 1);
            EXPECT_EQ(rig.vm.retention().entries.value(BookOriginalRetention::normalized(original)).cacheItems,
                      QList<QString>{rig.cache.imageAt(0).id});
        } else {
            ASSERT_EQ(rig.files("*.png").size(), 1);
            ASSERT_EQ(rig.list.count(), 1);
            EXPECT_EQ(QFileInfo(rig.list.imageAt(0).filePath).fileName(), rig.files("*.png").first());
            EXPECT_EQ(rig.vm.nextSerial(), 2);
            EXPECT_EQ(retentionState(rig.vm, original), 2);
        }
        EXPECT_EQ(rig.vm.scanProcessingCount(), 0);
    }

    Rig rig;
    Observed seen;
    observe(rig.vm, seen);
    rig.engine.process = [](const QImage&, const Geometry*) { return twoPages(); };
    capture(rig, spreadPhoto());
    EXPECT_TRUE(seen.statuses.contains("scripted run")) << "the engine's message of a successful run";
    EXPECT_EQ(rig.vm.nextSerial(), 3) << "caught up with the two saved pages";

    // The prefix changes while a capture runs: the new name series is not
    // advanced by the old one's pages.
    rig.vm.performScan(spreadPhoto(12), nullptr, nullptr, nullptr, QString(), -1, nullptr);
    rig.vm.setNamePrefix(QStringLiteral("Other"));
    flush();
    EXPECT_EQ(rig.files("*.png").size(), 4);
    EXPECT_EQ(rig.vm.nextSerial(), 3);

    // Deferred save: the row first, the file on the next turn of the loop.
    const int serial = rig.vm.nextSerial();
    const int rows = rig.list.count();
    rig.vm.saveToImageList(textPage(500, 700, 8));
    ASSERT_EQ(rig.list.count(), rows + 1);
    EXPECT_TRUE(rig.list.imageAt(rows).loading);
    flush();
    EXPECT_FALSE(rig.list.imageAt(rows).loading);
    EXPECT_TRUE(QFileInfo(rig.list.imageAt(rows).filePath).isFile());
    EXPECT_EQ(QImage(rig.list.imageAt(rows).filePath).width(), 500);
    EXPECT_EQ(rig.vm.nextSerial(), serial + 1);

    // Stage texts only while something runs.
    seen.statuses.clear();
    emit rig.service.processingProgress(QStringLiteral("stage while idle"));
    flush();
    rig.vm.setBusy(true);
    emit rig.service.processingProgress(QStringLiteral("stage while busy"));
    flush();
    rig.vm.setBusy(false);
    EXPECT_EQ(seen.statuses, QStringList{"stage while busy"});

    rig.vm.setImageProcessingService(&rig.processing);
    QSignalSpy available(&rig.vm, &BookViewModel::ocrAvailableChanged);
    const bool before = rig.vm.ocrAvailable();
    emit rig.processing.ocrAvailabilityChecked(!before);
    emit rig.processing.ocrAvailabilityChecked(!before);
    EXPECT_EQ(rig.vm.ocrAvailable(), !before);
    EXPECT_EQ(available.count(), 1) << "only a change is announced";
    QSignalSpy languages(&rig.vm, &BookViewModel::ocrLanguagesChanged);
    emit rig.processing.ocrLanguagesLoaded({QStringLiteral("eng"), QStringLiteral("chi_sim")});
    emit rig.processing.ocrLanguagesLoaded({QStringLiteral("eng"), QStringLiteral("chi_sim")});
    EXPECT_EQ(rig.vm.ocrLanguages(), (QStringList{"eng", "chi_sim"}));
    EXPECT_EQ(languages.count(), 2) << "every list is announced";
}

// "Keep originals": switched on, no original is tracked or deleted and the
// pending ones are forgotten; a change while a capture runs keeps that
// capture's original too.
TEST(BookOriginals, KeepOriginalsSettingAndItsEpoch)
{
    Rig rig;
    ConfigService config;
    config.setValue(QStringLiteral("Settings/book_keep_originals"), false);
    rig.vm.setConfigService(&config);
    rig.engine.process = [](const QImage&, const Geometry*) { return twoPages(); };
    const QImage photo = spreadPhoto();
    auto originals = [&rig] {
        QStringList paths;
        for (const QString& name : rig.originals())
            paths << rig.savePath() + "/Originals/" + name;
        return paths;
    };
    auto keep = [&config](bool on) { config.setValue(QStringLiteral("Settings/book_keep_originals"), on); };

    capture(rig, photo);
    ASSERT_EQ(originals().size(), 1);
    const QString pending = originals().first();
    ASSERT_EQ(retentionState(rig.vm, pending), 2) << "saved: goes with the next capture";

    keep(true);
    EXPECT_TRUE(rig.vm.keepOriginals());
    EXPECT_TRUE(rig.vm.retention().entries.isEmpty()) << "pending originals are forgotten";
    capture(rig, photo);
    capture(rig, photo);
    EXPECT_EQ(originals().size(), 3) << "nothing is deleted while originals are kept";
    EXPECT_TRUE(rig.vm.retention().entries.isEmpty()) << "nor tracked";
    const QStringList kept = originals();

    // Off again: the next originals are temporary.
    keep(false);
    capture(rig, photo);
    EXPECT_EQ(originals().size(), 4);
    capture(rig, photo);
    EXPECT_EQ(originals().size(), 4) << "the previous temporary original went";
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();

    // The setting flips on and back off while a capture runs: its original
    // was made under another setting and is kept.
    const QStringList before = originals();
    rig.vm.performScan(photo, nullptr, nullptr, nullptr, QString(), -1, nullptr);
    keep(true);
    keep(false);
    flush();
    QString flipped;
    for (const QString& path : originals())
        if (!before.contains(path))
            flipped = path;
    ASSERT_FALSE(flipped.isEmpty());
    EXPECT_EQ(retentionState(rig.vm, flipped), -1);
    capture(rig, photo);
    capture(rig, photo);
    EXPECT_TRUE(QFileInfo::exists(flipped));
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path));

    // The same for a review.
    rig.engine.detection = spreadGeometry();
    rig.vm.setModuleActive(true);
    Observed seen;
    observe(rig.vm, seen);
    const QStringList beforeReview = originals();
    rig.vm.reviewImage(photo);
    keep(true);
    keep(false);
    flush();
    ASSERT_EQ(seen.reviews.size(), 1);
    QString reviewed;
    for (const QString& path : originals())
        if (!beforeReview.contains(path))
            reviewed = path;
    ASSERT_FALSE(reviewed.isEmpty());
    EXPECT_EQ(retentionState(rig.vm, reviewed), -1);
    rig.vm.scanCorrectedImage(seen.reviews.first().first, seen.reviews.first().second);
    flush();
    capture(rig, photo);
    EXPECT_TRUE(QFileInfo::exists(reviewed));
}

// Picture restore pastes the masked cells of the page, in blocks of the
// output's scale, and refuses sizes that do not fit.
TEST(BookPageOutput, PictureRestore)
{
    QImage page(4, 3, QImage::Format_RGB888);
    page.fill(QColor(200, 40, 10));
    QImage mask(4, 3, QImage::Format_Grayscale8);
    mask.fill(0);
    QImage processed(4, 3, QImage::Format_Grayscale8);
    processed.fill(255);
    processed.setText("varnel.bookscan.native_tone", "1");
    processed.setDotsPerMeterX(11811);
    processed.setDotsPerMeterY(11811);

    EXPECT_EQ(restoreBookPictures(processed, page, QImage(), true).cacheKey(), processed.cacheKey()) << "no mask";
    EXPECT_EQ(restoreBookPictures(processed, page, mask, true).cacheKey(), processed.cacheKey()) << "empty mask";
    EXPECT_TRUE(restoreBookPictures(processed, page, mask.copy(0, 0, 3, 3), true).isNull()) << "mask of another size";
    EXPECT_TRUE(restoreBookPictures(processed.scaled(30, 22), page, mask, true).isNull()) << "7.5 times";
    EXPECT_TRUE(restoreBookPictures(processed.scaled(8, 9), page, mask, true).isNull()) << "two scales";
    EXPECT_TRUE(restoreBookPictures(processed.scaled(36, 27), page, mask, true).isNull()) << "nine times";
    EXPECT_TRUE(restoreBookPictures(QImage(), page, mask, true).isNull());

    mask.setPixel(1, 2, 255);
    mask.setPixel(2, 2, 255);
    const int grey = qGray(qRgb(200, 40, 10));
    {
        SCOPED_TRACE("a bilevel page eight times the size");
        QImage big(32, 24, QImage::Format_Mono);
        big.fill(1);
        big.setText("varnel.bookscan.native_bilevel8", "1");
        const QImage out = restoreBookPictures(big, page, mask, true);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.format(), QImage::Format_Grayscale8);
        EXPECT_EQ(out.text("varnel.bookscan.native_bilevel8"), "1");
        EXPECT_EQ(out.text(BookImageTags::kPictureTone), "1");
        int pasted = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool inside = y >= 16 && x >= 8 && x < 24;
                const int v = qGray(out.pixel(x, y));
                if (inside) {
                    EXPECT_NEAR(v, grey, 2) << x << "," << y;
                    ++pasted;
                } else {
                    EXPECT_EQ(v, 255) << x << "," << y;
                }
            }
        EXPECT_EQ(pasted, 2 * 64) << "two cells of 8 x 8";
    }
    {
        SCOPED_TRACE("grey pictures on a colour page");
        QImage colour(4, 3, QImage::Format_RGB32);
        colour.fill(Qt::white);
        const QImage out = restoreBookPictures(colour, page, mask, true);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.format(), QImage::Format_RGB888);
        EXPECT_EQ(out.pixel(1, 2), qRgb(grey, grey, grey));
        EXPECT_EQ(out.pixel(0, 2), qRgb(255, 255, 255));
        const QImage inColour = restoreBookPictures(colour, page, mask, false);
        EXPECT_EQ(inColour.pixel(2, 2), qRgb(200, 40, 10));
        EXPECT_EQ(inColour.pixel(3, 2), qRgb(255, 255, 255));
    }
    const QImage same = restoreBookPictures(processed, page, mask, true);
    EXPECT_EQ(same.dotsPerMeterX(), 11811);
    EXPECT_EQ(same.text("varnel.bookscan.native_tone"), "1");
}

// The outer paper strip of a colour page takes the paper 6 to 14 pixels
// inward: to the right of a strip at the left edge, to the left elsewhere.
TEST(BookPageOutput, OuterEdgeCleanup)
{
    const QRgb dark = qRgb(40, 30, 20);
    const QRgb paper = qRgb(210, 200, 180);
    auto pageWith = [&](int darkFrom, int darkTo) {
        QImage page(40, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x)
                page.setPixel(x, y, x >= darkFrom && x < darkTo ? dark : paper);
        return page;
    };
    auto strip = [](int offset, int markedFrom, int markedTo) {
        QImage cells(20, 3, QImage::Format_Grayscale8);
        cells.fill(0);
        for (int y = 0; y < 3; ++y)
            for (int x = markedFrom; x < markedTo; ++x)
                cells.setPixel(x, y, 255);
        cells.setOffset(QPoint(offset, 0));
        return cells;
    };
    struct Case {
        const char* name;
        QImage page, cells;
        int changed;
        int darkFrom, darkTo; // the columns still dark afterwards
    };
    // A strip elsewhere reads to its left only: a dark column right of the
    // strip's marked cells would be read by a left-edge rule.
    QImage elsewhere = pageWith(35, 40);
    const std::vector<Case> cases = {
        {"left edge", pageWith(0, 5), strip(0, 0, 5), 15, 0, 0},
        {"right edge", elsewhere, strip(20, 15, 20), 15, 0, 0},
        {"every sample marked", pageWith(0, 20), strip(0, 0, 20), 0, 0, 20},
        {"strip wider than the page", pageWith(0, 5), strip(30, 0, 5), 0, 0, 5},
        {"strip of another height", pageWith(0, 5), strip(0, 0, 5).copy(0, 0, 20, 2), 0, 0, 5},
        {"not a grey mask", pageWith(0, 5), strip(0, 0, 5).convertToFormat(QImage::Format_RGB32), 0, 0, 5},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanupBookColorOuterEdge(c.page, c.cells), c.changed);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 40; ++x)
                EXPECT_EQ(c.page.pixel(x, y), x >= c.darkFrom && x < c.darkTo ? dark : paper) << x << "," << y;
    }
    EXPECT_EQ(cleanupBookColorOuterEdge(elsewhere, QImage()), 0);
}

// Page order of the two-page modes, the single page's reports, and the
// outer-edge cleanup reported for a colour page.
TEST(BookPageOutput, PageOrderAndTheSinglePagesReports)
{
    Rig rig;
    rig.engine.process = [](const QImage&, const Geometry*) {
        Result r = twoPages();
        r.nativePipeline = false;
        QImage cells(20, 860, QImage::Format_Grayscale8);
        cells.fill(0);
        r.outerPaperCells = {cells, QImage()};
        return r;
    };
    struct Case {
        const char* name;
        BookPageMode mode;
        int side;
        QList<int> widths;
    };
    const std::vector<Case> cases = {
        {"turning left", BookPageTwoLeft, -1, {600, 640}},
        {"turning right", BookPageTwoRight, -1, {640, 600}},
        {"single, right page", BookPageSingle, 1, {640}},
        {"single, left page", BookPageSingle, 0, {600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookScanParams params;
        params.pageMode = c.mode;
        params.selectedPageSide = c.side;
        params.outputEffect = BookEffectOriginal;
        Result result;
        const QList<QImage> pages = rig.vm.splitAndProcess(spreadPhoto(), params, nullptr, &result);
        QList<int> widths;
        for (const QImage& page : pages) {
            widths << page.width();
            EXPECT_EQ(page.text(BookImageTags::kFinalSampling), "1");
        }
        EXPECT_EQ(widths, c.widths);
        ASSERT_EQ(result.effectReports.size(), 2) << "one report per engine page";
        const QJsonObject& left = result.effectReports.at(0);
        const QJsonObject& right = result.effectReports.at(1);
        if (c.side == 1)
            EXPECT_TRUE(left.isEmpty()) << "the page not chosen is not rendered";
        else
            EXPECT_TRUE(left.contains("outer_edge_cleanup_pixels")) << "a colour page with its outer strip";
        EXPECT_FALSE(right.contains("outer_edge_cleanup_pixels"));
        EXPECT_EQ(right.isEmpty(), c.side == 0);
        EXPECT_EQ(result.selectedPageIndex, c.side);
    }

    // Only one page produced: nothing to swap.
    rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(600, 860, 1)}); };
    BookScanParams params;
    params.pageMode = BookPageTwoRight;
    const QList<QImage> one = rig.vm.splitAndProcess(spreadPhoto(), params, nullptr, nullptr);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.first().width(), 600);
    EXPECT_EQ(one.first().text(BookImageTags::kFinalSampling), "1");
}

// An engine that throws: a standard exception fails the capture with its
// text; anything else ends it as an unexpected failure. Either way the
// placeholder goes, the photo stays and the next capture can run.
TEST(BookCompletion, EngineFaults)
{
    struct Case {
        const char* name;
        std::function<Result(const QImage&, const Geometry*)> process;
        QString message; // %1: the original
    };
    const std::vector<Case> cases = {
        {"standard exception",
         [](const QImage&, const Geometry*) -> Result { throw std::runtime_error("scripted fault"); },
         QStringLiteral("书页处理失败，未生成扫描结果。书页处理已停止：scripted fault\n原图保存在：%1；可点击“调整当前书页范围”手动处理。")},
        {"other exception", [](const QImage&, const Geometry*) -> Result { throw 42; },
         QStringLiteral("书页处理未完成：处理或保存图片时发生异常。\n原图路径：%1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        rig.engine.process = c.process;
        capture(rig, spreadPhoto());
        const QString original = onlyOriginal(rig);
        ASSERT_FALSE(original.isEmpty());
        EXPECT_EQ(seen.errors, QStringList{c.message.arg(original)});
        EXPECT_EQ(rig.list.count(), 0) << "the placeholder goes";
        EXPECT_TRUE(rig.files("*.png").isEmpty());
        EXPECT_EQ(rig.vm.scanProcessingCount(), 0);
        EXPECT_FALSE(rig.vm.isBusy());
        EXPECT_FALSE(rig.vm.canCancelCurrentScan());

        rig.engine.process = [](const QImage&, const Geometry*) { return twoPages(); };
        capture(rig, spreadPhoto(12));
        EXPECT_EQ(rig.files("*.png").size(), 2) << "the next capture runs";
        EXPECT_TRUE(QFileInfo::exists(original)) << "the failed capture's photo is kept";
    }
}
