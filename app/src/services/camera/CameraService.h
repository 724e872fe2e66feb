#pragma once

// The application's one owner of the library's initialised state and of the
// one open camera: the device list, opening and releasing, the live preview
// frames (a ring of three reused buffers, at most 15 emitted a second), still
// capture, and camera property reads and resets on the global pool.

#include <QElapsedTimer>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "folica/folica_core.h"
#include "folica/folica_device.h"
#include "folica/folica_property.h"
#include "services/camera/DeviceInfo.h"

struct CameraPropertySnapshot {
    std::vector<folica_property_info> properties;
    QMap<int, double> values; // only finite values of readable properties
    int status = -6;          // 0 all read; -6 cancelled or no device; else the first failing code
    int resetStatus = 0;
};
Q_DECLARE_METATYPE(CameraPropertySnapshot)

// Shared between the service and a running property task. The future already
// carries the waiting, so this holds no state.
class CameraPropertyReadCompletion {
public:
    bool available() const { return true; }
    void notify() {}
    void wait() {}
};

// Worker-thread steps of the property operations.
CameraPropertySnapshot readCameraProperties(folica_device_handle device, const std::atomic<bool>& cancel);
CameraPropertySnapshot resetCameraProperties(folica_device_handle device,
                                             const std::vector<folica_property_info>& properties,
                                             const std::atomic<bool>& cancel);

// The library's log callback: "[FOLICA/<category>] <message>" at the mapped level.
void folicaLogBridge(folica_log_level level, const char* category, const char* message, void* user);

class CameraService : public QObject {
    Q_OBJECT

public:
    explicit CameraService(QObject* parent = nullptr);
    ~CameraService() override;

    QList<DeviceInfo> getDeviceList();
    bool openDevice(int index, bool skipRefresh = false);
    void closeDevice();
    void releaseCurrentDevice(bool closeInLibrary);
    void releaseDevice(folica_device_handle device);
    void forceReleaseAllDevices();
    bool isCurrentDevice(folica_device_handle device) const { return device && device == m_currentDevice; }
    bool isWifiAvailable() const { return false; }

    bool startPreview(int width, int height);
    void stopPreview();
    QImage captureFrame();

    QFuture<CameraPropertySnapshot> readPropertiesAsync();
    QFuture<CameraPropertySnapshot> resetPropertiesAsync(const std::vector<folica_property_info>& properties);
    // Cancels the running property operation and waits for it.
    void finishPropertyOperation();
    QFuture<CameraPropertySnapshot> propertyFuture() const { return m_propertyFuture; }
    bool isPropertyOperationRunning() const { return m_propertyFuture.isRunning(); }

    bool isPreviewRunning() const { return m_previewRunning; }
    folica_device_handle currentDevice() const { return m_currentDevice; }
    int currentDeviceIndex() const { return m_currentIndex; }
    QList<DeviceInfo> devices() const { return m_devices; }
    QSize previewSize() const { return QSize(m_previewWidth, m_previewHeight); }
    QString lastError() const { return m_lastError; }
    int lastResult() const { return m_lastResult; }
    // A shared copy of the newest preview frame, taken under the frame mutex.
    QImage latestFrame() const;

    // The library's frame callback; user is the service.
    static void frameCallback(const folica_image_view* frame, void* user);
    void processFrame(const folica_image_view* frame);

    // Runs first in the destructor, before the library is touched: whoever
    // listens for device events through the library stops doing so here.
    void setShutdownHook(std::function<void()> hook) { m_shutdownHook = std::move(hook); }
    // Milliseconds of the frame throttle's clock (tests script it); empty
    // restores the monotonic clock.
    void setFrameClockSource(std::function<qint64()> source);

signals:
    void deviceError(const QString& message);
    void frameReceived(const QImage& frame);

private:
    QFuture<CameraPropertySnapshot> startPropertyOperation(bool reset, std::vector<folica_property_info> properties);
    void forgetDeviceLocked();
    void closeAllCameras();
    void startFrameClock();
    qint64 frameClockElapsed() const;
    int libraryIndexOf(int position) const;

    QFuture<CameraPropertySnapshot> m_propertyFuture;
    bool m_propertyIsReset = false;
    std::shared_ptr<std::atomic<bool>> m_propertyCancel;
    std::shared_ptr<CameraPropertyReadCompletion> m_propertyCompletion;

    QString m_lastError;
    int m_lastResult = 0;
    int m_currentIndex = -1;
    folica_device_handle m_currentDevice = nullptr;
    bool m_previewRunning = false;
    int m_previewWidth = -1;
    int m_previewHeight = -1;
    QImage m_latestFrame;
    QElapsedTimer m_frameClock;
    std::function<qint64()> m_clockSource;
    qint64 m_clockOrigin = 0;
    bool m_clockStarted = false;
    qint64 m_lastEmitMs = 0;
    int m_targetFps = 15;
    QList<QImage> m_frameRing;
    int m_ringIndex = 0;
    QList<DeviceInfo> m_devices;
    mutable QMutex m_frameMutex;
    qint64 m_lastSeamDiagMs = -1;

    std::function<void()> m_shutdownHook;
};
