#include "views/modules/photo/PhotoOverlay.h"

#include "views/modules/CaptureOverlayPainting.h"

#include <QPainter>
#include <QPen>
#include <QTimer>

PhotoOverlay::PhotoOverlay(QWidget* parent) : BaseOverlayWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_flashTimer = new QTimer(this);
    m_flashTimer->setSingleShot(true);
    m_flashTimer->setInterval(100);
    connect(m_flashTimer, &QTimer::timeout, this, [this] {
        m_flash = false;
        update();
    });
}

void PhotoOverlay::setGuideLinesVisible(bool visible)
{
    if (visible == m_guideLinesVisible)
        return;
    m_guideLinesVisible = visible;
    update();
}

void PhotoOverlay::showCountdown(int seconds)
{
    m_countdown = seconds;
    update();
}

void PhotoOverlay::showCaptureAnimation()
{
    m_countdown = 0;
    m_flash = true;
    m_flashTimer->start();
    update();
}

void PhotoOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_flash)
        drawCaptureFlash(painter);
    if (m_guideLinesVisible)
        drawGuideLines(painter);
    if (m_countdown > 0)
        drawCountdown(painter);
}

void PhotoOverlay::drawGuideLines(QPainter& painter)
{
    const int w = width();
    const int h = height();
    painter.setPen(QPen(QColor(255, 255, 255, 100), 1, Qt::DashLine));
    painter.drawLine(w / 3, 0, w / 3, h);
    painter.drawLine(2 * w / 3, 0, 2 * w / 3, h);
    painter.drawLine(0, h / 3, w, h / 3);
    painter.drawLine(0, 2 * h / 3, w, 2 * h / 3);
    const int cx = w / 2;
    const int cy = h / 2;
    painter.setPen(QPen(QColor(255, 255, 255, 150), 1, Qt::SolidLine));
    painter.drawLine(cx - 20, cy, cx + 20, cy);
    painter.drawLine(cx, cy - 20, cx, cy + 20);
}

void PhotoOverlay::drawCountdown(QPainter& painter)
{
    overlaypaint::drawCountdown(painter, size(), m_countdown, true);
}

void PhotoOverlay::drawCaptureFlash(QPainter& painter)
{
    painter.fillRect(rect(), QColor(255, 255, 255, 200));
}
