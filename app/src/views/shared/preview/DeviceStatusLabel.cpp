#include "views/shared/preview/DeviceStatusLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QStyle>

#include <algorithm>

DeviceStatusLabel::DeviceStatusLabel(QWidget* parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("deviceStatusLabel"));
    setAlignment(Qt::AlignCenter);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);

    // A sibling of the label, so the label's geometry never clips it.
    m_actionButton = new QPushButton(parent);
    m_actionButton->setObjectName(QStringLiteral("devicePermissionAction"));
    m_actionButton->setCursor(Qt::PointingHandCursor);
    m_actionButton->hide();

    if (parent)
        parent->installEventFilter(this);
}

DeviceStatusLabel::~DeviceStatusLabel()
{
    if (m_actionButton)
        delete m_actionButton.data();
}

void DeviceStatusLabel::setText(const QString& text)
{
    QLabel::setText(text);
    if (!m_actionButton)
        return;
    m_actionButton->setText(QString());
    m_actionButton->setEnabled(true);
    m_actionButton->setVisible(false);
    updatePlacement();
}

void DeviceStatusLabel::setAction(const QString& text, bool enabled)
{
    if (!m_actionButton)
        return;
    m_actionButton->setText(text);
    m_actionButton->setEnabled(enabled);
    m_actionButton->setVisible(!text.isEmpty() && isVisible());
    updatePlacement();
}

void DeviceStatusLabel::updatePlacement()
{
    QWidget* parent = parentWidget();
    if (!parent || m_inPlacement)
        return;
    m_inPlacement = true;
    ensurePolished();

    const int W = parent->width();
    const int H = parent->height();
    const int margin = std::min(W / 10, 20);
    const int w = std::max(W - 2 * margin, 1);

    const QMargins cm = contentsMargins();
    const int textWidth = std::max(w - cm.left() - cm.right(), 1);
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, textWidth, 10000),
                                                    Qt::AlignCenter | Qt::TextWordWrap, text());
    int h = cm.top() + cm.bottom() + bounds.height();
    h = std::max(h, heightForWidth(w));
    h = std::max(h, 1);

    int block = 0;
    QSize hint;
    if (m_actionButton && !m_actionButton->text().isEmpty()) {
        m_actionButton->ensurePolished();
        hint = m_actionButton->sizeHint();
        block = hint.height() + 12;
    }

    const int y = (H - h - block) / 2;
    setGeometry(margin, y, w, h);
    raise();

    if (block > 0) {
        const int bw = std::min(w, hint.width());
        m_actionButton->setGeometry((W - bw) / 2, y + h + 12, bw, hint.height());
        m_actionButton->raise();
    }
    m_inPlacement = false;
}

bool DeviceStatusLabel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        updatePlacement();
    return QLabel::eventFilter(watched, event);
}

void DeviceStatusLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        updatePlacement();
}

void DeviceStatusLabel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_actionButton)
        m_actionButton->setVisible(!m_actionButton->text().isEmpty());
    updatePlacement();
}

void DeviceStatusLabel::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_actionButton)
        m_actionButton->hide();
}
