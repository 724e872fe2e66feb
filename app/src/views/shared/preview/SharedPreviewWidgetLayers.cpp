// The preview's layers (detections, crop selection, scan sweep and status)
// and the routing of mouse presses and drags to the crop selection.
#include "views/shared/preview/SharedPreviewWidget.h"

#include "app/ThemeManager.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "views/shared/widgets/ScanSweepClock.h"

#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kSweepDurationMs = 2400;
constexpr double kSweepHalfBand = 24.0;
} // namespace

void SharedPreviewWidget::createScanFeedbackWidgets()
{
    m_scanStatusLabel = new QLabel(tr("正在处理..."), this);
    m_scanStatusLabel->setObjectName(QStringLiteral("scanProcessingStatus"));
    m_scanStatusLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scanStatusLabel->setStyleSheet(QStringLiteral(
        "color: white; background-color: rgba(24, 32, 44, 210);border-radius: 6px; padding: 5px 10px;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(m_scanStatusLabel, 0, Qt::AlignTop | Qt::AlignRight);
    m_scanStatusLabel->hide();

    m_scanSweepAnimation = new QVariantAnimation(this);
    m_scanSweepAnimation->setDuration(kSweepDurationMs);
    m_scanSweepAnimation->setLoopCount(-1);
    m_scanSweepAnimation->setStartValue(0.0);
    m_scanSweepAnimation->setEndValue(1.0);
    // The band's position comes from the shared clock, which also repaints;
    // the animation only says whether a sweep runs.
    connect(m_scanSweepAnimation, &QAbstractAnimation::stateChanged, this,
            [this](QAbstractAnimation::State state, QAbstractAnimation::State) {
                ScanSweepClock::instance()->setActive(this, state == QAbstractAnimation::Running);
                update();
            });
}

void SharedPreviewWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && m_scanStatusLabel)
        m_scanStatusLabel->setText(tr("正在处理..."));
    QOpenGLWidget::changeEvent(event);
}

bool SharedPreviewWidget::isSweeping() const
{
    return m_scanSweepAnimation && m_scanSweepAnimation->state() == QAbstractAnimation::Running;
}

double SharedPreviewWidget::hitRadius() const
{
    return m_handleRadius / double(m_zoom);
}

bool SharedPreviewWidget::selectionEditingActive() const
{
    return m_selectionEnabled && !m_scanControlsLocked && m_selectionViewModel;
}

// --- Painting ---------------------------------------------------------------

void SharedPreviewWidget::renderOverlays(QPainter& painter)
{
    renderScanSweep(painter);
    if (m_detectionVisible && !m_selectionEnabled && !m_frame.isNull())
        renderDetectionLayer(painter);
    if (!m_selectionPolygon.isEmpty())
        renderSelectionLayer(painter);
}

void SharedPreviewWidget::renderDetectionLayer(QPainter& painter)
{
    m_autoCropOverlay.paint(painter, m_imageTransform, QRectF(0, 0, width(), height()), m_detectionColor);
}

void SharedPreviewWidget::renderSelectionLayer(QPainter& painter)
{
    drawPolygon(painter, m_selectionPolygon, m_selectionColor, m_selectionEnabled);
}

void SharedPreviewWidget::drawPolygon(QPainter& painter, const QPolygonF& polygon, const QColor& color, bool handles)
{
    if (polygon.size() < 3)
        return;
    const QPolygonF mapped = m_imageTransform.map(polygon);
    painter.save();
    const QPen pen(color, 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(mapped, Qt::OddEvenFill);
    if (handles) {
        for (int i = 0; i < mapped.size(); ++i) {
            const bool active = i == m_activeCorner;
            const double r = active ? 1.2 * m_handleRadius : m_handleRadius;
            painter.setBrush(active ? color.lighter(180) : color);
            painter.drawEllipse(mapped[i], r, r);
        }
    }
    painter.restore();
}

void SharedPreviewWidget::renderScanSweep(QPainter& painter)
{
    if (!isSweeping())
        return;
    const QPainterPath mapped = m_imageTransform.map(m_scanSweepRegion);
    const QRectF B = mapped.boundingRect().intersected(QRectF(0, 0, width(), height()));
    if (B.width() <= 0 || B.height() <= 0)
        return;
    const double p = ScanSweepClock::instance()->phase();
    const double t = p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
    const double y = B.top() + t * B.height();

    QLinearGradient gradient(QPointF(0, y - kSweepHalfBand), QPointF(0, y + kSweepHalfBand));
    gradient.setColorAt(0.0, Qt::transparent);
    gradient.setColorAt(0.4, QColor(0, 200, 255, 55));
    gradient.setColorAt(0.5, QColor(60, 230, 255, 170));
    gradient.setColorAt(0.6, QColor(0, 200, 255, 55));
    gradient.setColorAt(1.0, Qt::transparent);

    painter.save();
    painter.setClipPath(mapped, Qt::IntersectClip);
    painter.fillRect(QRectF(B.left(), y - kSweepHalfBand, B.width(), 2 * kSweepHalfBand), gradient);
    painter.setPen(QPen(QColor(120, 245, 255, 230), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(QPointF(B.left(), y), QPointF(B.left() + B.width(), y));
    painter.restore();
}

// --- Detection layer --------------------------------------------------------

void SharedPreviewWidget::setDetectionContour(const QPolygonF& quad, bool visible)
{
    m_detectionQuad = visible ? quad : QPolygonF();
    m_detectionVisible = visible;
    m_detectionContours.clear();
    updateDetectionOverlay();
    update();
}

void SharedPreviewWidget::setDetectionContours(const QList<QPolygonF>& contours)
{
    m_detectionContours = contours;
    m_detectionQuad.clear();
    m_detectionVisible = !contours.isEmpty();
    updateDetectionOverlay();
    update();
}

void SharedPreviewWidget::clearDetectionContour()
{
    m_detectionQuad.clear();
    m_detectionVisible = false;
    updateDetectionOverlay();
    update();
}

void SharedPreviewWidget::clearDetectionContours()
{
    m_detectionContours.clear();
    m_detectionVisible = !m_detectionQuad.isEmpty();
    updateDetectionOverlay();
    update();
}

void SharedPreviewWidget::updateDetectionOverlay()
{
    QList<QPolygonF> contours;
    if (m_detectionVisible)
        contours = m_detectionContours.isEmpty() ? QList<QPolygonF>{m_detectionQuad} : m_detectionContours;
    m_autoCropOverlay.setContours(contours, m_frame.size(), !m_detectionContours.isEmpty());
}

// --- Selection ----------------------------------------------------------------

void SharedPreviewWidget::bindSelectionViewModel(SelectionViewModel* viewModel)
{
    if (m_selectionViewModel)
        disconnect(m_selectionViewModel, nullptr, this, nullptr);
    m_selectionViewModel = viewModel;
    if (!viewModel)
        return;
    connect(viewModel, &SelectionViewModel::selectionChanged, this, &SharedPreviewWidget::onSelectionChanged);
    connect(viewModel, &SelectionViewModel::selectionCompleted, this,
            [this](const SelectionRegion& region) { emit selectionCompleted(region.polygon); });
    if (!m_frame.isNull())
        viewModel->setImageSize(m_frame.size());
    if (!m_selectionEnabled) {
        m_selectionEnabled = true;
        setIdleCursorShape();
        update();
    }
    qDebug() << "SelectionViewModel bound, selection enabled";
}

void SharedPreviewWidget::onSelectionChanged()
{
    if (m_selectionViewModel)
        m_selectionPolygon = m_selectionViewModel->currentPolygon();
    update();
}

void SharedPreviewWidget::clearSelectionContour()
{
    m_selectionPolygon.clear();
    update();
}

void SharedPreviewWidget::setSelectionEnabled(bool enabled)
{
    if (enabled == m_selectionEnabled)
        return;
    if (!enabled)
        endSelectionInteraction();
    m_selectionEnabled = enabled;
    setIdleCursorShape();
    update();
}

void SharedPreviewWidget::setScanControlsLocked(bool locked)
{
    if (locked == m_scanControlsLocked)
        return;
    m_scanControlsLocked = locked;
    if (locked && m_selectionViewModel) {
        m_selectionViewModel->endCornerDrag();
        m_selectionViewModel->endEdgeDrag();
        m_selectionViewModel->endMove();
        m_activeCorner = -1;
        m_activeEdge = -1;
    }
    updateIdleCursor(mapFromGlobal(QCursor::pos()));
}

void SharedPreviewWidget::endSelectionInteraction()
{
    if (m_selectionViewModel) {
        if (m_activeCorner >= 0)
            m_selectionViewModel->endCornerDrag();
        else if (m_activeEdge >= 0)
            m_selectionViewModel->endEdgeDrag();
        else if (m_selectionViewModel->dragMode() == SelectionViewModel::DragMove)
            m_selectionViewModel->endMove();
    }
    m_activeCorner = -1;
    m_activeEdge = -1;
}

Qt::CursorShape SharedPreviewWidget::mapCursorType(int code)
{
    switch (code) {
    case 0: return Qt::ArrowCursor;
    case 1: return Qt::SizeFDiagCursor;
    case 2: return Qt::SizeBDiagCursor;
    case 3: return Qt::SizeBDiagCursor;
    case 4: return Qt::SizeFDiagCursor;
    case 5: return Qt::SizeHorCursor;
    case 6: return Qt::SizeVerCursor;
    case 7: return Qt::OpenHandCursor;
    case 8: return Qt::ClosedHandCursor;
    case 9: return Qt::CrossCursor;
    default: return Qt::ArrowCursor;
    }
}

void SharedPreviewWidget::updateIdleCursor(const QPointF& widgetPos)
{
    const QPointF imagePos = widgetToImage(widgetPos);
    const bool onFrame = !m_frame.isNull() && isImagePointInside(imagePos);
    if (selectionEditingActive() && onFrame) {
        const int code = m_selectionViewModel->detectCursor(imagePos, hitRadius());
        if (code != 0) {
            setCursor(mapCursorType(code));
            return;
        }
    }
    setCursor(canPan() && onFrame ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// --- Mouse ------------------------------------------------------------------

void SharedPreviewWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_frame.isNull()) {
        QOpenGLWidget::mousePressEvent(event);
        return;
    }
    const QPointF widgetPos = event->position();
    const QPointF imagePos = widgetToImage(widgetPos);
    const Qt::MouseButton button = event->button();

    if (button == Qt::MiddleButton && canPan()) {
        beginPan(widgetPos, button);
        event->accept();
        return;
    }
    if (selectionEditingActive()) {
        if (button != Qt::LeftButton) {
            QOpenGLWidget::mousePressEvent(event);
            return;
        }
        const double radius = hitRadius();
        if (m_selectionViewModel->beginCornerDrag(imagePos, radius)) {
            m_activeCorner = m_selectionViewModel->activeCorner();
            setCursor(Qt::ClosedHandCursor);
            event->accept();
            return;
        }
        if (m_selectionViewModel->beginEdgeDrag(imagePos, radius)) {
            m_activeEdge = m_selectionViewModel->activeEdge();
            setCursor(Qt::ClosedHandCursor);
            event->accept();
            return;
        }
        if (m_selectionViewModel->beginMove(imagePos)) {
            setCursor(Qt::ClosedHandCursor);
            event->accept();
            return;
        }
    }
    if (button == Qt::LeftButton && isImagePointInside(imagePos)) {
        if (canPan())
            beginPan(widgetPos, button);
        else
            emit clicked(imagePos);
        event->accept();
        return;
    }
    QOpenGLWidget::mousePressEvent(event);
}

void SharedPreviewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_frame.isNull()) {
        QOpenGLWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF widgetPos = event->position();
    if (m_panning) {
        if (event->buttons() & m_panButton) {
            updatePan(widgetPos);
            event->accept();
            return;
        }
        endPan();
    }
    if (selectionEditingActive()) {
        const QPointF imagePos = widgetToImage(widgetPos);
        if (m_activeCorner >= 0) {
            m_selectionViewModel->dragCorner(imagePos);
            event->accept();
            return;
        }
        if (m_activeEdge >= 0) {
            m_selectionViewModel->dragEdge(imagePos);
            event->accept();
            return;
        }
        if (m_selectionViewModel->dragMode() == SelectionViewModel::DragMove) {
            m_selectionViewModel->moveSelection(imagePos);
            event->accept();
            return;
        }
    }
    updateIdleCursor(widgetPos);
    QOpenGLWidget::mouseMoveEvent(event);
}

void SharedPreviewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_panning && event->button() == m_panButton) {
        endPan();
        updateIdleCursor(event->position());
        event->accept();
        return;
    }
    if (!(selectionEditingActive() && event->button() == Qt::LeftButton)) {
        QOpenGLWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_activeCorner >= 0) {
        m_selectionViewModel->endCornerDrag();
        m_activeCorner = -1;
    } else if (m_activeEdge >= 0) {
        m_selectionViewModel->endEdgeDrag();
        m_activeEdge = -1;
    } else if (m_selectionViewModel->dragMode() == SelectionViewModel::DragMove) {
        m_selectionViewModel->endMove();
    } else {
        QOpenGLWidget::mouseReleaseEvent(event);
        return;
    }
    updateIdleCursor(event->position());
    event->accept();
}

// --- Scan feedback ----------------------------------------------------------

void SharedPreviewWidget::bindScanFeedback(BaseViewModel* viewModel, std::function<QPainterPath()> regionFunction)
{
    if (m_scanFeedbackViewModel)
        disconnect(m_scanFeedbackViewModel.data(), nullptr, this, nullptr);
    m_scanFeedbackViewModel = viewModel;
    m_scanSweepAnimation->stop();
    m_scanSweepRegion = QPainterPath();
    if (viewModel) {
        connect(viewModel, &BaseViewModel::scanFrameCaptured, this, [this, regionFunction]() {
            startScanSweep(regionFunction ? regionFunction() : QPainterPath());
        });
        connect(viewModel, &BaseViewModel::scanProcessingChanged, this, &SharedPreviewWidget::updateScanStatus);
        connect(viewModel, &QObject::destroyed, this, [this]() { bindScanFeedback(nullptr, {}); });
    }
    updateScanStatus();
}

void SharedPreviewWidget::updateScanStatus()
{
    BaseViewModel* vm = m_scanFeedbackViewModel.data();
    if (!vm || vm->scanProcessingCount() <= 0) {
        m_scanSweepAnimation->stop();
        m_scanStatusLabel->hide();
    } else if (vm->isScanProcessing()) {
        if (!isSweeping() && !m_frame.isNull())
            startScanSweep(QPainterPath());
        m_scanStatusLabel->hide();
    } else {
        m_scanStatusLabel->show();
        m_scanStatusLabel->raise();
    }
    update();
}

void SharedPreviewWidget::startScanSweep(const QPainterPath& region)
{
    m_scanSweepAnimation->stop();
    if (m_frame.isNull())
        return;
    m_scanSweepRegion = region;
    if (m_scanSweepRegion.isEmpty()) {
        if (m_selectionPolygon.size() >= 3) {
            QPainterPath path;
            path.addPolygon(m_selectionPolygon);
            path.closeSubpath();
            m_scanSweepRegion = path;
        } else if (m_detectionVisible && !m_selectionEnabled) {
            m_scanSweepRegion = m_autoCropOverlay.unionPath();
        }
    }
    QPainterPath frameRect;
    frameRect.addRect(QRectF(0, 0, m_frame.width(), m_frame.height()));
    if (!m_scanSweepRegion.isEmpty())
        m_scanSweepRegion = m_scanSweepRegion.intersected(frameRect);
    if (m_scanSweepRegion.isEmpty())
        m_scanSweepRegion = frameRect;
    m_scanSweepAnimation->start();
}
