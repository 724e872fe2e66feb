/*
 * Checks the document detector on drawn desk scenes whose page corners are known, so found corners
 * and crop sizes are compared with numbers rather than stored pictures. Signal spies sit beside
 * the returned results: a find must emit one update, while an empty or switched-off run must emit
 * none. Fixed seeds make the frames repeatable. The last test calls one shared detector from
 * several threads.
 */
#include "support/qt_test_env.h"

#include "capture/scenes.h"
#include "services/capture/DocumentDetector.h"

#include <QSignalSpy>
#include <QtConcurrent/QtConcurrent>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Corners are compared index by index, so a correct outline that starts at another corner or runs
// the other way gives a large error. Four points are read unchecked; callers assert the size
// first.
double worstCornerError(const QPolygonF& found, const scenes::Quad& expected)
{
    double worst = 0;
    for (int i = 0; i < 4; ++i)
        worst = std::max(worst, QLineF(found[i], QPointF(expected[i].x, expected[i].y)).length());
    return worst;
}

} // namespace

TEST(DocumentDetector, SettersStoreAndClampTheThreshold)
{
    DocumentDetector detector;
    EXPECT_EQ(detector.threshold(), 35);
    EXPECT_EQ(detector.detectionMode(), IDetector::Single);
    EXPECT_FALSE(detector.edgeRestore());
    EXPECT_FALSE(detector.edgeReplace());
    // Values are limited to 1..255: -40 and 0 are stored as 1, 300 as 255, and both ends stay as
    // given.
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 1}, {2, 2}, {-40, 1}, {254, 254}, {255, 255}, {300, 255}};
    for (const auto& [given, stored] : cases) {
        detector.setThreshold(given);
        EXPECT_EQ(detector.threshold(), stored) << given;
    }
    detector.setDetectionMode(IDetector::Multiple);
    detector.setEdgeRestore(true);
    detector.setEdgeReplace(true);
    EXPECT_EQ(detector.detectionMode(), IDetector::Multiple);
    EXPECT_TRUE(detector.edgeRestore());
    EXPECT_TRUE(detector.edgeReplace());
    // Starting from a plain QObject pointer makes the cast ask the meta-object at run time.
    // Inheriting the interface in C++ would not be enough to answer it.
    EXPECT_NE(qobject_cast<IDetector*>(static_cast<QObject*>(&detector)), nullptr);
    EXPECT_NE(detector.qt_metacast("IDetector"), nullptr);
}

TEST(DocumentDetector, FindsAPageOnADeskAndCropsIt)
{
    const scenes::Quad page = scenes::page({900, 520}, 640, 840, -6.0f);
    const QImage frame = scenes::deskScene(1920, 1080, {page}, 3);
    DocumentDetector detector;
    QSignalSpy updated(&detector, &DocumentDetector::detectionUpdated);

    const DetectionResult plain = detector.detect(frame, false);
    ASSERT_TRUE(plain.valid);
    ASSERT_EQ(plain.corners.size(), 4);
    // Drawing bows the top and bottom edges by up to 1.5 pixels but leaves the corners in place,
    // so the tolerance only has to cover blur, noise, JPEG loss and the detector's own error.
    EXPECT_LT(worstCornerError(plain.corners, page), 12.0);
    EXPECT_EQ(plain.boundingRect, plain.corners.boundingRect());
    EXPECT_EQ(plain.confidence, 1.0f);
    EXPECT_TRUE(plain.cropped.isNull());
    EXPECT_EQ(updated.count(), 1);

    const DetectionResult cropped = detector.detect(frame, true);
    ASSERT_TRUE(cropped.valid);
    ASSERT_FALSE(cropped.cropped.isNull());
    // The bottom edge is 640 long and the top 4% shorter, so the longer one gives a width of 640;
    // the sides give 840. The tolerance is then about 25 by 33 pixels.
    const QSize expected = scenes::cropSize(page);
    EXPECT_NEAR(cropped.cropped.width(), expected.width(), expected.width() * 0.04);
    EXPECT_NEAR(cropped.cropped.height(), expected.height(), expected.height() * 0.04);
    EXPECT_EQ(cropped.cropped.format(), frame.format());
    EXPECT_EQ(updated.count(), 2);
    EXPECT_EQ(updated.last().at(0).value<DetectionResult>().corners, cropped.corners);
}

TEST(DocumentDetector, FindsSeveralPagesWithOneSignal)
{
    // Even when tilted, the two pages stay about 240 pixels apart, so their outlines cannot merge.
    const scenes::Quad left = scenes::page({520, 560}, 600, 800, 3.0f);
    const scenes::Quad right = scenes::page({1420, 540}, 620, 820, -4.0f);
    const QImage frame = scenes::deskScene(1920, 1080, {left, right}, 17);
    DocumentDetector detector;
    QSignalSpy multi(&detector, &DocumentDetector::multiDetectionUpdated);
    QSignalSpy single(&detector, &DocumentDetector::detectionUpdated);

    const MultiDetectionResult result = detector.detectMultiple(frame, true);
    ASSERT_EQ(result.regions.size(), 2);
    for (const DetectionResult& region : result.regions) {
        EXPECT_TRUE(region.valid);
        ASSERT_EQ(region.corners.size(), 4);
        // The order of the regions is left open, so each one is measured against both pages and
        // the nearer counts.
        const double error = std::min(worstCornerError(region.corners, left), worstCornerError(region.corners, right));
        EXPECT_LT(error, 12.0);
        EXPECT_FALSE(region.cropped.isNull());
    }
    EXPECT_EQ(multi.count(), 1);
    EXPECT_EQ(single.count(), 0);
}

TEST(DocumentDetector, NothingFoundOrSwitchedOffEmitsNothing)
{
    // The same size and seed give both frames the same grain and noise, which leaves the page as
    // the deciding difference.
    const QImage desk = scenes::deskScene(1280, 720, {}, 29);
    const QImage page = scenes::deskScene(1280, 720, {scenes::page({640, 360}, 400, 560, 2.0f)}, 29);
    DocumentDetector detector;
    QSignalSpy single(&detector, &DocumentDetector::detectionUpdated);
    QSignalSpy multi(&detector, &DocumentDetector::multiDetectionUpdated);

    EXPECT_FALSE(detector.detect(desk, true).valid);
    EXPECT_TRUE(detector.detectMultiple(desk, true).regions.isEmpty());
    EXPECT_FALSE(detector.detect(QImage(), true).valid);

    // This half uses the frame with a page, so an empty result comes from the switch. Finding the
    // page after switching on again proves it.
    detector.setEnabled(false);
    EXPECT_FALSE(detector.detect(page, true).valid);
    EXPECT_TRUE(detector.detectMultiple(page, true).regions.isEmpty());
    EXPECT_EQ(single.count(), 0);
    EXPECT_EQ(multi.count(), 0);

    detector.setEnabled(true);
    EXPECT_TRUE(detector.detect(page, false).valid);
    EXPECT_EQ(single.count(), 1);
}

TEST(DocumentDetector, PerspectiveCropTakesOnlyFourPoints)
{
    const scenes::Quad page = scenes::page({640, 360}, 400, 560, 2.0f);
    const QImage frame = scenes::deskScene(1280, 720, {page}, 31);
    DocumentDetector detector;
    const QImage crop = detector.perspectiveCrop(frame, scenes::polygon(page));
    // With the exact corners given, the size must match without tolerance: 400 by 560.
    EXPECT_EQ(crop.size(), scenes::cropSize(page));
    EXPECT_EQ(crop.format(), frame.format());
    const QPolygonF three({QPointF(10, 10), QPointF(300, 10), QPointF(300, 300)});
    // With other than four corners the frame comes back unchanged, not as a null image.
    EXPECT_EQ(detector.perspectiveCrop(frame, three), frame);
    EXPECT_TRUE(detector.perspectiveCrop(QImage(), scenes::polygon(page)).isNull());
}

TEST(DocumentDetector, ConcurrentCallersShareOneDetector)
{
    // Preview tasks and capture tasks call one detector at the same time;
    // crops inside a detection must not wait on the detector's own lock.
    const scenes::Quad page = scenes::page({640, 360}, 420, 580, -2.0f);
    const QImage frame = scenes::deskScene(1280, 720, {page}, 37);
    DocumentDetector detector;
    QList<int> jobs(8);
    std::iota(jobs.begin(), jobs.end(), 0);
    // Even jobs detect and odd jobs crop, four of each. The call blocks until all are done, so the
    // locals captured by reference outlive the workers.
    const QList<bool> found = QtConcurrent::blockingMapped(jobs, [&](int job) {
        if (job % 2 == 0)
            return !detector.detect(frame, true).cropped.isNull();
        return !detector.perspectiveCrop(frame, scenes::polygon(page)).isNull();
    });
    EXPECT_EQ(found.count(true), jobs.size());
}
