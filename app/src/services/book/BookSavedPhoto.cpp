#include "services/book/BookSavedPhoto.h"

#include "services/book/BookProcessingRecord.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kMaxRecordBytes = 2097152;
constexpr int kMaxPictureRegions = 64;

int integer(const QJsonValue& v, int fallback = 0) { return v.toInteger(fallback); }

// Regions must each be a quadrilateral and stay few enough to be a person's work.
bool readRegions(const QJsonValue& value, QList<QPolygonF>& out)
{
    const QJsonArray list = value.toArray();
    if (list.size() > kMaxPictureRegions)
        return false;
    for (const QJsonValue& region : list) {
        const QPolygonF polygon = bookSavedPoints(region);
        if (polygon.size() != 4)
            return false;
        out.append(polygon);
    }
    return true;
}

// The inner-edge rule: either no inner edge at all, or -1 without a curve,
// or an edge index 0..3 with a curve of at least two points.
bool readInnerEdge(const QJsonObject& page, int& edge, QPolygonF& curve)
{
    edge = -1;
    curve.clear();
    const bool hasEdge = page.contains(QStringLiteral("analysis_inner_edge"));
    const bool hasCurve = page.contains(QStringLiteral("analysis_inner_boundary"));
    if (!hasEdge && !hasCurve)
        return true;
    const QJsonValue e = page.value(QStringLiteral("analysis_inner_edge"));
    if (!e.isDouble())
        return false;
    const double value = e.toDouble();
    if (!std::isfinite(value) || value != std::floor(value))
        return false;
    const QJsonValue c = page.value(QStringLiteral("analysis_inner_boundary"));
    if (value == -1.0)
        return !c.isArray() || c.toArray().isEmpty();
    if (value < 0.0 || value > 3.0)
        return false;
    const QPolygonF points = bookSavedPoints(c);
    if (points.size() < 2)
        return false;
    edge = int(value);
    curve = points;
    return true;
}

} // namespace

QPolygonF bookSavedPoints(const QJsonValue& value)
{
    if (!value.isArray())
        return {};
    QPolygonF out;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonArray pair = item.toArray();
        if (!item.isArray() || pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble())
            return {};
        const double x = pair.at(0).toDouble(), y = pair.at(1).toDouble();
        if (!std::isfinite(x) || !std::isfinite(y))
            return {};
        out.append(QPointF(x, y));
    }
    return out;
}

std::optional<BookSavedPhotoRecord> readBookSavedPhotoRecord(const QString& photoPath, const QSize& photoSize)
{
    QFile file(photoPath + QStringLiteral(".bookscan.json"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRecordBytes)
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxRecordBytes + 1);
    if (bytes.size() > kMaxRecordBytes)
        return std::nullopt;
    BookSavedPhotoRecord out;
    out.root = QJsonDocument::fromJson(bytes).object();
    const QJsonObject detection = out.root.value(QStringLiteral("detection")).toObject();
    const QJsonArray pages = detection.value(QStringLiteral("pages")).toArray();
    if (pages.size() != 1 && pages.size() != 2)
        return std::nullopt;
    if (integer(detection.value(QStringLiteral("source_width"))) != photoSize.width()
        || integer(detection.value(QStringLiteral("source_height"))) != photoSize.height())
        return std::nullopt;
    // A record of another picture saved under the same name must not lend
    // its page range to this one.
    const QString digest = out.root.value(QStringLiteral("source_sha256")).toString();
    if (!digest.isEmpty() && bookSourceHash(photoPath) != digest)
        return std::nullopt;

    BookScanService::PageSplitResult& g = out.geometry;
    g.sourceSize = photoSize;
    g.valid = true;
    g.needsReview = true;
    g.method = QStringLiteral("saved_geometry");
    const QJsonValue partial = detection.value(QStringLiteral("partial"));
    g.partial = partial.isDouble() ? partial.toDouble() != 0.0 : partial.toBool(false);
    g.pageCount = pages.size() == 2 ? 2 : 1;
    g.pictureRegionsKnown = detection.value(QStringLiteral("picture_regions_known")).toBool(false);
    g.pictureRegionsManual = detection.value(QStringLiteral("picture_regions_manual")).toBool(false);
    if (!readRegions(detection.value(QStringLiteral("automatic_picture_regions")), g.automaticPictureRegions)
        || !readRegions(detection.value(QStringLiteral("picture_regions")), g.pictureRegions))
        return std::nullopt;
    g.spine = bookSavedPoints(detection.value(QStringLiteral("spine")));
    for (int i = 0; i < pages.size(); ++i) {
        const QJsonObject page = pages.at(i).toObject();
        g.quads[i] = bookSavedPoints(page.value(QStringLiteral("quad")));
        if (g.quads[i].size() != 4)
            return std::nullopt;
        for (const QJsonValue& boundary : page.value(QStringLiteral("boundaries")).toArray())
            g.boundaries[i].append(bookSavedPoints(boundary));
        const QSize size(integer(page.value(QStringLiteral("output_width"))),
                         integer(page.value(QStringLiteral("output_height"))));
        if (size.width() < 2 || size.height() < 2)
            return std::nullopt;
        g.outputSizes[i] = size;
        if (!readInnerEdge(page, g.analysisInnerEdges[i], g.analysisInnerBoundaries[i]))
            return std::nullopt;
        g.outlines[i] = bookSavedPoints(page.value(QStringLiteral("outline")));
    }
    out.manualConfirmation = out.root.value(QStringLiteral("manual_confirmation")).toBool(true);
    return out;
}

void applyBookSavedParameters(const QJsonObject& root, BookScanParams& params)
{
    const int pageMode = integer(root.value(QStringLiteral("page_mode")), -1);
    if (pageMode >= 0 && pageMode <= 3)
        params.pageMode = BookPageMode(pageMode);
    if (params.pageMode == BookPageSingle && root.contains(QStringLiteral("selected_page_side")))
        params.selectedPageSide = std::clamp(integer(root.value(QStringLiteral("selected_page_side"))), -1, 1);
    const int effect = integer(root.value(QStringLiteral("effect")), -1);
    if (effect >= 0 && effect <= 6)
        params.outputEffect = BookOutputEffect(effect >= 4 ? effect - 4 : effect);
    params.preservePictureTone = root.value(QStringLiteral("preserve_picture_tone")).toBool(true);
    params.removeFingers = root.value(QStringLiteral("remove_fingers")).toBool(false);
    params.binaryQuality = integer(root.value(QStringLiteral("binary_quality"))) == 1 ? BookBinaryStandard
                                                                                       : BookBinaryFine;
    const QJsonObject e = root.value(QStringLiteral("enhancement")).toObject();
    const auto unit = [&](const char* key, double fallback) {
        const QJsonValue v = e.value(QLatin1String(key));
        const double value = v.isDouble() ? v.toDouble() : fallback;
        return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : fallback;
    };
    params.enhancement.faintInkRetention = unit("faint_ink_retention", 0.55);
    params.enhancement.speckleRemoval = unit("speckle_removal", 0.65);
    params.enhancement.bleedthroughSuppression = unit("bleedthrough_suppression", 0.65);
    params.enhancement.repairStrokes = e.value(QStringLiteral("repair_strokes")).toBool(true);
}
