#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QPainter;
class SharedPreviewWidget;

// Base of the module overlays laid over the live preview: follows the
// preview's image-to-widget transform, repaints when it changes and maps
// between image and widget coordinates through it.
class BaseOverlayWidget : public QWidget {
    Q_OBJECT
public:
    explicit BaseOverlayWidget(QWidget* parent = nullptr);
    BaseOverlayWidget(SharedPreviewWidget* preview, QWidget* parent);
    ~BaseOverlayWidget() override;

    void setPreviewWidget(SharedPreviewWidget* preview);
    SharedPreviewWidget* previewWidget() const { return m_previewWidget; }

    QPointF imageToWidget(const QPointF& point) const;
    QRectF imageToWidget(const QRectF& rect) const;
    QPointF widgetToImage(const QPointF& point) const;

signals:
    void overlayAction(const QString& action);

protected:
    void paintEvent(QPaintEvent* event) override;
    virtual void paintOverlay(QPainter& painter);

private:
    SharedPreviewWidget* m_previewWidget = nullptr;
};
