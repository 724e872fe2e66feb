#pragma once

#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace testsupport {

// A photographed page on a desk: paper, text lines, uneven light, noise.
inline QImage deskScene(int seed, int w = 640, int h = 480)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient light(0, 0, w, h);
    light.setColorAt(0, QColor(120, 96, 70));
    light.setColorAt(1, QColor(70, 55, 40));
    p.fillRect(image.rect(), light);
    QPolygonF page;
    page << QPointF(w * 0.2, h * 0.12) << QPointF(w * 0.8, h * 0.1) << QPointF(w * 0.83, h * 0.9)
         << QPointF(w * 0.18, h * 0.88);
    p.setBrush(QColor(236, 232, 220));
    p.setPen(Qt::NoPen);
    p.drawPolygon(page);
    p.setPen(QColor(40, 40, 45));
    QFont font;
    font.setPixelSize(h / 40);
    p.setFont(font);
    for (int line = 0; line < 20; ++line)
        p.drawText(QPointF(w * 0.24, h * 0.18 + line * h * 0.034), QStringLiteral("Lorem ipsum dolor sit amet %1").arg(line));
    p.end();
    QRandomGenerator rng{quint32(seed)};
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(7)) - 3;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

} // namespace testsupport
