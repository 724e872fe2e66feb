#include "support/qt_test_env.h"

// Strokes drawn with the mouse on the whiteboard laid over the real OpenGL
// preview must sit on the frame pixels under the pointer at zoom 1, zoomed
// and panned: checked on the items and on what the X server shows.

#include "app/ThemeManager.h"
#include "views/modules/whiteboard/WhiteboardView.h"
#include "views/shared/preview/SharedPreviewWidget.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QOpenGLContext>
#include <QPainter>
#include <QScreen>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const bool kPlatformChosen = [] {
    if (!getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

bool glAvailable()
{
    QOpenGLContext probe;
    return probe.create();
}

// A grid board photographed slightly unevenly lit: 40 px cells with dark
// rules, alternate cells tinted, a gradient of light across it.
QImage gridFrame()
{
    QImage frame(960, 540, QImage::Format_RGB32);
    QPainter p(&frame);
    QLinearGradient light(0, 0, 960, 540);
    light.setColorAt(0, QColor(236, 232, 220));
    light.setColorAt(1, QColor(196, 190, 176));
    p.fillRect(frame.rect(), light);
    for (int y = 0; y < 540; y += 40)
        for (int x = 0; x < 960; x += 40)
            if (((x + y) / 40) % 2)
                p.fillRect(x, y, 40, 40, QColor(40, 60, 120, 30));
    p.setPen(QPen(QColor(60, 60, 70), 1));
    for (int x = 0; x < 960; x += 40)
        p.drawLine(x, 0, x, 540);
    for (int y = 0; y < 540; y += 40)
        p.drawLine(0, y, 960, y);
    return frame;
}

class WhiteboardOverPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!glAvailable())
            GTEST_SKIP() << "no OpenGL on this platform";
        window.resize(800, 500);
        preview = new SharedPreviewWidget(&window);
        preview->setGeometry(0, 0, 800, 500);
        view = new WhiteboardView(preview);
        view->setGeometry(preview->rect());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        preview->onFrameReceived(gridFrame());
        QTest::qWait(50);
        view->syncWithPreview(preview);
        view->show();
        view->raise();
        view->setPenColor(QColor(230, 20, 20));
        view->setPenWidth(6);
    }

    // Draws a stroke between two frame pixels, pointing where the preview shows them.
    void strokeOnFrame(QPointF from, QPointF to)
    {
        const QTransform t = preview->imageTransform();
        const QPoint a = t.map(from).toPoint();
        const QPoint b = t.map(to).toPoint();
        QWidget* vp = view->viewport();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, a);
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(vp, a + (b - a) * i / 8);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, b);
    }

    QPainterPath lastPath()
    {
        for (QGraphicsItem* item : view->annotationScene()->items(Qt::DescendingOrder))
            if (auto* path = qgraphicsitem_cast<QGraphicsPathItem*>(item))
                return path->path();
        return {};
    }

    QImage screen()
    {
        QTest::qWait(150);
        window.raise();
        return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    void check(const char* name, QPointF from, QPointF to)
    {
        strokeOnFrame(from, to);
        const QPainterPath path = lastPath();
        ASSERT_GT(path.elementCount(), 1) << name;
        // Whole view pixels are mapped, so a point is within a frame pixel
        // of its target divided by the zoom, plus rounding.
        const double tolerance = 1.0 / std::min(1.0f, preview->zoom()) + 1.0;
        EXPECT_NEAR(path.elementAt(0).x, from.x(), tolerance) << name;
        EXPECT_NEAR(path.elementAt(0).y, from.y(), tolerance) << name;
        const auto end = path.elementAt(path.elementCount() - 1);
        EXPECT_NEAR(end.x, to.x(), tolerance) << name;
        EXPECT_NEAR(end.y, to.y(), tolerance) << name;
        // The view draws scene (x, y) where the preview draws frame pixel (x, y).
        const QPointF mid = (from + to) / 2;
        const QPointF viewPos = view->mapFromScene(mid);
        const QPointF previewPos = preview->imageTransform().map(mid);
        EXPECT_NEAR(viewPos.x(), previewPos.x(), 1.0) << name;
        EXPECT_NEAR(viewPos.y(), previewPos.y(), 1.0) << name;
        const QPoint onScreen = previewPos.toPoint();
        // Software GL on a loaded machine can be late with the frame: grab
        // again until the stroke is there or a generous time has passed.
        QImage shot = screen();
        for (QElapsedTimer waited; !waited.isValid() || waited.elapsed() < 3000;) {
            if (!waited.isValid())
                waited.start();
            const QColor now = shot.pixelColor(onScreen);
            if (now.red() > 180 && now.green() < 90)
                break;
            shot = screen();
        }
        QDir().mkpath(LEAFWRIGHT_SCREENSHOT_DIR);
        shot.save(QStringLiteral(LEAFWRIGHT_SCREENSHOT_DIR "/whiteboard_%1.png").arg(name));
        const QColor c = shot.pixelColor(onScreen);
        EXPECT_GT(c.red(), 180) << name << " " << c.name().toStdString();
        EXPECT_LT(c.green(), 90) << name << " " << c.name().toStdString();
        // Inside a cell above the stroke the board shows through.
        const QPointF away = preview->imageTransform().map(mid + QPointF(10, -50));
        EXPECT_GT(shot.pixelColor(away.toPoint()).green(), 120) << name;
    }

    QWidget window;
    SharedPreviewWidget* preview = nullptr;
    WhiteboardView* view = nullptr;
};

} // namespace

TEST_F(WhiteboardOverPreview, StrokesSitOnTheirGridCellsAtZoomOneZoomedAndPanned)
{
    // Centre row of cells from column 3 to column 8, at zoom 1 (letterboxed).
    check("zoom1", QPointF(140, 260), QPointF(340, 260));
    preview->setZoomAt(2.0f, QPointF(400, 250));
    QTest::qWait(50);
    check("zoomed", QPointF(420, 220), QPointF(500, 300));
    if (preview->canPan()) {
        preview->panBy(QPointF(-90, 45));
        QTest::qWait(50);
        check("panned", QPointF(540, 300), QPointF(600, 300));
    }
    // Earlier strokes move with the picture: the first one is still on its cells.
    const QPainterPath first = [&] {
        QList<QGraphicsItem*> items = view->annotationScene()->items(Qt::AscendingOrder);
        return qgraphicsitem_cast<QGraphicsPathItem*>(items.first())->path();
    }();
    EXPECT_NEAR(first.elementAt(0).x, 140, 2.0);
}
