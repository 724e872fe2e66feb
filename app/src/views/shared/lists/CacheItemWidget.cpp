#include "views/shared/lists/CacheItemWidget.h"

#include "app/ThemeManager.h"
#include "utils/BinaryImageEncoding.h"
#include "utils/BookBilevelPreview.h"
#include "views/shared/lists/FileTypeIcon.h"
#include "views/shared/widgets/ScanSweepClock.h"

#include <QCheckBox>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kButtonSize = 20;
constexpr int kBarHeight = 28;

struct ButtonSpec {
    const char* icon;
    const char* tip;
};
const ButtonSpec kButtonSpecs[] = {
    {":/icons/cache-rotate-left.svg", QT_TRANSLATE_NOOP("CacheItemWidget", "左旋")},
    {":/icons/cache-rotate-right.svg", QT_TRANSLATE_NOOP("CacheItemWidget", "右旋")},
    {":/icons/cache-move-up.svg", QT_TRANSLATE_NOOP("CacheItemWidget", "上移")},
    {":/icons/cache-move-down.svg", QT_TRANSLATE_NOOP("CacheItemWidget", "下移")},
    {":/icons/cache-delete.svg", QT_TRANSLATE_NOOP("CacheItemWidget", "删除")},
};

QImage readPicture(const QString& path)
{
    QImage image = BinaryImageEncoding::readPackedPng(path);
    if (image.isNull())
        image.load(path);
    return image;
}

} // namespace

void CacheItemWidget::paintSweep(QPainter& painter, const QRect& r, int minHalfBand)
{
    painter.save();
    painter.setClipRect(r);
    painter.fillRect(r, QColor(0, 0, 0, 70));
    // Down and back up once per period of the clock.
    const double p = ScanSweepClock::instance()->phase();
    const double t = p < 0.5 ? 2 * p : 2 - 2 * p;
    const int y = r.top() + int(r.height() * t);
    const int b = std::max(minHalfBand, r.height() / 5);
    QLinearGradient gradient(QPointF(r.left(), y - b), QPointF(r.left(), y + b - 1));
    gradient.setColorAt(0, Qt::transparent);
    gradient.setColorAt(0.4, QColor(0, 200, 255, 55));
    gradient.setColorAt(0.5, QColor(60, 230, 255, 170));
    gradient.setColorAt(0.6, QColor(0, 200, 255, 55));
    gradient.setColorAt(1, Qt::transparent);
    painter.fillRect(QRect(QPoint(r.left(), y - b), QPoint(r.right(), y + b - 1)), gradient);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(120, 245, 255, 230), 2, Qt::SolidLine));
    painter.drawLine(QPoint(r.left(), y), QPoint(r.right(), y));
    painter.restore();
}

int CacheItemWidget::buttonX(int button, int tileWidth)
{
    const int gap = std::max(0, (tileWidth - 100) / 6);
    return button * gap + (button - 1) * kButtonSize;
}

int CacheItemWidget::sweepHalfBand(int areaHeight)
{
    return std::max(6, areaHeight / 5);
}

CacheItemWidget::CacheItemWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* left = new QVBoxLayout();
    left->setContentsMargins(0, 2, 0, 0);
    m_indexLabel = new QLabel(QStringLiteral("1"), this);
    m_indexLabel->setObjectName(QStringLiteral("cacheIndexLabel"));
    m_indexLabel->setFixedWidth(20);
    m_indexLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    left->addWidget(m_indexLabel);
    left->addStretch();
    layout->addLayout(left);

    m_imageLabel = new QLabel(this);
    m_imageLabel->setObjectName(QStringLiteral("cacheImageLabel"));
    m_imageLabel->setMinimumSize(60, 60);
    m_imageLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_imageLabel->setAutoFillBackground(false);
    m_imageLabel->setAttribute(Qt::WA_TranslucentBackground);
    layout->addWidget(m_imageLabel, 1);

    auto* right = new QVBoxLayout();
    right->setContentsMargins(0, 2, 0, 0);
    m_checkBox = new QCheckBox(this);
    m_checkBox->setObjectName(QStringLiteral("cacheCheckBox"));
    m_checkBox->setFixedWidth(20);
    m_checkBox->setChecked(true);
    right->addWidget(m_checkBox);
    right->addStretch();
    layout->addLayout(right);

    m_buttonBar = new QWidget(this);
    m_buttonBar->setObjectName(QStringLiteral("cacheButtonBar"));
    m_buttonBar->setAttribute(Qt::WA_StyledBackground, true);
    m_buttonBar->hide();
    const QString buttonStyle =
        QStringLiteral("QPushButton { width: %1px; min-width: %1px; max-width: %1px; height: %1px; min-height: %1px; "
                       "max-height: %1px; padding: 0px; margin: 0px; background: transparent; border: none; }"
                       "QPushButton:hover { background: rgba(255,255,255,0.25); border-radius: %2px; }"
                       "QPushButton:pressed { background: rgba(255,255,255,0.4); border-radius: %2px; }")
            .arg(kButtonSize)
            .arg(3);
    using Signal = void (CacheItemWidget::*)(CacheItemWidget*);
    const Signal signalsInOrder[] = {&CacheItemWidget::rotateLeft, &CacheItemWidget::rotateRight,
                                     &CacheItemWidget::moveUp, &CacheItemWidget::moveDown,
                                     &CacheItemWidget::removeRequested};
    for (int k = 0; k < 5; ++k) {
        auto* button = new QPushButton(m_buttonBar);
        button->setFlat(true);
        button->setFixedSize(kButtonSize, kButtonSize);
        button->setIcon(ThemeManager::svgIcon(QString::fromLatin1(kButtonSpecs[k].icon), Qt::white,
                                              QSize(kButtonSize, kButtonSize), QColor()));
        button->setIconSize(QSize(kButtonSize, kButtonSize));
        button->setStyleSheet(buttonStyle);
        const Signal signal = signalsInOrder[k];
        connect(button, &QPushButton::clicked, this, [this, signal]() { emit(this->*signal)(this); });
        m_buttons.append(button);
    }
    retranslate();

    connect(m_checkBox, &QCheckBox::toggled, this, [this]() { emit checkedChanged(this); });
    setFixedHeight(100);
    applyStyle();
}

CacheItemWidget::~CacheItemWidget()
{
    if (m_processing)
        ScanSweepClock::instance()->setActive(this, false);
}

void CacheItemWidget::retranslate()
{
    for (int k = 0; k < m_buttons.size(); ++k)
        m_buttons[k]->setToolTip(tr(kButtonSpecs[k].tip));
}

void CacheItemWidget::applyStyle()
{
    const int radius = 4;
    if (m_selected) {
        setStyleSheet(QStringLiteral("CacheItemWidget { background-color: %1; border: 1px solid %1; border-radius: %2px; }"
                                     "#cacheIndexLabel { color: #ffffff; }"
                                     "#cacheButtonBar { background-color: rgba(0,0,0,0.45); border-radius: 2px; }")
                          .arg(Theme::primary().name())
                          .arg(radius));
    } else {
        setStyleSheet(QStringLiteral("CacheItemWidget { background-color: transparent; border: 1px solid %1; "
                                     "border-radius: %2px; }"
                                     "CacheItemWidget:hover { background-color: %4; border: 1px solid %4; }"
                                     "#cacheIndexLabel { color: %3; }")
                          .arg(Theme::textSub().name())
                          .arg(radius)
                          .arg(Theme::textDisabled().name(), Theme::primaryLight().name()));
    }
}

void CacheItemWidget::layoutButtonBar()
{
    const int w = width();
    m_buttonBar->setGeometry(0, height() - kBarHeight, w, kBarHeight);
    m_buttonBar->raise();
    for (int k = 1; k <= m_buttons.size(); ++k)
        m_buttons[k - 1]->setGeometry(buttonX(k, w), 4, kButtonSize, kButtonSize);
}

void CacheItemWidget::setData(const QString& id, const QImage& image, const QString& filePath)
{
    m_id = id;
    m_filePath = filePath;
    // A document or video stands as its icon: its file is never decoded.
    if (!image.isNull())
        m_image = image;
    else if (!filePath.isEmpty() && FileTypeIcon::isImageFile(filePath))
        m_image = readPicture(filePath);
    updateThumbnail();
    updateMoveButtons();
    endProcessing();
}

void CacheItemWidget::updateMoveButtons()
{
    if (m_buttons.size() < 4)
        return;
    m_buttons[2]->setEnabled(!m_isFirst && !m_image.isNull());
    m_buttons[3]->setEnabled(!m_isLast && !m_image.isNull());
}

void CacheItemWidget::setIndex(int index, bool isFirst, bool isLast)
{
    m_index = index;
    m_isFirst = isFirst;
    m_isLast = isLast;
    m_indexLabel->setText(QString::number(index + 1));
    updateMoveButtons();
}

void CacheItemWidget::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    applyStyle();
    if (selected) {
        layoutButtonBar();
        m_buttonBar->show();
    } else {
        m_buttonBar->hide();
    }
}

void CacheItemWidget::setChecked(bool checked)
{
    m_checkBox->setChecked(checked);
}

bool CacheItemWidget::isChecked() const
{
    return m_checkBox->isChecked();
}

void CacheItemWidget::setShowControls(bool show)
{
    m_showControls = show;
    m_indexLabel->setVisible(show);
    m_checkBox->setVisible(show);
}

void CacheItemWidget::setProcessing(bool processing)
{
    if (processing == m_processing)
        return;
    m_processing = processing;
    ScanSweepClock::instance()->setActive(this, processing);
    update();
}

void CacheItemWidget::endProcessing()
{
    if (m_processing) {
        m_processing = false;
        ScanSweepClock::instance()->setActive(this, false);
    }
    update();
}

void CacheItemWidget::setPlaceholderText(const QString& text)
{
    m_placeholder = text;
    update();
}

void CacheItemWidget::clear()
{
    m_id.clear();
    m_image = QImage();
    m_thumbnail = QPixmap();
    m_filePath.clear();
    m_imageLabel->clear();
    updateMoveButtons();
    endProcessing();
}

void CacheItemWidget::updateThumbnail()
{
    const QSize area = m_imageLabel->size();
    const qreal dpr = devicePixelRatioF();
    if (!m_filePath.isEmpty() && !FileTypeIcon::isImageFile(m_filePath)) {
        m_thumbnail = QPixmap();
        m_imageLabel->clear();
        update();
        return;
    }
    QImage picture = m_image;
    if (picture.isNull() && !m_filePath.isEmpty())
        picture = readPicture(m_filePath);
    if (picture.isNull()) {
        m_thumbnail = QPixmap();
        m_imageLabel->clear();
        return;
    }
    const QImage display = bookBilevelPreview(picture).convertToFormat(QImage::Format_RGB32);
    const QSize logical = (area.width() >= 10 && area.height() >= 10) ? area : QSize(80, 80);
    const QSize target(int(std::lround(logical.width() * dpr)), int(std::lround(logical.height() * dpr)));
    m_thumbnail = QPixmap::fromImage(display.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_thumbnail.setDevicePixelRatio(dpr);
    m_imageLabel->clear();
    update();
}

void CacheItemWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked(this);
    QWidget::mousePressEvent(event);
}

void CacheItemWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        if (m_indexLabel->isVisible() && m_indexLabel->geometry().contains(event->position().toPoint()))
            emit editTextRequested(this);
        else
            emit doubleClicked(this);
    }
    QWidget::mouseDoubleClickEvent(event);
}

void CacheItemWidget::enterEvent(QEnterEvent* event)
{
    if (m_selected) {
        layoutButtonBar();
        m_buttonBar->show();
    }
    QWidget::enterEvent(event);
}

void CacheItemWidget::leaveEvent(QEvent* event)
{
    if (!m_selected)
        m_buttonBar->hide();
    QWidget::leaveEvent(event);
}

void CacheItemWidget::paintEvent(QPaintEvent*)
{
    if (!m_thumbnail.isNull() && !qFuzzyCompare(m_thumbnail.devicePixelRatio(), devicePixelRatioF()))
        updateThumbnail();

    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);

    const QRect r = m_imageLabel->geometry();
    const QRect inner = r.adjusted(1, 1, -1, -1);
    painter.fillRect(r, Theme::bgCard());
    painter.setPen(QPen(Theme::borderInput(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r.adjusted(0, 0, -1, -1));

    const int m = std::min(inner.width(), inner.height());
    if (!m_filePath.isEmpty() && !FileTypeIcon::isImageFile(m_filePath)) {
        const int side = std::clamp(m * 55 / 100, 24, 48);
        const QPoint c((inner.left() + inner.right()) / 2, (inner.top() + inner.bottom()) / 2);
        painter.setRenderHint(QPainter::Antialiasing, true);
        FileTypeIcon::paint(painter, m_filePath, QRectF(c.x() - side / 2.0, c.y() - side / 2.0, side, side));
    } else if (m_thumbnail.isNull()) {
        if (!m_placeholder.isEmpty()) {
            QFont font;
            font.setWeight(QFont::Bold);
            font.setPixelSize(std::max(14, 2 * m / 3));
            painter.setFont(font);
            painter.setPen(Theme::textDisabled());
            painter.drawText(inner, Qt::AlignCenter, m_placeholder);
        }
    } else {
        const qreal dpr = m_thumbnail.devicePixelRatio();
        const int lw = int(std::lround(m_thumbnail.width() / dpr));
        const int lh = int(std::lround(m_thumbnail.height() / dpr));
        painter.save();
        painter.setClipRect(inner);
        painter.drawPixmap(r.left() + (r.width() - lw) / 2, r.top() + (r.height() - lh) / 2, m_thumbnail);
        painter.restore();
    }

    if (m_processing) {
        paintSweep(painter, r, 6);
    }
}

void CacheItemWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutButtonBar();
    updateThumbnail();
}

void CacheItemWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateThumbnail();
}

void CacheItemWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}
