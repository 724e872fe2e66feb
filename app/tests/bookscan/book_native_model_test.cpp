#include <gtest/gtest.h>

#include "services/book/BookProcessingRecord.h"
#include "services/book/BookScanService.h"
#include "services/book/BookStampModel.h"
#include "utils/BundleLayout.h"

#include "../../../sdk/tests/support/book_spread.h"
#include "../../../sdk/tests/support/printed_words.h"

#include <algorithm>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <opencv2/imgproc.hpp>

namespace {

struct EnvGuard {
    const char* name;
    QByteArray saved;
    EnvGuard(const char* n, const QByteArray& value) : name(n), saved(qgetenv(n)) { qputenv(n, value); }
    ~EnvGuard() { qputenv(name, saved); }
};

struct RootGuard {
    explicit RootGuard(const QString& root) { BundleLayout::setRootForTesting(root); }
    ~RootGuard() { BundleLayout::setRootForTesting(QString()); }
};

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

const QString kRecognizerDir = QStringLiteral(RECOGNIZER_DIR);

// A photographed open book whose pages carry lines of printed Chinese body
// text (the native route reads Chinese books).
QImage textSpread(cv::Size size)
{
    book_spread::Options o;
    o.size = size;
    o.seed = 40;
    o.textPainter = printed_words::hanziPainter();
    const book_spread::Spread s = book_spread::draw(o);
    cv::Mat rgb;
    cv::cvtColor(s.image, rgb, cv::COLOR_BGR2RGB);
    return QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();
}

// Rows of print on a flat page: bands of ink rows in the profile of the
// page's middle half (its margins and edges left out), a band counting when
// it is at least half as high as the tallest (not the thin edge of the
// paper).
int printedRows(const QImage& page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    const cv::Mat view(grey.height(), grey.width(), CV_8U, const_cast<uchar*>(grey.constBits()), size_t(grey.bytesPerLine()));
    cv::Mat ink;
    cv::adaptiveThreshold(view, ink, 1, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY_INV, 31, 25);
    std::vector<int> heights;
    int run = 0;
    for (int y = 0; y <= ink.rows; ++y) {
        const bool inked = y < ink.rows && cv::countNonZero(ink.row(y).colRange(ink.cols / 4, ink.cols * 3 / 4)) > ink.cols / 100;
        if (inked) {
            ++run;
        } else if (run > 0) {
            heights.push_back(run);
            run = 0;
        }
    }
    const int tallest = heights.empty() ? 0 : *std::max_element(heights.begin(), heights.end());
    return int(std::count_if(heights.begin(), heights.end(), [&](int h) { return 2 * h >= tallest; }));
}

} // namespace

// Setup installs the recogniser into share/leafwright/bookscan-models of the
// application folder; with it there, no setting is needed to find the folder.
TEST(BookModelFolder, DefaultFolderIsFoundByTheRecogniserOrThePageSurfaceModel)
{
    EnvGuard none("VARNEL_BOOKSCAN_MODEL_DIR", QByteArray());
    QTemporaryDir root;
    RootGuard guard(root.path());
    const QString data = root.path() + QStringLiteral("/share/leafwright/bookscan-models");
    QDir().mkpath(data);
    EXPECT_EQ(bookscan_detail::defaultModelDirectory(), QString()) << "an empty folder is no model folder";

    touch(data + QStringLiteral("/bookscan_ctc.onnx"));
    EXPECT_EQ(bookscan_detail::defaultModelDirectory(), QDir(data).absolutePath());
    BookScanService service;
    EXPECT_EQ(service.modelDirectory(), QDir(data).absolutePath());

    QFile::remove(data + QStringLiteral("/bookscan_ctc.onnx"));
    touch(data + QStringLiteral("/uvdoc_grid.onnx"));
    EXPECT_EQ(bookscan_detail::defaultModelDirectory(), QDir(data).absolutePath());
}

// With the converted published recogniser installed, an automatic Book
// capture takes the classical route by default (it gives pages on real
// photographs where the native one gives none); its record says so.
TEST(BookNativeModel, DefaultCaptureWithTheRecogniserTakesTheClassicalRoute)
{
    if (!QFileInfo(kRecognizerDir + QStringLiteral("/bookscan_ctc.onnx")).isFile())
        GTEST_SKIP() << "the text-row recogniser is not installed in " << RECOGNIZER_DIR
                     << " (scripts/setup could not fetch or convert it; see its output)";
    EnvGuard route("VARNEL_BOOKSCAN_ROUTE", QByteArray());
    BookScanService service;
    service.setModelDirectory(kRecognizerDir);
    const BookScanService::BookProcessResult r
        = service.processBookAutomatically(textSpread(cv::Size(2400, 1800)), BookScanService::TwoPageSpread, false, true, false);
    ASSERT_TRUE(r.success) << r.message.toStdString() << " / " << r.geometry.message.toStdString();
    EXPECT_FALSE(r.nativePipeline);
    EXPECT_EQ(r.processingRoute, QStringLiteral("classical"));
    EXPECT_EQ(r.pages.size(), 2);

    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("BOOK_0001.jpg"));
    touch(original);
    saveBookProcessingRecord(original, BookScanParams(), r, false);
    QFile file(original + QStringLiteral(".bookscan.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("processing_route")).toString(),
              QStringLiteral("classical"));
}

// The native route, chosen explicitly, runs end to end with the converted
// published recogniser on a photographed Chinese spread, gives two flat
// pages whose rows it read, and its record names the route.
TEST(BookNativeModel, ChosenNativeRouteRunsEndToEndAndItsRecordNamesIt)
{
    if (!QFileInfo(kRecognizerDir + QStringLiteral("/bookscan_ctc.onnx")).isFile())
        GTEST_SKIP() << "the text-row recogniser is not installed in " << RECOGNIZER_DIR
                     << " (scripts/setup could not fetch or convert it; see its output)";
    EnvGuard seal("VARNEL_BOOKSCAN_SEAL_MODEL", QByteArray("/nonexistent/seal_detector.onnx"));
    BookScanService service;
    service.setModelDirectory(kRecognizerDir);
    service.setRoute(BookScanService::Route::Native);

    const BookScanService::BookProcessResult r
        = service.processBookAutomatically(textSpread(cv::Size(2400, 1800)), BookScanService::TwoPageSpread, false, true, false);
    EXPECT_TRUE(r.nativePipeline);
    EXPECT_TRUE(r.processingRoute.isEmpty()) << "the classical route did not stand in";
    EXPECT_TRUE(r.geometry.method.startsWith(QStringLiteral("native-gcs-v5-v3/"))) << r.geometry.method.toStdString();
    EXPECT_TRUE(r.geometry.message.contains(QStringLiteral("Stamp detection skipped: no stamp model is installed.")));
    ASSERT_TRUE(r.success) << r.message.toStdString() << " / " << r.geometry.message.toStdString();
    ASSERT_EQ(r.pages.size(), 2);
    // Each page keeps all 19 drawn rows of print, in the drawn page's
    // proportions (height 2 / 1.42 of the width; the page is framed by its
    // text, so its margins may differ a little).
    for (const QImage& page : r.pages) {
        EXPECT_EQ(printedRows(page), 19);
        EXPECT_NEAR(double(page.height()) / page.width(), 2 / 1.42, 0.1 * 2 / 1.42);
    }
    ASSERT_EQ(r.corrections.size(), 2);
    for (const auto& c : r.corrections)
        EXPECT_GT(c.textRows, 5) << "the recogniser read the page's body text";

    QTemporaryDir folder;
    const QString original = folder.filePath(QStringLiteral("BOOK_0001.jpg"));
    touch(original);
    BookScanParams params;
    params.pageMode = BookPageTwoLeft;
    saveBookProcessingRecord(original, params, r, false);
    QFile file(original + QStringLiteral(".bookscan.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_TRUE(record.value(QStringLiteral("pipeline_version")).toString().startsWith(QStringLiteral("native-gcs-v5-v3/")));
    EXPECT_FALSE(record.contains(QStringLiteral("processing_route")));
}
