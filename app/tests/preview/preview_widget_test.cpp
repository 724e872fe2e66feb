#include "support/qt_test_env.h"

#include "preview/preview_fixture.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/shared/widgets/ScanSweepClock.h"

#include <QLabel>
#include <QOpenGLContext>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using previewtest::cameraFrame;
using previewtest::renderLayers;
using previewtest::resizeWidget;

namespace {

bool sendMouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
    event.setAccepted(false);
    QCoreApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

bool press(QWidget& w, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    return sendMouse(w, QEvent::MouseButtonPress, pos, button, button);
}
bool move(QWidget& w, QPointF pos, Qt::MouseButtons buttons = Qt::LeftButton)
{
    return sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}
bool release(QWidget& w, QPointF pos, Qt::MouseButton button = Qt::LeftButton)
{
    return sendMouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

bool wheel(QWidget& w, QPointF pos, QPoint angle)
{
    QWheelEvent event(pos, w.mapToGlobal(pos), QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    event.setAccepted(false);
    QCoreApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

// A 1000 x 600 preview that received one 1920 x 1080 frame.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override { resizeWidget(widget, QSize(1000, 600)); }
    void feed(int w = 1920, int h = 1080) { widget.onFrameReceived(cameraFrame(w, h)); }
    SharedPreviewWidget widget;
};

TEST_F(PreviewTest, FirstFrameFitsAndCentres)
{
    QSignalSpy minZoom(&widget, &SharedPreviewWidget::minZoomChanged);
    QSignalSpy zoom(&widget, &SharedPreviewWidget::zoomChanged);
    QSignalSpy updated(&widget, &SharedPreviewWidget::frameUpdated);
    QSignalSpy ratio(&widget, &SharedPreviewWidget::aspectRatioChanged);
    feed();
    ASSERT_EQ(minZoom.count(), 1);
    EXPECT_EQ(minZoom[0][0].toFloat(), 0.52083331f);
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_EQ(zoom[0][0].toFloat(), 0.52083331f);
    EXPECT_EQ(zoom[0][1].toInt(), 52);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(ratio.count(), 0); // 16:9 already
    EXPECT_FALSE(widget.canPan());
    EXPECT_EQ(widget.panOffset(), QPointF(0, 0));
    EXPECT_NEAR(widget.displayRect().top(), 18.75, 1e-3);
    EXPECT_NEAR(widget.displayRect().bottom(), 581.25, 1e-3);
    EXPECT_NEAR(widget.displayRect().width(), 1000.0, 1e-3);
    // Never shown: without a context the frame is kept but nothing is
    // uploaded. (Offscreen with an X display may still give one.)
    EXPECT_EQ(widget.hasTexture(), widget.context() != nullptr && widget.context()->isValid());
    EXPECT_FALSE(widget.frame().isNull());
}

TEST_F(PreviewTest, SmallFramesAreNeverEnlarged)
{
    QSignalSpy ratio(&widget, &SharedPreviewWidget::aspectRatioChanged);
    feed(640, 480);
    EXPECT_EQ(widget.zoom(), 1.0f);
    EXPECT_EQ(widget.minZoom(), 1.0f);
    EXPECT_EQ(widget.displayRect(), QRectF(180, 60, 640, 480));
    ASSERT_EQ(ratio.count(), 1);
    EXPECT_DOUBLE_EQ(ratio[0][0].toDouble(), 4.0 / 3.0);
}

TEST_F(PreviewTest, ZoomIsClampedAndUnchangedZoomIsSilent)
{
    feed();
    struct Case {
        float request;
        float expected;
    };
    const Case cases[] = {{10.0f, 5.0f}, {0.01f, 0.52083331f}, {1.0f, 1.0f}, {1.0f, 1.0f}};
    for (const Case& c : cases) {
        const float before = widget.zoom();
        QSignalSpy zoom(&widget, &SharedPreviewWidget::zoomChanged);
        widget.setZoom(c.request);
        EXPECT_EQ(widget.zoom(), c.expected) << c.request;
        EXPECT_EQ(zoom.count(), before == c.expected ? 0 : 1) << c.request;
    }
}

TEST_F(PreviewTest, ZoomAboutAPointKeepsItUnderTheCursorAndPanIsClamped)
{
    feed();
    widget.setZoom(1.0f);
    QSignalSpy zoom(&widget, &SharedPreviewWidget::zoomChanged);
    QSignalSpy transform(&widget, &SharedPreviewWidget::transformChanged);
    widget.setZoomAt(2.0f, QPointF(700, 300));
    EXPECT_EQ(widget.panOffset(), QPointF(-200, 0));
    const QPointF mapped = widget.imageTransform().map(QPointF(1160, 540));
    EXPECT_DOUBLE_EQ(mapped.x(), 700.0);
    EXPECT_DOUBLE_EQ(mapped.y(), 300.0);
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_EQ(zoom[0][0].toFloat(), 2.0f);
    EXPECT_EQ(zoom[0][1].toInt(), 200);
    EXPECT_EQ(transform.count(), 1);
    EXPECT_EQ(widget.maximumPanOffset(), QPointF(1420, 780));

    widget.panBy(QPointF(-2000, 0));
    EXPECT_EQ(widget.panOffset(), QPointF(-1420, 0));
    widget.resetPan();
    EXPECT_EQ(widget.panOffset(), QPointF(0, 0));
}

TEST_F(PreviewTest, WheelZoomsOneStepAndPassesHorizontalScrolls)
{
    feed();
    widget.setZoom(1.0f);
    QSignalSpy zoom(&widget, &SharedPreviewWidget::zoomChanged);
    EXPECT_TRUE(wheel(widget, QPointF(500, 300), QPoint(0, 120)));
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_FLOAT_EQ(zoom[0][0].toFloat(), 1.1f);
    EXPECT_EQ(zoom[0][1].toInt(), 110);
    EXPECT_FALSE(wheel(widget, QPointF(500, 300), QPoint(120, 0)));
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_TRUE(wheel(widget, QPointF(500, 300), QPoint(0, -960))); // one step whatever the size
    EXPECT_FLOAT_EQ(widget.zoom(), 1.0f);

    SharedPreviewWidget empty;
    resizeWidget(empty, QSize(400, 300));
    EXPECT_FALSE(wheel(empty, QPointF(10, 10), QPoint(0, 120)));
}

TEST_F(PreviewTest, ResizingKeepsFittedOrZoomedAndNewSizesRefit)
{
    feed();
    resizeWidget(widget, QSize(500, 300));
    EXPECT_FLOAT_EQ(widget.zoom(), 500.0f / 1920.0f);
    EXPECT_EQ(widget.zoom(), widget.minZoom());

    widget.setZoomAt(2.0f, QPointF(100, 100));
    resizeWidget(widget, QSize(1000, 600));
    EXPECT_EQ(widget.zoom(), 2.0f);
    const QPointF m = widget.maximumPanOffset();
    EXPECT_LE(std::abs(widget.panOffset().x()), m.x());

    QSignalSpy zoom(&widget, &SharedPreviewWidget::zoomChanged);
    feed(1280, 720);
    EXPECT_FLOAT_EQ(widget.zoom(), 1000.0f / 1280.0f);
    EXPECT_EQ(widget.panOffset(), QPointF(0, 0));
    EXPECT_EQ(zoom.count(), 1);
}

TEST_F(PreviewTest, ClearFrameEmitsTheIdentityOnce)
{
    feed();
    widget.setZoom(2.0f);
    widget.setDetectionContour(QPolygonF({QPointF(100, 100), QPointF(900, 100), QPointF(900, 900)}), true);
    QSignalSpy transform(&widget, &SharedPreviewWidget::transformChanged);
    widget.clearFrame();
    ASSERT_EQ(transform.count(), 1);
    EXPECT_TRUE(transform[0][0].value<QTransform>().isIdentity());
    EXPECT_TRUE(widget.frame().isNull());
    EXPECT_FALSE(widget.isDetectionVisible());
    EXPECT_EQ(widget.zoom(), 2.0f); // zoom is kept until the next frame refits
    widget.clearFrame();
    EXPECT_EQ(transform.count(), 1);

    QSignalSpy zoom(&widget, &SharedPreviewWidget::zoomChanged);
    widget.onFrameReceived(QImage()); // a null frame is a stop
    EXPECT_EQ(transform.count(), 1);
    feed();
    EXPECT_EQ(widget.zoom(), widget.minZoom());
}

TEST_F(PreviewTest, MiddleButtonDragPansOnlyWhenPossible)
{
    feed();
    EXPECT_FALSE(press(widget, QPointF(500, 300), Qt::MiddleButton));
    EXPECT_FALSE(widget.isPanning());

    widget.setZoom(2.0f);
    EXPECT_TRUE(press(widget, QPointF(500, 300), Qt::MiddleButton));
    EXPECT_TRUE(widget.isPanning());
    EXPECT_TRUE(move(widget, QPointF(450, 280), Qt::MiddleButton));
    EXPECT_EQ(widget.panOffset(), QPointF(-50, -20));
    release(widget, QPointF(450, 280), Qt::RightButton); // another button: still panning
    EXPECT_TRUE(widget.isPanning());
    EXPECT_TRUE(release(widget, QPointF(450, 280), Qt::MiddleButton));
    EXPECT_FALSE(widget.isPanning());
}

TEST_F(PreviewTest, RotationWrapsAndTurnsTheAspectRatio)
{
    feed();
    widget.setRotation(-90.0f);
    EXPECT_EQ(widget.rotation(), 270.0f);
    widget.setRotation(450.0f);
    EXPECT_EQ(widget.rotation(), 90.0f);
    EXPECT_DOUBLE_EQ(widget.aspectRatio(), 1080.0 / 1920.0);
    // The rotated frame is 1080 wide and 1920 high: it fits by height.
    EXPECT_FLOAT_EQ(widget.minZoom(), 600.0f / 1920.0f);
    const QPointF topLeft = widget.imageTransform().map(QPointF(0, 0));
    EXPECT_GT(topLeft.x(), 500.0); // image row 0 runs down the right side
}

TEST_F(PreviewTest, FramesComeFromTheCameraViewModelWithoutCopies)
{
    SharedCameraViewModel* vm = SharedCameraViewModel::instance();
    vm->resumeFrames();
    vm->onFrameReceived(cameraFrame(1920, 1080));
    ASSERT_FALSE(widget.frame().isNull());
    EXPECT_EQ(widget.frame().constBits(), vm->currentFrame().constBits());
    vm->onFrameReceived(QImage());
    EXPECT_TRUE(widget.frame().isNull());
}

// --- Layers and the crop selection -------------------------------------------

class SelectionPreviewTest : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        feed();
        widget.setZoom(1.0f); // image (x, y) shows at (x - 460, y - 240)
        widget.bindSelectionViewModel(&selection);
        SelectionRegion region;
        region.type = SelectionRegion::Rectangle;
        region.polygon = QPolygonF({QPointF(600, 300), QPointF(1000, 300), QPointF(1000, 700), QPointF(600, 700)});
        selection.setSelection(region);
    }
    SelectionViewModel selection;
};

TEST_F(SelectionPreviewTest, BindingTurnsEditingOnAndCopiesChanges)
{
    EXPECT_TRUE(widget.isSelectionEnabled());
    EXPECT_EQ(selection.imageSize(), QSize(1920, 1080));
    EXPECT_EQ(widget.selectionPolygon(), selection.currentPolygon());
    widget.clearSelectionContour();
    EXPECT_TRUE(widget.selectionPolygon().isEmpty());
}

TEST_F(SelectionPreviewTest, PressesPreferCornersThenEdgesThenTheInterior)
{
    struct Case {
        const char* name;
        QPointF widgetPos;
        int corner;
        int edge;
        bool move;
        bool pan;
    };
    const Case cases[] = {
        {"corner 0, also near edges 0 and 3", {150, 68}, 0, -1, false, false},
        {"edge 0", {340, 66}, -1, 0, false, false},
        {"edge 1", {532, 260}, -1, 1, false, false},
        {"interior", {340, 260}, -1, -1, true, false},
        {"outside pans", {800, 300}, -1, -1, false, true},
    };
    for (const Case& c : cases) {
        QSignalSpy clicked(&widget, &SharedPreviewWidget::clicked);
        EXPECT_TRUE(press(widget, c.widgetPos)) << c.name;
        EXPECT_EQ(widget.activeCorner(), c.corner) << c.name;
        EXPECT_EQ(widget.activeEdge(), c.edge) << c.name;
        EXPECT_EQ(selection.dragMode() == SelectionViewModel::DragMove, c.move) << c.name;
        EXPECT_EQ(widget.isPanning(), c.pan) << c.name;
        EXPECT_EQ(clicked.count(), 0) << c.name;
        release(widget, c.widgetPos);
        release(widget, c.widgetPos, Qt::LeftButton);
        EXPECT_EQ(widget.activeCorner(), -1);
        EXPECT_FALSE(widget.isPanning());
    }
}

TEST_F(SelectionPreviewTest, CornerDragEditsTheViewModelAndReleaseCompletes)
{
    QSignalSpy completed(&widget, &SharedPreviewWidget::selectionCompleted);
    ASSERT_TRUE(press(widget, QPointF(540, 460))); // corner 2 at image (1000, 700)
    EXPECT_EQ(widget.activeCorner(), 2);
    EXPECT_TRUE(move(widget, QPointF(600, 500)));
    EXPECT_EQ(widget.selectionPolygon()[2], QPointF(1060, 740));
    EXPECT_EQ(widget.selectionPolygon()[1], QPointF(1060, 300));
    EXPECT_TRUE(release(widget, QPointF(600, 500)));
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed[0][0].value<QPolygonF>()[2], QPointF(1060, 740));
}

TEST_F(SelectionPreviewTest, HitRadiusIsFifteenWidgetPixelsAtEveryZoom)
{
    struct Case {
        float zoom;
        double radius;
    };
    const Case cases[] = {{2.0f, 7.5}, {0.6f, 25.0}, {1.0f, 15.0}};
    for (const Case& c : cases) {
        widget.setZoom(c.zoom);
        widget.resetPan();
        EXPECT_NEAR(widget.hitRadius(), c.radius, 1e-5) << c.zoom;
        const QPointF corner = widget.imageTransform().map(QPointF(600, 300));
        // 14 widget pixels left of the corner (and off every edge's reach)
        // grabs it; 16 does not.
        EXPECT_TRUE(press(widget, corner + QPointF(-10, -10)));
        EXPECT_EQ(widget.activeCorner(), 0) << c.zoom;
        release(widget, corner);
        press(widget, corner + QPointF(-12, -12));
        EXPECT_EQ(widget.activeCorner(), -1) << c.zoom;
        release(widget, corner);
        release(widget, corner, Qt::LeftButton);
    }
    // Zoom 0.5 needs a smaller fit.
    resizeWidget(widget, QSize(900, 500));
    widget.setZoom(0.5f);
    EXPECT_DOUBLE_EQ(widget.hitRadius(), 30.0);
}

TEST_F(SelectionPreviewTest, ThreePointPolygonsDoNotMoveAndClickWithoutPan)
{
    widget.fitToWindow();
    ASSERT_FALSE(widget.canPan());
    SelectionRegion tri;
    tri.type = SelectionRegion::Polygon;
    tri.polygon = QPolygonF({QPointF(400, 200), QPointF(1400, 200), QPointF(900, 900)});
    selection.setSelection(tri);
    QSignalSpy clicked(&widget, &SharedPreviewWidget::clicked);
    const QPointF inside = widget.imageTransform().map(QPointF(900, 450));
    EXPECT_TRUE(press(widget, inside));
    EXPECT_EQ(selection.dragMode(), SelectionViewModel::DragNone);
    EXPECT_FALSE(widget.isPanning());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_NEAR(clicked[0][0].toPointF().x(), 900, 0.01);
    EXPECT_NEAR(clicked[0][0].toPointF().y(), 450, 0.01);
}

TEST_F(SelectionPreviewTest, LockingMidDragEndsItAndPressesThenPan)
{
    QSignalSpy completed(&widget, &SharedPreviewWidget::selectionCompleted);
    ASSERT_TRUE(press(widget, QPointF(150, 68)));
    move(widget, QPointF(170, 80));
    widget.setScanControlsLocked(true);
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(widget.activeCorner(), -1);
    EXPECT_EQ(selection.activeCorner(), -1);
    release(widget, QPointF(170, 80));

    EXPECT_TRUE(press(widget, QPointF(150, 68)));
    EXPECT_TRUE(widget.isPanning());
    EXPECT_EQ(widget.activeCorner(), -1);
    release(widget, QPointF(150, 68));
    widget.setScanControlsLocked(false);
    EXPECT_TRUE(press(widget, QPointF(170, 80))); // where the locked drag left corner 0
    EXPECT_EQ(widget.activeCorner(), 0);
}

TEST_F(PreviewTest, DetectionBadgesAndTheirHiding)
{
    feed();
    const QPolygonF left({QPointF(100, 100), QPointF(900, 100), QPointF(900, 1000), QPointF(100, 1000)});
    const QPolygonF right({QPointF(1000, 100), QPointF(1800, 100), QPointF(1800, 1000), QPointF(1000, 1000)});
    auto badgeGreen = [&](const QPolygonF& quad) {
        const QImage img = renderLayers(widget);
        const QPointF anchor = widget.imageTransform().map(quad[0]) + QPointF(8, 8);
        const QColor c = img.pixelColor(anchor.toPoint());
        return c.green() == 100 && c.red() == 0;
    };
    widget.setDetectionContours({left, right});
    EXPECT_TRUE(widget.isDetectionVisible());
    EXPECT_TRUE(widget.detectionOverlay().isNumbered());
    EXPECT_TRUE(badgeGreen(left));
    EXPECT_TRUE(badgeGreen(right));

    widget.setDetectionContour(left, true);
    EXPECT_EQ(widget.detectionOverlay().contours().size(), 1);
    EXPECT_FALSE(badgeGreen(left));
    widget.setDetectionContour(left, false);
    EXPECT_FALSE(widget.isDetectionVisible());
    EXPECT_TRUE(widget.detectionOverlay().contours().isEmpty());

    // Editing a selection hides the detections; switching it off shows them.
    widget.setDetectionContours({left, right});
    const QPoint outside = widget.imageTransform().map(QPointF(950, 1050)).toPoint();
    EXPECT_LT(renderLayers(widget).pixelColor(outside).red(), 100);
    widget.setSelectionEnabled(true);
    EXPECT_EQ(renderLayers(widget).pixelColor(outside), QColor(128, 128, 128));
    widget.setSelectionEnabled(false);
    EXPECT_LT(renderLayers(widget).pixelColor(outside).red(), 100);
}

TEST_F(PreviewTest, SweepFollowsTheBoundViewModel)
{
    feed();
    BaseViewModel vm;
    widget.bindScanFeedback(&vm, []() { return QPainterPath(); });
    EXPECT_FALSE(widget.isSweeping());
    vm.beginScanProcessing();
    ASSERT_TRUE(widget.isSweeping());
    EXPECT_EQ(widget.scanSweepRegion().boundingRect(), QRectF(0, 0, 1920, 1080));
    EXPECT_TRUE(widget.scanStatusLabel()->isHidden());
    EXPECT_EQ(ScanSweepClock::instance()->registeredCount() >= 1, true);

    // A second capture: the first end leaves the sweep running.
    vm.beginScanProcessing();
    vm.endScanProcessing();
    EXPECT_TRUE(widget.isSweeping());
    vm.endScanProcessing();
    EXPECT_FALSE(widget.isSweeping());

    // The region function and the selection decide where the band runs.
    QPainterPath page;
    page.addRect(QRectF(1500, 800, 800, 800));
    widget.bindScanFeedback(&vm, [page]() { return page; });
    vm.beginScanProcessing();
    EXPECT_EQ(widget.scanSweepRegion().boundingRect(), QRectF(1500, 800, 420, 280));
    vm.endScanProcessing();

    // The band is drawn inside the region only.
    widget.startScanSweep(page);
    const QImage img = renderLayers(widget);
    const QPointF topLeft = widget.imageTransform().map(QPointF(1500, 800));
    EXPECT_EQ(img.pixelColor(QPointF(topLeft.x() - 20, topLeft.y() + 1).toPoint()), QColor(128, 128, 128));
    EXPECT_NE(img.pixelColor(QPointF(topLeft.x() + 20, topLeft.y() + 1).toPoint()), QColor(128, 128, 128));

    {
        BaseViewModel doomed;
        widget.bindScanFeedback(&doomed, {});
        doomed.beginScanProcessing();
        EXPECT_TRUE(widget.isSweeping());
    }
    EXPECT_FALSE(widget.isSweeping()); // the destroyed view model unbound itself
}

TEST_F(PreviewTest, SweepWithoutAFrameWaitsAndStatusTextRetranslates)
{
    BaseViewModel vm;
    widget.bindScanFeedback(&vm, {});
    vm.beginScanProcessing();
    EXPECT_FALSE(widget.isSweeping());
    feed(); // a new frame size refreshes the status and starts the sweep
    EXPECT_TRUE(widget.isSweeping());
    widget.scanStatusLabel()->setText("x");
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(&widget, &change);
    EXPECT_EQ(widget.scanStatusLabel()->text(), "正在处理...");
    vm.endScanProcessing();
}

} // namespace
