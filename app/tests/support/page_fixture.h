#pragma once

// Camera-like captures of printed pages for tests and benchmarks: text set
// in a real font on paper, slightly turned, lit unevenly on a textured desk,
// with sensor noise and a JPEG round trip, as the camera path delivers them.

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>
#include <QTransform>

#include <algorithm>

namespace testsupport {

struct PageFixtureOptions {
    QSize size{2480, 1754};
    QString fontFamily = QStringLiteral("DejaVu Sans");
    int pixelSize = 64;
    double turnDegrees = 1.2;
    double paperFraction = 0.92; // of the frame's width and height
    int noise = 6;
    int jpegQuality = 88;
    quint32 seed = 7;
};

inline QImage renderCapturedPage(const QStringList& lines, const PageFixtureOptions& o = {})
{
    QImage page(o.size, QImage::Format_RGB32);
    // Textured desk first; the page covers most of the frame.
    QRandomGenerator rng(o.seed);
    page.fill(QColor(120, 98, 74));
    {
        QPainter desk(&page);
        for (int i = 0; i < 400; ++i) {
            const int y = rng.bounded(o.size.height());
            desk.setPen(QColor(100 + rng.bounded(40), 80 + rng.bounded(30), 60 + rng.bounded(20)));
            desk.drawLine(0, y, o.size.width(), y + rng.bounded(-20, 20));
        }
    }
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double margin = (1.0 - o.paperFraction) / 2;
    const QRectF paper(o.size.width() * margin, o.size.height() * margin, o.size.width() * o.paperFraction,
                       o.size.height() * o.paperFraction);
    QTransform turn;
    turn.translate(paper.center().x(), paper.center().y());
    turn.rotate(o.turnDegrees);
    turn.translate(-paper.center().x(), -paper.center().y());
    p.setTransform(turn);
    p.fillRect(paper, QColor(246, 244, 236));
    QFont font(o.fontFamily);
    font.setPixelSize(o.pixelSize);
    p.setFont(font);
    p.setPen(QColor(24, 22, 28));
    qreal y = paper.top() + o.pixelSize * 2.0;
    for (const QString& line : lines) {
        p.drawText(QPointF(paper.left() + o.pixelSize * 1.5, y), line);
        y += o.pixelSize * 1.6;
    }
    p.resetTransform();
    // Light falls off towards one corner, as under a desk lamp.
    QLinearGradient light(0, 0, o.size.width(), o.size.height());
    light.setColorAt(0, QColor(255, 255, 255, 0));
    light.setColorAt(1, QColor(0, 0, 0, 60));
    p.fillRect(page.rect(), light);
    p.end();

    for (int yy = 0; yy < page.height(); ++yy) {
        QRgb* row = reinterpret_cast<QRgb*>(page.scanLine(yy));
        for (int x = 0; x < page.width(); ++x) {
            const int n = o.noise ? rng.bounded(-o.noise, o.noise + 1) : 0;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + n, 0, 255), std::clamp(qGreen(c) + n, 0, 255),
                          std::clamp(qBlue(c) + n, 0, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, "JPEG", o.jpegQuality);
    QImage decoded;
    decoded.loadFromData(jpeg, "JPEG");
    return decoded.convertToFormat(QImage::Format_RGB32);
}

} // namespace testsupport
