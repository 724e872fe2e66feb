#include "views/shared/lists/ImagePreviewWindow.h"

#include "app/ThemeManager.h"
#include "utils/BookBilevelPreview.h"
#include "views/shared/panels/ModalPanel.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr int kTitleBand = 36;
constexpr int kMiniMapSide = 160;
constexpr int kMiniMapMargin = 12;
constexpr double kZoomStep = 1.15;
constexpr double kMaxScale = 20.0;
constexpr double kMinScale = 0.05;
} // namespace

ImagePreviewWindow::ImagePreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_MouseTracking);
    setWindowModality(Qt::ApplicationModal);
    setFocusPolicy(Qt::StrongFocus);

    m_closeButton = new MacCloseButton(this);
    m_closeButton->setFixedSize(12, 12);
    m_closeButton->setMinimumSize(12, 12);
    m_closeButton->setMaximumSize(12, 12);
    m_closeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_closeButton->setFlat(true);
    m_closeButton->setCursor(Qt::ArrowCursor);
    m_closeButton->setObjectName(QStringLiteral("modalCloseBtnMac"));
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ThemeManager::instance(), &ThemeManager::themeChanged, this, &ImagePreviewWindow::updateCloseIcon);
    updateCloseIcon();
    QTimer::singleShot(0, m_closeButton, [this]() {
        m_closeButton->setFixedSize(12, 12);
        m_closeButton->updateGeometry();
        placeCloseButton();
    });
}

QPushButton* ImagePreviewWindow::closeButton() const
{
    return m_closeButton;
}

void ImagePreviewWindow::updateCloseIcon()
{
    m_closeButton->setProperty("dark", ThemeManager::instance()->mode() == ThemeManager::Dark);
    m_closeButton->setIcon(QIcon());
    m_closeButton->update();
}

void ImagePreviewWindow::placeCloseButton()
{
    m_closeButton->move(12, (kTitleBand - m_closeButton->height()) / 2);
}

void ImagePreviewWindow::showImage(const QImage& image, int index, const QString& title)
{
    if (image.isNull())
        return;
    if (index < 0)
        m_title = title;
    else if (!title.isEmpty())
        m_title = QStringLiteral("%1 - %2").arg(index + 1).arg(title);
    else
        m_title = QString::number(index + 1);

    const QImage display = bookBilevelPreview(image);
    const bool reduced = image.width() == 8 * display.width() && image.height() == 8 * display.height()
                         && image.size() != display.size();
    m_fullImage = reduced ? image.copy() : QImage();
    m_displayPixmap = QPixmap::fromImage(display);
    m_miniMapPixmap = m_displayPixmap.scaled(kMiniMapSide, kMiniMapSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QScreen* screen = nullptr;
    if (parentWidget() && parentWidget()->screen())
        screen = parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen)
        setGeometry(screen->availableGeometry());

    resetTransform();
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void ImagePreviewWindow::resetTransform()
{
    if (m_displayPixmap.isNull())
        return;
    const double W = width();
    const double H = height();
    const double w = m_displayPixmap.width();
    const double h = m_displayPixmap.height();
    m_scale = (W / w >= 1 && H / h >= 1) ? 1.0 : std::min(W / w, H / h);
    m_offset = QPointF((W - m_scale * w) / 2, (H - m_scale * h) / 2);
    update();
}

void ImagePreviewWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    m_dragStart = event->position().toPoint();
    m_dragStartOffset = m_offset;
    setCursor(Qt::ClosedHandCursor);
}

void ImagePreviewWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    setCursor(Qt::ArrowCursor);
}

void ImagePreviewWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    m_offset = m_dragStartOffset + (QPointF(event->position().toPoint()) - m_dragStart);
    update();
}

void ImagePreviewWindow::wheelEvent(QWheelEvent* event)
{
    if (m_displayPixmap.isNull())
        return;
    const double factor = event->angleDelta().y() > 0 ? kZoomStep : 1.0 / kZoomStep;
    const double oldScale = m_scale;
    const double newScale = std::max(kMinScale, std::min(kMaxScale, oldScale * factor));
    const QPointF p = event->position();
    m_offset = p - newScale * (p - m_offset) / oldScale;
    m_scale = newScale;
    update();
}

void ImagePreviewWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ImagePreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int W = width();
    const int H = height();
    painter.fillRect(rect(), Theme::bg());
    if (m_displayPixmap.isNull())
        return;

    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.translate(m_offset);
    painter.scale(m_scale, m_scale);
    const double w = m_displayPixmap.width();
    const double h = m_displayPixmap.height();
    if (!m_fullImage.isNull() && m_scale >= 2.0) {
        const QRectF visible =
            QRectF(-m_offset / m_scale, QSizeF(W / m_scale, H / m_scale)).intersected(QRectF(0, 0, w, h));
        const QRect source = QRectF(visible.topLeft() * 8, visible.size() * 8).toAlignedRect().intersected(m_fullImage.rect());
        if (!source.isEmpty()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform, m_scale < 8.0);
            const QImage part = m_fullImage.copy(source);
            painter.drawImage(QRectF(QPointF(source.topLeft()) / 8, QSizeF(source.size()) / 8), part,
                              QRectF(part.rect()));
        }
    } else {
        painter.drawPixmap(0, 0, m_displayPixmap);
    }
    painter.resetTransform();

    if (!m_title.isEmpty()) {
        painter.fillRect(QRect(0, 0, W, kTitleBand), Theme::bgOverlay());
        painter.setPen(Theme::text());
        QFont font = this->font();
        font.setPixelSize(14);
        painter.setFont(font);
        const QFontMetrics metrics(font);
        const int textWidth = W - 44;
        const QString elided = metrics.elidedText(m_title, Qt::ElideMiddle, textWidth < 2 ? 1 : textWidth);
        const int lineHeight = metrics.height();
        painter.drawText(QRect(32, (kTitleBand - lineHeight) / 2, textWidth, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
        painter.setPen(QPen(Theme::border(), 1));
        painter.drawLine(0, kTitleBand, W, kTitleBand);
    }
    drawMiniMap(painter);
}

QRectF ImagePreviewWindow::miniMapFrame() const
{
    if (m_miniMapPixmap.isNull())
        return {};
    const int mw = m_miniMapPixmap.width();
    const int mh = m_miniMapPixmap.height();
    return QRectF(width() - mw - kMiniMapMargin, height() - mh - kMiniMapMargin, mw, mh);
}

QRectF ImagePreviewWindow::miniMapMarker() const
{
    if (m_displayPixmap.isNull() || m_miniMapPixmap.isNull())
        return {};
    const QRectF frame = miniMapFrame();
    const double rx = double(m_miniMapPixmap.width()) / m_displayPixmap.width();
    const double ry = double(m_miniMapPixmap.height()) / m_displayPixmap.height();
    const QRectF marker = QRectF(frame.left() - m_offset.x() / m_scale * rx, frame.top() - m_offset.y() / m_scale * ry,
                                 width() / m_scale * rx, height() / m_scale * ry)
                              .intersected(frame);
    if (marker.width() > 0 && marker.height() > 0)
        return marker;
    return {};
}

void ImagePreviewWindow::drawMiniMap(QPainter& painter)
{
    if (m_displayPixmap.isNull() || m_miniMapPixmap.isNull())
        return;
    const QRectF frame = miniMapFrame();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(frame, Theme::bgCard());
    painter.drawPixmap(frame.topLeft(), m_miniMapPixmap);
    painter.setPen(QPen(Theme::border(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame);
    const QRectF marker = miniMapMarker();
    if (!marker.isEmpty()) {
        QColor fill = Theme::primary();
        fill.setAlpha(40);
        painter.fillRect(marker, fill);
        painter.setPen(QPen(Theme::primary(), 1.5));
        painter.drawRect(marker);
    }
    painter.restore();
}

void ImagePreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCloseButton();
}
