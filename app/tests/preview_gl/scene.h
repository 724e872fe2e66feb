#pragma once

#include <QFont>
#include <QImage>
#include <QOpenGLContext>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QRadialGradient>
#include <QRandomGenerator>

namespace gltest {

// Whether this platform gives OpenGL contexts at all (xcb with GLX does).
inline bool glAvailable()
{
    QOpenGLContext probe;
    return probe.create();
}

// Two documents photographed on a wooden desk under a lamp: tilted pages with
// text, a light fall-off, sensor noise. The page corners are returned so the
// tests can outline them as detections.
struct DeskFrame {
    QImage image;
    QPolygonF left;
    QPolygonF right;
};

inline DeskFrame deskFrame(int w, int h, quint32 seed = 7)
{
    DeskFrame f;
    f.image = QImage(w, h, QImage::Format_RGB32);
    QPainter p(&f.image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient wood(0, 0, w, h * 0.3);
    wood.setColorAt(0, QColor(128, 92, 60));
    wood.setColorAt(1, QColor(96, 66, 42));
    p.fillRect(f.image.rect(), wood);
    p.setPen(QPen(QColor(80, 54, 34, 90), std::max(1, h / 300)));
    for (int y = h / 40; y < h; y += h / 18)
        p.drawLine(QPointF(0, y), QPointF(w, y + h * 0.02));

    f.left = QPolygonF({QPointF(w * 0.08, h * 0.14), QPointF(w * 0.46, h * 0.10), QPointF(w * 0.48, h * 0.88),
                        QPointF(w * 0.10, h * 0.92)});
    f.right = QPolygonF({QPointF(w * 0.54, h * 0.12), QPointF(w * 0.90, h * 0.16), QPointF(w * 0.88, h * 0.90),
                         QPointF(w * 0.53, h * 0.86)});
    QFont font;
    font.setPixelSize(std::max(6, h / 70));
    p.setFont(font);
    for (const QPolygonF* page : {&f.left, &f.right}) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 60));
        p.drawPolygon(page->translated(w * 0.006, h * 0.01));
        p.setBrush(QColor(238, 234, 224));
        p.drawPolygon(*page);
        p.save();
        const QPointF origin = (*page)[0];
        const QPointF across = (*page)[1] - origin;
        p.translate(origin);
        p.rotate(qRadiansToDegrees(std::atan2(across.y(), across.x())));
        p.setPen(QColor(48, 48, 56));
        const double width = std::hypot(across.x(), across.y());
        for (int line = 0; line < 26; ++line) {
            const double y = h * 0.06 + line * h * 0.028;
            p.drawText(QRectF(width * 0.08, y, width * 0.84, h * 0.03), Qt::AlignLeft,
                       QStringLiteral("第%1行 The quick brown fox jumps over the lazy dog").arg(line + 1));
        }
        p.restore();
    }
    QRadialGradient lamp(QPointF(w * 0.35, h * 0.25), w * 0.9);
    lamp.setColorAt(0, QColor(255, 250, 235, 0));
    lamp.setColorAt(1, QColor(0, 0, 0, 110));
    p.fillRect(f.image.rect(), lamp);
    p.end();
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(f.image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = int(rng.bounded(9)) - 4;
            const QRgb c = row[x];
            row[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
    return f;
}

} // namespace gltest
