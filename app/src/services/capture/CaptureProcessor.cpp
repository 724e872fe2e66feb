#include "services/capture/CaptureProcessor.h"

#include <QDebug>
#include <QStringList>

#include "folica/folica_effects.h"
#include "services/capture/DocumentDetector.h"
#include "services/capture/ImageCrops.h"
#include "services/capture/OutlinePlausibility.h"
#include "utils/FolicaImageRef.h"

namespace {

// One document colour mode through the library, in the pixel format the
// library chose; null (and the warning with the code) when it failed.
// `grey` is set when a black-and-white page came back grey.
QImage colourMode(const folica_image* source, int mode, const char* warning, bool* grey = nullptr)
{
    folica_image* out = nullptr;
    int delivered = mode;
    const int code = folica_apply_color_mode_ex(source, mode, &out, &delivered);
    if (code != 0) {
        qWarning() << warning << code;
        if (out)
            folica_image_release(out);
        return {};
    }
    if (grey && delivered != mode && delivered == FOLICA_COLOR_MODE_CLEAN_GRAY)
        *grey = true;
    return FolicaImageRef::toQImage(out);
}

QImage colourMode(const QImage& image, int mode, const char* warning, bool* grey = nullptr)
{
    return colourMode(FolicaImageRef::fromQImage(image).get(), mode, warning, grey);
}

// The library colour mode of a document effect; -1 for the effects that
// leave the image unchanged on the document path.
int colourModeOf(CaptureProcessor::ImageEffect effect)
{
    switch (effect) {
    case CaptureProcessor::EffectGrayscale:
    case CaptureProcessor::EffectBleachGray:
        return FOLICA_COLOR_MODE_CLEAN_GRAY;
    case CaptureProcessor::EffectBinary:
    case CaptureProcessor::EffectBleachBinary:
        return FOLICA_COLOR_MODE_BLACK_WHITE;
    case CaptureProcessor::EffectBinaryKeepStamps:
        return FOLICA_COLOR_MODE_BLACK_WHITE_STAMPS;
    default:
        return -1;
    }
}

const char* warningOf(CaptureProcessor::ImageEffect effect)
{
    return effect == CaptureProcessor::EffectBinary ? "Document black-white failed:" : "Document effect failed:";
}

bool anyNull(const QList<QImage>& images)
{
    for (const QImage& image : images) {
        if (image.isNull())
            return true;
    }
    return false;
}

} // namespace

CaptureProcessor::CaptureProcessor(QObject* parent)
    : QObject(parent)
{
}

void CaptureProcessor::setDetector(DocumentDetector* detector)
{
    m_detector = detector;
}

CaptureProcessor::ProcessResult CaptureProcessor::process(const QImage& image, const ProcessParams& params)
{
    ProcessResult result;
    if (image.isNull()) {
        result.error = tr("输入图像为空");
        return result;
    }
    emit progressChanged(0, tr("开始处理..."));
    // Implicitly shared: nothing below writes into the frame's pixels.
    QImage working = image;
    emit progressChanged(20, tr("裁剪处理..."));

    bool cropFailed = false;
    QString cropNotice;
    // A single crop stays a library image until its pixels are needed, so
    // a colour mode takes it without a round trip through QImage.
    capture_detail::Crop crop;
    bool cropped = false;
    const SelectionRegion& region = params.customRegion;
    const bool regionUsable = region.type != SelectionRegion::None && region.polygon.size() >= 3;
    switch (params.cropMode) {
    case AutoCropSingle: {
        // The outline is the preview's when it had one, else the frame's own.
        DetectionResult found;
        if (params.detection.valid && params.detection.corners.size() >= 4)
            found = params.detection;
        else if (m_detector)
            found = m_detector->detect(image, false);
        if (!found.valid || found.corners.size() < 4) {
            cropNotice = noOutlineNotice();
        } else if (capture_detail::judgeOutline(image, found.corners) != capture_detail::OutlineVerdict::Plausible) {
            // A word, a cell or a speck of something else is no page: the
            // frame is kept whole, and the user told, rather than a sliver saved.
            qWarning() << "[CaptureProcessor] Automatic outline" << found.corners.boundingRect()
                       << "is no plausible page in a frame of" << image.size() << "; the frame is kept uncropped";
            cropNotice = implausibleOutlineNotice();
        } else {
            crop = capture_detail::perspectiveCropInLibrary(image, found.corners);
            cropped = true;
        }
        // An outline found automatically whose crop the edge repair refuses
        // was no safe page outline: the frame is kept whole, as when nothing
        // is found, rather than losing the capture. (A region the user drew
        // still fails, so that it can be adjusted.)
        if (cropped ? crop.isNull() : working.isNull()) {
            qWarning() << "[CaptureProcessor] Automatic crop refused by the edge repair; the frame is kept uncropped";
            crop = {};
            cropped = false;
            working = image;
            cropNotice = implausibleOutlineNotice();
        }
        break;
    }
    case AutoCropMulti: {
        const int refused = cropMultiple(image, params, result.images, cropFailed);
        if (!result.images.isEmpty())
            working = result.images.first();
        else if (!cropFailed)
            cropNotice = refused > 0 ? implausibleOutlineNotice() : noOutlineNotice();
        break;
    }
    case CustomPolygon:
        if (regionUsable) {
            crop = capture_detail::perspectiveCropInLibrary(image, region.polygon);
            cropped = true;
        }
        break;
    case CustomRectangle:
        if (regionUsable) {
            crop = capture_detail::rectangleCropInLibrary(image, region.polygon.boundingRect());
            cropped = true;
        }
        break;
    default:
        break;
    }
    if (cropped && !crop.handle)
        working = crop.image;
    if (cropFailed || (cropped ? crop.isNull() : working.isNull()) || anyNull(result.images)) {
        result.error = tr("裁剪边缘无法安全修正，请调整裁剪范围后重试。");
        return result;
    }

    emit progressChanged(60, tr("应用效果..."));
    const int mode = colourModeOf(params.effect);
    bool grey = false;
    const auto effect = [&](const QImage& page) {
        return mode >= 0 && !page.isNull() ? colourMode(page, mode, warningOf(params.effect), &grey)
                                           : applyEffect(page, params.effect, params.binaryThreshold);
    };
    if (cropped && crop.handle) {
        working = mode >= 0 ? colourMode(crop.handle.get(), mode, warningOf(params.effect), &grey)
                            : applyEffect(crop.toImage(), params.effect, params.binaryThreshold);
    } else if (result.images.isEmpty()) {
        working = effect(working);
    } else {
        for (QImage& each : result.images)
            each = effect(each);
        working = result.images.first();
    }
    if (working.isNull() || anyNull(result.images)) {
        result.error = tr("图像效果处理失败，请检查模型文件后重试。");
        return result;
    }

    emit progressChanged(100, tr("处理完成"));
    result.success = true;
    result.image = working;
    QStringList notices;
    if (!cropNotice.isEmpty())
        notices << cropNotice;
    if (grey)
        notices << faintPrintNotice();
    result.notice = notices.join(QLatin1Char('\n'));
    return result;
}

QString CaptureProcessor::noOutlineNotice()
{
    return tr("未找到页面边缘，已保存整个画面。");
}

QString CaptureProcessor::implausibleOutlineNotice()
{
    return tr("找到的轮廓不像一页纸，已保存整个画面。");
}

QString CaptureProcessor::faintPrintNotice()
{
    return tr("文字太淡，无法清晰转为黑白，本页已改为灰度。");
}

int CaptureProcessor::cropMultiple(const QImage& image, const ProcessParams& params, QList<QImage>& images,
                                   bool& cropFailed)
{
    // Each region is judged as a single outline is: a word, a cell or a speck
    // among the sheets would be saved as a page of its own.
    int refused = 0;
    const auto plausible = [&](const QPolygonF& corners) {
        if (capture_detail::judgeOutline(image, corners) == capture_detail::OutlineVerdict::Plausible)
            return true;
        qWarning() << "[CaptureProcessor] Automatic region" << corners.boundingRect()
                   << "is no plausible page in a frame of" << image.size() << "; it is left out";
        ++refused;
        return false;
    };
    const double frameArea = double(image.width()) * double(image.height());
    // A crop as large as the frame from a region well inside it means the
    // crop silently fell back to the whole frame.
    const auto acceptCrop = [&](const QImage& crop, const QRectF& bounds) {
        if (crop.isNull()) {
            cropFailed = true;
            return;
        }
        if (crop.size() == image.size() && frameArea > 0
            && bounds.width() * bounds.height() < 0.85 * frameArea) {
            cropFailed = true;
            return;
        }
        images << crop;
    };
    // The frame crosses into the library once for all its regions.
    FolicaImageRef source;
    const auto acceptRegion = [&](const DetectionResult& found) {
        if (!found.valid || found.corners.size() <= 3 || !plausible(found.corners))
            return;
        if (!source && found.corners.size() == 4)
            source = FolicaImageRef::fromQImage(image);
        acceptCrop(capture_detail::perspectiveCropInLibrary(image, source, found.corners).toImage(),
                   found.boundingRect);
    };

    if (m_detector) {
        QImage search = image;
        if (image.width() > 640) {
            const int height = image.height() * 640 / std::max(1, image.width());
            search = image.scaled(640, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        MultiDetectionResult found = m_detector->detectMultiple(search, false);
        if (!search.isNull()) {
            const double sx = double(image.width()) / search.width();
            const double sy = double(image.height()) / search.height();
            for (DetectionResult& candidate : found.regions) {
                if (sx != 1.0 || sy != 1.0) {
                    for (QPointF& corner : candidate.corners)
                        corner = QPointF(corner.x() * sx, corner.y() * sy);
                    candidate.boundingRect = candidate.corners.boundingRect();
                }
                acceptRegion(candidate);
            }
        }
    }
    if (images.isEmpty()) {
        for (const DetectionResult& candidate : params.multiDetection.regions)
            acceptRegion(candidate);
    }
    if (images.isEmpty() && m_detector) {
        const MultiDetectionResult found = m_detector->detectMultiple(image, true);
        for (const DetectionResult& candidate : found.regions) {
            if (!candidate.valid)
                continue;
            if (candidate.corners.size() < 4 || candidate.cropped.isNull()) {
                if (candidate.corners.size() > 3)
                    cropFailed = true;
                continue;
            }
            if (plausible(candidate.corners))
                acceptCrop(candidate.cropped, candidate.boundingRect);
        }
    }
    return refused;
}

QImage CaptureProcessor::applyEffect(const QImage& image, ImageEffect effect, int)
{
    const int mode = colourModeOf(effect);
    if (image.isNull() || mode < 0)
        return image.copy();
    return colourMode(image, mode, warningOf(effect));
}

QImage CaptureProcessor::perspectiveCrop(const QImage& image, const QPolygonF& polygon)
{
    return capture_detail::perspectiveCrop(image, polygon);
}

QImage CaptureProcessor::rectangleCrop(const QImage& image, const QRectF& rect)
{
    return capture_detail::rectangleCrop(image, rect);
}

QImage CaptureProcessor::toBinary(const QImage& image, int)
{
    return applyEffect(image, EffectBinary, 0);
}

QImage CaptureProcessor::applyCleanPaperEffect(const QImage& image, ImageEffect effect)
{
    if (image.isNull())
        return image.copy();
    const int mode = effect == EffectBinaryKeepStamps ? FOLICA_COLOR_MODE_BLACK_WHITE_STAMPS
        : effect == EffectBleachGray                  ? FOLICA_COLOR_MODE_CLEAN_GRAY
                                                      : FOLICA_COLOR_MODE_BLACK_WHITE;
    return colourMode(image, mode, "Document effect failed:");
}
