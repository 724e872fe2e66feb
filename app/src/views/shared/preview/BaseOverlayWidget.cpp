#include "views/shared/preview/BaseOverlayWidget.h"

#include "views/shared/preview/SharedPreviewWidget.h"

#include <QPainter>

BaseOverlayWidget::BaseOverlayWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setAttribute(Qt::WA_TranslucentBackground, true);
}

BaseOverlayWidget::BaseOverlayWidget(SharedPreviewWidget* preview, QWidget* parent)
    : BaseOverlayWidget(parent)
{
    setPreviewWidget(preview);
}

BaseOverlayWidget::~BaseOverlayWidget() = default;

void BaseOverlayWidget::setPreviewWidget(SharedPreviewWidget* preview)
{
    if (preview == m_previewWidget)
        return;
    if (m_previewWidget)
        disconnect(m_previewWidget, nullptr, this, nullptr);
    m_previewWidget = preview;
    if (preview) {
        connect(preview, &SharedPreviewWidget::transformChanged, this, qOverload<>(&QWidget::update));
        connect(preview, &QObject::destroyed, this, [this]() { m_previewWidget = nullptr; });
    }
    update();
}

QPointF BaseOverlayWidget::imageToWidget(const QPointF& point) const
{
    return m_previewWidget ? m_previewWidget->imageTransform().map(point) : point;
}

QRectF BaseOverlayWidget::imageToWidget(const QRectF& rect) const
{
    return m_previewWidget ? m_previewWidget->imageTransform().mapRect(rect) : rect;
}

QPointF BaseOverlayWidget::widgetToImage(const QPointF& point) const
{
    if (!m_previewWidget)
        return point;
    bool invertible = false;
    const QTransform inverse = m_previewWidget->imageTransform().inverted(&invertible);
    return invertible ? inverse.map(point) : point;
}

void BaseOverlayWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintOverlay(painter);
}

void BaseOverlayWidget::paintOverlay(QPainter&)
{
}
