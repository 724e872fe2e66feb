#include "support/qt_test_env.h"

#include "preview/preview_fixture.h"
#include "views/shared/preview/AutoCropOverlay.h"
#include "views/shared/preview/BaseOverlayWidget.h"
#include "views/shared/widgets/ScanSweepClock.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

const QColor kAccent(0, 100, 0);

QPolygonF triangleOfTwiceArea(double twiceArea)
{
    // Base 1, height twiceArea: |S| equals twiceArea.
    return QPolygonF({QPointF(10, 10), QPointF(11, 10), QPointF(10, 10 + twiceArea)});
}

TEST(AutoCropOverlayTest, AcceptsOnlyUsableContours)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QPolygonF quad({QPointF(100, 80), QPointF(500, 90), QPointF(480, 400), QPointF(110, 380)});
    struct Case {
        const char* name;
        QPolygonF contour;
        QSize size;
        bool accepted;
    };
    const Case cases[] = {
        {"area 0.4", triangleOfTwiceArea(0.8), {640, 480}, false},
        {"area 0.5", triangleOfTwiceArea(1.0), {640, 480}, true},
        {"NaN corner", QPolygonF({QPointF(100, 80), QPointF(nan, 90), QPointF(480, 400)}), {640, 480}, false},
        {"infinite corner", QPolygonF({QPointF(100, 80), QPointF(500, inf), QPointF(480, 400)}), {640, 480}, false},
        {"two points", QPolygonF({QPointF(100, 80), QPointF(500, 90)}), {640, 480}, false},
        {"zero-width frame", quad, {0, 480}, false},
        {"quad", quad, {640, 480}, true},
    };
    for (const Case& c : cases) {
        AutoCropOverlay overlay;
        overlay.setContours({c.contour}, c.size, false);
        EXPECT_EQ(overlay.contours().size(), c.accepted ? 1 : 0) << c.name;
        EXPECT_EQ(overlay.unionPath().isEmpty(), !c.accepted) << c.name;
        EXPECT_EQ(overlay.outsidePath().isEmpty(), !c.accepted) << c.name;
        QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        overlay.paint(p, QTransform(), QRectF(0, 0, 640, 480), kAccent);
        p.end();
        EXPECT_EQ(image.pixelColor(600, 460) != QColor(Qt::white), c.accepted) << c.name;
    }
}

TEST(AutoCropOverlayTest, OverlapsDimAsOneRegionAndInvalidAccentOnlyDims)
{
    const QPolygonF a({QPointF(50, 50), QPointF(300, 50), QPointF(300, 300), QPointF(50, 300)});
    const QPolygonF b({QPointF(200, 200), QPointF(450, 200), QPointF(450, 420), QPointF(200, 420)});
    AutoCropOverlay overlay;
    overlay.setContours({a, b}, QSize(640, 480), true);
    ASSERT_EQ(overlay.contours().size(), 2);
    EXPECT_TRUE(overlay.unionPath().contains(QPointF(250, 250)));
    EXPECT_FALSE(overlay.outsidePath().contains(QPointF(250, 250)));
    EXPECT_TRUE(overlay.outsidePath().contains(QPointF(400, 100)));

    for (bool valid : {true, false}) {
        QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        overlay.paint(p, QTransform(), QRectF(0, 0, 640, 480), valid ? kAccent : QColor());
        p.end();
        // One third black over white outside, untouched inside (the overlap
        // is not dimmed twice).
        EXPECT_NEAR(image.pixelColor(600, 20).red(), 170, 2);
        EXPECT_EQ(image.pixelColor(250, 250), QColor(Qt::white));
        const QColor outline = image.pixelColor(175, 50);
        EXPECT_EQ(outline.green() > outline.red() + 40, valid) << "outline " << valid;
        const QColor badge = image.pixelColor(60, 60); // first badge sits at (56, 56)
        EXPECT_EQ(badge.green() > badge.red() + 40, valid) << "badge " << valid;
    }
}

TEST(AutoCropOverlayTest, BadgesStayInsideAndCountAcceptedContoursOnly)
{
    const QRectF target(0, 0, 400, 300);
    // Top-left-most point exactly at the target's bottom-right corner.
    const QPolygonF corner({QPointF(400, 300), QPointF(460, 300), QPointF(460, 360), QPointF(400, 360)});
    const QPolygonF page({QPointF(40, 40), QPointF(200, 40), QPointF(200, 200), QPointF(40, 200)});
    AutoCropOverlay overlay;
    overlay.setContours({triangleOfTwiceArea(0.2), page, corner}, QSize(500, 400), true);
    ASSERT_EQ(overlay.contours().size(), 2);
    EXPECT_EQ(overlay.contours()[0], page);

    QImage image(400, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    overlay.paint(p, QTransform(), target, kAccent);
    p.end();
    // The pushed-in badge fills the target's bottom-right corner.
    const QColor pushed = image.pixelColor(396, 296);
    EXPECT_GT(pushed.green(), pushed.red() + 40);
    const QColor first = image.pixelColor(48, 48);
    EXPECT_GT(first.green(), first.red() + 40);
}

TEST(BaseOverlayWidgetTest, FollowsThePreviewTransformUntilItIsDestroyed)
{
    auto* preview = new SharedPreviewWidget();
    previewtest::resizeWidget(*preview, QSize(1000, 600));
    preview->onFrameReceived(previewtest::cameraFrame(1920, 1080));
    preview->setZoom(1.0f);

    BaseOverlayWidget overlay(preview, nullptr);
    EXPECT_EQ(overlay.previewWidget(), preview);
    EXPECT_EQ(overlay.imageToWidget(QPointF(960, 540)), QPointF(500, 300));
    EXPECT_EQ(overlay.imageToWidget(QRectF(960, 540, 100, 50)), QRectF(500, 300, 100, 50));
    EXPECT_EQ(overlay.widgetToImage(QPointF(500, 300)), QPointF(960, 540));
    preview->setZoomAt(2.0f, QPointF(700, 300));
    EXPECT_EQ(overlay.imageToWidget(QPointF(1160, 540)), QPointF(700, 300));

    delete preview;
    EXPECT_EQ(overlay.previewWidget(), nullptr);
    EXPECT_EQ(overlay.imageToWidget(QPointF(12, 34)), QPointF(12, 34));
    EXPECT_EQ(overlay.widgetToImage(QPointF(12, 34)), QPointF(12, 34));
}

class CountingOverlay : public BaseOverlayWidget {
public:
    using BaseOverlayWidget::BaseOverlayWidget;
    int paints = 0;

protected:
    void paintOverlay(QPainter&) override { ++paints; }
};

class ExposedPreview : public SharedPreviewWidget {
public:
    int transformReceivers() const { return receivers(SIGNAL(transformChanged(QTransform))); }
};

TEST(BaseOverlayWidgetTest, OneConnectionPerPreviewAndRepaintsOnTransformChanges)
{
    ExposedPreview preview;
    previewtest::resizeWidget(preview, QSize(640, 360));
    QWidget host;
    host.resize(640, 360);
    auto* overlay = new CountingOverlay(&host);
    overlay->resize(640, 360);
    overlay->setPreviewWidget(&preview);
    overlay->setPreviewWidget(&preview);
    EXPECT_EQ(preview.transformReceivers(), 1);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QTest::qWait(20);
    int before = overlay->paints;
    preview.onFrameReceived(previewtest::cameraFrame(1280, 720));
    QTest::qWait(20);
    EXPECT_EQ(overlay->paints, before + 1);

    overlay->setPreviewWidget(nullptr);
    EXPECT_EQ(preview.transformReceivers(), 0);
    QTest::qWait(20);
    before = overlay->paints;
    preview.setZoom(1.0f);
    QTest::qWait(20);
    EXPECT_EQ(overlay->paints, before);
}

TEST(ScanSweepClockTest, RegistrationsAreUniqueAndTheTimerRunsOnlyWhileNeeded)
{
    ScanSweepClock* clock = ScanSweepClock::instance();
    EXPECT_EQ(clock, ScanSweepClock::instance());
    auto* a = new QWidget();
    QWidget b;
    clock->setActive(a, true);
    clock->setActive(a, true);
    EXPECT_EQ(clock->registeredCount(), 1);
    EXPECT_TRUE(clock->isRunning());
    EXPECT_EQ(clock->phase(), 0.0);
    clock->setActive(&b, false); // unknown: nothing changes
    EXPECT_EQ(clock->registeredCount(), 1);
    QTest::qWait(130);
    EXPECT_GT(clock->phase(), 0.0);
    EXPECT_LT(clock->phase(), 1.0);
    delete a;
    QTest::qWait(90);
    EXPECT_FALSE(clock->isRunning());
    clock->setActive(&b, true);
    EXPECT_EQ(clock->phase(), 0.0);
    clock->setActive(&b, false);
    EXPECT_FALSE(clock->isRunning());
    EXPECT_EQ(clock->phase(), 0.0);
}

} // namespace
