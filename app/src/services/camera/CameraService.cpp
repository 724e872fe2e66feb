#include "services/camera/CameraService.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

#include "platform/FolicaCalls.h"
#include "platform/SystemPermissionPlatform.h"
#include "services/camera/FrameSeamDiag.h"
#include "utils/FolicaImageRef.h"

namespace {

// Process-wide state of the frame callback; only the serial capture queue
// touches it.
QSize g_lastLoggedFrameSize(-1, -1);
constexpr int kResetRefusedDuringRead = -104;
quint64 g_frameCallbackCount = 0;

int viewBytesPerPixel(int format)
{
    switch (format) {
    case FOLICA_PIXEL_BGRA: return 4;
    case FOLICA_PIXEL_BGR:
    case FOLICA_PIXEL_RGB: return 3;
    case FOLICA_PIXEL_GRAY8: return 1;
    default: return 0;
    }
}

void logPreviewSeam(const folica_image_view* view, const QImage& slot)
{
    int column = -1;
    const double score = FrameSeamDiag::seamScoreQImage(slot, &column);
    const qint64 packed = qint64(viewBytesPerPixel(view->format)) * view->width;
    const qint64 expected = packed * view->height;
    qInfo().noquote() << QStringLiteral(
                             "[SeamDiag][CameraService/preview_after_memcpy] size=%1x%2 frameStride=%3 qBPL=%4 "
                             "packedBPL=%5 strideMismatch=%6 frameSize=%7 expectedPackedSize=%8 sizeMismatch=%9 "
                             "memcpyOverflow=%10 seamCol=%11 seamScore=\"%12\"")
                             .arg(view->width)
                             .arg(view->height)
                             .arg(view->stride)
                             .arg(slot.bytesPerLine())
                             .arg(packed)
                             .arg(packed != view->stride ? 1 : 0)
                             .arg(view->size)
                             .arg(expected)
                             .arg(expected != view->size ? 1 : 0)
                             .arg(expected < view->size ? 1 : 0)
                             .arg(column)
                             .arg(QString::number(score, 'f', 2));
}

int readValues(folica_device_handle device, CameraPropertySnapshot& snapshot, const std::atomic<bool>& cancel)
{
    int result = 0;
    for (const folica_property_info& info : snapshot.properties) {
        if (cancel.load()) {
            result = -6;
            break;
        }
        if (!(info.flags & FOLICA_PROPERTY_READABLE))
            continue;
        double value = 0.0;
        int r = folicaCalls().getProperty(device, info.id, &value);
        if (r == 0 && !std::isfinite(value))
            r = FOLICA_ERR_PROPERTY_READ_FAILED;
        if (r == 0) {
            snapshot.values.insert(info.id, value);
            continue;
        }
        qWarning() << "[CameraProperties] read failed property=" << info.id << "result=" << r;
        if (result == 0)
            result = r;
    }
    return result;
}

// A cancelled operation reports nothing it may have read.
CameraPropertySnapshot cancelledOr(CameraPropertySnapshot snapshot, const std::atomic<bool>& cancel)
{
    if (cancel.load()) {
        snapshot.properties.clear();
        snapshot.values.clear();
        snapshot.status = -6;
    }
    return snapshot;
}

} // namespace

void folicaLogBridge(folica_log_level level, const char* category, const char* message, void*)
{
    // Library texts travel only as arguments, never as a format.
    const char* cat = category ? category : "";
    const char* msg = message ? message : "";
    switch (level) {
    case FOLICA_LOG_INFO: qInfo("[FOLICA/%s] %s", cat, msg); break;
    case FOLICA_LOG_WARNING: qWarning("[FOLICA/%s] %s", cat, msg); break;
    case FOLICA_LOG_ERROR:
    case 5: qCritical("[FOLICA/%s] %s", cat, msg); break;
    default: qDebug("[FOLICA/%s] %s", cat, msg); break;
    }
}

CameraPropertySnapshot readCameraProperties(folica_device_handle device, const std::atomic<bool>& cancel)
{
    CameraPropertySnapshot snapshot;
    snapshot.status = -6;
    if (!device || cancel.load())
        return snapshot;

    constexpr int kFirstCapacity = 64;
    snapshot.properties.resize(kFirstCapacity);
    int count = kFirstCapacity;
    int capacity = kFirstCapacity;
    int status = folicaCalls().listProperties(device, snapshot.properties.data(), &count);
    bool cancelledEarly = false;
    if (status == FOLICA_ERR_BUFFER_TOO_SMALL) {
        const int needed = count;
        if (needed < 65 || needed > 512) {
            snapshot.properties.clear();
            snapshot.status = FOLICA_ERR_BUFFER_TOO_SMALL;
            return snapshot;
        }
        if (cancel.load()) {
            cancelledEarly = true;
        } else {
            snapshot.properties.resize(needed);
            capacity = needed;
            count = needed;
            status = folicaCalls().listProperties(device, snapshot.properties.data(), &count);
            if (status == FOLICA_ERR_BUFFER_TOO_SMALL) {
                snapshot.properties.clear();
                snapshot.status = FOLICA_ERR_BUFFER_TOO_SMALL;
                return snapshot;
            }
        }
    }
    if (!cancelledEarly) {
        if (status != 0 || count < 0 || count > capacity) {
            snapshot.properties.clear();
            snapshot.status = status == 0 ? -1 : status;
            return snapshot;
        }
        snapshot.properties.resize(size_t(count));
        snapshot.status = readValues(device, snapshot, cancel);
    }
    return cancelledOr(std::move(snapshot), cancel);
}

CameraPropertySnapshot resetCameraProperties(folica_device_handle device,
                                             const std::vector<folica_property_info>& properties,
                                             const std::atomic<bool>& cancel)
{
    CameraPropertySnapshot snapshot;
    snapshot.status = -6;
    if (!device || cancel.load())
        return snapshot;
    snapshot.properties = properties;
    snapshot.resetStatus = folicaCalls().resetProperties(device);
    qInfo() << "[CameraProperties][Reset] SDK reset result=" << snapshot.resetStatus;
    snapshot.status = readValues(device, snapshot, cancel);
    return cancelledOr(std::move(snapshot), cancel);
}

CameraService::CameraService(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<DeviceInfo>("DeviceInfo");
    qRegisterMetaType<CameraPropertySnapshot>("CameraPropertySnapshot");
    connect(this, &CameraService::deviceError, this, [this](const QString& message) { m_lastError = message; });
    folicaCalls().setLogCallback(folicaLogBridge, nullptr);
    if (folicaCalls().initialize() != 0)
        qCritical() << "Failed to initialize FOLICA";
    m_clockStarted = false;
    m_frameClock.invalidate();
}

CameraService::~CameraService()
{
    // A listener that hands device events to the UI thread and waits must
    // stop waiting before the library is stopped, or the library's thread and
    // this one would wait for each other.
    if (m_shutdownHook) {
        auto hook = std::move(m_shutdownHook);
        m_shutdownHook = nullptr;
        hook();
    }
    closeDevice();
    folicaCalls().uninitialize();
    folicaCalls().setLogCallback(nullptr, nullptr);
}

void CameraService::setFrameClockSource(std::function<qint64()> source)
{
    QMutexLocker lock(&m_frameMutex);
    m_clockSource = std::move(source);
    m_clockStarted = false;
    m_frameClock.invalidate();
}

void CameraService::startFrameClock()
{
    if (m_clockSource)
        m_clockOrigin = m_clockSource();
    else
        m_frameClock.start();
    m_clockStarted = true;
}

qint64 CameraService::frameClockElapsed() const
{
    if (!m_clockStarted)
        return 0;
    return m_clockSource ? m_clockSource() - m_clockOrigin : m_frameClock.elapsed();
}

int CameraService::libraryIndexOf(int position) const
{
    return position >= 0 && position < m_devices.size() ? m_devices[position].index : position;
}

QList<DeviceInfo> CameraService::getDeviceList()
{
    QString openId;
    if (m_currentIndex >= 0 && m_currentIndex < m_devices.size())
        openId = m_devices[m_currentIndex].id;

    const FolicaCalls& lib = folicaCalls();
    QList<DeviceInfo> list;
    const int count = lib.getDeviceCount();
    for (int i = 0; i < count; ++i) {
        folica_device_handle h = lib.getDevice(i);
        if (!h)
            continue;
        DeviceInfo info;
        info.index = i;
        info.transport = lib.deviceGetTransport(h);
        info.type = info.transport == 2 ? 1 : 0;
        for (int bit : {1, 2, 4, 8, 16}) {
            if (lib.deviceHasCapability(h, bit) != 0)
                info.capabilities |= bit;
        }
        const char* name = lib.deviceGetName(h);
        info.name = name ? QString::fromUtf8(name) : QStringLiteral("Camera %1").arg(i);
        const char* id = lib.deviceGetId(h);
        info.id = id ? QString::fromUtf8(id) : QStringLiteral("device_%1").arg(i);
        if (info.type == 1 && info.id.startsWith(QLatin1String("wifi://")))
            info.wifiAddress = info.id.mid(7);
        info.wifiIndex = info.type == 1 ? i : -1;
        info.available = true;
        const int sizes = lib.deviceGetResolutionCount(h);
        for (int j = 0; j < sizes; ++j) {
            int w = 0;
            int hgt = 0;
            if (lib.deviceGetResolution(h, j, &w, &hgt) == 0)
                info.resolutions.append(QSize(w, hgt));
        }
        list.append(info);
    }
    m_devices = list;

    if (m_currentIndex >= 0) {
        int found = -1;
        for (int j = 0; j < m_devices.size(); ++j) {
            if (m_devices[j].id == openId) {
                found = j;
                break;
            }
        }
        if (found >= 0) {
            QMutexLocker lock(&m_frameMutex);
            m_currentIndex = found;
            m_currentDevice = lib.getDevice(m_devices[found].index);
        } else {
            releaseCurrentDevice(false);
        }
    }
    return m_devices;
}

bool CameraService::openDevice(int index, bool skipRefresh)
{
    finishPropertyOperation();

    if (index >= 0 && index < m_devices.size() && m_devices[index].type != 1) {
        const QList<SystemPermissionInfo> permissions = SystemPermissionPlatform::currentPermissions();
        for (const SystemPermissionInfo& info : permissions) {
            if (info.kind != SystemPermissionCamera)
                continue;
            if (info.state != SystemPermissionAllowed && info.state != SystemPermissionSystemManaged) {
                const QString text = tr("摄像头权限未允许，请在设置的“系统权限”中允许访问");
                m_lastError = text;
                emit deviceError(text);
                return false;
            }
            break;
        }
    }

    qInfo() << "Opening device attempt:" << index << "current device:" << m_currentIndex
            << "skipRefresh:" << (skipRefresh ? "true" : "false");

    if (m_previewRunning || m_currentDevice)
        closeAllCameras();

    if (index < 0 || index >= m_devices.size()) {
        emit deviceError(QStringLiteral("Device index out of range"));
        return false;
    }
    folica_device_handle h = folicaCalls().getDevice(m_devices[index].index);
    if (!h) {
        qWarning() << "Failed to get device handle for index:" << index;
        emit deviceError(QStringLiteral("Failed to get device handle"));
        return false;
    }
    int r = folicaCalls().openDevice(h);
    if (r == -3) {
        folicaCalls().closeDevice(h);
        r = folicaCalls().openDevice(h);
    }
    m_lastResult = r;
    if (r == 0) {
        m_lastError.clear();
        m_lastResult = 0;
        {
            QMutexLocker lock(&m_frameMutex);
            m_currentIndex = index;
            m_currentDevice = h;
        }
        qInfo() << "Device opened successfully:" << index << (m_devices[index].type == 1 ? "(WiFi)" : "(USB)");
        return true;
    }
    qWarning() << "Failed to open device, error code:" << r;
    emit deviceError(QStringLiteral("Failed to open device"));
    return false;
}

void CameraService::closeDevice()
{
    finishPropertyOperation();
    if (!m_currentDevice && m_currentIndex == -1)
        return;
    closeAllCameras();
    qInfo() << "Device closed";
}

void CameraService::closeAllCameras()
{
    {
        QMutexLocker lock(&m_frameMutex);
        m_previewRunning = false;
        m_previewWidth = -1;
        m_previewHeight = -1;
    }
    // Outside the mutex: a frame being processed can finish meanwhile.
    folicaCalls().closeAllDevices();
    QMutexLocker lock(&m_frameMutex);
    m_currentDevice = nullptr;
    m_currentIndex = -1;
}

void CameraService::forgetDeviceLocked()
{
    m_currentDevice = nullptr;
    m_currentIndex = -1;
    m_previewRunning = false;
    m_previewWidth = -1;
    m_previewHeight = -1;
    m_latestFrame = QImage();
    m_lastEmitMs = -1000;
}

void CameraService::releaseCurrentDevice(bool closeInLibrary)
{
    finishPropertyOperation();
    if (closeInLibrary && m_currentDevice) {
        releaseDevice(m_currentDevice);
        return;
    }
    QMutexLocker lock(&m_frameMutex);
    forgetDeviceLocked();
}

void CameraService::releaseDevice(folica_device_handle device)
{
    finishPropertyOperation();
    if (!device)
        return;
    {
        QMutexLocker lock(&m_frameMutex);
        if (device == m_currentDevice)
            m_previewRunning = false;
    }
    folicaCalls().stopPreview(device);
    folicaCalls().closeDevice(device);
    QMutexLocker lock(&m_frameMutex);
    if (device == m_currentDevice)
        forgetDeviceLocked();
}

void CameraService::forceReleaseAllDevices()
{
    finishPropertyOperation();
    {
        QMutexLocker lock(&m_frameMutex);
        forgetDeviceLocked();
    }
    folicaCalls().closeAllDevices();
    qWarning() << "All camera devices force-released";
}

bool CameraService::startPreview(int width, int height)
{
    if (m_currentIndex < 0 || !m_currentDevice) {
        emit deviceError(QStringLiteral("No device opened"));
        return false;
    }
    if (m_previewRunning)
        return true;

    int c = folicaCalls().startPreview(m_currentDevice, width, height, &CameraService::frameCallback, this);
    if (c == FOLICA_ERR_DEVICE_NOT_OPEN || c == FOLICA_ERR_PREVIEW_START_FAILED) {
        qWarning() << "Start preview failed with error:" << c << ", attempting one immediate device recovery";
        const int i = m_currentIndex;
        const int libraryIndex = libraryIndexOf(i);
        forceReleaseAllDevices();
        folica_device_handle h = folicaCalls().getDevice(libraryIndex);
        if (!h) {
            qCritical() << "Failed to get device handle during recovery, device index:" << i;
            emit deviceError(QStringLiteral("Failed to start preview"));
            return false;
        }
        const int f = folicaCalls().openDevice(h);
        if (f != 0) {
            qCritical() << "Failed to open device during recovery, error:" << f;
            emit deviceError(QStringLiteral("Failed to start preview"));
            return false;
        }
        {
            QMutexLocker lock(&m_frameMutex);
            m_currentIndex = i;
            m_currentDevice = h;
        }
        qInfo() << "Device reopened successfully during recovery";
        c = folicaCalls().startPreview(h, width, height, &CameraService::frameCallback, this);
        if (c == 0) {
            qInfo() << "Preview started successfully after recovery";
            m_lastResult = 0;
        } else {
            qCritical() << "Retry start preview failed with error:" << c;
        }
    }
    if (c != 0) {
        m_lastResult = c;
        qCritical() << "Failed to start preview, error code:" << c;
        emit deviceError(QStringLiteral("Failed to start preview"));
        return false;
    }
    m_lastError.clear();
    m_lastResult = 0;
    {
        QMutexLocker lock(&m_frameMutex);
        m_previewRunning = true;
        m_previewWidth = width;
        m_previewHeight = height;
        startFrameClock();
        m_lastEmitMs = -1000;
    }
    qInfo() << "Preview started:" << width << "x" << height;
    return true;
}

void CameraService::stopPreview()
{
    finishPropertyOperation();
    folica_device_handle device = nullptr;
    {
        QMutexLocker lock(&m_frameMutex);
        if (!m_previewRunning)
            return;
        m_previewRunning = false;
        m_previewWidth = -1;
        m_previewHeight = -1;
        m_latestFrame = QImage();
        m_lastEmitMs = -1000;
        device = m_currentDevice;
    }
    if (device)
        folicaCalls().stopPreview(device);
    qInfo() << "Preview stopped";
}

QImage CameraService::latestFrame() const
{
    QMutexLocker lock(&m_frameMutex);
    return m_latestFrame;
}

void CameraService::frameCallback(const folica_image_view* frame, void* user)
{
    const QSize size = frame ? QSize(frame->width, frame->height) : QSize(0, 0);
    if (size != g_lastLoggedFrameSize) {
        qDebug() << "[CameraService] frameCallback: size=" << size << "count=" << g_frameCallbackCount;
        g_lastLoggedFrameSize = size;
    }
    ++g_frameCallbackCount;
    if (frame && user && frame->data)
        static_cast<CameraService*>(user)->processFrame(frame);
}

void CameraService::processFrame(const folica_image_view* frame)
{
    QImage toEmit;
    {
        QMutexLocker lock(&m_frameMutex);
        if (!m_previewRunning || !frame || !frame->data || !m_currentDevice)
            return;
        if (m_frameRing.size() != 3) {
            m_frameRing.clear();
            m_frameRing.resize(3);
        }
        const int slot = m_ringIndex;
        m_ringIndex = (slot + 1) % 3;
        // The slot keeps its buffer when nobody else shares it: a steady
        // preview copies each frame once and allocates nothing.
        const QImage copied = FolicaImageRef::copyView(frame, &m_frameRing[slot]);
        if (copied.isNull())
            return;
        m_latestFrame = m_frameRing[slot];

        if (FrameSeamDiag::enabled()) {
            const qint64 t = frameClockElapsed();
            if (m_lastSeamDiagMs < 0 || t - m_lastSeamDiagMs >= 3000) {
                m_lastSeamDiagMs = t;
                logPreviewSeam(frame, m_frameRing[slot]);
            }
        }

        if (!m_clockStarted) {
            startFrameClock();
            m_lastEmitMs = -1000;
        }
        const qint64 now = frameClockElapsed();
        const qint64 interval = 1000 / m_targetFps;
        if (m_lastEmitMs < 0 || now - m_lastEmitMs >= interval) {
            m_lastEmitMs = now;
            toEmit = m_latestFrame;
        }
    }
    if (!toEmit.isNull())
        emit frameReceived(toEmit);
}

QImage CameraService::captureFrame()
{
    folica_device_handle device = nullptr;
    {
        QMutexLocker lock(&m_frameMutex);
        if (!m_currentDevice || !m_previewRunning)
            return m_latestFrame;
        device = m_currentDevice;
    }
    QImage still = FolicaImageRef::toQImage(folicaCalls().captureFrame(device));
    if (!still.isNull()) {
        FrameSeamDiag::logQImageStage("CameraService/capture_folica_qimage", still);
        return still;
    }
    const QImage fallback = latestFrame();
    FrameSeamDiag::logQImageStage("CameraService/capture_fallback_preview", fallback);
    return fallback;
}

QFuture<CameraPropertySnapshot> CameraService::readPropertiesAsync()
{
    return startPropertyOperation(false, {});
}

QFuture<CameraPropertySnapshot> CameraService::resetPropertiesAsync(const std::vector<folica_property_info>& properties)
{
    return startPropertyOperation(true, properties);
}

QFuture<CameraPropertySnapshot> CameraService::startPropertyOperation(bool reset,
                                                                       std::vector<folica_property_info> properties)
{
    // The worker still counts as running for a moment after it handed over its
    // snapshot; a caller who already has that snapshot must get a fresh read.
    if (m_propertyFuture.isRunning() && !m_propertyFuture.isResultReadyAt(0)) {
        if (reset && !m_propertyIsReset) {
            CameraPropertySnapshot refused;
            refused.status = -6;
            // A reset must not overwrite what the running read reports.
            refused.resetStatus = kResetRefusedDuringRead;
            return QtFuture::makeReadyFuture(refused);
        }
        return m_propertyFuture;
    }
    m_propertyIsReset = reset;
    m_propertyCancel = std::make_shared<std::atomic<bool>>(false);
    m_propertyCompletion = std::make_shared<CameraPropertyReadCompletion>();
    auto cancel = m_propertyCancel;
    auto completion = m_propertyCompletion;
    folica_device_handle device = m_currentDevice;
    m_propertyFuture = QtConcurrent::run(QThreadPool::globalInstance(),
                                         [device, cancel, completion, reset, properties = std::move(properties)]() mutable {
                                             QElapsedTimer timer;
                                             timer.start();
                                             CameraPropertySnapshot snapshot =
                                                 reset ? resetCameraProperties(device, properties, *cancel)
                                                       : readCameraProperties(device, *cancel);
                                             qInfo() << "[CameraProperties]" << (reset ? "reset+snapshot" : "snapshot")
                                                     << "completed in" << timer.elapsed()
                                                     << "ms, count=" << int(snapshot.properties.size())
                                                     << "result=" << snapshot.status;
                                             completion->notify();
                                             completion.reset();
                                             cancel.reset();
                                             return snapshot;
                                         });
    return m_propertyFuture;
}

void CameraService::finishPropertyOperation()
{
    if (m_propertyCancel)
        m_propertyCancel->store(true);
    if (m_propertyCompletion)
        m_propertyCompletion->wait();
    m_propertyFuture.waitForFinished();
}
