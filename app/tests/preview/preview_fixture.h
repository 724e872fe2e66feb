#pragma once

#include "views/shared/SharedPreviewWidget.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QResizeEvent>

namespace previewtest {

// Never-shown widgets get no resize events from resize(); deliver one.
inline void resizeWidget(QWidget& widget, const QSize& size)
{
    const QSize old = widget.size();
    widget.resize(size);
    QResizeEvent event(size, old);
    QCoreApplication::sendEvent(&widget, &event);
}

// A camera-like frame: a lit desk with a page on it, in the camera's
// B, G, R, A byte order.
inline QImage cameraFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient desk(0, 0, width, height);
    desk.setColorAt(0, QColor(92, 70, 52));
    desk.setColorAt(1, QColor(60, 44, 30));
    p.fillRect(image.rect(), desk);
    p.setBrush(QColor(236, 232, 222));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(width * 0.22, height * 0.12), QPointF(width * 0.78, height * 0.1),
                             QPointF(width * 0.8, height * 0.9), QPointF(width * 0.2, height * 0.88)}));
    return image;
}

inline QImage renderLayers(SharedPreviewWidget& widget)
{
    QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
    target.fill(QColor(128, 128, 128));
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing, true);
    widget.renderOverlays(painter);
    return target;
}

} // namespace previewtest
