#include "viewmodels/shared/SelectionViewModel.h"

#include <QDebug>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
const int kRegisterSelectionTypes = []() {
    qRegisterMetaType<SelectionRegion>("SelectionRegion");
    qRegisterMetaType<SelectionRegion::Type>("SelectionRegion::Type");
    return 0;
}();
} // namespace

SelectionViewModel::SelectionViewModel(QObject* parent)
    : BaseViewModel(parent)
{
    (void)kRegisterSelectionTypes;
}

QPointF SelectionViewModel::constrainToImage(const QPointF& point) const
{
    if (m_imageSize.width() <= 0 || m_imageSize.height() <= 0)
        return point;
    return QPointF(std::max(std::min(point.x(), double(m_imageSize.width())), 0.0),
                   std::max(std::min(point.y(), double(m_imageSize.height())), 0.0));
}

double SelectionViewModel::pointToLineDistance(const QPointF& q, const QLineF& line) const
{
    const QPointF a = line.p1();
    const QPointF ab = line.p2() - a;
    const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
    if (len2 == 0.0)
        return std::hypot(q.x() - a.x(), q.y() - a.y());
    const double t = std::clamp(((q.x() - a.x()) * ab.x() + (q.y() - a.y()) * ab.y()) / len2, 0.0, 1.0);
    const QPointF foot = a + t * ab;
    return std::hypot(q.x() - foot.x(), q.y() - foot.y());
}

int SelectionViewModel::findNearestCorner(const QPointF& point, double hitRadius) const
{
    const QPolygonF& poly = m_current.polygon;
    if (poly.size() < 3)
        return -1;
    int best = -1;
    double limit = hitRadius;
    for (int i = 0; i < poly.size(); ++i) {
        const double d = std::hypot(point.x() - poly[i].x(), point.y() - poly[i].y());
        if (d < limit) {
            best = i;
            limit = d;
        }
    }
    return best;
}

int SelectionViewModel::findNearestEdge(const QPointF& point, double hitRadius) const
{
    const QPolygonF& poly = m_current.polygon;
    const int n = int(poly.size());
    if (n < 3)
        return -1;
    int best = -1;
    double limit = hitRadius;
    for (int i = 0; i < n; ++i) {
        const double d = pointToLineDistance(point, QLineF(poly[i], poly[(i + 1) % n]));
        if (d < limit) {
            best = i;
            limit = d;
        }
    }
    return best;
}

SelectionViewModel::CursorType SelectionViewModel::getCornerCursor(int corner) const
{
    if (m_current.polygon.size() != 4)
        return CursorTopLeft;
    switch (corner) {
    case 0: return CursorTopLeft;
    case 1: return CursorTopRight;
    case 2: return CursorBottomRight;
    case 3: return CursorBottomLeft;
    default: return CursorArrow;
    }
}

SelectionViewModel::CursorType SelectionViewModel::getEdgeCursor(int edge) const
{
    const QPolygonF& poly = m_current.polygon;
    const int n = int(poly.size());
    if (n < 3 || edge < 0 || edge >= n)
        return CursorArrow;
    const QPointF a = poly[edge];
    const QPointF b = poly[(edge + 1) % n];
    const double angle = std::abs(std::atan2(b.y() - a.y(), b.x() - a.x()));
    return (angle > 3.0 * M_PI / 4.0 || angle < M_PI / 4.0) ? CursorHorizontalEdge : CursorVerticalEdge;
}

SelectionViewModel::CursorType SelectionViewModel::detectCursor(const QPointF& point, double hitRadius) const
{
    const QPolygonF& poly = m_current.polygon;
    qDebug() << "detectCursor called - polygon size:" << poly.size() << "imagePos:" << point << "hitRadius:" << hitRadius;
    if (poly.size() < 3) {
        qDebug() << "  Returning CursorArrow due to small polygon";
        return CursorArrow;
    }
    const int corner = findNearestCorner(point, hitRadius);
    qDebug() << "  Corner detection result:" << corner;
    if (corner >= 0) {
        const CursorType code = getCornerCursor(corner);
        qDebug() << "  Returning corner cursor:" << int(code);
        return code;
    }
    const int edge = findNearestEdge(point, hitRadius);
    qDebug() << "  Edge detection result:" << edge;
    if (edge < 0) {
        if (poly.containsPoint(point, Qt::OddEvenFill)) {
            qDebug() << "  Returning CursorHandOpen - inside selection";
            return CursorHandOpen;
        }
        return CursorArrow;
    }
    const CursorType code = getEdgeCursor(edge);
    qDebug() << "  Returning edge cursor:" << int(code);
    return code;
}

bool SelectionViewModel::beginCornerDrag(const QPointF& point, double hitRadius)
{
    const int corner = findNearestCorner(point, hitRadius);
    if (corner < 0)
        return false;
    m_activeCorner = corner;
    m_activeEdge = -1;
    m_dragMode = DragResize;
    m_dragStart = point;
    m_selecting = true;
    emit activeCornerChanged();
    return true;
}

bool SelectionViewModel::beginEdgeDrag(const QPointF& point, double hitRadius)
{
    const int edge = findNearestEdge(point, hitRadius);
    if (edge < 0)
        return false;
    m_activeEdge = edge;
    m_activeCorner = -1;
    m_dragMode = DragResize;
    m_dragStart = point;
    m_selecting = true;
    return true;
}

bool SelectionViewModel::beginMove(const QPointF& point)
{
    if (m_current.polygon.size() != 4 || !m_current.polygon.containsPoint(point, Qt::OddEvenFill))
        return false;
    m_dragMode = DragMove;
    m_dragStart = point;
    m_selecting = true;
    emit dragModeChanged();
    return true;
}

void SelectionViewModel::dragCorner(const QPointF& point)
{
    QPolygonF& poly = m_current.polygon;
    if (m_activeCorner < 0 || m_activeCorner >= poly.size())
        return;
    const QPointF q = constrainToImage(point);
    if (m_current.type == SelectionRegion::Rectangle && poly.size() == 4) {
        // The rectangle stays axis-aligned: the two neighbours share one
        // coordinate each with the dragged corner.
        switch (m_activeCorner) {
        case 0: poly[0] = q; poly[1].setY(q.y()); poly[3].setX(q.x()); break;
        case 1: poly[1] = q; poly[0].setY(q.y()); poly[2].setX(q.x()); break;
        case 2: poly[2] = q; poly[1].setX(q.x()); poly[3].setY(q.y()); break;
        case 3: poly[3] = q; poly[0].setX(q.x()); poly[2].setY(q.y()); break;
        }
    } else {
        poly[m_activeCorner] = q;
    }
    emit selectionChanged();
}

void SelectionViewModel::dragEdge(const QPointF& point)
{
    QPolygonF& poly = m_current.polygon;
    const int n = int(poly.size());
    if (m_activeEdge < 0 || m_activeEdge >= n)
        return;
    const QPointF q = constrainToImage(point);
    const int e = m_activeEdge;
    if (m_current.type == SelectionRegion::Rectangle && n == 4) {
        // Only the motion along the edge's normal counts, so the edge moves
        // parallel to itself.
        const int f = (e + 1) % 4;
        const double theta = std::atan2(poly[f].y() - poly[e].y(), poly[f].x() - poly[e].x());
        const QPointF d = q - m_dragStart;
        const double h = d.y() * std::cos(theta) - d.x() * std::sin(theta);
        const QPointF shift(-std::sin(theta) * h, std::cos(theta) * h);
        poly[e] += shift;
        poly[f] += shift;
    } else {
        const int f = (e + 1) % n;
        const QPointF d = q - m_dragStart;
        poly[e] += d;
        poly[f] += d;
    }
    m_dragStart = q;
    emit selectionChanged();
}

void SelectionViewModel::moveSelection(const QPointF& point)
{
    if (m_dragMode != DragMove || !m_selecting)
        return;
    const QPointF delta = point - m_dragStart;
    m_dragStart = point;
    for (QPointF& p : m_current.polygon)
        p = constrainToImage(p + delta);
    emit selectionChanged();
}

void SelectionViewModel::endCornerDrag()
{
    if (m_activeCorner < 0)
        return;
    normalizePolygon();
    m_activeCorner = -1;
    m_activeEdge = -1;
    m_selecting = false;
    m_dragMode = DragNone;
    emit activeCornerChanged();
    emit selectionCompleted(m_current);
}

void SelectionViewModel::endEdgeDrag()
{
    if (m_activeEdge < 0)
        return;
    normalizePolygon();
    m_activeCorner = -1;
    m_activeEdge = -1;
    m_selecting = false;
    m_dragMode = DragNone;
    emit selectionCompleted(m_current);
}

void SelectionViewModel::endMove()
{
    if (m_dragMode != DragMove)
        return;
    m_dragMode = DragNone;
    m_selecting = false;
    emit dragModeChanged();
    emit selectionCompleted(m_current);
}

void SelectionViewModel::normalizePolygon()
{
    QPolygonF& poly = m_current.polygon;
    if (poly.size() != 4)
        return;
    QPointF c(0, 0);
    for (const QPointF& p : poly)
        c += p;
    c *= 0.25;
    std::vector<std::pair<double, QPointF>> sorted;
    for (const QPointF& p : poly)
        sorted.emplace_back(std::atan2(p.y() - c.y(), p.x() - c.x()), p);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Ascending angle runs clockwise on screen (y down); start at the corner
    // nearest the upper-left direction.
    int start = 0;
    double best = 0.0;
    for (int k = 0; k < 4; ++k) {
        double d = std::abs(sorted[k].first + 3.0 * M_PI / 4.0);
        if (d > M_PI)
            d = 2.0 * M_PI - d;
        if (k == 0 || d < best) {
            best = d;
            start = k;
        }
    }
    for (int k = 0; k < 4; ++k)
        poly[k] = sorted[(start + k) % 4].second;
}

void SelectionViewModel::beginSelection(const QPointF& point)
{
    if (m_current.type == SelectionRegion::None)
        return;
    const QPointF q = constrainToImage(point);
    m_dragStart = q;
    m_selecting = true;
    if (m_current.type == SelectionRegion::Polygon) {
        if (m_current.polygon.size() < 4) {
            m_current.polygon.append(q);
            if (m_current.polygon.size() == 4) {
                normalizePolygon();
                emit selectionCompleted(m_current);
            }
        }
    } else {
        m_current.polygon = QPolygonF({q, q, q, q});
    }
    emit selectionChanged();
}

void SelectionViewModel::updateSelection(const QPointF& point)
{
    if (!m_selecting || m_current.type != SelectionRegion::Rectangle || m_current.polygon.size() != 4)
        return;
    const QPointF q = constrainToImage(point);
    const QRectF r = QRectF(m_dragStart, q).normalized();
    m_current.polygon = QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
    emit selectionChanged();
}

void SelectionViewModel::endSelection(const QPointF& point)
{
    if (!m_selecting)
        return;
    updateSelection(point);
    m_selecting = false;
    if (m_current.type == SelectionRegion::Rectangle && m_current.polygon.size() >= 3) {
        const QRectF bounds = m_current.polygon.boundingRect();
        if (bounds.width() > 10 && bounds.height() > 10) {
            emit selectionCompleted(m_current);
        } else {
            m_current.polygon.clear();
            emit selectionChanged();
        }
    }
}

void SelectionViewModel::resetDragState()
{
    m_activeCorner = -1;
    m_activeEdge = -1;
    m_selecting = false;
    m_dragMode = DragNone;
}

void SelectionViewModel::setSelectionType(SelectionRegion::Type type)
{
    if (type == m_current.type)
        return;
    m_current.polygon.clear();
    m_current.type = type;
    m_activeCorner = -1;
    emit selectionTypeChanged();
    emit selectionChanged();
}

void SelectionViewModel::clearSelection()
{
    m_current.polygon.clear();
    resetDragState();
    emit selectionChanged();
    emit activeCornerChanged();
}

void SelectionViewModel::createCenteredSelection(SelectionRegion::Type type, const QSize& imageSize)
{
    if (type == SelectionRegion::None || imageSize.width() <= 0 || imageSize.height() <= 0)
        return;
    const double w = imageSize.width();
    const double h = imageSize.height();
    const double x0 = 0.1 * w;
    const double y0 = 0.1 * h;
    const double x1 = x0 + 0.8 * w;
    const double y1 = y0 + 0.8 * h;
    m_current.type = type;
    m_current.polygon = QPolygonF({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)});
    resetDragState();
    emit selectionChanged();
}

void SelectionViewModel::createDefaultRectangle(const QPointF& center, double width, double height)
{
    if (m_current.type != SelectionRegion::Rectangle)
        return;
    const double hw = width / 2.0;
    const double hh = height / 2.0;
    m_current.polygon = QPolygonF({QPointF(center.x() - hw, center.y() - hh), QPointF(center.x() + hw, center.y() - hh),
                                   QPointF(center.x() + hw, center.y() + hh), QPointF(center.x() - hw, center.y() + hh)});
    resetDragState();
    emit selectionChanged();
    emit activeCornerChanged();
}

void SelectionViewModel::setSelection(const SelectionRegion& region)
{
    m_current = region;
    resetDragState();
    emit selectionChanged();
}

void SelectionViewModel::setImageSize(const QSize& size)
{
    m_imageSize = size;
}
