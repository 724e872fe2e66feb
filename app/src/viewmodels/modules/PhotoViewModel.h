#pragma once

// The Photo module: single, countdown, continuous and automatic captures.
// A capture takes a still frame (the preview when the still fails), shows a
// loading row, crops and applies the effect and watermark on the pool, and
// saves every resulting image on the UI thread. It also keeps the custom
// crop selection and the live document detection of the preview.

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QTimer>

#include "services/capture/CaptureProcessor.h"
#include "services/capture/DetectionResult.h"
#include "viewmodels/modules/ModuleCapture.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "model/ImageProcessParams.h"

class DocumentDetector;
class ImageListViewModel;
class ImageProcessingService;
class OutputService;
class PhotoSettingsViewModel;
class SelectionViewModel;
class SharedCameraViewModel;

class PhotoViewModel : public BaseViewModel {
    Q_OBJECT
    Q_PROPERTY(bool guideLinesVisible READ guideLinesVisible WRITE setGuideLinesVisible NOTIFY guideLinesVisibleChanged)
    Q_PROPERTY(int countdownSeconds READ countdownSeconds WRITE setCountdownSeconds NOTIFY countdownSecondsChanged)
    Q_PROPERTY(bool continuousMode READ continuousMode WRITE setContinuousMode NOTIFY continuousModeChanged)
    Q_PROPERTY(int captureInterval READ captureInterval WRITE setCaptureInterval NOTIFY captureIntervalChanged)
    Q_PROPERTY(bool autoSave READ autoSave WRITE setAutoSave NOTIFY autoSaveChanged)

public:
    enum AutoCaptureState { Idle = 0, Settling = 1, Countdown = 2, Cooldown = 3 };

    explicit PhotoViewModel(QObject* parent = nullptr);
    ~PhotoViewModel() override;

    void setSharedCameraViewModel(SharedCameraViewModel* camera);
    void setImageListViewModel(ImageListViewModel* list) { m_imageList = list; }
    void setImageProcessingService(ImageProcessingService* service);
    void setOutputService(OutputService* service);
    void setSettingsViewModel(PhotoSettingsViewModel* settings) { m_settings = settings; }
    void setDocumentDetector(DocumentDetector* detector);
    void setSelectionViewModel(SelectionViewModel* selection) { m_crop.setSelection(selection); }
    void setCaptureProcessor(CaptureProcessor* processor);

    bool guideLinesVisible() const { return m_guideLinesVisible; }
    int countdownSeconds() const { return m_countdownSeconds; }
    bool continuousMode() const { return m_continuousMode; }
    int captureInterval() const { return m_captureInterval; }
    bool autoSave() const { return m_autoSave; }
    CaptureProcessor::CropMode cropMode() const { return CaptureProcessor::CropMode(m_crop.value()); }
    CaptureProcessor::ImageEffect imageEffect() const { return m_imageEffect; }
    int nextSerial() const { return m_nextSerial; }
    bool isContinuousRunning() const { return m_continuousRunning; }
    bool isAutoCaptureOn() const { return m_auto.running; }
    int autoCaptureState() const { return m_auto.state; }
    int autoCountdownSeconds() const { return m_autoCountdownSeconds; }
    const modulecapture::PreviewDetection& previewDetection() const { return m_crop.detection(); }

    void setCropMode(CaptureProcessor::CropMode mode);
    void setImageEffect(CaptureProcessor::ImageEffect effect);
    void setEdgeRestore(bool on);
    void setEdgeReplace(bool on);
    void initSerialCounter();
    void restoreDetectorState();
    void setModuleActive(bool active) override;
    void performCapture();
    void updateDetection(const QImage& frame);
    bool detectAutoFrameChange(const QImage& frame);

signals:
    void guideLinesVisibleChanged();
    void countdownSecondsChanged();
    void continuousModeChanged();
    void captureIntervalChanged();
    void autoSaveChanged();
    void cropModeChanged();
    void imageEffectChanged();
    void captureStarted();
    void captureCompleted(const QImage& image);
    void countdownTick(int remaining);
    void continuousCaptureStateChanged(bool running);
    void autoCaptureStateChanged(bool running);
    void detectionUpdated(const DetectionResult& result);
    void multiDetectionUpdated(const MultiDetectionResult& result);
    void imageSaved(const QString& filePath);
    void processingProgress(int progress, const QString& step);

public slots:
    void capture();
    void captureWithCountdown();
    void startContinuousCapture();
    void stopContinuousCapture();
    void startAutoCapture(int interval);
    void stopAutoCapture();
    void cancelCountdown();
    void setGuideLinesVisible(bool visible);
    void setCountdownSeconds(int seconds);
    void notifyCountdown(int remaining);
    void setContinuousMode(bool on);
    void setCaptureInterval(int ms);
    void setAutoSave(bool on);

private slots:
    void onContinuousCaptureTimer();
    void onCountdownTimer();
    void onFrameReceived(const QImage& frame);
    void onAutoDetectTimer();
    void onAutoCaptureTimer();

private:
    void completeCapture(const QList<QImage>& images, const ImageProcessParams& params, bool success,
                         const QString& rowId, const QString& error);
    void removeRow(const QString& rowId);

    SharedCameraViewModel* m_camera = nullptr;
    ImageListViewModel* m_imageList = nullptr;
    ImageProcessingService* m_processing = nullptr;
    OutputService* m_output = nullptr;
    PhotoSettingsViewModel* m_settings = nullptr;
    DocumentDetector* m_detector = nullptr;
    CaptureProcessor* m_processor = nullptr;

    bool m_guideLinesVisible = false;
    int m_countdownSeconds = 3;
    bool m_continuousMode = false;
    int m_captureInterval = 2000;
    bool m_autoSave = true;
    CaptureProcessor::ImageEffect m_imageEffect = CaptureProcessor::EffectOriginal;

    QTimer* m_continuousTimer;
    QTimer* m_countdownTimer;
    QTimer* m_autoDetectTimer;
    QTimer* m_autoCaptureTimer;
    int m_countdownRemaining = 0;
    bool m_continuousRunning = false;
    int m_nextSerial = 1;
    int m_autoCountdownSeconds = 3;
    modulecapture::AutoCaptureMachine m_auto;
    modulecapture::ModuleCrop m_crop;
};
