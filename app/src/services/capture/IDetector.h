#pragma once

#include "services/capture/DetectionResult.h"

class QImage;

// What the capture paths need of a document detector.
class IDetector {
public:
    enum DetectionMode {
        Single = 0,
        Multiple = 1,
    };

    virtual ~IDetector() = default;
    virtual DetectionResult detect(const QImage& image, bool crop) = 0;
    virtual MultiDetectionResult detectMultiple(const QImage& image, bool crop) = 0;
    virtual void setDetectionMode(DetectionMode mode) = 0;
    virtual DetectionMode detectionMode() const = 0;
    virtual void setThreshold(int threshold) = 0;
    virtual int threshold() const = 0;
    virtual void setEdgeRestore(bool enabled) = 0;
    virtual bool edgeRestore() const = 0;
    virtual void setEdgeReplace(bool enabled) = 0;
    virtual bool edgeReplace() const = 0;
};

Q_DECLARE_INTERFACE(IDetector, "Leafwright.IDetector")
