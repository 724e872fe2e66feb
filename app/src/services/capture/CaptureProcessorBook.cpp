// The book page looks of the capture processor: QImage pages cross into the
// library's book effect as cv::Mat records and come back tagged for the
// thumbnails, the scan cache and the output service.

#include "services/capture/CaptureProcessor.h"

#include <QColorSpace>
#include <QJsonArray>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>

#include "services/book/BookStampModel.h"
#include "varnel/bookscan/book_effect.h"
#include "varnel/bookscan/book_page_enhancer.h"

namespace {

using varnel::bookscan::BookEffectRequest;
using varnel::bookscan::BookEffectResult;
using varnel::bookscan::detail::StampRegion;

constexpr int kDotsPerMeter300Dpi = 11811;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;
const char* const kStampDetector = "PP-DocLayout-S";

// A new BGR matrix holding the page's pixels.
cv::Mat bgrPage(const QImage& page)
{
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                       static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(view, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// A grey matrix over `holder`'s pixels (no copy); `holder` keeps them alive.
cv::Mat greyView(const QImage& image, QImage& holder)
{
    holder = image.convertToFormat(QImage::Format_Grayscale8);
    return cv::Mat(holder.height(), holder.width(), CV_8UC1, const_cast<uchar*>(holder.constBits()),
                   static_cast<size_t>(holder.bytesPerLine()));
}

// A deep QImage copy of a library result: three channels as RGB, else grey.
QImage imageOf(cv::Mat& mat)
{
    if (mat.empty())
        return {};
    if (mat.depth() != CV_8U)
        throw std::runtime_error("Book effect returned an unexpected image type");
    if (mat.channels() == 3) {
        cv::cvtColor(mat, mat, cv::COLOR_BGR2RGB);
        return QImage(mat.data, mat.cols, mat.rows, static_cast<qsizetype>(mat.step[0]), QImage::Format_RGB888)
            .copy();
    }
    if (mat.channels() != 1)
        throw std::runtime_error("Book effect returned an unexpected image type");
    return QImage(mat.data, mat.cols, mat.rows, static_cast<qsizetype>(mat.step[0]), QImage::Format_Grayscale8)
        .copy();
}

QJsonObject regionToJson(const StampRegion& region)
{
    QJsonObject object;
    object.insert("x", region.box.x);
    object.insert("y", region.box.y);
    object.insert("width", region.box.width);
    object.insert("height", region.box.height);
    object.insert("confidence", double(region.confidence));
    object.insert("source_confidence", double(region.sourceConfidence));
    object.insert("enhanced", region.enhanced);
    return object;
}

QJsonArray regionsToJson(const std::vector<StampRegion>& regions)
{
    QJsonArray array;
    for (const StampRegion& region : regions)
        array.append(regionToJson(region));
    return array;
}

StampRegion regionFromJson(const QJsonObject& object)
{
    StampRegion region;
    region.box = cv::Rect(object.value("x").toInt(0), object.value("y").toInt(0), object.value("width").toInt(0),
                          object.value("height").toInt(0));
    region.confidence = static_cast<float>(object.value("confidence").toDouble(0));
    region.sourceConfidence = static_cast<float>(object.value("source_confidence").toDouble(0));
    region.enhanced = object.value("enhanced").toBool(false);
    return region;
}

// The stamp layer as the request's stamp mask, with the regions and the
// detection time of the report that came with it.
void setStampLayer(BookEffectRequest& request, const QImage& stampLayer, const QJsonObject& stampReport,
                   QImage& holder)
{
    request.stamps.support = greyView(stampLayer, holder);
    request.stamps.elapsedMs = stampReport.value("stamp_detection_ms").toDouble(0);
    for (const QJsonValue& value : stampReport.value("detected_stamps").toArray())
        request.stamps.regions.push_back(regionFromJson(value.toObject()));
}

void setStrengths(BookEffectRequest& request, const BookEnhancementSettings& settings)
{
    request.faintInkRetention = settings.faintInkRetention;
    request.speckleRemoval = settings.speckleRemoval;
    request.bleedthroughSuppression = settings.bleedthroughSuppression;
    request.repairStrokes = settings.repairStrokes;
}

void render(const BookEffectRequest& request, BookEffectResult& result)
{
    if (zv_bookscan_render_effect(&request, &result) != 0)
        throw std::runtime_error(result.error);
}

bool hasStampColour(const cv::Mat& layer)
{
    for (int y = 0; y < layer.rows; ++y) {
        const cv::Vec3b* row = layer.ptr<cv::Vec3b>(y);
        for (int x = 0; x < layer.cols; ++x) {
            if (row[x][0] != row[x][1] || row[x][1] != row[x][2])
                return true;
        }
    }
    return false;
}

bool isBlackWhiteMono(const QImage& image)
{
    if (image.format() != QImage::Format_Mono && image.format() != QImage::Format_MonoLSB)
        return false;
    const QList<QRgb> table = image.colorTable();
    return table.size() == 2
        && ((table[0] == kBlack && table[1] == kWhite) || (table[0] == kWhite && table[1] == kBlack));
}

} // namespace

namespace bookscan_detail {

QImage packBookBinary(const QImage& image)
{
    QImage mono = image.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    if (mono.isNull())
        return mono;
    // Black must be index 0 whatever table the conversion chose.
    if (mono.colorCount() == 2 && mono.color(0) != kBlack && mono.color(1) == kBlack)
        mono.invertPixels();
    mono.setColorTable({kBlack, kWhite});
    mono.setDotsPerMeterX(kDotsPerMeter300Dpi);
    mono.setDotsPerMeterY(kDotsPerMeter300Dpi);
    return mono;
}

QImage expandStampBinary(const QImage& binary)
{
    if (!isBlackWhiteMono(binary))
        return binary.convertToFormat(QImage::Format_RGB888);

    QImage out(binary.size(), QImage::Format_RGB888);
    if (out.isNull())
        return out;
    const bool msbFirst = binary.format() == QImage::Format_Mono;
    const uchar grey0 = static_cast<uchar>(qRed(binary.color(0)));
    const uchar grey1 = static_cast<uchar>(qRed(binary.color(1)));
    // Eight RGB pixels for every byte value.
    std::vector<std::array<uchar, 24>> table(256);
    for (int value = 0; value < 256; ++value) {
        for (int i = 0; i < 8; ++i) {
            const int bit = msbFirst ? 7 - i : i;
            const uchar grey = ((value >> bit) & 1) ? grey1 : grey0;
            table[value][3 * i + 0] = grey;
            table[value][3 * i + 1] = grey;
            table[value][3 * i + 2] = grey;
        }
    }
    const int width = binary.width();
    const int bytesPerRow = (width + 7) / 8;
    cv::parallel_for_(cv::Range(0, binary.height()), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const uchar* src = binary.constScanLine(y);
            uchar* dst = out.scanLine(y);
            for (int b = 0; b < bytesPerRow; ++b) {
                const int pixels = std::min(8, width - 8 * b);
                std::memcpy(dst + 24 * b, table[src[b]].data(), static_cast<size_t>(3 * pixels));
            }
        }
    });
    out.setDotsPerMeterX(binary.dotsPerMeterX());
    out.setDotsPerMeterY(binary.dotsPerMeterY());
    out.setDevicePixelRatio(binary.devicePixelRatio());
    out.setColorSpace(binary.colorSpace());
    for (const QString& key : binary.textKeys())
        out.setText(key, binary.text(key));
    return out;
}

} // namespace bookscan_detail

QImage CaptureProcessor::applyBookEffect(const QImage& page, ImageEffect effect, const QImage& coverage,
                                         const BookEnhancementSettings& settings, QJsonObject* report,
                                         const QImage& repairMask, bool preserveStampColors,
                                         const QImage& stampLayer, const QJsonObject& stampReport)
{
    if (page.isNull())
        return page.copy();
    int preset = 0;
    switch (effect) {
    case EffectOriginal:
        return page.copy();
    case EffectGrayscale:
        return bookGrayscale(page);
    case EffectBookScanColor: preset = 0; break;
    case EffectBookScanGray: preset = 1; break;
    case EffectBookScanBinary: preset = 2; break;
    case EffectBinary: preset = 3; break;
    case EffectBleachBinary: preset = preserveStampColors ? 7 : 4; break;
    default:
        // Stamps kept in colour, bleached grey and unknown values take the
        // document look.
        return applyEffect(page, effect, 128);
    }

    BookEffectRequest request;
    request.image = bgrPage(page);
    QImage coverageHolder, repairHolder, stampHolder;
    if (!coverage.isNull())
        request.coverage = greyView(coverage, coverageHolder);
    if (!repairMask.isNull())
        request.paperRepair = greyView(repairMask, repairHolder);
    request.preset = preset;
    setStrengths(request, settings);
    if (preset == 7)
        request.sealModelPath = bookscan_detail::stampModelPath().toUtf8().toStdString();
    const bool stampLayerPassed = preserveStampColors && !stampLayer.isNull();
    if (stampLayerPassed)
        setStampLayer(request, stampLayer, stampReport, stampHolder);

    BookEffectResult result;
    render(request, result);
    QImage out = imageOf(result.image);

    if (report) {
        QJsonObject written;
        written.insert("algorithm", QString::fromStdString(result.algorithm));
        written.insert("effect", int(effect));
        written.insert("coverage_used", !coverage.isNull());
        if (preset == 7) {
            written.insert("detected_stamps", regionsToJson(result.stampRegions));
            written.insert("stamp_detection_ms", result.stampElapsedMs);
            written.insert("stamp_detector", kStampDetector);
            written.insert("stamp_detection_stage", stampLayerPassed ? "source-before-dewarp" : "page-effect");
        }
        if (!result.binarized) {
            written.insert("black_point", double(result.inkFloor));
            written.insert("character_height", double(result.textHeight));
            if (!repairMask.isNull())
                written.insert("paper_repair_pixels", cv::countNonZero(request.paperRepair));
        } else {
            const auto& metrics = result.metrics;
            written.insert("faint_ink_retention", settings.faintInkRetention);
            written.insert("speckle_removal", double(result.binarization.speckleRemoval));
            written.insert("bleedthrough_suppression", double(result.binarization.bleedthroughSuppression));
            written.insert("repair_strokes", result.binarization.repairStrokes);
            written.insert("width", out.width());
            written.insert("height", out.height());
            written.insert("character_height", double(metrics.textHeight));
            written.insert("stroke_width", double(metrics.strokeWidth));
            written.insert("scale_confidence", double(metrics.textEvidence));
            written.insert("reference_ink_contrast", double(metrics.inkContrast));
            written.insert("initial_ink_pixels", qint64(metrics.candidatePixels));
            written.insert("removed_ink_pixels", qint64(metrics.rejectedPixels));
            written.insert("repaired_ink_pixels", qint64(metrics.repairedPixels));
            written.insert("uncertain_ink_pixels", qint64(metrics.bleedRemovedPixels));
            written.insert("elapsed_ms", metrics.elapsedMs);
            if (result.faintPrintGain != 1.0)
                written.insert("faint_print_gain", result.faintPrintGain);
            // The page is grey: its print was too faint for black and white.
            written.insert("delivered_grey", result.deliveredGrey);
            if (result.borderStrokePixels > 0)
                written.insert("border_stroke_pixels", result.borderStrokePixels);
        }
        *report = written;
    }

    if (effect == EffectBleachBinary) {
        if (!(preserveStampColors && !result.stampRegions.empty())) {
            out = bookscan_detail::packBookBinary(out);
            if (out.isNull())
                throw std::runtime_error("Cannot pack bleached book binary");
        }
        out.setText("varnel.bookscan.bleach", "1");
        out.setText("varnel.bookscan.preserve_stamp_colors", preserveStampColors ? "1" : "0");
        if (preserveStampColors)
            out.setText("varnel.bookscan.detected_stamps", QString::number(result.stampRegions.size()));
        out.setDotsPerMeterX(kDotsPerMeter300Dpi);
        out.setDotsPerMeterY(kDotsPerMeter300Dpi);
        if (report)
            report->insert("preserve_stamp_colors", preserveStampColors);
    }
    return out;
}

QImage CaptureProcessor::standardBookBinary(const QImage& page, QJsonObject* report)
{
    if (page.isNull())
        return {};
    BookEffectRequest request;
    QImage greyHolder;
    request.image = greyView(page, greyHolder);
    request.preset = 6;
    setStrengths(request, BookEnhancementSettings());

    BookEffectResult result;
    render(request, result);
    QImage packed = bookscan_detail::packBookBinary(imageOf(result.image));
    if (packed.isNull())
        throw std::runtime_error("Cannot pack standard book binary");
    packed.setText("varnel.bookscan.standard_binary", "1");
    if (report) {
        *report = QJsonObject{{"algorithm", "accepted-standard-binary-v1"},
                              {"binary_quality", "standard"},
                              {"width", packed.width()},
                              {"height", packed.height()}};
    }
    return packed;
}

QImage CaptureProcessor::addBookStamps(const QImage& binary, const QImage& page, const QImage& coverage,
                                       const QImage& stampLayer, const QJsonObject& stampReport,
                                       QJsonObject* report)
{
    if (binary.isNull() || page.isNull())
        return {};
    const int scale = binary.width() / page.width();
    if ((scale != 1 && scale != 8) || binary.width() != page.width() * scale
        || binary.height() != page.height() * scale)
        throw std::invalid_argument("Stamp layer must match the native or 8x binary grid");

    BookEffectRequest request;
    request.image = bgrPage(page);
    request.preset = 8;
    setStrengths(request, BookEnhancementSettings());
    request.sealModelPath = bookscan_detail::stampModelPath().toUtf8().toStdString();
    QImage coverageHolder, stampHolder;
    if (!coverage.isNull())
        request.coverage = greyView(coverage, coverageHolder);
    if (!stampLayer.isNull())
        setStampLayer(request, stampLayer, stampReport, stampHolder);

    BookEffectResult result;
    render(request, result);
    const cv::Mat& layer = result.image;
    if (layer.type() != CV_8UC3 || layer.cols != page.width() || layer.rows != page.height())
        throw std::runtime_error("Invalid stamp layer dimensions");

    QImage out;
    const bool composite = hasStampColour(layer);
    if (!composite) {
        out = binary.copy();
    } else {
        out = bookscan_detail::expandStampBinary(binary);
        if (out.isNull())
            throw std::runtime_error("Unable to allocate binary stamp output");
        for (int y = 0; y < layer.rows; ++y) {
            const cv::Vec3b* row = layer.ptr<cv::Vec3b>(y);
            for (int x = 0; x < layer.cols; ++x) {
                const cv::Vec3b bgr = row[x];
                if (bgr[0] == bgr[1] && bgr[1] == bgr[2])
                    continue;
                for (int dy = 0; dy < scale; ++dy) {
                    uchar* dst = out.scanLine(y * scale + dy) + 3 * x * scale;
                    for (int dx = 0; dx < scale; ++dx) {
                        dst[3 * dx + 0] = bgr[2];
                        dst[3 * dx + 1] = bgr[1];
                        dst[3 * dx + 2] = bgr[0];
                    }
                }
            }
        }
    }

    if (report) {
        report->insert("binary_base_algorithm", report->value("algorithm"));
        report->insert("algorithm", "accepted-binary-stamps-v1");
        report->insert("detected_stamps", regionsToJson(result.stampRegions));
        report->insert("stamp_detection_ms", result.stampElapsedMs);
        report->insert("stamp_detector", kStampDetector);
        report->insert("stamp_detection_stage", stampLayer.isNull() ? "page-effect" : "source-before-dewarp");
        report->insert("stamp_coordinate_space", "native-page");
        report->insert("stamp_support_width", page.width());
        report->insert("stamp_support_height", page.height());
        report->insert("output_scale", scale);
        report->insert("width", out.width());
        report->insert("height", out.height());
        report->insert("preserve_stamp_colors", true);
    }
    out.setText("varnel.bookscan.preserve_stamp_colors", "1");
    out.setText("varnel.bookscan.stamp_composite", composite ? "1" : "0");
    out.setText("varnel.bookscan.detected_stamps", QString::number(result.stampRegions.size()));
    return out;
}

QImage CaptureProcessor::bookGrayscale(const QImage& image)
{
    if (image.isNull())
        return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                       static_cast<size_t>(rgb.bytesPerLine()));
    cv::Mat grey;
    cv::cvtColor(view, grey, cv::COLOR_RGB2GRAY);
    return imageOf(grey);
}

void CaptureProcessor::blendBookSpreadSeam(QImage& left, QImage& right)
{
    if (left.isNull() || right.isNull())
        return;
    QImage leftRgb = left.convertToFormat(QImage::Format_RGB888);
    QImage rightRgb = right.convertToFormat(QImage::Format_RGB888);
    // bits() detaches, so the library writes into these copies only.
    cv::Mat leftMat(leftRgb.height(), leftRgb.width(), CV_8UC3, leftRgb.bits(),
                    static_cast<size_t>(leftRgb.bytesPerLine()));
    cv::Mat rightMat(rightRgb.height(), rightRgb.width(), CV_8UC3, rightRgb.bits(),
                     static_cast<size_t>(rightRgb.bytesPerLine()));
    varnel::bookscan::BookPageEnhancer::blendSpreadSeam(leftMat, rightMat);
    left = leftRgb.convertToFormat(left.format());
    right = rightRgb.convertToFormat(right.format());
}

QString CaptureProcessor::bookStampModelPath()
{
    return bookscan_detail::stampModelPath();
}
