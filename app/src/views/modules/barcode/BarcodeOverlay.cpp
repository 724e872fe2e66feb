#include "views/modules/barcode/BarcodeOverlay.h"

#include "app/ThemeManager.h"
#include "viewmodels/modules/BarcodeViewModel.h"
#include "views/modules/CaptureOverlayPainting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

BarcodeOverlay::BarcodeOverlay(QWidget* parent) : BaseOverlayWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BarcodeOverlay::bindViewModel(BarcodeViewModel* viewModel)
{
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (viewModel)
        connect(viewModel, &BarcodeViewModel::barcodeRecognized, this, &BarcodeOverlay::setBarcodeResults);
}

void BarcodeOverlay::setBarcodeResults(const QList<BarcodeResult>& results)
{
    m_results = results;
    update();
}

void BarcodeOverlay::clearResults()
{
    m_results.clear();
    update();
}

void BarcodeOverlay::showCountdown(int seconds)
{
    m_countdown = seconds;
    update();
}

void BarcodeOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBarcodeResults(painter);
    if (m_countdown > 0)
        drawCountdown(painter);
}

void BarcodeOverlay::drawBarcodeResults(QPainter& painter)
{
    const QColor success = Theme::success();
    QFont labelFont = painter.font();
    labelFont.setPixelSize(12);
    labelFont.setWeight(QFont::Bold);
    const QFontMetrics metrics(labelFont);
    for (const BarcodeResult& result : m_results) {
        const QRect& b = result.bounds;
        if (b.right() < b.left() || b.bottom() < b.top())
            continue;
        const QRectF box = imageToWidget(QRectF(b.left(), b.top(), b.right() - b.left() + 1, b.bottom() - b.top() + 1));
        painter.setPen(QPen(success, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);

        painter.setFont(labelFont);
        const QRect text = metrics.boundingRect(result.format);
        QRect label(0, 0, text.width() + 10, text.height() + 4);
        // Above the box, even when that leaves the visible area.
        label.moveBottomLeft(QPoint(qRound(box.left()), qRound(box.top()) - 6));
        painter.fillRect(label, success);
        painter.setPen(Qt::white);
        painter.drawText(label, Qt::AlignCenter, result.format);
    }
}

void BarcodeOverlay::drawCountdown(QPainter& painter)
{
    overlaypaint::drawCountdown(painter, size(), m_countdown, false);
}
