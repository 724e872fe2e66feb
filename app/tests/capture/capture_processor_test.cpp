#include "support/env_guard.h"
#include "support/qt_test_env.h"

#include "capture/scenes.h"
#include "services/capture/CaptureProcessor.h"
#include "services/capture/DocumentDetector.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Params = CaptureProcessor::ProcessParams;

// A detector that records the size of every image it searches.
class RecordingDetector : public DocumentDetector {
public:
    MultiDetectionResult detectMultiple(const QImage& image, bool crop) override
    {
        searched << image.size();
        return DocumentDetector::detectMultiple(image, crop);
    }
    QList<QSize> searched;
};

using testsupport::EnvGuard;

bool nearSize(const QSize& actual, const QSize& expected, double tolerance)
{
    return std::abs(actual.width() - expected.width()) <= expected.width() * tolerance
        && std::abs(actual.height() - expected.height()) <= expected.height() * tolerance;
}

QStringList progressSteps(const QSignalSpy& spy)
{
    QStringList steps;
    for (const QList<QVariant>& call : spy)
        steps << QString::number(call.at(0).toInt());
    return steps;
}

const QString kCropText = QStringLiteral("裁剪边缘无法安全修正，请调整裁剪范围后重试。");
const QString kEffectText = QStringLiteral("图像效果处理失败，请检查模型文件后重试。");

class CaptureProcessorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        singlePage = scenes::page({980, 560}, 620, 820, 4.0f);
        frame = new QImage(scenes::deskScene(1920, 1080, {singlePage}));
    }
    static void TearDownTestSuite() { delete frame; }

    static scenes::Quad singlePage;
    static QImage* frame;
    CaptureProcessor processor;
};

scenes::Quad CaptureProcessorTest::singlePage;
QImage* CaptureProcessorTest::frame = nullptr;

} // namespace

TEST(CaptureRecords, DefaultsAndClear)
{
    const Params params;
    EXPECT_EQ(params.cropMode, CaptureProcessor::NoCrop);
    EXPECT_EQ(params.effect, CaptureProcessor::EffectOriginal);
    EXPECT_EQ(params.binaryThreshold, 128);
    EXPECT_FALSE(params.edgeRestore);
    EXPECT_FALSE(params.edgeReplace);
    EXPECT_EQ(params.customRegion.type, SelectionRegion::None);
    EXPECT_FALSE(params.detection.valid);
    EXPECT_TRUE(params.multiDetection.regions.isEmpty());

    DetectionResult result;
    result.valid = true;
    result.corners = QPolygonF({QPointF(1, 2), QPointF(30, 2), QPointF(30, 40), QPointF(1, 40)});
    result.boundingRect = result.corners.boundingRect();
    result.confidence = 1.0f;
    result.cropped = QImage(8, 8, QImage::Format_RGB32);
    result.clear();
    EXPECT_FALSE(result.valid);
    EXPECT_TRUE(result.corners.isEmpty());
    EXPECT_EQ(result.boundingRect, QRectF(0, 0, 0, 0));
    EXPECT_EQ(result.confidence, 0.0f);
    EXPECT_TRUE(result.cropped.isNull());

    // The records travel through queued signals.
    EXPECT_TRUE(QMetaType::fromType<DetectionResult>().isValid());
    EXPECT_TRUE(QMetaType::fromType<MultiDetectionResult>().isValid());
    EXPECT_STREQ(QMetaEnum::fromType<CaptureProcessor::CropMode>().valueToKey(2), "AutoCropMulti");
    EXPECT_STREQ(QMetaEnum::fromType<CaptureProcessor::ImageEffect>().valueToKey(8), "EffectBookScanBinary");
}

TEST_F(CaptureProcessorTest, NullFrameFailsAtOnceWithoutProgress)
{
    QSignalSpy progress(&processor, &CaptureProcessor::progressChanged);
    const CaptureProcessor::ProcessResult result = processor.process(QImage(), Params());
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, QStringLiteral("输入图像为空"));
    EXPECT_EQ(progress.count(), 0);
}

TEST_F(CaptureProcessorTest, CustomRegionsCropOnlyWhatTheyCan)
{
    const QPolygonF quad = scenes::polygon(singlePage);
    struct Case {
        const char* name;
        CaptureProcessor::CropMode mode;
        SelectionRegion::Type type;
        QPolygonF polygon;
        QSize expected;
    };
    const QSize whole = frame->size();
    const std::vector<Case> cases = {
        {"polygon of four", CaptureProcessor::CustomPolygon, SelectionRegion::Polygon, quad, scenes::cropSize(singlePage)},
        {"polygon of five", CaptureProcessor::CustomPolygon, SelectionRegion::Polygon, QPolygonF(quad) << QPointF(700, 300), whole},
        {"polygon of three", CaptureProcessor::CustomPolygon, SelectionRegion::Polygon,
         QPolygonF({QPointF(100, 100), QPointF(600, 120), QPointF(300, 700)}), whole},
        {"region of type none", CaptureProcessor::CustomPolygon, SelectionRegion::None, quad, whole},
        {"rectangle inside", CaptureProcessor::CustomRectangle, SelectionRegion::Rectangle,
         QPolygonF(QRectF(200.4, 100.6, 500, 300)), QSize(500, 300)},
        {"rectangle half outside", CaptureProcessor::CustomRectangle, SelectionRegion::Rectangle,
         QPolygonF(QRectF(1700, 900, 500, 400)), QSize(220, 180)},
        {"rectangle outside", CaptureProcessor::CustomRectangle, SelectionRegion::Rectangle,
         QPolygonF(QRectF(2500, 1500, 300, 200)), whole},
    };
    for (const Case& c : cases) {
        Params params;
        params.cropMode = c.mode;
        params.customRegion.type = c.type;
        params.customRegion.polygon = c.polygon;
        const CaptureProcessor::ProcessResult result = processor.process(*frame, params);
        ASSERT_TRUE(result.success) << c.name << " " << result.error.toStdString();
        EXPECT_TRUE(nearSize(result.image.size(), c.expected, 0.01)) << c.name << " " << result.image.width() << "x"
                                                                   << result.image.height();
        EXPECT_TRUE(result.images.isEmpty()) << c.name;
        EXPECT_EQ(result.image.format(), frame->format()) << c.name;
    }
}

TEST_F(CaptureProcessorTest, AutoCropSingleUsesThePreviewDetectionThenTheDetector)
{
    // No preview detection and no detector: the whole frame, untouched.
    Params params;
    params.cropMode = CaptureProcessor::AutoCropSingle;
    CaptureProcessor::ProcessResult result = processor.process(*frame, params);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.image, *frame);

    // The preview detection is cropped as it stands.
    params.detection.valid = true;
    params.detection.corners = scenes::polygon(singlePage);
    result = processor.process(*frame, params);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(nearSize(result.image.size(), scenes::cropSize(singlePage), 0.01));

    // Without it, the detector finds the page on the desk.
    DocumentDetector detector;
    processor.setDetector(&detector);
    QSignalSpy progress(&processor, &CaptureProcessor::progressChanged);
    Params single;
    single.cropMode = CaptureProcessor::AutoCropSingle;
    result = processor.process(*frame, single);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(nearSize(result.image.size(), scenes::cropSize(singlePage), 0.04))
        << result.image.width() << "x" << result.image.height();
    EXPECT_EQ(progressSteps(progress), QStringList({"0", "20", "60", "100"}));
    EXPECT_EQ(progress.last().at(1).toString(), QStringLiteral("处理完成"));
    // The crop is paper: bright on average, unlike the desk.
    EXPECT_GT(qGray(result.image.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0)), 150);
}

TEST_F(CaptureProcessorTest, AutoCropMultiSearchesAReducedCopyAndCropsTheFullFrame)
{
    const scenes::Quad left = scenes::page({500, 540}, 560, 760, -3.0f);
    const scenes::Quad right = scenes::page({1400, 540}, 600, 780, 5.0f);
    const QImage twoPages = scenes::deskScene(1920, 1080, {left, right}, 23);

    RecordingDetector detector;
    processor.setDetector(&detector);
    Params params;
    params.cropMode = CaptureProcessor::AutoCropMulti;
    const CaptureProcessor::ProcessResult result = processor.process(twoPages, params);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    ASSERT_FALSE(detector.searched.isEmpty());
    EXPECT_EQ(detector.searched.first(), QSize(640, 360));
    EXPECT_EQ(detector.searched.size(), 1); // the reduced search was enough
    ASSERT_EQ(result.images.size(), 2);
    EXPECT_EQ(result.image, result.images.first());
    // Full-resolution crops: corners found on the copy were scaled by 3.
    QList<QSize> expected = {scenes::cropSize(left), scenes::cropSize(right)};
    for (const QImage& image : result.images) {
        const bool matches = nearSize(image.size(), expected[0], 0.05) || nearSize(image.size(), expected[1], 0.05);
        EXPECT_TRUE(matches) << image.width() << "x" << image.height();
    }
}

TEST_F(CaptureProcessorTest, AutoCropMultiFailsWhenOneRegionCannotBeCropped)
{
    const scenes::Quad a = scenes::page({500, 540}, 560, 760, -3.0f);
    const scenes::Quad b = scenes::page({1400, 540}, 600, 780, 5.0f);
    Params params;
    params.cropMode = CaptureProcessor::AutoCropMulti;
    for (const scenes::Quad& q : {a, b}) {
        DetectionResult region;
        region.valid = true;
        region.corners = scenes::polygon(q);
        region.boundingRect = region.corners.boundingRect();
        params.multiDetection.regions << region;
    }
    // Two usable regions: two crops.
    CaptureProcessor::ProcessResult result = processor.process(*frame, params);
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.images.size(), 2);

    // A third whose corner is not a number fails the capture.
    DetectionResult broken = params.multiDetection.regions.first();
    broken.corners[2] = QPointF(std::numeric_limits<double>::quiet_NaN(), 700);
    params.multiDetection.regions << broken;
    QSignalSpy progress(&processor, &CaptureProcessor::progressChanged);
    result = processor.process(*frame, params);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, kCropText);
    EXPECT_EQ(progressSteps(progress), QStringList({"0", "20"}));

    // A region well inside the frame whose crop came back frame-sized (a
    // five-point region is not cropped) is refused rather than saved whole.
    Params fallback;
    fallback.cropMode = CaptureProcessor::AutoCropMulti;
    DetectionResult five;
    five.valid = true;
    five.corners = scenes::polygon(a) << QPointF(500, 540);
    five.boundingRect = five.corners.boundingRect();
    fallback.multiDetection.regions << five;
    result = processor.process(*frame, fallback);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, kCropText);
}

TEST_F(CaptureProcessorTest, AutoCropMultiWithNothingFoundKeepsTheWholeFrame)
{
    const QImage emptyDesk = scenes::deskScene(1280, 720, {}, 5);
    DocumentDetector detector;
    processor.setDetector(&detector);
    Params multi;
    multi.cropMode = CaptureProcessor::AutoCropMulti;
    const CaptureProcessor::ProcessResult result = processor.process(emptyDesk, multi);
    ASSERT_TRUE(result.success);
    EXPECT_TRUE(result.images.isEmpty());
    EXPECT_EQ(result.image, emptyDesk);
    EXPECT_EQ(result.notice, CaptureProcessor::noOutlineNotice());
}

TEST_F(CaptureProcessorTest, EffectsFollowTheDocumentPath)
{
    Params params;
    params.cropMode = CaptureProcessor::CustomRectangle;
    params.customRegion = {SelectionRegion::Rectangle, QPolygonF(QRectF(700, 200, 500, 600))};

    // Book-only looks leave the crop unchanged on the document path.
    params.effect = CaptureProcessor::EffectOriginal;
    const QImage cropped = processor.process(*frame, params).image;
    for (auto effect : {CaptureProcessor::EffectBookScanColor, CaptureProcessor::EffectBookScanGray,
                        CaptureProcessor::EffectBookScanBinary, CaptureProcessor::ImageEffect(42),
                        CaptureProcessor::ImageEffect(-1)}) {
        params.effect = effect;
        const CaptureProcessor::ProcessResult result = processor.process(*frame, params);
        ASSERT_TRUE(result.success);
        EXPECT_EQ(result.image, cropped) << effect;
    }

    // Black and white comes back as the library's grey 0/255 image.
    params.effect = CaptureProcessor::EffectBinary;
    const CaptureProcessor::ProcessResult binary = processor.process(*frame, params);
    ASSERT_TRUE(binary.success);
    ASSERT_EQ(binary.image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(binary.image.size(), cropped.size());
    int dark = 0, other = 0;
    for (int y = 0; y < binary.image.height(); ++y) {
        const uchar* row = binary.image.constScanLine(y);
        for (int x = 0; x < binary.image.width(); ++x) {
            dark += row[x] == 0;
            other += row[x] != 0 && row[x] != 255;
        }
    }
    EXPECT_EQ(other, 0);
    EXPECT_GT(dark, 500); // the text lines

    // The pipeline gives what the public crop and effect give one after the
    // other, for every crop kind.
    const QPolygonF quad = scenes::polygon(singlePage);
    struct Case {
        CaptureProcessor::CropMode mode;
        QImage expectedCrop;
    };
    for (const Case& c : {Case{CaptureProcessor::CustomPolygon, processor.perspectiveCrop(*frame, quad)},
                          Case{CaptureProcessor::CustomRectangle, processor.rectangleCrop(*frame, quad.boundingRect())}}) {
        for (auto effect : {CaptureProcessor::EffectBinary, CaptureProcessor::EffectBleachBinary,
                            CaptureProcessor::EffectOriginal}) {
            Params p;
            p.cropMode = c.mode;
            p.customRegion = {SelectionRegion::Polygon, quad};
            p.effect = effect;
            const CaptureProcessor::ProcessResult r = processor.process(*frame, p);
            ASSERT_TRUE(r.success);
            EXPECT_EQ(r.image, processor.applyEffect(c.expectedCrop, effect, 128)) << c.mode << " " << effect;
        }
    }
    EXPECT_EQ(processor.perspectiveCrop(*frame, quad).format(), QImage::Format_RGB32);
}

TEST_F(CaptureProcessorTest, AFailedCropGivesTheCropText)
{
    Params params;
    params.cropMode = CaptureProcessor::CustomPolygon;
    params.customRegion.type = SelectionRegion::Polygon;
    params.customRegion.polygon = scenes::polygon(singlePage);
    params.customRegion.polygon[1] = QPointF(std::numeric_limits<double>::infinity(), 10);
    params.effect = CaptureProcessor::EffectBinary;
    const CaptureProcessor::ProcessResult result = processor.process(*frame, params);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, kCropText);
    EXPECT_TRUE(processor.perspectiveCrop(*frame, params.customRegion.polygon).isNull());
}

TEST_F(CaptureProcessorTest, MissingPictureModelStillGivesTheGreyPage)
{
    const EnvGuard seal("FOLICA_SEAL_MODEL", "/nonexistent/seal_detector.onnx");
    Params params;
    params.effect = CaptureProcessor::EffectGrayscale;
    const CaptureProcessor::ProcessResult result = processor.process(*frame, params);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    EXPECT_EQ(result.image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(result.image.size(), frame->size());
    params.effect = CaptureProcessor::EffectBinaryKeepStamps;
    const CaptureProcessor::ProcessResult stamps = processor.process(*frame, params);
    ASSERT_TRUE(stamps.success) << stamps.error.toStdString();
    params.effect = CaptureProcessor::EffectBinary;
    EXPECT_EQ(stamps.image, processor.process(*frame, params).image);
}

TEST_F(CaptureProcessorTest, BrokenModelFailsTheEffectWithItsText)
{
    // A file that is there but is no model: the protection cannot run, and the effect says so.
    const EnvGuard seal("FOLICA_SEAL_MODEL", LEAFWRIGHT_SOURCE_DIR "/app/tests/capture/capture_processor_test.cpp");
    Params params;
    params.effect = CaptureProcessor::EffectGrayscale;
    QSignalSpy progress(&processor, &CaptureProcessor::progressChanged);
    CaptureProcessor::ProcessResult result = processor.process(*frame, params);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, kEffectText);
    EXPECT_EQ(progressSteps(progress), QStringList({"0", "20", "60"}));

    // One failing region fails a multiple capture as a whole.
    params.cropMode = CaptureProcessor::AutoCropMulti;
    DetectionResult region;
    region.valid = true;
    region.corners = scenes::polygon(singlePage);
    region.boundingRect = region.corners.boundingRect();
    params.multiDetection.regions = {region, region};
    result = processor.process(*frame, params);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error, kEffectText);
}

TEST_F(CaptureProcessorTest, CleanGreyRunsWithAPictureModel)
{
    const EnvGuard seal("FOLICA_SEAL_MODEL", TEST_MODEL_DIR "/nothing.onnx");
    Params params;
    params.effect = CaptureProcessor::EffectGrayscale;
    const CaptureProcessor::ProcessResult result = processor.process(*frame, params);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    EXPECT_EQ(result.image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(result.image.size(), frame->size());
    EXPECT_EQ(processor.applyEffect(*frame, CaptureProcessor::EffectBleachGray, 0), result.image);
}

TEST_F(CaptureProcessorTest, AnAutomaticOutlineTheEdgeRepairRefusesKeepsTheFrameWhole)
{
    // A sheet on a dark grey desk, and an outline reaching 60 pixels past
    // its left side into the desk: the crop keeps a dark band too wide for
    // the edge repair.
    cv::Mat desk(1080, 1920, CV_8UC3, cv::Scalar(62, 62, 62));
    scenes::drawPage(desk, singlePage);
    scenes::sensor(desk);
    const QImage greyDesk = scenes::toFrame(desk);
    QPolygonF overshoot = scenes::polygon(singlePage);
    overshoot[0] -= QPointF(60, 0);
    overshoot[3] -= QPointF(60, 0);
    Params drawn;
    drawn.cropMode = CaptureProcessor::CustomPolygon;
    drawn.customRegion = {SelectionRegion::Polygon, overshoot};
    const CaptureProcessor::ProcessResult refused = processor.process(greyDesk, drawn);
    ASSERT_FALSE(refused.success); // the user's own region: adjust and retry
    EXPECT_EQ(refused.error, kCropText);

    // The same outline from the automatic detection: the capture is kept,
    // uncropped, as when no sheet is found.
    Params automatic;
    automatic.cropMode = CaptureProcessor::AutoCropSingle;
    automatic.detection.valid = true;
    automatic.detection.corners = overshoot;
    automatic.detection.boundingRect = overshoot.boundingRect();
    const CaptureProcessor::ProcessResult kept = processor.process(greyDesk, automatic);
    ASSERT_TRUE(kept.success) << kept.error.toStdString();
    EXPECT_EQ(kept.image, greyDesk);
}

namespace {

// A page filling the frame, as a document camera close to it shows it: the
// paper runs past every edge, text lines and a framed form field on it.
QImage fullFramePage()
{
    cv::Mat img(800, 1024, CV_8UC3, cv::Scalar(70, 80, 95));
    scenes::drawPage(img, scenes::page({512, 400}, 1180, 960, 0.6f, 0.0f), 2.0f, 236);
    cv::rectangle(img, cv::Rect(120, 610, 150, 40), cv::Scalar(40, 40, 40), 3);
    cv::putText(img, "E-mail", cv::Point(128, 640), cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(40, 40, 40), 2);
    scenes::unevenLight(img);
    scenes::sensor(img);
    return scenes::toFrame(img);
}

QImage realPhoto(const char* name)
{
    return QImage(QStringLiteral(LEAFWRIGHT_SOURCE_DIR "/sdk/tests/data/real/barcode/") + QLatin1String(name))
        .convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST_F(CaptureProcessorTest, AutoCropMultiLeavesOutRegionsThatAreNoPage)
{
    const auto region = [](const QPolygonF& corners) {
        DetectionResult found;
        found.valid = true;
        found.corners = corners;
        found.boundingRect = corners.boundingRect();
        return found;
    };
    // Two sheets on the desk and a speck of it: the sheets are cropped and
    // the speck is no third page.
    Params sheets;
    sheets.cropMode = CaptureProcessor::AutoCropMulti;
    sheets.multiDetection.regions << region(scenes::polygon(scenes::page({500, 540}, 560, 760, -3.0f)))
                                  << region(QPolygonF(QRectF(1700, 80, 40, 30)))
                                  << region(scenes::polygon(scenes::page({1400, 540}, 600, 780, 5.0f)));
    CaptureProcessor::ProcessResult result = processor.process(*frame, sheets);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    EXPECT_EQ(result.images.size(), 2);
    EXPECT_TRUE(result.notice.isEmpty()) << result.notice.toStdString();

    // A page filling the frame, where the regions found are a form field and
    // a paragraph of it: the frame is kept whole, and that said.
    const QImage page = fullFramePage();
    Params parts;
    parts.cropMode = CaptureProcessor::AutoCropMulti;
    parts.multiDetection.regions
        << region(QPolygonF({QPointF(120, 610), QPointF(270, 610), QPointF(270, 650), QPointF(120, 650)}))
        << region(QPolygonF({QPointF(380, 150), QPointF(700, 150), QPointF(700, 300), QPointF(380, 300)}));
    result = processor.process(page, parts);
    ASSERT_TRUE(result.success) << result.error.toStdString();
    EXPECT_TRUE(result.images.isEmpty());
    EXPECT_EQ(result.image.size(), page.size());
    EXPECT_EQ(result.notice, CaptureProcessor::implausibleOutlineNotice());
}

TEST_F(CaptureProcessorTest, AnAutomaticOutlineThatIsNoPageKeepsTheWholeFrameAndSaysSo)
{
    const QString implausible = CaptureProcessor::implausibleOutlineNotice();
    const QString none = CaptureProcessor::noOutlineNotice();
    const QImage page = fullFramePage();
    // Real photos for a barcode: a shipping label filling the frame, whose
    // outline search settles on a thin cell of its table; a printed page
    // beside a playing card, where it settles on a speck of the card.
    const QImage label = realPhoto("code128-quagga-012.jpg");
    const QImage sheet = realPhoto("itf-quagga-004.jpg");
    ASSERT_FALSE(label.isNull());
    ASSERT_FALSE(sheet.isNull());

    struct Case {
        const char* what;
        QImage frame;
        QPolygonF preview; // empty: the detector searches the frame
    };
    const QPolygonF strip({QPointF(120, 610), QPointF(270, 610), QPointF(270, 650), QPointF(120, 650)});
    // A word's box with the paper running on all round it, a quarter of the
    // frame's width: more than a speck, but no sheet.
    const QPolygonF paragraph({QPointF(380, 150), QPointF(700, 150), QPointF(700, 300), QPointF(380, 300)});
    const Case cases[] = {
        {"a form field of a full-frame page, from the preview", page, strip},
        {"a paragraph of a full-frame page, from the preview", page, paragraph},
        {"a full-frame page, searched", page, {}},
        {"a label filling the frame, searched", label, {}},
        {"a printed page beside a card, searched", sheet, {}},
    };
    DocumentDetector detector;
    processor.setDetector(&detector);
    for (const Case& c : cases) {
        Params params;
        params.cropMode = CaptureProcessor::AutoCropSingle;
        if (!c.preview.isEmpty()) {
            params.detection.valid = true;
            params.detection.corners = c.preview;
            params.detection.boundingRect = c.preview.boundingRect();
        }
        const CaptureProcessor::ProcessResult result = processor.process(c.frame, params);
        ASSERT_TRUE(result.success) << c.what;
        EXPECT_EQ(result.image.size(), c.frame.size()) << c.what;
        EXPECT_TRUE(result.notice == implausible || result.notice == none)
            << c.what << ": " << result.notice.toStdString();
        if (!c.preview.isEmpty())
            EXPECT_EQ(result.notice, implausible) << c.what;
    }

    // A sheet on the desk is cropped as before, and nothing is said.
    Params sheetOnDesk;
    sheetOnDesk.cropMode = CaptureProcessor::AutoCropSingle;
    const CaptureProcessor::ProcessResult cropped = processor.process(*frame, sheetOnDesk);
    ASSERT_TRUE(cropped.success);
    EXPECT_TRUE(nearSize(cropped.image.size(), scenes::cropSize(singlePage), 0.04));
    EXPECT_TRUE(cropped.notice.isEmpty()) << cropped.notice.toStdString();

    // An empty desk: nothing found, the frame kept, and that said.
    const QImage desk = scenes::deskScene(1600, 900, {}, 5);
    const CaptureProcessor::ProcessResult empty = processor.process(desk, sheetOnDesk);
    ASSERT_TRUE(empty.success);
    EXPECT_EQ(empty.image, desk);
    EXPECT_EQ(empty.notice, none);
}
