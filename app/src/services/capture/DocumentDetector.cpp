#include "services/capture/DocumentDetector.h"

#include <QMutexLocker>

#include <algorithm>
#include <memory>

#include "folica/folica_detect.h"
#include "services/capture/ImageCrops.h"
#include "utils/FolicaImageRef.h"

namespace {

struct DetectionRelease {
    void operator()(folica_detection_result* result) const { folica_free_detection_result(result); }
};

DetectionResult regionOf(const folica_detected_rect& rect)
{
    DetectionResult region;
    region.valid = true;
    const int count = std::clamp(rect.corner_count, 0, 4);
    for (int i = 0; i < count; ++i)
        region.corners << QPointF(rect.corners[i].x, rect.corners[i].y);
    region.boundingRect = region.corners.boundingRect();
    region.confidence = 1.0f;
    return region;
}

} // namespace

DocumentDetector::DocumentDetector(QObject* parent)
    : QObject(parent)
{
}

DocumentDetector::~DocumentDetector() = default;

QList<DetectionResult> DocumentDetector::search(const QImage& image, bool crop, int maxResults)
{
    QList<DetectionResult> regions;
    const FolicaImageRef handle = FolicaImageRef::fromQImage(image);
    if (!handle)
        return regions;
    folica_rect_detect_config config = folica_create_default_rect_detect_config();
    config.edge_threshold = m_threshold.load();
    config.min_area_ratio = m_minAreaRatio;
    config.max_results = maxResults;
    config.refine_edges = 1;
    const std::unique_ptr<folica_detection_result, DetectionRelease> found(folica_detect_rects(handle.get(), &config));
    if (!found || found->count <= 0 || !found->rects)
        return regions;
    for (int i = 0; i < found->count; ++i) {
        DetectionResult region = regionOf(found->rects[i]);
        if (crop && region.corners.size() == 4)
            region.cropped = perspectiveCropLocked(image, region.corners);
        regions << region;
    }
    return regions;
}

DetectionResult DocumentDetector::detect(const QImage& image, bool crop)
{
    if (!m_enabled.load() || image.isNull())
        return {};
    QMutexLocker lock(&m_libraryMutex);
    const QList<DetectionResult> regions = search(image, crop, 1);
    if (regions.isEmpty())
        return {};
    const DetectionResult result = regions.first();
    emit detectionUpdated(result);
    return result;
}

MultiDetectionResult DocumentDetector::detectMultiple(const QImage& image, bool crop)
{
    MultiDetectionResult result;
    if (!m_enabled.load() || image.isNull())
        return result;
    QMutexLocker lock(&m_libraryMutex);
    result.regions = search(image, crop, 64);
    if (!result.regions.isEmpty())
        emit multiDetectionUpdated(result);
    return result;
}

QImage DocumentDetector::perspectiveCrop(const QImage& image, const QPolygonF& corners)
{
    QMutexLocker lock(&m_libraryMutex);
    return perspectiveCropLocked(image, corners);
}

QImage DocumentDetector::perspectiveCropLocked(const QImage& image, const QPolygonF& corners)
{
    return capture_detail::perspectiveCrop(image, corners);
}

void DocumentDetector::setDetectionMode(DetectionMode mode) { m_detectionMode.store(mode); }
IDetector::DetectionMode DocumentDetector::detectionMode() const { return m_detectionMode.load(); }

void DocumentDetector::setThreshold(int threshold)
{
    m_threshold.store(threshold > 255 ? 255 : (threshold < 2 ? 1 : threshold));
}

int DocumentDetector::threshold() const { return m_threshold.load(); }
void DocumentDetector::setEdgeRestore(bool enabled) { m_edgeRestore.store(enabled); }
bool DocumentDetector::edgeRestore() const { return m_edgeRestore.load(); }
void DocumentDetector::setEdgeReplace(bool enabled) { m_edgeReplace.store(enabled); }
bool DocumentDetector::edgeReplace() const { return m_edgeReplace.load(); }
void DocumentDetector::setEnabled(bool enabled) { m_enabled.store(enabled); }
