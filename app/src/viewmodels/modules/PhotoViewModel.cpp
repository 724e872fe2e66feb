#include "viewmodels/modules/PhotoViewModel.h"

#include "services/DocumentDetector.h"
#include "services/FrameSeamDiag.h"
#include "services/ImageProcessingService.h"
#include "services/OutputService.h"
#include "services/SoundService.h"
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
    , m_detection(
          this,
          [this](bool multiple) {
              return multiple ? m_cropMode == CaptureProcessor::AutoCropMulti
                              : m_cropMode == CaptureProcessor::AutoCropSingle;
          },
          [this](const DetectionResult& r) { emit detectionUpdated(r); },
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
    m_detection.setDetector(detector);
    if (m_processor && detector)
        m_processor->setDetector(detector);
    restoreDetectorState();
}

bool PhotoViewModel::automaticCrop() const
{
    return m_cropMode == CaptureProcessor::AutoCropSingle || m_cropMode == CaptureProcessor::AutoCropMulti;
}

void PhotoViewModel::restoreDetectorState()
{
    if (!m_detector || !isModuleActive())
        return;
    m_detection.configure(m_cropMode == CaptureProcessor::AutoCropMulti, automaticCrop(), m_edgeRestore,
                          m_edgeReplace);
}

void PhotoViewModel::setModuleActive(bool active)
{
    BaseViewModel::setModuleActive(active);
    m_detection.invalidate();
    if (isModuleActive())
        restoreDetectorState();
    else
        m_detection.disable();
}

void PhotoViewModel::setCropMode(CaptureProcessor::CropMode mode)
{
    if (mode == m_cropMode)
        return;
    m_cropMode = mode;
    m_detection.clearResults();
    m_detection.invalidate();
    restoreDetectorState();
    if (m_selection && isModuleActive()
        && (mode == CaptureProcessor::CustomPolygon || mode == CaptureProcessor::CustomRectangle))
        makeSelection();
    emit cropModeChanged();
}

void PhotoViewModel::makeSelection()
{
    modulecapture::makeSelection(m_selection, m_cropMode == CaptureProcessor::CustomPolygon, m_lastFrameSize);
}

void PhotoViewModel::setImageEffect(CaptureProcessor::ImageEffect effect)
{
    if (effect == m_imageEffect)
        return;
    m_imageEffect = effect;
    emit imageEffectChanged();
}

void PhotoViewModel::setEdgeRestore(bool on)
{
    m_edgeRestore = on;
    if (m_detector && isModuleActive())
        m_detector->setEdgeRestore(on);
}

void PhotoViewModel::setEdgeReplace(bool on)
{
    m_edgeReplace = on;
    if (m_detector && isModuleActive())
        m_detector->setEdgeReplace(on);
}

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

void PhotoViewModel::onFrameReceived(const QImage& frame)
{
    if (!isModuleActive())
        return;
    if (!frame.isNull()) {
        m_lastFrameSize = frame.size();
        if (m_selection)
            m_selection->setImageSize(frame.size());
    }
    if (m_selection && (m_cropMode == CaptureProcessor::CustomPolygon || m_cropMode == CaptureProcessor::CustomRectangle)
        && !selectionUsable(m_selection))
        makeSelection();
    if (automaticCrop())
        updateDetection(frame);
}

void PhotoViewModel::updateDetection(const QImage& frame)
{
    m_detection.update(frame, m_cropMode == CaptureProcessor::AutoCropMulti);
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
                                 .arg(int(m_cropMode))
                                 .arg(int(m_imageEffect))
                                 .arg(m_edgeRestore ? "true" : "false")
                                 .arg(m_edgeReplace ? "true" : "false");
    }
    QString rowId;
    if (m_imageList)
        rowId = listRowId(m_imageList, m_imageList->addLoadingPlaceholder(frame));

    CaptureProcessor::ProcessParams params;
    params.cropMode = m_cropMode;
    params.effect = m_imageEffect;
    params.binaryThreshold = 128;
    params.edgeRestore = automaticCrop() && m_edgeRestore;
    params.edgeReplace = automaticCrop() && m_edgeReplace;
    if ((m_cropMode == CaptureProcessor::CustomPolygon || m_cropMode == CaptureProcessor::CustomRectangle)
        && selectionUsable(m_selection))
        params.customRegion = m_selection->currentSelection();

    const ImageProcessParams saveParams = m_settings ? m_settings->params() : ImageProcessParams();
    const WatermarkConfig watermark = saveParams.watermark;
    const CaptureProcessor::CropMode cropMode = m_cropMode;
    CaptureProcessor* processor = m_processor;
    ImageProcessingService* processing = m_processing;
    runBackgroundTask([this, processor, processing, frame, params, watermark, saveParams, cropMode, rowId] {
        QList<QImage> images;
        bool success = true;
        QString error;
        if (processor) {
            const CaptureProcessor::ProcessResult result = processor->process(frame, params);
            success = result.success;
            error = result.error;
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
            this, [this, images, saveParams, success, rowId, error] { completeCapture(images, saveParams, success, rowId, error); },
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
            const QString path = m_output->saveImage(image, params, serial);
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
    if (!m_auto.running)
        return;
    m_autoDetectTimer->stop();
    m_autoCaptureTimer->stop();
    m_auto.reset();
    emit countdownTick(0);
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
    if (isBusy() || isShuttingDown() || !m_auto.running || !m_camera)
        return;
    const QImage frame = m_camera->currentFrame();
    if (frame.isNull())
        return;
    const auto step = m_auto.detect(
        frame, [this](const QImage& f) { return detectAutoFrameChange(f); }, 8, m_autoCountdownSeconds);
    switch (step) {
    case AutoCaptureMachine::Step::ReferenceTaken:
        qDebug() << "[AutoCapture] Reference frame initialized";
        break;
    case AutoCaptureMachine::Step::ChangeSeen:
        qDebug() << "[AutoCapture] Change detected";
        break;
    case AutoCaptureMachine::Step::CountdownStarted:
        emit countdownTick(m_auto.countdown);
        m_autoCaptureTimer->start(1000);
        qDebug() << "[AutoCapture] Stable, countdown:" << m_auto.countdown << "seconds";
        break;
    case AutoCaptureMachine::Step::CooldownEnded:
        qDebug() << "[AutoCapture] Cooldown complete, back to idle";
        break;
    case AutoCaptureMachine::Step::Nothing:
        break;
    }
}

void PhotoViewModel::onAutoCaptureTimer()
{
    if (isBusy() || isShuttingDown())
        return;
    if (!m_auto.running || m_auto.state != AutoCaptureMachine::Countdown) {
        m_autoCaptureTimer->stop();
        return;
    }
    bool captureNow = false;
    const int tick = m_auto.countdownStep(&captureNow);
    if (!captureNow) {
        emit countdownTick(tick);
        qDebug() << "[AutoCapture] Countdown:" << tick;
        return;
    }
    m_autoCaptureTimer->stop();
    emit countdownTick(0);
    qDebug() << "[AutoCapture] Triggering capture";
    performCapture();
}
