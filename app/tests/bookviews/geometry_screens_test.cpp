// Screenshots of the page-range dialog in both tools, themed, over a drawn
// spread (build/screenshots/book_geometry_*.png), with what must show in each.

#include "support/qt_test_env.h"

#include "app/ThemeManager.h"
#include "book_view_fixture.h"
#include "views/modules/book/BookGeometryCanvas.h"
#include "views/modules/book/BookGeometryDialog.h"

#include <QComboBox>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Pixels of `shot` within `radius` of `centre` that are close to `colour`.
int near(const QImage& shot, const QPoint& centre, int radius, const QColor& colour)
{
    int count = 0;
    for (int y = centre.y() - radius; y <= centre.y() + radius; ++y)
        for (int x = centre.x() - radius; x <= centre.x() + radius; ++x) {
            if (!shot.rect().contains(x, y))
                continue;
            const QColor c = shot.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 40)
                ++count;
        }
    return count;
}

TEST(BookGeometryScreens, BothToolsShowTheirMarks)
{
    const QString folder = QString(LEAFWRIGHT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    ThemeManager::instance()->setMode(ThemeManager::Light);
    ThemeManager::instance()->applyStyleSheet();

    bookviews::BookPhoto spread = bookviews::uprightSpread();
    // A picture region on the left page, as the picture detector would give.
    const QPolygonF picture({QPointF(420, 430), QPointF(700, 430), QPointF(700, 640), QPointF(420, 640)});
    spread.geometry.automaticPictureRegions = {picture};
    spread.geometry.pictureRegions = {picture};
    spread.geometry.pictureRegionsKnown = true;

    QWidget window;
    window.setGeometry(0, 0, 1280, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    BookGeometryDialog dialog(spread.photo, spread.geometry, &window);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(50);
    BookGeometryCanvas* canvas = dialog.geometryCanvas();
    auto toShot = [&](const QPointF& imagePoint) {
        return canvas->mapTo(&dialog, canvas->imageTransform().map(imagePoint).toPoint());
    };

    const QImage pages = dialog.grab().toImage();
    ASSERT_TRUE(pages.save(folder + "/book_geometry_pages.png"));
    const QPointF corner = canvas->geometryEditor().handles().at(0);
    EXPECT_GT(near(pages, toShot(corner), 4, QColor(0x00, 0x7D, 0xCD)), 10) << "corner handle";
    const QPointF spineTop = canvas->geometryEditor().handles().at(4);
    EXPECT_GT(near(pages, toShot(spineTop), 3, QColor(0xE2, 0x87, 0x12)), 5) << "spine handle";

    auto* tool = dialog.findChild<QComboBox*>(QStringLiteral("bookGeometryTool"));
    tool->setCurrentIndex(1);
    // Select the box with a click in it.
    const QPoint inBox = canvas->imageTransform().map(QPointF(560, 540)).toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, inBox);
    QTest::qWait(50);
    const QImage pictures = dialog.grab().toImage();
    ASSERT_TRUE(pictures.save(folder + "/book_geometry_pictures.png"));
    EXPECT_EQ(canvas->selectedPictureIndex(), 0);
    EXPECT_EQ(near(pictures, toShot(corner), 3, QColor(0x00, 0x7D, 0xCD)), 0) << "no page handles in the picture tool";
    EXPECT_GT(near(pictures, toShot(picture.at(0)), 5, Qt::white), 10) << "corner square of the selected box";
}

} // namespace
