// Frames, texture, transform, zoom and pan of the live preview. The layers
// and the mouse routing live in SharedPreviewWidgetLayers.cpp.
#include "views/shared/preview/SharedPreviewWidget.h"

#include "app/ThemeManager.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

#include <QDebug>
#include <QFocusEvent>
#include <QLabel>
#include <QOpenGLContext>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_UNPACK_ROW_LENGTH
#define GL_UNPACK_ROW_LENGTH 0x0CF2
#endif

namespace {
// Written as the shaders' literal sources: GLSL 1.20 runs on every desktop
// context, core profiles excepted, and Qt's default format asks for none.
const char* const kVertexShader =
    "\n        #version 120\n        attribute vec2 position;\n        attribute vec2 texCoord;\n"
    "        varying vec2 v_texCoord;\n        void main() {\n            gl_Position = vec4(position, 0.0, 1.0);\n"
    "            v_texCoord = texCoord;\n        }\n    ";
const char* const kFragmentShader =
    "\n        #version 120\n        varying vec2 v_texCoord;\n        uniform sampler2D tex;\n"
    "        void main() {\n            gl_FragColor = texture2D(tex, v_texCoord);\n        }\n    ";

bool rectCoordinateEqual(double a, double b)
{
    if (a == 0.0 || b == 0.0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) <= 1e-12 * std::min(std::abs(a), std::abs(b));
}

bool rectEqual(const QRectF& a, const QRectF& b)
{
    return rectCoordinateEqual(a.x(), b.x()) && rectCoordinateEqual(a.y(), b.y())
        && rectCoordinateEqual(a.width(), b.width()) && rectCoordinateEqual(a.height(), b.height());
}

int percentOf(float zoom)
{
    return int(100.0f * zoom);
}

// The camera delivers B, G, R, A bytes in rows of exactly 4 x width; any
// other layout is brought into that byte order before the upload.
bool isBgraLayout(const QImage& image)
{
    const QImage::Format f = image.format();
    const bool bgra = (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied)
        && QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    return bgra && image.bytesPerLine() % 4 == 0;
}
} // namespace

SharedPreviewWidget::SharedPreviewWidget(QWidget* parent)
    : QOpenGLWidget(parent)
{
    QSurfaceFormat fmt = format();
    fmt.setStencilBufferSize(8);
    setFormat(fmt);
    setAttribute(Qt::WA_MouseTracking);
    setFocusPolicy(Qt::StrongFocus);

    m_cameraViewModel = SharedCameraViewModel::instance();
    m_selectionColor = Theme::primary();
    m_selectionColor.setAlpha(200);

    createScanFeedbackWidgets();

    if (m_cameraViewModel)
        connect(m_cameraViewModel, &SharedCameraViewModel::frameReceived, this, &SharedPreviewWidget::onFrameReceived);
}

SharedPreviewWidget::~SharedPreviewWidget()
{
    if (m_scanSweepAnimation)
        m_scanSweepAnimation->stop();
    // GL objects die with their context current, or not at all when it
    // never existed.
    if (context() && context()->isValid()) {
        makeCurrent();
        if (m_vertexBuffer != 0)
            glDeleteBuffers(1, &m_vertexBuffer);
        m_vertexBuffer = 0;
        m_texture.reset();
        delete m_shaderProgram;
        m_shaderProgram = nullptr;
        doneCurrent();
    } else {
        m_texture.reset();
        delete m_shaderProgram;
        m_shaderProgram = nullptr;
    }
}

void SharedPreviewWidget::onFrameReceived(const QImage& image)
{
    if (image.isNull()) {
        clearFrame();
        return;
    }
    const double oldRatio = m_lastAspectRatio;
    const bool sizeChanged = m_frame.isNull() || m_frame.size() != image.size();
    if (sizeChanged && m_scanSweepAnimation)
        m_scanSweepAnimation->stop();

    m_frame = image;
    const double newRatio = aspectRatio();
    if (sizeChanged)
        qDebug() << "[SharedPreviewWidget] Frame size:" << m_frame.size() << "oldRatio:" << oldRatio << "newRatio:" << newRatio;
    if (std::abs(newRatio - oldRatio) > 0.01) {
        m_lastAspectRatio = newRatio;
        qDebug() << "[SharedPreviewWidget] Aspect ratio changed:" << oldRatio << "->" << newRatio;
        emit aspectRatioChanged(newRatio);
    }

    updateTexture(m_frame);

    if (sizeChanged) {
        endPan();
        m_panOffset = QPointF(0, 0);
        // A zoom of 0 makes the computation below snap to the new fit.
        m_zoom = 0.0f;
        m_detectionQuad.clear();
        m_detectionContours.clear();
        m_detectionVisible = !m_detectionQuad.isEmpty();
        updateDetectionOverlay();
        update();
    }
    if (m_selectionViewModel)
        m_selectionViewModel->setImageSize(m_frame.size());
    calculateTransform();
    if (sizeChanged)
        updateScanStatus();
    update();
    emit frameUpdated();
}

void SharedPreviewWidget::clearFrame()
{
    if (m_scanSweepAnimation)
        m_scanSweepAnimation->stop();
    endPan();
    endSelectionInteraction();

    m_panOffset = QPointF(0, 0);
    m_frame = QImage();
    destroyTexture();

    const bool hadTransform = (m_displayRect.width() > 0 && m_displayRect.height() > 0) || !m_imageTransform.isIdentity();
    m_displayRect = QRectF(0, 0, 0, 0);
    m_imageTransform = QTransform();
    if (hadTransform)
        emit transformChanged(m_imageTransform);
    setCursor(Qt::ArrowCursor);

    m_detectionQuad.clear();
    m_detectionContours.clear();
    m_detectionVisible = false;
    updateDetectionOverlay();
    update();
    m_selectionPolygon.clear();
    update();
}

void SharedPreviewWidget::destroyTexture()
{
    if (!m_texture)
        return;
    if (context() && context()->isValid()) {
        makeCurrent();
        m_texture.reset();
        doneCurrent();
    } else {
        m_texture.reset();
    }
}

void SharedPreviewWidget::updateTexture(const QImage& image)
{
    if (image.isNull() || !context() || !context()->isValid())
        return;
    // Other layouts never come from the camera; they are converted here
    // rather than uploaded wrongly.
    const QImage converted = isBgraLayout(image) ? QImage() : image.convertToFormat(QImage::Format_RGB32);
    const QImage& source = converted.isNull() ? image : converted;

    makeCurrent();
    if (!m_texture || m_texture->width() != source.width() || m_texture->height() != source.height()) {
        m_texture.reset();
        m_texture = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
        m_texture->setSize(source.width(), source.height(), 1);
        m_texture->setFormat(QOpenGLTexture::RGBA8_UNorm);
        m_texture->allocateStorage();
        m_texture->setMinificationFilter(QOpenGLTexture::Linear);
        m_texture->setMagnificationFilter(QOpenGLTexture::Linear);
        m_texture->setWrapMode(QOpenGLTexture::ClampToEdge);
    }
    m_texture->bind();
    const int rowPixels = int(source.bytesPerLine() / 4);
    if (rowPixels != source.width())
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowPixels);
    // constBits: the frame stays shared with the camera's ring slot.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, source.width(), source.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                    source.constBits());
    if (rowPixels != source.width())
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    m_texture->release();
    doneCurrent();
}

QRectF SharedPreviewWidget::rotatedFrameRect() const
{
    return QTransform().rotate(m_rotation).mapRect(QRectF(0, 0, m_frame.width(), m_frame.height()));
}

QTransform SharedPreviewWidget::buildImageTransform(double zoom, const QPointF& pan) const
{
    const double W = m_frame.width();
    const double H = m_frame.height();
    return QTransform::fromTranslate(-W / 2.0, -H / 2.0) * QTransform::fromScale(zoom, zoom)
        * QTransform().rotate(m_rotation)
        * QTransform::fromTranslate(width() / 2.0 + pan.x(), height() / 2.0 + pan.y());
}

void SharedPreviewWidget::calculateTransform()
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF R = rotatedFrameRect();
    const double ww = width();
    const double wh = height();
    float fit = 1.0f;
    if (!(R.width() <= ww && R.height() <= wh))
        fit = std::min(float(ww / R.width()), float(wh / R.height()));

    const float zoomBefore = m_zoom;
    bool followFit = false;
    if (!qFuzzyCompare(fit, m_minZoom)) {
        followFit = qFuzzyCompare(m_zoom, m_minZoom);
        m_minZoom = fit;
        emit minZoomChanged(m_minZoom);
    }
    if (m_minZoom > m_zoom || followFit) {
        m_zoom = m_minZoom;
        m_panOffset = QPointF(0, 0);
    } else if (m_zoom > m_maxZoom) {
        m_zoom = m_maxZoom;
    }
    if (!qFuzzyCompare(m_zoom, zoomBefore))
        emit zoomChanged(m_zoom, percentOf(m_zoom));

    const QPointF m = maximumPanOffset();
    m_panOffset.setX(std::clamp(m_panOffset.x(), -m.x(), m.x()));
    m_panOffset.setY(std::clamp(m_panOffset.y(), -m.y(), m.y()));

    const QTransform T = buildImageTransform(m_zoom, m_panOffset);
    const QRectF rect = T.mapRect(QRectF(0, 0, m_frame.width(), m_frame.height()));
    const bool changed = T != m_imageTransform || !rectEqual(rect, m_displayRect);
    m_imageTransform = T;
    m_displayRect = rect;
    if (changed)
        emit transformChanged(T);
}

QPointF SharedPreviewWidget::maximumPanOffset() const
{
    if (m_frame.isNull() || width() <= 0 || height() <= 0)
        return QPointF(0, 0);
    const QRectF R = rotatedFrameRect();
    return QPointF(std::max((R.width() * m_zoom - width()) / 2.0, 0.0),
                   std::max((R.height() * m_zoom - height()) / 2.0, 0.0));
}

bool SharedPreviewWidget::canPan() const
{
    const QPointF m = maximumPanOffset();
    return m.x() > 0.5 || m.y() > 0.5;
}

double SharedPreviewWidget::aspectRatio() const
{
    if (m_frame.isNull() || m_frame.height() == 0)
        return 16.0 / 9.0;
    if (int(std::fmod(m_rotation, 180.0f)) == 90)
        return double(m_frame.height()) / double(m_frame.width());
    return double(m_frame.width()) / double(m_frame.height());
}

void SharedPreviewWidget::setZoom(float zoom)
{
    const float n = std::max(m_minZoom, std::min(zoom, m_maxZoom));
    if (qFuzzyCompare(n, m_zoom))
        return;
    m_zoom = n;
    calculateTransform();
    update();
    emit zoomChanged(m_zoom, percentOf(m_zoom));
}

void SharedPreviewWidget::zoomIn(float step)
{
    setZoom(m_zoom + step);
}

void SharedPreviewWidget::zoomOut(float step)
{
    setZoom(m_zoom - step);
}

void SharedPreviewWidget::fitToWindow()
{
    const float before = m_zoom;
    m_zoom = m_minZoom;
    m_panOffset = QPointF(0, 0);
    endPan();
    calculateTransform();
    update();
    if (!qFuzzyCompare(before, m_minZoom))
        emit zoomChanged(m_zoom, percentOf(m_zoom));
}

void SharedPreviewWidget::setZoomAt(float zoom, const QPointF& widgetPos)
{
    const float n = std::max(m_minZoom, std::min(zoom, m_maxZoom));
    if (m_frame.isNull() || qFuzzyCompare(n, m_zoom))
        return;
    const QPointF anchor = widgetToImage(widgetPos);
    m_zoom = n;
    const QPointF p = buildImageTransform(m_zoom, m_panOffset).map(anchor);
    m_panOffset += widgetPos - p;
    calculateTransform();
    update();
    emit zoomChanged(m_zoom, percentOf(m_zoom));
}

void SharedPreviewWidget::wheelEvent(QWheelEvent* event)
{
    const int dy = event->angleDelta().y();
    if (!m_frame.isNull() && dy != 0) {
        setZoomAt(m_zoom + (dy > 0 ? 0.1f : -0.1f), event->position());
        event->accept();
        return;
    }
    QOpenGLWidget::wheelEvent(event);
}

void SharedPreviewWidget::panBy(const QPointF& delta)
{
    if (!canPan() || delta.isNull())
        return;
    m_panOffset += delta;
    calculateTransform();
    update();
}

void SharedPreviewWidget::resetPan()
{
    if (m_panOffset == QPointF(0, 0) && !m_panning)
        return;
    m_panOffset = QPointF(0, 0);
    endPan();
    calculateTransform();
    update();
}

void SharedPreviewWidget::setRotation(float degrees)
{
    while (degrees < 0.0f)
        degrees += 360.0f;
    while (degrees >= 360.0f)
        degrees -= 360.0f;
    if (qFuzzyCompare(degrees, m_rotation))
        return;
    m_rotation = degrees;
    calculateTransform();
    update();
}

void SharedPreviewWidget::setIdleCursorShape()
{
    setCursor(canPan() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

QPointF SharedPreviewWidget::widgetToImage(const QPointF& widgetPos) const
{
    bool invertible = false;
    const QTransform inverse = m_imageTransform.inverted(&invertible);
    return invertible ? inverse.map(widgetPos) : QPointF(0, 0);
}

QPointF SharedPreviewWidget::imageToWidget(const QPointF& imagePos) const
{
    return m_imageTransform.map(imagePos);
}

bool SharedPreviewWidget::isImagePointInside(const QPointF& p) const
{
    return p.x() >= 0 && p.y() >= 0 && p.x() <= m_frame.width() && p.y() <= m_frame.height();
}

void SharedPreviewWidget::beginPan(const QPointF& widgetPos, Qt::MouseButton button)
{
    endSelectionInteraction();
    m_panning = true;
    m_panButton = button;
    m_panStartPos = widgetPos;
    m_panStartOffset = m_panOffset;
    setFocus(Qt::MouseFocusReason);
    setCursor(Qt::ClosedHandCursor);
}

void SharedPreviewWidget::updatePan(const QPointF& widgetPos)
{
    m_panOffset = m_panStartOffset + (widgetPos - m_panStartPos);
    calculateTransform();
    update();
}

void SharedPreviewWidget::endPan()
{
    m_panning = false;
    m_panButton = Qt::NoButton;
    setIdleCursorShape();
}

void SharedPreviewWidget::focusOutEvent(QFocusEvent* event)
{
    endPan();
    endSelectionInteraction();
    QOpenGLWidget::focusOutEvent(event);
}

void SharedPreviewWidget::resizeEvent(QResizeEvent* event)
{
    QOpenGLWidget::resizeEvent(event);
    // Without a GL context resizeGL never runs; the view must follow the
    // size all the same.
    if (!context() || !context()->isValid())
        calculateTransform();
}

void SharedPreviewWidget::initializeGL()
{
    initializeOpenGLFunctions();
    delete m_shaderProgram;
    m_shaderProgram = new QOpenGLShaderProgram();
    qDebug() << "[SharedPreviewWidget] OpenGL version:" << reinterpret_cast<const char*>(glGetString(GL_VERSION));
    m_shaderProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    m_shaderProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
    m_shaderProgram->bindAttributeLocation("position", 0);
    m_shaderProgram->bindAttributeLocation("texCoord", 1);
    if (!m_shaderProgram->link())
        qWarning() << "[SharedPreviewWidget] Shader link failed:" << m_shaderProgram->log();

    static const GLfloat kQuad[16] = {-1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0};
    if (m_vertexBuffer == 0)
        glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void SharedPreviewWidget::resizeGL(int w, int h)
{
    const double r = double(metric(QPaintDevice::PdmDevicePixelRatioScaled)) / 65536.0;
    glViewport(0, 0, int(std::lround(w * r)), int(std::lround(h * r)));
    calculateTransform();
}

void SharedPreviewWidget::paintGL()
{
    if (m_frame.isNull() || !m_texture) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    const QColor band = Theme::bgCard();
    glClearColor(float(band.redF()), float(band.greenF()), float(band.blueF()), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    const double W = m_frame.width();
    const double H = m_frame.height();
    const double ww = width();
    const double wh = height();
    const QPointF corners[4] = {{0, H}, {W, H}, {W, 0}, {0, 0}};
    const GLfloat uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    GLfloat vertices[16];
    for (int i = 0; i < 4; ++i) {
        const QPointF p = m_imageTransform.map(corners[i]);
        vertices[i * 4 + 0] = GLfloat(2.0 * p.x() / ww - 1.0);
        vertices[i * 4 + 1] = GLfloat(1.0 - 2.0 * p.y() / wh);
        vertices[i * 4 + 2] = uv[i][0];
        vertices[i * 4 + 3] = uv[i][1];
    }

    m_shaderProgram->bind();
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(vertices), vertices);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
    m_texture->bind();
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    m_texture->release();
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    m_shaderProgram->release();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    renderOverlays(painter);
    painter.end();
}
