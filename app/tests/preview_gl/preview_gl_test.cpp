/*
 * Shows SharedPreviewWidget in a real window, feeds it generated frames and reads pixels back from
 * its framebuffer to check layout, colours, outlines and buffer sharing. Most tests use a fixture
 * that has the window exposed and the GL context valid before the body runs; the last one builds
 * its own window, because it needs a frame to arrive before that point. The theme manager and the
 * camera view model are shared instances, so what a test sets there outlives it unless it is put
 * back.
 */
#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "preview_gl/scene.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/shared/preview/SharedPreviewWidget.h"

#include <QOpenGLContext>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Without an X display the xcb platform cannot start; the tests then skip
// on the offscreen platform instead of aborting.
const bool kPlatformChosen = [] {
    // Qt reads this variable when the application object is constructed, so it is set during
    // static initialisation; a fixture would be too late. The last argument overwrites a platform
    // that is already set.
    if (!getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return true;
}();

// The tolerance applies to each channel separately and is inclusive: with 2, a red of 220 matches
// 222 but not 223. Alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

class GlPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!gltest::glAvailable())
            GTEST_SKIP() << "no OpenGL on this platform";
        ThemeManager::instance()->setMode(ThemeManager::Light);
        window.resize(640, 360);
        preview = new SharedPreviewWidget(&window);
        preview->setGeometry(0, 0, 640, 360);
        // A QOpenGLWidget gets its context only once it is shown, so the context checks must
        // follow the wait for exposure.
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_NE(preview->context(), nullptr);
        ASSERT_TRUE(preview->context()->isValid()) << "no GL context: run under an X server with GLX";
    }
    // Runs after a skipped SetUp too, when preview is still null, so it must not touch the widget.
    void TearDown() override { ThemeManager::instance()->setMode(ThemeManager::Light); }

    // Pending events are handled first so that queued changes reach the picture. RGB32 drops
    // alpha, which lets pixels compare equal to opaque colours.
    QImage grab()
    {
        QCoreApplication::processEvents();
        return preview->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    }

    QWidget window;
    // Owned by window, its parent, which deletes it.
    SharedPreviewWidget* preview = nullptr;
};

// Samples 16 rows by 21 columns across the whole widget.
TEST_F(GlPreviewTest, BlackWithoutAFrame)
{
    const QImage img = grab();
    ASSERT_EQ(img.size(), QSize(640, 360));
    for (int y = 0; y < 360; y += 23)
        for (int x = 0; x < 640; x += 31)
            ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}

TEST_F(GlPreviewTest, FrameFillsItsRectangleRowZeroOnTopWithBandsInTheCardColour)
{
    // A 4:3 frame in a 16:9 widget: bands left and right. The first rows in
    // memory carry a red strip, the last ones a blue strip.
    QImage frame = gltest::deskFrame(1280, 960).image;
    {
        // The inner scope ends the painter before the frame is handed on.
        QPainter p(&frame);
        p.fillRect(QRect(0, 0, 1280, 48), QColor(220, 20, 20));
        p.fillRect(QRect(0, 912, 1280, 48), QColor(20, 20, 220));
    }
    preview->onFrameReceived(frame);
    EXPECT_TRUE(preview->hasTexture());
    // The scale is the smaller of 640/1280 and 360/960, which is 0.375. That gives 480 by 360,
    // centred with 80 pixels on either side.
    EXPECT_EQ(preview->displayRect(), QRectF(80, 0, 480, 360));

    for (ThemeManager::Mode mode : {ThemeManager::Light, ThemeManager::Dark}) {
        ThemeManager::instance()->setMode(mode);
        const QImage img = grab();
        // Read after the mode switch, so the expected colour follows the theme. No new frame is
        // sent in between.
        const QColor band = Theme::bgCard();
        EXPECT_TRUE(near(img.pixelColor(20, 180), band, 1)) << mode << " " << img.pixelColor(20, 180).name().toStdString();
        EXPECT_TRUE(near(img.pixelColor(620, 180), band, 1)) << mode;
        // Each 48-row strip shrinks to 18 pixels, so y = 6 and y = 353 fall well inside the top
        // and bottom ones.
        EXPECT_TRUE(near(img.pixelColor(320, 6), QColor(220, 20, 20), 6)) << mode;
        EXPECT_TRUE(near(img.pixelColor(320, 353), QColor(20, 20, 220), 6)) << mode;
        // The frame's own pixels, scaled: a desk pixel near the left edge.
        const QColor desk = img.pixelColor(84, 180);
        EXPECT_GT(desk.red(), desk.blue() + 15) << mode;
    }
}

TEST_F(GlPreviewTest, OutlinesLandWhereTheTransformPutsThem)
{
    const gltest::DeskFrame scene = gltest::deskFrame(1920, 1080);
    preview->onFrameReceived(scene.image);
    preview->setZoomAt(1.0f, QPointF(200, 150));
    // Taken before the contours are set, as the reference for the dimming check below.
    const QImage plain = grab();
    preview->setDetectionContours({scene.left, scene.right});
    const QImage outlined = grab();
    int checked = 0;
    for (const QPolygonF& page : {scene.left, scene.right}) {
        for (int i = 0; i < 4; ++i) {
            const QPointF mid = (page[i] + page[(i + 1) % 4]) / 2;
            const QPoint at = preview->imageTransform().map(mid).toPoint();
            // The zoom can push a side's midpoint out of view. Those are skipped, and the minimum
            // count after the loop keeps the test from passing with nothing checked.
            if (!QRect(0, 0, 640, 360).adjusted(2, 2, -2, -2).contains(at))
                continue;
            const QColor c = outlined.pixelColor(at);
            EXPECT_TRUE(c.green() > c.red() + 30 && c.green() > c.blue() + 30) << at.x() << "," << at.y();
            ++checked;
        }
    }
    EXPECT_GE(checked, 2);
    // Outside the pages the desk is dimmed by a third.
    const QPoint desk = preview->imageTransform().map(QPointF(40, 40)).toPoint();
    if (QRect(0, 0, 640, 360).contains(desk)) {
        EXPECT_NEAR(outlined.pixelColor(desk).red(), plain.pixelColor(desk).red() * 2 / 3, 4);
    }
}

// Equal addresses show that no copy was made on the way from the view model to the widget.
// constBits is needed for this, as bits would detach a shared image and change the address.
TEST_F(GlPreviewTest, FramesShareTheViewModelBufferThroughUploadAndPaint)
{
    SharedCameraViewModel* vm = SharedCameraViewModel::instance();
    vm->resumeFrames();
    const QImage frame = gltest::deskFrame(1920, 1080).image;
    const uchar* bits = frame.constBits();
    vm->onFrameReceived(frame);
    (void)grab();
    EXPECT_TRUE(preview->hasTexture());
    EXPECT_EQ(preview->frame().constBits(), bits);
    EXPECT_EQ(vm->currentFrame().constBits(), bits);
    // An empty image is passed on as well and drops the texture.
    vm->onFrameReceived(QImage());
    EXPECT_FALSE(preview->hasTexture());
}

// A frame that arrives before the context exists is not uploaded later, so the widget is still
// black after exposure and needs a fresh frame.
TEST(GlPreviewLifecycle, AFrameBeforeTheContextShowsBlackUntilTheNext)
{
    if (!gltest::glAvailable())
        GTEST_SKIP() << "no OpenGL on this platform";
    QWidget window;
    window.resize(320, 180);
    auto* preview = new SharedPreviewWidget(&window);
    preview->setGeometry(0, 0, 320, 180);
    preview->onFrameReceived(gltest::deskFrame(640, 360).image);
    EXPECT_FALSE(preview->hasTexture());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QImage img = preview->grabFramebuffer();
    EXPECT_EQ(img.pixelColor(160, 90), QColor(Qt::black));
    preview->onFrameReceived(gltest::deskFrame(640, 360, 8).image);
    img = preview->grabFramebuffer();
    EXPECT_NE(img.pixelColor(160, 90), QColor(Qt::black));
}

} // namespace
