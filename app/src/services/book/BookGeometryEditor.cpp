#include "services/book/BookGeometryEditor.h"

#include "varnel/bookscan/book_geometry_editor.h"

#include <QCoreApplication>

namespace bs = varnel::bookscan;
using Geometry = BookScanService::PageSplitResult;

namespace {

QPolygonF qtCurve(const std::vector<cv::Point2d>& points) { return bookscan_detail::toPolygon(points); }

std::vector<cv::Point2d> nativeCurve(const QPolygonF& polygon)
{
    std::vector<cv::Point2d> out;
    out.reserve(size_t(polygon.size()));
    for (const QPointF& p : polygon)
        out.emplace_back(p.x(), p.y());
    return out;
}

QList<QPolygonF> qtEdges(const std::vector<std::vector<cv::Point2d>>& edges)
{
    QList<QPolygonF> out;
    for (const auto& edge : edges)
        out.append(qtCurve(edge));
    return out;
}

std::vector<std::vector<cv::Point2d>> nativeEdges(const QList<QPolygonF>& edges)
{
    std::vector<std::vector<cv::Point2d>> out;
    for (const QPolygonF& edge : edges)
        out.push_back(nativeCurve(edge));
    return out;
}

bs::BookEditorGeometry nativeGeometry(const Geometry& g)
{
    bs::BookEditorGeometry n;
    n.pageCount = g.pageCount;
    n.valid = g.valid;
    n.needsReview = g.needsReview;
    n.partial = g.partial;
    n.boundaryRisk = g.boundaryRisk;
    n.experimental = g.experimentalPartition;
    n.partitionCandidate = g.partitionCandidate;
    n.imageSize = cv::Size(g.sourceSize.width(), g.sourceSize.height());
    for (size_t i = 0; i < 2; ++i) {
        n.corners[i] = nativeCurve(g.quads[i]);
        n.outlines[i] = nativeCurve(g.outlines[i]);
        n.edges[i] = nativeEdges(g.boundaries[i]);
        n.analysisInnerEdges[i] = nativeCurve(g.analysisInnerBoundaries[i]);
        n.analysisInnerEdgeIndices[i] = g.analysisInnerEdges[i];
        n.outputSizes[i] = cv::Size(g.outputSizes[i].width(), g.outputSizes[i].height());
    }
    n.spine = nativeCurve(g.spine);
    n.spineTop = cv::Point2d(g.spineLine.x1(), g.spineLine.y1());
    n.spineBottom = cv::Point2d(g.spineLine.x2(), g.spineLine.y2());
    n.pageBox = {g.auxiliaryRect.x(), g.auxiliaryRect.y(), g.auxiliaryRect.width(), g.auxiliaryRect.height()};
    n.method = g.method.toUtf8().toStdString();
    n.message = g.message.toUtf8().toStdString();
    n.reason = g.partitionReason.toUtf8().toStdString();
    return n;
}

} // namespace

struct BookGeometryEditor::Impl {
    QList<QPolygonF> automaticPictureRegions;
    QList<QPolygonF> pictureRegions;
    bool pictureRegionsKnown = false;
    bool pictureRegionsManual = false;
    bs::BookGeometryEditorState state;
    bs::BookGeometryEditorResult lastResult;

    void send(int kind, int handle, const QPointF& point)
    {
        bs::BookGeometryEditorCommand command;
        command.kind = kind;
        command.handle = handle;
        command.point = cv::Point2d(point.x(), point.y());
        zv_bookscan_edit_geometry(&state, &command, &lastResult);
    }
};

BookGeometryEditor::BookGeometryEditor() : d(new Impl) { }

BookGeometryEditor::BookGeometryEditor(QSize imageSize, const Geometry& geometry) : d(new Impl)
{
    d->automaticPictureRegions = geometry.automaticPictureRegions;
    d->pictureRegions = geometry.pictureRegions;
    d->pictureRegionsKnown = geometry.pictureRegionsKnown;
    d->pictureRegionsManual = geometry.pictureRegionsManual;
    const bs::BookEditorGeometry native = nativeGeometry(geometry);
    bs::BookGeometryEditorCommand command;
    command.kind = 0;
    command.geometry = &native;
    command.imageSize = cv::Size(imageSize.width(), imageSize.height());
    zv_bookscan_edit_geometry(&d->state, &command, &d->lastResult);
}

BookGeometryEditor::BookGeometryEditor(const BookGeometryEditor& other) : d(new Impl(*other.d)) { }

BookGeometryEditor& BookGeometryEditor::operator=(const BookGeometryEditor& other)
{
    if (this != &other)
        *d = *other.d;
    return *this;
}

BookGeometryEditor::~BookGeometryEditor() { delete d; }

QString BookGeometryEditor::statusMessage(const QString& status)
{
    static const std::pair<const char*, const char*> table[] = {
        {"editor-confirmed", QT_TRANSLATE_NOOP("BookGeometryDialog", "边界由用户确认，请核对页边和正文是否完整。")},
        {"editor-spine-folded", QT_TRANSLATE_NOOP("BookGeometryDialog", "书脊应在左右页之间连续延伸，不能折返或交叉。")},
        {"editor-spine-outside", QT_TRANSLATE_NOOP("BookGeometryDialog", "请将书脊控制点放在照片内。")},
        {"editor-invalid-curves", QT_TRANSLATE_NOOP("BookGeometryDialog", "曲线越出照片或发生交叉，请调整页边弧线和书脊。")},
        {"editor-invalid-corners", QT_TRANSLATE_NOOP("BookGeometryDialog", "四角需要位于照片内，不能交叉或重叠。")},
        {"editor-invalid-physical-edges",
         QT_TRANSLATE_NOOP("BookGeometryDialog", "物理页边无效或不连续，请调整四角、弧线和书脊。")},
    };
    for (const auto& [code, message] : table)
        if (status == QLatin1String(code))
            return QCoreApplication::translate("BookGeometryDialog", message);
    return status;
}

Geometry BookGeometryEditor::geometry() const
{
    const bs::BookEditorGeometry& n = d->lastResult.geometry;
    Geometry g;
    g.pageCount = n.pageCount;
    g.valid = n.valid;
    g.needsReview = n.needsReview;
    g.partial = n.partial;
    g.boundaryRisk = n.boundaryRisk;
    g.experimentalPartition = n.experimental;
    g.partitionCandidate = n.partitionCandidate;
    g.sourceSize = QSize(n.imageSize.width, n.imageSize.height);
    g.partitionReason = QString::fromStdString(n.reason);
    g.method = QString::fromStdString(n.method);
    g.message = statusMessage(QString::fromStdString(n.message));
    for (size_t i = 0; i < 2; ++i) {
        g.quads[i] = qtCurve(n.corners[i]);
        g.outlines[i] = qtCurve(n.outlines[i]);
        g.boundaries[i] = qtEdges(n.edges[i]);
        g.analysisInnerBoundaries[i] = qtCurve(n.analysisInnerEdges[i]);
        g.analysisInnerEdges[i] = n.analysisInnerEdgeIndices[i];
        g.outputSizes[i] = QSize(n.outputSizes[i].width, n.outputSizes[i].height);
    }
    g.spine = qtCurve(n.spine);
    g.spineLine = QLineF(n.spineTop.x, n.spineTop.y, n.spineBottom.x, n.spineBottom.y);
    g.auxiliaryRect = QRectF(n.pageBox[0], n.pageBox[1], n.pageBox[2], n.pageBox[3]);
    auto pageRect = [&](int i) {
        return (g.outlines[i].isEmpty() ? g.quads[i] : g.outlines[i]).boundingRect();
    };
    g.bounds = pageRect(0);
    if (g.pageCount == 2)
        g.bounds = g.bounds.united(pageRect(1));
    g.automaticPictureRegions = d->automaticPictureRegions;
    g.pictureRegions = d->pictureRegions;
    g.pictureRegionsKnown = d->pictureRegionsKnown;
    g.pictureRegionsManual = d->pictureRegionsManual;
    return g;
}

bool BookGeometryEditor::doublePage() const { return d->state.doublePage; }
bool BookGeometryEditor::hasDetectedGeometry() const { return d->state.hasDetectedGeometry; }
QPolygonF BookGeometryEditor::outer() const { return qtCurve(d->state.outer); }
QPolygonF BookGeometryEditor::spine() const { return qtCurve(d->state.spine); }
QPolygonF BookGeometryEditor::gutterCenter() const { return qtCurve(d->state.gutterCenter); }

QPolygonF BookGeometryEditor::outline(int page) const
{
    if (page < 0 || page > 1)
        return {};
    return qtCurve(d->lastResult.pageOutlines[size_t(page)]);
}

QPolygonF BookGeometryEditor::handles() const { return qtCurve(d->lastResult.handles); }

void BookGeometryEditor::moveHandle(int handle, const QPointF& point, bool interactive)
{
    d->send(interactive ? 3 : 2, handle, point);
}

void BookGeometryEditor::straightenEdge(int handle) { d->send(4, handle, QPointF()); }
