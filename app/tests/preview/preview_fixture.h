#pragma once

#include "support/desk_scene.h"
#include "views/shared/preview/SharedPreviewWidget.h"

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

// A camera-like frame: a photographed page on a desk, in the camera's
// B, G, R, A byte order.
inline QImage cameraFrame(int width, int height)
{
    return testsupport::deskScene(width ^ height, width, height);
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
