#include "views/modules/CaptureOverlayPainting.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace overlaypaint {

void drawCountdown(QPainter& painter, QSize size, int seconds, bool shadow)
{
    const int w = size.width();
    const int h = size.height();
    painter.fillRect(QRect(0, 0, w, h), QColor(0, 0, 0, 100));
    QFont font = painter.font();
    font.setPixelSize(120);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const QString text = QString::number(seconds);
    const QRect bounds = QFontMetrics(font).boundingRect(text);
    const QPoint baseline((w - bounds.width()) / 2, (h + bounds.height()) / 2);
    if (shadow) {
        painter.setPen(QColor(0, 0, 0, 100));
        painter.drawText(baseline + QPoint(3, 3), text);
    }
    painter.setPen(Qt::white);
    painter.drawText(baseline, text);
}

} // namespace overlaypaint
