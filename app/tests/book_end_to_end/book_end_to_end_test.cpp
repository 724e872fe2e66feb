// The real Leafwright, installed, in a fresh home whose settings ask the Book
// module for two pages turning left (or one chosen page), black and white,
// PNG, into a folder of the test's own: a spread under the simulated camera
// is scanned through the window like a user would, and the original kept
// during processing is gone after a normal quit.
#include "../../../sdk/tests/support/book_spread.h"
#include "support/installed_app.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <csignal>

namespace {

// A 4000 x 3000 photo of an open book (bent text rows, a crease into the
// gutter, a wooden table, uneven light, noise, JPEG) with an ink bar printed
// across the left page's top margin.
void drawSpread(const QString& path)
{
    book_spread::Options o;
    o.size = {4000, 3000};
    o.spreadWidth = 0.78;
    o.seed = 31;
    book_spread::Spread s = book_spread::draw(o);
    const auto& c = s.truth.corners.at(0);
    auto at = [&c](float u, float v) {
        return (c[0] * (1 - u) + c[1] * u) * (1 - v) + (c[3] * (1 - u) + c[2] * u) * v;
    };
    cv::line(s.image, at(0.2f, 0.05f), at(0.75f, 0.05f), cv::Scalar(30, 28, 28), 12, cv::LINE_AA);
    ASSERT_TRUE(cv::imwrite(path.toStdString(), s.image));
}

// Ink pixels in the top margin, above the first text row: the bar on the
// left page gives thousands, a clean margin none.
int topMarginInk(const QImage& page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int count = 0;
    for (int y = grey.height() * 3 / 100; y < grey.height() * 75 / 1000; ++y) {
        const uchar* line = grey.constScanLine(y);
        for (int x = grey.width() / 20; x < grey.width() - grey.width() / 20; ++x)
            count += line[x] < 128;
    }
    return count;
}

// How far the text rows of a page bend, as a share of the page height: the
// rows are the ink bands of the page's row profile; each band's ink centre
// is taken in six vertical strips, and the spread of those centres is the
// row's bend. Returns the bend that nine rows in ten stay within, and the
// number of rows found; rows that curl merge into a few tall bands, which
// shows as a small count and a large bend.
std::pair<double, int> textRowBend(const QImage& page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    const int w = grey.width(), h = grey.height();
    const int x0 = w / 20, x1 = w - w / 20;
    auto ink = [&](int x, int y) { return grey.constScanLine(y)[x] < 128; };
    std::vector<int> profile(size_t(h), 0);
    for (int y = h / 30; y < h - h / 30; ++y)
        for (int x = x0; x < x1; ++x)
            profile[size_t(y)] += ink(x, y);
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < h; ++y) {
        if (profile[size_t(y)] < (x1 - x0) / 200)
            continue;
        if (!bands.empty() && y - bands.back().second <= 3)
            bands.back().second = y;
        else
            bands.push_back({y, y});
    }
    std::vector<double> bends;
    for (const auto& [top, bottom] : bands) {
        if (bottom - top < 4)
            continue;
        double lowest = 1e9, highest = -1e9;
        for (int strip = 0; strip < 6; ++strip) {
            const int sx0 = x0 + (x1 - x0) * strip / 6, sx1 = x0 + (x1 - x0) * (strip + 1) / 6;
            double sum = 0;
            int count = 0;
            for (int y = top; y <= bottom; ++y)
                for (int x = sx0; x < sx1; ++x)
                    if (ink(x, y)) {
                        sum += y;
                        ++count;
                    }
            if (count < (sx1 - sx0) / 4)
                continue; // a short last line of a paragraph
            lowest = std::min(lowest, sum / count);
            highest = std::max(highest, sum / count);
        }
        if (highest >= lowest)
            bends.push_back((highest - lowest) / h);
    }
    if (bends.empty())
        return {1.0, 0};
    std::sort(bends.begin(), bends.end());
    return {bends[size_t(bends.size() * 9 / 10)], int(bends.size())};
}

class InstalledBookScan : public installedapp::InstalledApp {
protected:
    void SetUp() override
    {
        if (!displayAvailable())
            GTEST_SKIP() << "needs an X display and xdotool";
        ASSERT_TRUE(install());
        QDir().mkpath(saveFolder());
        drawSpread(folder.filePath("spread.png"));

        QJsonObject book{{"page_mode", pageMode},    {"single_page_side", singlePageSide}, {"photo_mode", 0},
                         {"scan_mode", 0},           {"output_effect", 2},     {"binary_quality", 0},
                         {"preserve_picture_tone", true}, {"remove_fingers", false}, {"output_format", 1},
                         {"naming_method", 0},       {"name_prefix", "PAGE"},  {"save_path", saveFolder()}};
        const QJsonObject settings{{"config_version", 1}, {"Modules", QJsonObject{{"Book", book}}}};
        QDir().mkpath(dataFolder() + "/config");
        QFile file(dataFolder() + "/config/settings.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        env.insert("FOLICA_SIMULATED_CAMERA", folder.filePath("spread.png"));
    }
    // Two pages turning left unless a test asks for one page.
    int pageMode = 1;
    int singlePageSide = -1;
    QString saveFolder() const { return folder.filePath("pages"); }
    QStringList pages() const { return QDir(saveFolder()).entryList({"*.png"}, QDir::Files, QDir::Name); }
    QStringList originals() const
    {
        return QDir(saveFolder() + "/Originals").entryList({"*.png", "*.json"}, QDir::Files | QDir::Hidden);
    }
    // Opens the Book module and clicks its scan button, as a user would.
    void scanThroughTheWindow()
    {
        start(app);
        ASSERT_TRUE(waitForLog("First preview frame painted", 60000)) << log().toStdString();
        const Window window = mainWindow();
        ASSERT_FALSE(window.id.isEmpty()) << windowsSeen.toStdString() << log().toStdString();
        const int x = window.x, y = window.y, width = window.width, height = window.height;

        // The Book button is the fifth of the module bar under the title strip.
        const int buttonWidth = width * 174 / 1280;
        xdotool({"mousemove", "--sync", QString::number(x + buttonWidth * 4 + buttonWidth / 2),
                 QString::number(y + 49)});
        xdotool({"click", "1"});
        ASSERT_TRUE(waitForLog("Switched to module: 4", 10000)) << log().toStdString();
        QThread::msleep(1000);

        // The scan button at the foot of the settings panel.
        xdotool({"mousemove", "--sync", QString::number(x + width - 137), QString::number(y + height - 52)});
        xdotool({"click", "1"});
        ASSERT_TRUE(waitForLog("Book capture requested", 30000)) << log().toStdString();
    }
    // How long the pages take depends on the machine and its load (the
    // benchmarks time it); the test only waits for them, up to a deadline
    // well inside its own time limit.
    QStringList waitForPages(int count) const
    {
        QElapsedTimer timer;
        timer.start();
        while (pages().size() < count && timer.elapsed() < 200000)
            QThread::msleep(200);
        return pages();
    }
};

TEST_F(InstalledBookScan, TwoFlatPagesLeftFirstAndNoOriginalLeft)
{
    ASSERT_NO_FATAL_FAILURE(scanThroughTheWindow());
    waitForPages(2);
    const QStringList files = pages();
    ASSERT_EQ(files.size(), 2) << log().toStdString();
    QThread::msleep(1000);
    EXPECT_EQ(pages().size(), 2) << "exactly two pages";

    const QImage first(saveFolder() + "/" + files.at(0));
    const QImage second(saveFolder() + "/" + files.at(1));
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    for (const QImage& page : {first, second}) {
        EXPECT_GT(page.height(), page.width()) << "a portrait page";
        EXPECT_GT(page.width(), 600);
    }
    // The marked left page comes first.
    EXPECT_GT(topMarginInk(first), 3000) << files.at(0).toStdString();
    EXPECT_LT(topMarginInk(second), 300) << files.at(1).toStdString();
    // Both are flat: their text rows run straight, where on the photographed
    // left page they bend well beyond that.
    for (const QImage& page : {first, second}) {
        const auto [bend, rows] = textRowBend(page);
        EXPECT_GE(rows, 20);
        EXPECT_LE(bend, 0.01);
    }
    const QImage photo(folder.filePath("spread.png"));
    const auto [photoBend, photoRows] = textRowBend(photo.copy(QRect(700, 700, 1000, 1500)));
    EXPECT_TRUE(photoRows < 20 || photoBend > 0.01) << "the measure sees the curl of the photographed page";

    // While the app runs the original may still be kept; a normal quit
    // removes it with its records once the pages are safely written.
    ::kill(app.processId(), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(60000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(originals().isEmpty()) << originals().join(", ").toStdString() << "\n" << log().toStdString();
    EXPECT_TRUE(log().contains("Temporary book original cleaned after successful output")) << log().toStdString();
}

// Single-page mode with the right page asked for: one file, the right page
// (the ink bar is on the left one), flattened like the pages of a spread.
class InstalledSinglePageScan : public InstalledBookScan {
protected:
    InstalledSinglePageScan()
    {
        pageMode = 0;
        singlePageSide = 1;
    }
};

TEST_F(InstalledSinglePageScan, TheRightPageAloneFlat)
{
    ASSERT_NO_FATAL_FAILURE(scanThroughTheWindow());
    const QStringList files = waitForPages(1);
    ASSERT_EQ(files.size(), 1) << log().toStdString();
    QThread::msleep(1000);
    EXPECT_EQ(pages().size(), 1) << "exactly one page";
    const QImage page(saveFolder() + "/" + files.at(0));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.height(), page.width()) << "a portrait page";
    EXPECT_GT(page.width(), 600);
    EXPECT_LT(topMarginInk(page), 300) << "the right page, without the left page's ink bar";
    const auto [bend, rows] = textRowBend(page);
    EXPECT_GE(rows, 20);
    EXPECT_LE(bend, 0.01);
}

} // namespace
