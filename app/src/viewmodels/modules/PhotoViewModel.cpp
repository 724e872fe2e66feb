#include "viewmodels/modules/PhotoViewModel.h"

#include "services/capture/DocumentDetector.h"
#include "services/camera/FrameSeamDiag.h"
#include "services/capture/ImageProcessingService.h"
#include "services/output/OutputService.h"
#include "services/system/SoundService.h"
#include "viewmodels/modules/PhotoSettingsViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

#include <QDebug>
#include <QMetaObject>

#include <algorithm>

using namespace modulecapture;

namespace {

bool watermarkWanted(const WatermarkConfig& w)
{
    return w.enabled && (!w.text.isEmpty() || !w.imagePath.isEmpty());
}

} // namespace

PhotoViewModel::PhotoViewModel(QObject* parent)
    : BaseViewModel(parent)
    , m_continuousTimer(new QTimer(this))
    , m_countdownTimer(new QTimer(this))
    , m_autoDetectTimer(new QTimer(this))
    , m_autoCaptureTimer(new QTimer(this))
    , m_crop(
          this, [this](const DetectionResult& r) { emit detectionUpdated(r); },
          [this](const MultiDetectionResult& r) { emit multiDetectionUpdated(r); })
{
    m_continuousTimer->setInterval(m_captureInterval);
    m_countdownTimer->setInterval(1000);
    m_autoDetectTimer->setInterval(200);
    m_autoCaptureTimer->setInterval(1000);
    connect(m_continuousTimer, &QTimer::timeout, this, &PhotoViewModel::onContinuousCaptureTimer);
    connect(m_countdownTimer, &QTimer::timeout, this, &PhotoViewModel::onCountdownTimer);
    connect(m_autoDetectTimer, &QTimer::timeout, this, &PhotoViewModel::onAutoDetectTimer);
    connect(m_autoCaptureTimer, &QTimer::timeout, this, &PhotoViewModel::onAutoCaptureTimer);
}

PhotoViewModel::~PhotoViewModel()
{
    finishShutdown();
}

void PhotoViewModel::setSharedCameraViewModel(SharedCameraViewModel* camera)
{
    if (m_camera)
        disconnect(m_camera, &SharedCameraViewModel::frameReceived, this, &PhotoViewModel::onFrameReceived);
    m_camera = camera;
    if (m_camera)
        connect(m_camera, &SharedCameraViewModel::frameReceived, this, &PhotoViewModel::onFrameReceived);
}

void PhotoViewModel::setImageProcessingService(ImageProcessingService* service)
{
    m_processing = service;
    if (service)
        connect(service, &ImageProcessingService::processingProgress, this, &PhotoViewModel::processingProgress);
}

void PhotoViewModel::setOutputService(OutputService* service)
{
    m_output = service;
    if (service)
        connect(service, &OutputService::imageSaved, this, &PhotoViewModel::imageSaved);
}

void PhotoViewModel::setCaptureProcessor(CaptureProcessor* processor)
{
    m_processor = processor;
    if (!processor)
        return;
    connect(processor, &CaptureProcessor::progressChanged, this, &PhotoViewModel::processingProgress);
    if (m_detector)
        processor->setDetector(m_detector);
}

void PhotoViewModel::setDocumentDetector(DocumentDetector* detector)
{
    m_detector = detector;
    m_crop.setDetector(detector);
    if (m_processor && detector)
        m_processor->setDetector(detector);
    restoreDetectorState();
}

void PhotoViewModel::restoreDetectorState() { m_crop.restoreDetector(); }

void PhotoViewModel::setModuleActive(bool active)
{
    BaseViewModel::setModuleActive(active);
    m_crop.setActive(false);
}

void PhotoViewModel::setCropMode(CaptureProcessor::CropMode mode)
{
    if (m_crop.change(int(mode), false))
        emit cropModeChanged();
}

void PhotoViewModel::setImageEffect(CaptureProcessor::ImageEffect effect)
{
    if (effect == m_imageEffect)
        return;
    m_imageEffect = effect;
    emit imageEffectChanged();
}

void PhotoViewModel::setEdgeRestore(bool on) { m_crop.setEdgeRestore(on); }

void PhotoViewModel::setEdgeReplace(bool on) { m_crop.setEdgeReplace(on); }

void PhotoViewModel::setGuideLinesVisible(bool visible)
{
    if (visible == m_guideLinesVisible)
        return;
    m_guideLinesVisible = visible;
    emit guideLinesVisibleChanged();
}

void PhotoViewModel::setCountdownSeconds(int seconds)
{
    seconds = std::clamp(seconds, 0, 10);
    if (seconds == m_countdownSeconds)
        return;
    m_countdownSeconds = seconds;
    emit countdownSecondsChanged();
}

void PhotoViewModel::setContinuousMode(bool on)
{
    if (on == m_continuousMode)
        return;
    m_continuousMode = on;
    if (!on)
        stopContinuousCapture();
    emit continuousModeChanged();
}

void PhotoViewModel::setCaptureInterval(int ms)
{
    ms = std::clamp(ms, 500, 10000);
    if (ms == m_captureInterval)
        return;
    m_captureInterval = ms;
    m_continuousTimer->setInterval(ms);
    emit captureIntervalChanged();
}

void PhotoViewModel::setAutoSave(bool on)
{
    if (on == m_autoSave)
        return;
    m_autoSave = on;
    emit autoSaveChanged();
}

void PhotoViewModel::initSerialCounter()
{
    if (!m_settings || !m_output)
        return;
    const ImageProcessParams& p = m_settings->params();
    if (p.namingRule == NamingSerial)
        m_nextSerial = OutputService::detectNextSerial(p.savePath, NamingSerial, p.customPrefix);
}

void PhotoViewModel::onFrameReceived(const QImage& frame) { m_crop.onFrame(frame); }

void PhotoViewModel::updateDetection(const QImage& frame)
{
    m_crop.detection().update(frame, m_crop.value() == CaptureProcessor::AutoCropMulti);
}

void PhotoViewModel::capture()
{
    if (SoundService* sound = SoundService::instance())
        sound->playCaptureSound();
    performCapture();
}

void PhotoViewModel::performCapture()
{
    if (isBusy() || isShuttingDown())
        return;
    if (!m_camera) {
        setError(tr("相机未初始化"));
        return;
    }
    emit captureStarted();
    setBusy(true);
    bool usedPreview = false;
    QImage frame = m_camera->captureFrame();
    const QImage preview = m_camera->currentFrame();
    if (frame.isNull()) {
        frame = preview;
        usedPreview = true;
    }
    if (frame.isNull()) {
        setBusy(false);
        setError(tr("无法获取图像"));
        return;
    }
    if (const QString why = m_camera->noPictureReason(frame); !why.isEmpty()) {
        setBusy(false);
        setError(why);
        return;
    }
    beginScanProcessing();
    // The in-flight capture keeps the view model busy for observers.
    {
        const QSignalBlocker quiet(this);
        setBusy(false);
    }
    if (FrameSeamDiag::enabled()) {
        FrameSeamDiag::logQImageStage("PhotoViewModel/capture_raw", frame);
        FrameSeamDiag::logQImageStage("PhotoViewModel/preview_current", preview);
        qInfo().noquote() << QStringLiteral(
                                 "[SeamDiag][PhotoViewModel/capture] usedPreviewFallback= %1 cropMode= %2 effect= %3 "
                                 "edgeRestore= %4 edgeReplace= %5")
                                 .arg(usedPreview ? 1 : 0)
                                 .arg(m_crop.value())
                                 .arg(int(m_imageEffect))
                                 .arg(m_crop.edgeRestore() ? "true" : "false")
                                 .arg(m_crop.edgeReplace() ? "true" : "false");
    }
    QString rowId;
    if (m_imageList)
        rowId = listRowId(m_imageList, m_imageList->addLoadingPlaceholder(frame));

    // The crop numbers are the processor's; the edge flags count only in the
    // automatic crops.
    CaptureProcessor::ProcessParams params =
        processParams(m_crop.value(), int(m_imageEffect), m_crop.selection(), m_crop.automatic() && m_crop.edgeRestore(),
                      m_crop.automatic() && m_crop.edgeReplace());
    params.effect = m_imageEffect;

    const ImageProcessParams saveParams = m_settings ? m_settings->params() : ImageProcessParams();
    const WatermarkConfig watermark = saveParams.watermark;
    const CaptureProcessor::CropMode cropMode = CaptureProcessor::CropMode(m_crop.value());
    CaptureProcessor* processor = m_processor;
    ImageProcessingService* processing = m_processing;
    runBackgroundTask([this, processor, processing, frame, params, watermark, saveParams, cropMode, rowId] {
        QList<QImage> images;
        bool success = true;
        QString error;
        QString notice;
        if (processor) {
            const CaptureProcessor::ProcessResult result = processor->process(frame, params);
            success = result.success;
            error = result.error;
            notice = result.notice;
            if (success) {
                if (cropMode == CaptureProcessor::AutoCropMulti && !result.images.isEmpty())
                    images = result.images;
                else if (!result.image.isNull())
                    images.append(result.image);
            }
        } else {
            // Without a processor the frame is saved as it was taken.
            images.append(frame);
        }
        if (!images.isEmpty())
            FrameSeamDiag::logQImageStage("PhotoViewModel/after_processor", images.first());
        if (watermarkWanted(watermark) && processing)
            for (QImage& image : images)
                image = processing->addWatermark(image, watermark);
        QMetaObject::invokeMethod(
            this,
            [this, images, saveParams, success, rowId, error, notice] {
                completeCapture(images, saveParams, success, rowId, error);
                if (!notice.isEmpty() && success && !images.isEmpty())
                    emit noticeOccurred(notice);
            },
            Qt::QueuedConnection);
    });
}

void PhotoViewModel::removeRow(const QString& rowId)
{
    const int row = listRowById(m_imageList, rowId);
    if (row >= 0)
        m_imageList->removeAt(row);
}

void PhotoViewModel::completeCapture(const QList<QImage>& images, const ImageProcessParams& params, bool success,
                                     const QString& rowId, const QString& error)
{
    if (!images.isEmpty()) {
        bool anySaved = false;
        bool rowFilled = false;
        for (const QImage& image : images) {
            FrameSeamDiag::logQImageStage("PhotoViewModel/before_save", image);
            if (!m_output) {
                setError(tr("保存图像失败"));
                continue;
            }
            const int serial = m_nextSerial++;
            const QString path = m_output->saveCapture(image, params, serial);
            if (path.isEmpty()) {
                setError(tr("保存图像失败"));
                continue;
            }
            anySaved = true;
            if (!m_imageList)
                continue;
            const int row = rowFilled ? -1 : listRowById(m_imageList, rowId);
            if (row >= 0) {
                m_imageList->finishLoadingItem(row, image, path);
                rowFilled = true;
            } else {
                // The loading row was removed meanwhile, or is already filled.
                rowFilled = true;
                m_imageList->finishLoadingItem(m_imageList->addLoadingPlaceholder(image), image, path);
            }
        }
        if (anySaved) {
            emit captureCompleted(images.first());
        } else {
            removeRow(rowId);
            setError(tr("保存图像失败"));
        }
    } else {
        removeRow(rowId);
        setError(success ? tr("未生成有效图像") : error);
    }
    endScanProcessing();
}

void PhotoViewModel::captureWithCountdown()
{
    if (m_countdownSeconds <= 0) {
        performCapture();
        return;
    }
    m_countdownRemaining = m_countdownSeconds;
    emit countdownTick(m_countdownRemaining);
    m_countdownTimer->start();
}

void PhotoViewModel::onCountdownTimer()
{
    const int before = m_countdownRemaining--;
    if (before >= 2) {
        emit countdownTick(m_countdownRemaining);
        return;
    }
    m_countdownTimer->stop();
    performCapture();
}

void PhotoViewModel::cancelCountdown()
{
    if (!m_countdownTimer->isActive())
        return;
    m_countdownTimer->stop();
    m_countdownRemaining = 0;
    emit countdownTick(0);
}

void PhotoViewModel::notifyCountdown(int remaining) { emit countdownTick(remaining); }

void PhotoViewModel::startContinuousCapture()
{
    if (m_continuousRunning)
        return;
    m_continuousRunning = true;
    m_continuousTimer->setInterval(m_captureInterval);
    m_continuousTimer->start();
    performCapture();
    emit continuousCaptureStateChanged(true);
}

void PhotoViewModel::onContinuousCaptureTimer()
{
    if (m_continuousRunning)
        performCapture();
}

void PhotoViewModel::stopContinuousCapture()
{
    if (!m_continuousRunning)
        return;
    m_continuousRunning = false;
    m_continuousTimer->stop();
    emit continuousCaptureStateChanged(false);
}

void PhotoViewModel::startAutoCapture(int interval)
{
    if (m_auto.running)
        return;
    if (!m_camera) {
        setError(tr("相机未初始化"));
        return;
    }
    const int seconds = std::min(interval, 10);
    m_autoCountdownSeconds = seconds < 4 ? 3 : seconds;
    m_auto.start();
    const QImage frame = m_camera->currentFrame();
    if (!frame.isNull())
        m_auto.reference = reducedFrame(frame);
    m_autoDetectTimer->start(200);
    qInfo() << "Auto capture started, interval:" << m_autoCountdownSeconds << "seconds";
    emit autoCaptureStateChanged(true);
}

void PhotoViewModel::stopAutoCapture()
{
    if (!m_auto.stop(m_autoDetectTimer, m_autoCaptureTimer, [this](int n) { emit countdownTick(n); }))
        return;
    qInfo() << "Auto capture stopped";
    emit autoCaptureStateChanged(false);
}

bool PhotoViewModel::detectAutoFrameChange(const QImage& frame)
{
    FrameChangeConfig config;
    config.similarityThreshold = 0.82f;
    config.minChangedPixels = 500;
    config.pixelThreshold = 35.0f;
    return frameChanged(m_processing, m_auto.reference, frame, config, 8.0);
}

void PhotoViewModel::onAutoDetectTimer()
{
    m_auto.detectTick(
        this, m_camera, [this](const QImage& f) { return detectAutoFrameChange(f); }, 8, m_autoCountdownSeconds,
        m_autoCaptureTimer, [this](int n) { emit countdownTick(n); }, "[AutoCapture]");
}

void PhotoViewModel::onAutoCaptureTimer()
{
    m_auto.countdownTimerTick(
        this, m_autoCaptureTimer, [this](int n) { emit countdownTick(n); }, [this] { performCapture(); },
        "[AutoCapture]");
}
