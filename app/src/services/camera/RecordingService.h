#pragma once

// Records the live camera picture, with an optional annotation layer drawn
// over every frame, into a video file through the library's recorder. The
// recorder is created, fed and finished on a thread owned by the service.

#include <QImage>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <vector>

#include "folica/folica_record.h"
#include "services/camera/CameraFrameSource.h"

struct RecordingParams {
    QString filePath;
    int width = 1920;
    int height = 1080;
    int frameRate = 30;
    int bitrate = 500;      // kbit/s
    int maxBitrate = 12000; // kbit/s
    int audioEnabled = 0;
    int format = 0;         // 1 AVI, 2 FLV, otherwise MP4
};
Q_DECLARE_METATYPE(RecordingParams)

class RecordingService : public QObject {
    Q_OBJECT

public:
    explicit RecordingService(QObject* parent = nullptr);
    ~RecordingService() override;

    // The program passes the shared camera view model; a source that is a
    // QObject is dropped when it is destroyed.
    void setSharedCameraViewModel(CameraFrameSource* source);
    void setAnnotationSnapshot(const QImage& snapshot);

    bool isRecording() const { return m_recording.load(); }
    bool isPaused() const { return m_paused.load(); }
    qint64 duration() const { return m_duration.load(); }
    QSize recordingSize() const { return QSize(m_recordWidth.load(), m_recordHeight.load()); }
    const folica_record_config& recordConfig() const { return m_config; }

    // One turn of the record loop's frame work: scale, convert, draw the
    // annotation and push with the given time stamp. Public for the benchmark.
    void pushFrame(folica_recorder_internal* handle, const QImage& frame, const QSize& target, qint64 timestampMs);

public slots:
    void startRecording(const RecordingParams& params);
    void stopRecording();
    void pauseRecording();
    void resumeRecording();

signals:
    void recordingStarted();
    void recordingStopped(const QString& filePath);
    void recordingError(const QString& error);
    void durationChanged(int64_t ms);

private:
    void threadEntry();
    void recordLoop(folica_recorder_internal* handle);
    void failOnUiThread(const QString& message);
    CameraFrameSource* liveSource() const;

    CameraFrameSource* m_source = nullptr;
    QPointer<QObject> m_sourceObject;
    QPointer<QThread> m_thread;
    std::atomic<folica_recorder_internal*> m_recorder{nullptr};
    std::atomic<bool> m_recording{false};
    std::atomic<bool> m_paused{false};
    QMutex m_annotationMutex;
    QImage m_annotation;
    RecordingParams m_params;
    QString m_outputPath;
    std::atomic<int> m_recordWidth{0};
    std::atomic<int> m_recordHeight{0};
    folica_record_config m_config{};
    QByteArray m_pathBytes;
    std::vector<folica_resolution> m_fallbacks;
    std::atomic<qint64> m_duration{0};
    QTimer* m_durationTimer = nullptr;
};
