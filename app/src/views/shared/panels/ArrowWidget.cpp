#include "views/shared/panels/ArrowWidget.h"

#include "app/ThemeManager.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

ArrowWidget::ArrowWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(360, 200);
}

void ArrowWidget::setCenterWidget(QWidget* widget)
{
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->addWidget(widget);
    widget->setFixedWidth(width() - 30);
    widget->setFixedHeight(height() - m_triangleHeight - 30);
    layout->setContentsMargins(15, m_triangleHeight + 15, 15, 15);
}

void ArrowWidget::setArrowPos(int position)
{
    m_arrowPos = position;
    update();
}

void ArrowWidget::setStartPos(int start)
{
    m_startPos = start;
    update();
}

void ArrowWidget::setTriangleInfo(int width, int height)
{
    m_triangleWidth = width;
    m_triangleHeight = height;
}

QPainterPath ArrowWidget::bubblePath() const
{
    const int w = width();
    const int h = height();
    const int s = m_startPos;
    const int tw = m_triangleWidth;
    const int th = m_triangleHeight;
    QPainterPath path;
    path.addRoundedRect(QRectF(15, th + 15, w - 30, h - th - 30), 8, 8);

    QPolygonF triangle;
    switch (m_arrowPos) {
    case 1: triangle << QPointF(s, th + 15) << QPointF(s + tw / 2, 15) << QPointF(s + tw, th + 15); break;
    case 2: triangle << QPointF(w - 15, s) << QPointF(w - 15 + th, s + tw / 2) << QPointF(w - 15, s + tw); break;
    case 3: triangle << QPointF(s, h - 15) << QPointF(s + tw / 2, h - 15 + th) << QPointF(s + tw, h - 15); break;
    case 4: triangle << QPointF(15, s) << QPointF(15 - th, s + tw / 2) << QPointF(15, s + tw); break;
    default: break;
    }
    if (!triangle.isEmpty())
        path.addPolygon(triangle);
    return path;
}

void ArrowWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::bgCard());
    QPainterPath path = bubblePath();
    path.setFillRule(Qt::WindingFill);
    painter.drawPath(path);
}
