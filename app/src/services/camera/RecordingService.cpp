#include "services/camera/RecordingService.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPainter>

#include <algorithm>

#include "platform/FolicaCalls.h"
#include "services/camera/CameraService.h"
#include "utils/FolicaImageRef.h"

RecordingService::RecordingService(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<RecordingParams>("RecordingParams");
    m_durationTimer = new QTimer(this);
    m_durationTimer->setInterval(200);
    connect(m_durationTimer, &QTimer::timeout, this, [this]() { emit durationChanged(m_duration.load()); });
}

RecordingService::~RecordingService()
{
    if (m_recording.load())
        stopRecording();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

void RecordingService::setSharedCameraViewModel(CameraFrameSource* source)
{
    m_source = source;
    m_sourceObject = dynamic_cast<QObject*>(source);
}

CameraFrameSource* RecordingService::liveSource() const
{
    return m_sourceObject ? m_source : nullptr;
}

void RecordingService::setAnnotationSnapshot(const QImage& snapshot)
{
    QMutexLocker lock(&m_annotationMutex);
    m_annotation = snapshot;
}

void RecordingService::startRecording(const RecordingParams& params)
{
    if (m_recording.load()) {
        emit recordingError(tr("已在录制中"));
        return;
    }
    m_params = params;
    m_outputPath = params.filePath;
    int w = params.width;
    int h = params.height;
    if (CameraFrameSource* source = liveSource()) {
        const QImage frame = source->currentFrame();
        if (!frame.isNull()) {
            w = frame.width();
            h = frame.height();
        }
    }
    const int evenW = (w / 2) * 2;
    const int evenH = (h / 2) * 2;
    m_recordWidth = evenW;
    m_recordHeight = evenH;
    m_pathBytes = params.filePath.toUtf8();

    m_config = folica_record_config{};
    m_config.output_path = m_pathBytes.constData();
    m_config.container = params.format == 1 ? FOLICA_CONTAINER_AVI
        : params.format == 2                 ? FOLICA_CONTAINER_FLV
                                             : FOLICA_CONTAINER_MP4;
    m_config.backend = 0;
    m_config.video.codec = FOLICA_VIDEO_H264;
    m_config.video.width = evenW;
    m_config.video.height = evenH;
    m_config.video.frame_rate = params.frameRate;
    m_config.video.bitrate = params.bitrate;
    m_config.video.max_bitrate = params.maxBitrate;
    m_config.video.reserved1 = 1;
    m_config.video.profile = 2;
    m_config.video.keyframe_interval = 2;
    m_config.video.reserved2 = 80;
    m_config.video.hw_accel = FOLICA_HW_AUTO;
    m_config.audio_enabled = params.audioEnabled;
    m_config.audio = folica_audio_config{};
    m_config.audio_device = nullptr;

    m_fallbacks.clear();
    if (CameraFrameSource* source = liveSource()) {
        const int current = source->currentDeviceIndex();
        const QList<DeviceInfo> devices = source->deviceList();
        if (current >= 0 && current < devices.size()) {
            QList<QSize> sizes = devices[current].resolutions;
            std::stable_sort(sizes.begin(), sizes.end(), [](const QSize& a, const QSize& b) {
                return qint64(a.width()) * a.height() > qint64(b.width()) * b.height();
            });
            for (const QSize& s : sizes)
                m_fallbacks.push_back(folica_resolution{s.width(), s.height()});
        }
    }
    m_config.fallback_resolutions = m_fallbacks.empty() ? nullptr : m_fallbacks.data();
    m_config.fallback_count = int(m_fallbacks.size());

    qWarning() << "[RecordingService] starting recorder async:" << evenW << "x" << evenH << "fmt:" << params.format
               << "container:" << m_config.container << "video.width:" << m_config.video.width
               << "video.height:" << m_config.video.height << "video.frame_rate:" << m_config.video.frame_rate
               << "video.codec:" << m_config.video.codec << "file:" << params.filePath;

    if (w > 1 && h > 1) {
        m_recording = true;
        m_paused = false;
        m_duration = 0;
        if (m_thread) {
            m_thread->quit();
            m_thread->wait(3000);
            m_thread = nullptr;
        }
        auto* thread = new QThread(this);
        connect(thread, &QThread::started, this, [this]() { threadEntry(); }, Qt::DirectConnection);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        m_thread = thread;
        thread->start(QThread::InheritPriority);
        m_durationTimer->start();
        emit recordingStarted();
        return;
    }
    emit recordingError(tr("无效的视频分辨率: %1x%2").arg(evenW).arg(evenH));
}

void RecordingService::failOnUiThread(const QString& message)
{
    QMetaObject::invokeMethod(
        this,
        [this, message]() {
            m_durationTimer->stop();
            emit recordingError(message);
        },
        Qt::QueuedConnection);
}

void RecordingService::threadEntry()
{
    QElapsedTimer clock;
    clock.start();
    folica_recorder_internal* handle = folicaCalls().recorderCreate(&m_config);
    qWarning() << "[RecordingService] folica_recorder_create took" << clock.elapsed() << "ms (background thread)";
    if (!handle) {
        qWarning() << "[RecordingService] folica_recorder_create FAILED";
        m_recording = false;
        failOnUiThread(tr("创建录制器失败"));
        QThread::currentThread()->quit();
        return;
    }
    const int r = folicaCalls().recorderStart(handle);
    if (r != 0) {
        qWarning() << "[RecordingService] folica_recorder_start FAILED ret=" << r;
        folicaCalls().recorderDestroy(handle);
        m_recording = false;
        failOnUiThread(tr("启动录制失败"));
        QThread::currentThread()->quit();
        return;
    }
    m_recorder.store(handle);
    int w = 0;
    int h = 0;
    if (folicaCalls().recorderGetVideoSize(handle, &w, &h) == 0 && w > 0 && h > 0) {
        m_recordWidth = w;
        m_recordHeight = h;
    }
    qWarning() << "[RecordingService] recording started OK, encoder:" << m_recordWidth.load() << "x"
               << m_recordHeight.load();
    recordLoop(handle);
    m_recorder.store(nullptr);
    folicaCalls().recorderStop(handle);
    folicaCalls().recorderDestroy(handle);
}

void RecordingService::pushFrame(folica_recorder_internal* handle, const QImage& source, const QSize& target,
                                 qint64 timestampMs)
{
    QImage frame = source;
    if (frame.size() != target)
        frame = frame.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (frame.format() != QImage::Format_RGB32)
        frame = frame.convertToFormat(QImage::Format_RGB32);
    QImage annotation;
    {
        QMutexLocker lock(&m_annotationMutex);
        annotation = m_annotation;
    }
    if (!annotation.isNull()) {
        // The painter detaches a shared frame, so the camera's buffer is
        // never drawn on.
        QPainter painter(&frame);
        painter.drawImage(QRect(QPoint(0, 0), frame.size()), annotation);
    }
    const FolicaImageRef image = FolicaImageRef::fromQImage(frame);
    if (image)
        folicaCalls().recorderPushVideoFrame(handle, image.get(), timestampMs);
}

void RecordingService::recordLoop(folica_recorder_internal* handle)
{
    const int rate = m_params.frameRate < 2 ? 1 : m_params.frameRate;
    const qint64 interval = 1000 / rate;
    const QSize target(m_recordWidth.load(), m_recordHeight.load());
    QElapsedTimer clock;
    clock.start();
    // The library keeps the time stamps it is given, so paused time is taken
    // out here; otherwise a pause would stay in the file as a frozen picture.
    qint64 pausedTotal = 0;
    qint64 pauseStart = -1;
    while (m_recording.load()) {
        if (m_paused.load()) {
            if (pauseStart < 0)
                pauseStart = clock.elapsed();
            QThread::msleep(10);
            continue;
        }
        if (pauseStart >= 0) {
            pausedTotal += clock.elapsed() - pauseStart;
            pauseStart = -1;
        }
        const qint64 t = clock.elapsed();
        CameraFrameSource* source = liveSource();
        const QImage frame = source ? source->currentFrameSafe() : QImage();
        if (frame.isNull()) {
            QThread::msleep(10);
            continue;
        }
        // 0 would mean "now" to the library. Every stamp is moved by the same
        // millisecond: clamping only the first one made the first interval
        // one millisecond short.
        const qint64 stamp = t - pausedTotal + 1;
        pushFrame(handle, frame, target, stamp);
        m_duration = t;
        const qint64 wait = t + interval - clock.elapsed();
        if (wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
    }
}

void RecordingService::pauseRecording()
{
    folica_recorder_internal* handle = m_recorder.load();
    if (!m_recording.load() || !handle)
        return;
    m_paused = true;
    folicaCalls().recorderPause(handle);
}

void RecordingService::resumeRecording()
{
    folica_recorder_internal* handle = m_recorder.load();
    if (!m_recording.load() || !handle)
        return;
    m_paused = false;
    folicaCalls().recorderResume(handle);
}

void RecordingService::stopRecording()
{
    if (!m_recording.load())
        return;
    m_durationTimer->stop();
    m_recording = false;
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        m_thread = nullptr;
    }
    emit durationChanged(m_duration.load());
    emit recordingStopped(m_outputPath);
}
