#include "views/shared/preview/AutoCropOverlay.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
bool usableContour(const QPolygonF& contour)
{
    const int n = int(contour.size());
    if (n < 3)
        return false;
    double twiceArea = 0.0;
    for (int i = 0; i < n; ++i) {
        const QPointF& a = contour[i];
        const QPointF& b = contour[(i + 1) % n];
        if (!std::isfinite(a.x()) || !std::isfinite(a.y()))
            return false;
        twiceArea += a.x() * b.y() - a.y() * b.x();
    }
    // Below half a square pixel the outline is a line or a point.
    return std::abs(twiceArea) >= 1.0;
}
} // namespace

void AutoCropOverlay::setContours(const QList<QPolygonF>& contours, const QSize& imageSize, bool numbered)
{
    m_contours.clear();
    m_imageRectPath = QPainterPath();
    m_outsidePath = QPainterPath();
    m_unionPath = QPainterPath();
    m_numbered = numbered;
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return;
    for (const QPolygonF& contour : contours) {
        if (!usableContour(contour))
            continue;
        QPainterPath path;
        path.addPolygon(contour);
        path.closeSubpath();
        m_unionPath = m_unionPath.isEmpty() ? path : m_unionPath.united(path);
        m_contours.append(contour);
    }
    if (m_contours.isEmpty())
        return;
    m_imageRectPath.addRect(QRectF(0, 0, imageSize.width(), imageSize.height()));
    m_outsidePath = m_imageRectPath.subtracted(m_unionPath);
}

void AutoCropOverlay::paint(QPainter& painter, const QTransform& transform, const QRectF& target,
                            const QColor& accent) const
{
    if (m_contours.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setClipPath(transform.map(m_imageRectPath), Qt::IntersectClip);

    QColor dim(Qt::black);
    dim.setAlpha(85);
    painter.fillPath(transform.map(m_outsidePath), dim);

    if (accent.isValid()) {
        painter.setPen(QPen(accent, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        for (const QPolygonF& contour : m_contours)
            painter.drawPolygon(transform.map(contour), Qt::OddEvenFill);

        if (m_numbered) {
            QFont font = painter.font();
            font.setPixelSize(12);
            painter.setFont(font);
            const QFontMetrics metrics(font);
            for (int i = 0; i < m_contours.size(); ++i) {
                const QPolygonF mapped = transform.map(m_contours[i]);
                QPointF anchor = mapped.first();
                for (const QPointF& p : mapped) {
                    if (p.x() + p.y() < anchor.x() + anchor.y())
                        anchor = p;
                }
                const QString label = QString::number(i + 1);
                const QSizeF badge(std::max(metrics.horizontalAdvance(label), 10) + 12,
                                   std::max(metrics.height(), 16) + 6);
                // Six pixels right of and below the anchor, but never outside
                // the target rectangle.
                const QPointF lowest = target.topLeft();
                const QPointF highest(std::max(target.left() + target.width() - badge.width(), target.left()),
                                      std::max(target.top() + target.height() - badge.height(), target.top()));
                const QPointF topLeft(std::max(std::min(anchor.x() + 6, highest.x()), lowest.x()),
                                      std::max(std::min(anchor.y() + 6, highest.y()), lowest.y()));
                const QRectF badgeRect(topLeft, badge);
                painter.setPen(Qt::NoPen);
                painter.setBrush(accent);
                painter.drawRoundedRect(badgeRect, 3.0, 3.0, Qt::AbsoluteSize);
                painter.setPen(Qt::white);
                painter.drawText(badgeRect, Qt::AlignCenter, label);
            }
        }
    }
    painter.restore();
}
