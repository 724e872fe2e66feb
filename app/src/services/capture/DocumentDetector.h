#pragma once

#include <QMutex>
#include <QObject>

#include <atomic>

#include "services/capture/IDetector.h"

// Finds documents in camera images through the library's rectangle
// detection. One instance is shared by the preview detections of the view
// models (UI thread and workers) and the capture processor; its mutex keeps
// this detector's library calls strictly one after another.
class DocumentDetector : public QObject, public IDetector {
    Q_OBJECT
    Q_INTERFACES(IDetector)

public:
    explicit DocumentDetector(QObject* parent = nullptr);
    ~DocumentDetector() override;

    DetectionResult detect(const QImage& image, bool crop) override;
    MultiDetectionResult detectMultiple(const QImage& image, bool crop) override;

    QImage perspectiveCrop(const QImage& image, const QPolygonF& corners);

    void setDetectionMode(DetectionMode mode) override;
    DetectionMode detectionMode() const override;
    // Stored within 1..255.
    void setThreshold(int threshold) override;
    int threshold() const override;
    void setEdgeRestore(bool enabled) override;
    bool edgeRestore() const override;
    void setEdgeReplace(bool enabled) override;
    bool edgeReplace() const override;
    void setEnabled(bool enabled);

signals:
    // Emitted on the detecting thread with the mutex held: a receiver
    // connected directly must not call back into the detector.
    void detectionUpdated(const DetectionResult& result);
    void multiDetectionUpdated(const MultiDetectionResult& result);

private:
    // The library search; the caller holds the mutex. One region per
    // library rectangle, in the library's order.
    QList<DetectionResult> search(const QImage& image, bool crop, int maxResults);
    // The crop of perspectiveCrop without taking the mutex.
    QImage perspectiveCropLocked(const QImage& image, const QPolygonF& corners);

    std::atomic<DetectionMode> m_detectionMode{Single};
    std::atomic<int> m_threshold{35};
    std::atomic<bool> m_edgeRestore{false};
    std::atomic<bool> m_edgeReplace{false};
    float m_minAreaRatio = 0.005f;
    std::atomic<bool> m_enabled{true};
    QMutex m_libraryMutex;
};
