#include "views/modules/document/DocumentOverlay.h"

#include "viewmodels/modules/DocumentViewModel.h"
#include "views/modules/CaptureOverlayPainting.h"

#include <QPainter>

DocumentOverlay::DocumentOverlay(QWidget* parent) : BaseOverlayWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DocumentOverlay::bindViewModel(DocumentViewModel* viewModel)
{
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
}

void DocumentOverlay::clearDetection()
{
    // The overlay keeps no detection of its own.
}

void DocumentOverlay::showCountdown(int seconds)
{
    m_countdown = seconds;
    update();
}

void DocumentOverlay::paintEvent(QPaintEvent*)
{
    if (m_countdown <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawCountdown(painter);
}

void DocumentOverlay::drawCountdown(QPainter& painter)
{
    overlaypaint::drawCountdown(painter, size(), m_countdown, false);
}
