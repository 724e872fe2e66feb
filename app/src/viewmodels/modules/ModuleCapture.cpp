#include "viewmodels/modules/ModuleCapture.h"

#include "services/DocumentDetector.h"
#include "services/ImageProcessingService.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SelectionViewModel.h"

#include <QMetaObject>

#include <cstdlib>

namespace modulecapture {

OutputFormat documentOutputFormat(int choice)
{
    static constexpr OutputFormat kFormats[] = {FormatBmp, FormatPng, FormatJpg, FormatTif,
                                                FormatPdf, FormatTxt, FormatXlsx, FormatDocx};
    return choice >= 0 && choice < 8 ? kFormats[choice] : FormatJpg;
}

OutputFormat barcodeOutputFormat(int choice)
{
    return choice >= 0 && choice <= 4 ? documentOutputFormat(choice) : FormatJpg;
}

bool isOcrFormat(OutputFormat format)
{
    return format == FormatTxt || format == FormatXlsx || format == FormatDocx;
}

CaptureProcessor::CropMode processorCropMode(int cropSelection)
{
    return cropSelection >= 1 && cropSelection <= 4 ? CaptureProcessor::CropMode(cropSelection)
                                                   : CaptureProcessor::NoCrop;
}

CaptureProcessor::ImageEffect processorEffect(int outputEffect)
{
    return outputEffect >= 1 && outputEffect <= 3 ? CaptureProcessor::ImageEffect(outputEffect)
                                                  : CaptureProcessor::EffectOriginal;
}

bool selectionUsable(const SelectionViewModel* selection)
{
    return selection && selection->selectionType() != SelectionRegion::None
           && selection->currentPolygon().size() >= 3;
}

CaptureProcessor::ProcessParams processParams(int cropSelection, int outputEffect, const SelectionViewModel* selection,
                                              bool edgeRestore, bool edgeReplace)
{
    CaptureProcessor::ProcessParams params;
    params.cropMode = processorCropMode(cropSelection);
    if ((cropSelection == 3 || cropSelection == 4) && selectionUsable(selection))
        params.customRegion = selection->currentSelection();
    params.effect = processorEffect(outputEffect);
    params.binaryThreshold = 128;
    params.edgeRestore = edgeRestore;
    params.edgeReplace = edgeReplace;
    return params;
}

void makeSelection(SelectionViewModel* selection, bool polygon, const QSize& frameSize)
{
    if (!selection)
        return;
    const SelectionRegion::Type type = polygon ? SelectionRegion::Polygon : SelectionRegion::Rectangle;
    if (frameSize.width() >= 1 && frameSize.height() >= 1)
        selection->createCenteredSelection(type, frameSize);
    else
        selection->setSelectionType(type);
}

QString fileNameSafe(const QString& text)
{
    static const QString kRefused = QStringLiteral("\\/:*?\"<>|");
    QString name = text;
    for (QChar& c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || kRefused.contains(c))
            c = QLatin1Char('_');
    }
    return name.size() > 100 ? name.left(100) : name;
}

int listRowById(const ImageListViewModel* list, const QString& id)
{
    if (!list || id.isEmpty())
        return -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->imageAt(i).id == id)
            return i;
    return -1;
}

int cacheRowById(const CacheListViewModel* cache, const QString& id)
{
    if (!cache || id.isEmpty())
        return -1;
    for (int i = 0; i < cache->count(); ++i)
        if (cache->imageAt(i).id == id)
            return i;
    return -1;
}

QString listRowId(const ImageListViewModel* list, int row)
{
    return list && row >= 0 && row < list->count() ? list->imageAt(row).id : QString();
}

QString cacheRowId(const CacheListViewModel* cache, int row)
{
    return cache && row >= 0 && row < cache->count() ? cache->imageAt(row).id : QString();
}

QImage reducedFrame(const QImage& frame)
{
    if (frame.isNull())
        return {};
    return frame.convertToFormat(QImage::Format_RGB888).scaled(320, 240, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

double meanGreyDifference(const QImage& reducedA, const QImage& reducedB)
{
    const QImage a = reducedA.convertToFormat(QImage::Format_Grayscale8);
    const QImage b = reducedB.convertToFormat(QImage::Format_Grayscale8);
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* pa = a.constScanLine(y);
        const uchar* pb = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(int(pa[x]) - int(pb[x]));
    }
    return double(float(sum) / float(qint64(a.width()) * a.height()));
}

bool frameChanged(ImageProcessingService* service, const QImage& reference, const QImage& frame,
                  const FrameChangeConfig& config, double fallbackMean)
{
    if (reference.isNull() || frame.isNull())
        return false;
    const QImage current = reducedFrame(frame);
    const QImage base = reducedFrame(reference);
    if (service)
        return service->detectFrameChange(current, base, config).hasChange;
    return meanGreyDifference(current, base) > fallbackMean;
}

void AutoCaptureMachine::start()
{
    running = true;
    state = Idle;
    stableTicks = 0;
    reference = QImage();
    clock.start();
}

void AutoCaptureMachine::reset()
{
    running = false;
    state = Idle;
    reference = QImage();
    countdown = 0;
}

AutoCaptureMachine::Step AutoCaptureMachine::detect(const QImage& frame,
                                                    const std::function<bool(const QImage&)>& changed,
                                                    int stillTicksNeeded, int countdownLength)
{
    if (reference.isNull()) {
        reference = reducedFrame(frame);
        return Step::ReferenceTaken;
    }
    const bool change = changed(frame);
    switch (state) {
    case Cooldown:
        if (clock.elapsed() >= 1000) {
            state = Idle;
            reference = reducedFrame(frame);
            return Step::CooldownEnded;
        }
        return Step::Nothing;
    case Settling:
        if (change) {
            stableTicks = 0;
            reference = reducedFrame(frame);
            return Step::Nothing;
        }
        if (++stableTicks >= stillTicksNeeded) {
            state = Countdown;
            clock.restart();
            countdown = countdownLength;
            return Step::CountdownStarted;
        }
        return Step::Nothing;
    case Idle:
        if (!change)
            return Step::Nothing;
        state = Settling;
        stableTicks = 0;
        clock.restart();
        reference = reducedFrame(frame);
        return Step::ChangeSeen;
    default:
        return Step::Nothing;
    }
}

int AutoCaptureMachine::countdownStep(bool* captureNow)
{
    const int remaining = countdown;
    countdown = remaining - 1;
    *captureNow = remaining < 2;
    if (!*captureNow)
        return countdown;
    state = Cooldown;
    clock.restart();
    return 0;
}

PreviewDetection::Plan PreviewDetection::plan(const QSize& frame)
{
    Plan p;
    p.size = frame;
    if (frame.width() > 640) {
        p.size = QSize(640, frame.height() * 640 / frame.width());
        p.sx = double(frame.width()) / p.size.width();
        p.sy = double(frame.height()) / p.size.height();
    }
    return p;
}

void PreviewDetection::scale(DetectionResult& result, double sx, double sy)
{
    for (QPointF& point : result.corners)
        point = QPointF(point.x() * sx, point.y() * sy);
    result.boundingRect = result.corners.isEmpty() ? QRectF() : result.corners.boundingRect();
}

PreviewDetection::PreviewDetection(BaseViewModel* owner, std::function<bool(bool)> matches,
                                   std::function<void(const DetectionResult&)> single,
                                   std::function<void(const MultiDetectionResult&)> multiple)
    : m_owner(owner)
    , m_matches(std::move(matches))
    , m_single(std::move(single))
    , m_multiple(std::move(multiple))
{
}

void PreviewDetection::configure(bool multiple, bool enabled, bool edgeRestore, bool edgeReplace)
{
    if (!m_detector)
        return;
    m_detector->setDetectionMode(multiple ? IDetector::Multiple : IDetector::Single);
    m_detector->setEdgeRestore(edgeRestore);
    m_detector->setEdgeReplace(edgeReplace);
    m_detector->setEnabled(enabled);
    m_detectorEnabled = enabled;
}

void PreviewDetection::disable()
{
    if (!m_detector)
        return;
    m_detector->setEnabled(false);
    m_detectorEnabled = false;
}

void PreviewDetection::invalidate()
{
    ++m_generation;
    m_scheduler.requestImmediate();
}

void PreviewDetection::clearResults()
{
    m_last.clear();
    m_lastMultiple.regions.clear();
}

void PreviewDetection::update(const QImage& frame, bool multiple)
{
    if (!m_owner->isModuleActive() || m_owner->isBusy() || !detectorEnabled())
        return;
    if (!m_scheduler.tryStart(frame, m_scheduler.nowMs()))
        return;
    const Plan p = plan(frame.size());
    const QImage image = p.size == frame.size()
                             ? frame
                             : frame.scaled(p.size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const quint64 generation = m_generation;
    DocumentDetector* detector = m_detector;
    BaseViewModel* owner = m_owner;
    const double sx = p.sx, sy = p.sy;
    // The completion lives on the owner's thread and dies with it.
    m_owner->runBackgroundTask([this, owner, detector, image, multiple, sx, sy, generation] {
        MultiDetectionResult regions;
        if (multiple) {
            regions = detector->detectMultiple(image, false);
        } else {
            regions.regions.append(detector->detect(image, false));
        }
        if (sx != 1.0 || sy != 1.0)
            for (DetectionResult& r : regions.regions)
                scale(r, sx, sy);
        QMetaObject::invokeMethod(
            owner, [this, generation, multiple, regions] { complete(generation, multiple, regions); },
            Qt::QueuedConnection);
    });
}

void PreviewDetection::complete(quint64 generation, bool multiple, const MultiDetectionResult& regions)
{
    m_scheduler.finish(m_scheduler.nowMs());
    if (!m_owner->isModuleActive() || m_owner->isBusy() || generation != m_generation || !m_matches(multiple))
        return;
    if (multiple) {
        m_lastMultiple = regions;
        if (regions.regions.isEmpty())
            m_last.clear();
        else
            m_last = regions.regions.first();
        m_multiple(m_lastMultiple);
        return;
    }
    m_last = regions.regions.value(0);
    m_single(m_last);
}

} // namespace modulecapture
