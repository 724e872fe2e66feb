#pragma once

#include "views/shared/preview/AutoCropOverlay.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <memory>

class BaseViewModel;
class QLabel;
class QOpenGLShaderProgram;
class QOpenGLTexture;
class QVariantAnimation;
class SelectionViewModel;
class SharedCameraViewModel;

// The single live-preview surface: the latest camera frame drawn as one
// OpenGL texture through an image-to-widget transform (fit, zoom about a
// point, pan, rotation), with the overlay layers painted on top (detections,
// the crop selection with its handles, the scan sweep and status).
// Detections, the selection and the sweep live in image coordinates and are
// mapped only when painted.
class SharedPreviewWidget : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    explicit SharedPreviewWidget(QWidget* parent = nullptr);
    ~SharedPreviewWidget() override;

    // Frames, zoom and pan.
    void clearFrame();
    void setZoom(float zoom);
    void zoomIn(float step);
    void zoomOut(float step);
    void fitToWindow();
    void setZoomAt(float zoom, const QPointF& widgetPos);
    void resetPan();
    void panBy(const QPointF& delta);
    bool canPan() const;
    QPointF maximumPanOffset() const;
    void setRotation(float degrees);
    const QTransform& imageTransform() const { return m_imageTransform; }
    double aspectRatio() const;

    float zoom() const { return m_zoom; }
    float minZoom() const { return m_minZoom; }
    float maxZoom() const { return m_maxZoom; }
    float rotation() const { return m_rotation; }
    QPointF panOffset() const { return m_panOffset; }
    QRectF displayRect() const { return m_displayRect; }
    bool isPanning() const { return m_panning; }
    const QImage& frame() const { return m_frame; }
    bool hasTexture() const { return m_texture != nullptr; }

    // Layers and the crop selection.
    void setDetectionContour(const QPolygonF& quad, bool visible);
    void setDetectionContours(const QList<QPolygonF>& contours);
    void clearDetectionContour();
    void clearDetectionContours();
    void bindSelectionViewModel(SelectionViewModel* viewModel);
    void clearSelectionContour();
    void setSelectionEnabled(bool enabled);
    void setScanControlsLocked(bool locked);
    void bindScanFeedback(BaseViewModel* viewModel, std::function<QPainterPath()> regionFunction);
    void startScanSweep(const QPainterPath& region);

    bool isDetectionVisible() const { return m_detectionVisible; }
    const AutoCropOverlay& detectionOverlay() const { return m_autoCropOverlay; }
    QPolygonF selectionPolygon() const { return m_selectionPolygon; }
    bool isSelectionEnabled() const { return m_selectionEnabled; }
    bool isScanControlsLocked() const { return m_scanControlsLocked; }
    bool isSweeping() const;
    QPainterPath scanSweepRegion() const { return m_scanSweepRegion; }
    QLabel* scanStatusLabel() const { return m_scanStatusLabel; }
    int activeCorner() const { return m_activeCorner; }
    int activeEdge() const { return m_activeEdge; }
    double hitRadius() const;

    // The layers drawn over the frame quad; paintGL calls it with a painter
    // on the widget, and it draws equally well into any other paint device of
    // the widget's size.
    void renderOverlays(QPainter& painter);

public slots:
    void onFrameReceived(const QImage& image);
    void onSelectionChanged();

signals:
    void frameUpdated();
    void clicked(const QPointF& imagePos);
    void aspectRatioChanged(double ratio);
    void zoomChanged(float zoom, int percent);
    void minZoomChanged(float minZoom);
    void transformChanged(const QTransform& transform);
    void selectionCompleted(const QPolygonF& polygon);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void calculateTransform();
    QTransform buildImageTransform(double zoom, const QPointF& pan) const;
    QPointF widgetToImage(const QPointF& widgetPos) const;
    QPointF imageToWidget(const QPointF& imagePos) const;
    bool isImagePointInside(const QPointF& imagePos) const;
    void updateTexture(const QImage& image);
    void destroyTexture();
    void beginPan(const QPointF& widgetPos, Qt::MouseButton button);
    void updatePan(const QPointF& widgetPos);
    void endPan();
    void setIdleCursorShape();
    QRectF rotatedFrameRect() const;
    void createScanFeedbackWidgets();

    void renderScanSweep(QPainter& painter);
    void renderDetectionLayer(QPainter& painter);
    void renderSelectionLayer(QPainter& painter);
    void drawPolygon(QPainter& painter, const QPolygonF& polygon, const QColor& color, bool handles);
    void updateDetectionOverlay();
    void updateScanStatus();
    void updateIdleCursor(const QPointF& widgetPos);
    static Qt::CursorShape mapCursorType(int code);
    void endSelectionInteraction();
    bool selectionEditingActive() const;

    SharedCameraViewModel* m_cameraViewModel = nullptr;
    // Owned by the module manager, which the program may delete before the window.
    QPointer<SelectionViewModel> m_selectionViewModel;
    QPointer<BaseViewModel> m_scanFeedbackViewModel;
    QLabel* m_scanStatusLabel = nullptr;
    QVariantAnimation* m_scanSweepAnimation = nullptr;
    QPainterPath m_scanSweepRegion;
    QOpenGLShaderProgram* m_shaderProgram = nullptr;
    std::unique_ptr<QOpenGLTexture> m_texture;
    GLuint m_vertexBuffer = 0;
    QImage m_frame;
    QRectF m_displayRect;
    QTransform m_imageTransform;
    float m_rotation = 0.0f;
    float m_zoom = 1.0f;
    float m_minZoom = 1.0f;
    float m_maxZoom = 5.0f;
    QPointF m_panOffset;
    QPointF m_panStartOffset;
    QPointF m_panStartPos;
    bool m_panning = false;
    Qt::MouseButton m_panButton = Qt::NoButton;
    double m_lastAspectRatio = 16.0 / 9.0;
    QPolygonF m_detectionQuad;
    QList<QPolygonF> m_detectionContours;
    bool m_detectionVisible = false;
    QColor m_detectionColor{0, 100, 0};
    AutoCropOverlay m_autoCropOverlay;
    QPolygonF m_selectionPolygon;
    QColor m_selectionColor;
    bool m_selectionEnabled = false;
    bool m_scanControlsLocked = false;
    int m_activeCorner = -1;
    int m_activeEdge = -1;
    double m_handleRadius = 15.0;
};
