#include "views/shared/lists/MergeCacheWidget.h"

#include "app/ThemeManager.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "views/shared/lists/CacheItemWidget.h"
#include "views/shared/lists/ImagePreviewWindow.h"

#include <QFileInfo>
#include <QFrame>
#include <QPainter>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// An A4 page at 300 dpi and an ID-1 card at 300 dpi.
const QSizeF kIdCardPage(2480, 3508);
const QSize kIdCardSlot(1011, 638);

QImage displayImage(const CachedImage& item)
{
    return item.thumbnail.isNull() ? item.image : item.thumbnail;
}
} // namespace

MergePreviewPane::MergePreviewPane(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QSizeF MergePreviewPane::outputCanvasSize() const
{
    const bool a = !imageA.isNull();
    const bool b = !imageB.isNull();
    const QImage& one = a ? imageA : imageB;
    if (layoutMode == MergeCacheWidget::IDCard)
        return kIdCardPage;
    if (layoutMode == MergeCacheWidget::Horizontal) {
        if (a && b)
            return QSizeF(imageA.width() + imageB.width(), std::max(imageA.height(), imageB.height()));
        if (a || b)
            return QSizeF(2.0 * one.width(), one.height());
        return QSizeF(4, 3);
    }
    if (a && b)
        return QSizeF(std::max(imageA.width(), imageB.width()), imageA.height() + imageB.height());
    if (a || b)
        return QSizeF(one.width(), 2.0 * one.height());
    return QSizeF(3, 4);
}

void MergePreviewPane::slotRects(const QSizeF& canvas, const QRect& card, QRect& slotA, QRect& slotB) const
{
    const int X = card.left();
    const int Y = card.top();
    const int W = card.width();
    const int H = card.height();
    const double sx = W / canvas.width();
    const double sy = H / canvas.height();
    const bool both = !imageA.isNull() && !imageB.isNull();
    if (layoutMode == MergeCacheWidget::Horizontal) {
        if (both) {
            const int wA = std::max(1, int(imageA.width() * sx));
            const int hA = std::max(1, int(imageA.height() * sy));
            const int hB = std::max(1, int(imageB.height() * sy));
            slotA = QRect(X, Y + (H - hA) / 2, wA, hA);
            slotB = QRect(X + wA, Y + (H - hB) / 2, W - wA, hB);
        } else {
            slotA = QRect(X, Y, W / 2, H);
            slotB = QRect(X + W / 2, Y, W - W / 2, H);
        }
        return;
    }
    if (layoutMode == MergeCacheWidget::IDCard) {
        const int upperH = H / 2;
        const int lowerH = H - H / 2;
        const QSize a = kIdCardSlot.scaled(W, upperH, Qt::KeepAspectRatio);
        const QSize b = kIdCardSlot.scaled(W, lowerH, Qt::KeepAspectRatio);
        slotA = QRect(X + (W - a.width()) / 2, Y + (upperH - a.height()) / 2, a.width(), a.height());
        slotB = QRect(X + (W - b.width()) / 2, Y + upperH + (lowerH - b.height()) / 2, b.width(), b.height());
        return;
    }
    if (both) {
        const int wA = std::max(1, int(imageA.width() * sx));
        const int hA = std::max(1, int(imageA.height() * sy));
        const int wB = std::max(1, int(imageB.width() * sx));
        slotA = QRect(X, Y, wA, hA);
        slotB = QRect(X, Y + hA, wB, H - hA);
    } else {
        slotA = QRect(X, Y, W, H / 2);
        slotB = QRect(X, Y + H / 2, W, H - H / 2);
    }
}

QRect MergePreviewPane::cardRect() const
{
    const QSizeF canvas = outputCanvasSize();
    const int availW = width() - 24;
    const int availH = height() - 24;
    const double s = std::min(availW / canvas.width(), availH / canvas.height());
    const int cw = std::max(1, int(s * canvas.width()));
    const int ch = std::max(1, int(s * canvas.height()));
    return QRect(12 + (availW - cw) / 2, 12 + (availH - ch) / 2, cw, ch);
}

void MergePreviewPane::drawSlot(QPainter& painter, const QRect& rect, const QImage& image, const QString& label) const
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    if (image.isNull()) {
        QFont font;
        font.setWeight(QFont::Bold);
        font.setPixelSize(std::max(14, 2 * std::min(rect.width(), rect.height()) / 3));
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0, 60));
        painter.drawText(rect.translated(2, 2), Qt::AlignCenter, label);
        painter.setPen(Theme::textSub());
        painter.drawText(rect, Qt::AlignCenter, label);
        return;
    }
    const QImage scaled = image.scaled(rect.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(rect.left() + (rect.width() - scaled.width()) / 2,
                      rect.top() + (rect.height() - scaled.height()) / 2, scaled);
}

void MergePreviewPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(rect(), Theme::bg());
    if (width() < 25 || height() < 25)
        return;
    const QRect card = cardRect();
    painter.fillRect(card, Theme::bgCard());
    QPen pen(Theme::border(), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(card);
    QRect slotA;
    QRect slotB;
    slotRects(outputCanvasSize(), card, slotA, slotB);
    drawSlot(painter, slotA, imageA, QStringLiteral("A"));
    drawSlot(painter, slotB, imageB, QStringLiteral("B"));
}

MergeCacheWidget::MergeCacheWidget(QWidget* parent)
    : QWidget(parent)
{
    setupUI();
}

void MergeCacheWidget::setupUI()
{
    m_tileA = new CacheItemWidget(this);
    m_tileA->setShowControls(false);
    m_tileA->setIndex(0, true, false);
    m_tileA->setPlaceholderText(QStringLiteral("A"));
    m_tileB = new CacheItemWidget(this);
    m_tileB->setShowControls(false);
    m_tileB->setIndex(1, false, true);
    m_tileB->setPlaceholderText(QStringLiteral("B"));

    m_separator = new QFrame(this);
    m_separator->setFrameShadow(QFrame::Plain);
    m_separator->setObjectName(QStringLiteral("cacheSeparator"));

    m_tileColumn = new QWidget(this);
    m_tileColumn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pane = new MergePreviewPane(this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_slotArea = new QWidget(this);
    auto* slotLayout = new QVBoxLayout(m_slotArea);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->setSpacing(0);
    slotLayout->addStretch(1);
    slotLayout->addWidget(m_tileColumn);
    slotLayout->addStretch(1);
    root->addWidget(m_slotArea);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setObjectName(QStringLiteral("cachePreviewSeparator"));
    line->setFixedHeight(1);
    root->addWidget(line);

    m_previewArea = new QWidget(this);
    auto* previewLayout = new QVBoxLayout(m_previewArea);
    previewLayout->setContentsMargins(6, 6, 6, 6);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(m_pane, 1);
    root->addWidget(m_previewArea);

    connect(m_tileA, &CacheItemWidget::clicked, this, [this]() {
        if (m_model)
            m_model->setActiveSlot(0);
        emit slot1Clicked();
    });
    connect(m_tileA, &CacheItemWidget::doubleClicked, this, [this]() {
        openSlotPreview(0);
        emit slot1DoubleClicked();
    });
    connect(m_tileA, &CacheItemWidget::rotateLeft, this, [this]() { rotateSlot(0, -90); });
    connect(m_tileA, &CacheItemWidget::rotateRight, this, [this]() { rotateSlot(0, 90); });
    connect(m_tileA, &CacheItemWidget::moveDown, this, [this]() { swapSlots(); });
    connect(m_tileA, &CacheItemWidget::removeRequested, this, [this]() {
        if (m_model)
            m_model->removeAt(0);
    });
    connect(m_tileB, &CacheItemWidget::clicked, this, [this]() {
        if (m_model)
            m_model->setActiveSlot(1);
        emit slot2Clicked();
    });
    connect(m_tileB, &CacheItemWidget::doubleClicked, this, [this]() {
        openSlotPreview(1);
        emit slot2DoubleClicked();
    });
    connect(m_tileB, &CacheItemWidget::rotateLeft, this, [this]() { rotateSlot(1, -90); });
    connect(m_tileB, &CacheItemWidget::rotateRight, this, [this]() { rotateSlot(1, 90); });
    connect(m_tileB, &CacheItemWidget::moveUp, this, [this]() { swapSlots(); });
    connect(m_tileB, &CacheItemWidget::removeRequested, this, [this]() {
        if (m_model)
            m_model->removeAt(1);
    });
    updateLayout();
}

void MergeCacheWidget::updateLayout()
{
    if (QLayout* old = m_tileColumn->layout()) {
        while (QLayoutItem* item = old->takeAt(0))
            delete item;
        delete old;
    }
    auto* column = new QVBoxLayout(m_tileColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tileA->setFixedHeight(100);
    column->addWidget(m_tileA);
    m_separator->setFrameShape(QFrame::HLine);
    m_separator->setMaximumWidth(QWIDGETSIZE_MAX);
    m_separator->setFixedHeight(1);
    column->addWidget(m_separator);
    m_tileB->setFixedHeight(100);
    column->addWidget(m_tileB);
    m_tileA->show();
    m_separator->show();
    m_tileB->show();
    m_slotArea->setFixedHeight(217);
    m_previewArea->setFixedHeight(217);
    m_pane->layoutMode = m_layout;
    m_pane->update();
}

void MergeCacheWidget::setMergeLayout(MergeLayout layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    updateLayout();
}

void MergeCacheWidget::bindViewModel(CacheListViewModel* model)
{
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (!model) {
        m_tileA->clear();
        m_tileB->clear();
        updatePreview();
        return;
    }
    connect(model, &CacheListViewModel::imageAdded, this, &MergeCacheWidget::onImageAdded);
    connect(model, &CacheListViewModel::imageRemoved, this, &MergeCacheWidget::onImageRemoved);
    connect(model, &CacheListViewModel::imageUpdated, this, &MergeCacheWidget::onImageUpdated);
    connect(model, &CacheListViewModel::cleared, this, &MergeCacheWidget::onCleared);
    connect(model, &CacheListViewModel::activeSlotChanged, this, &MergeCacheWidget::onActiveSlotChanged);
    updateSlots();
}

void MergeCacheWidget::onImageAdded(int)
{
    updateSlots();
}

void MergeCacheWidget::onImageRemoved(int)
{
    updateSlots();
}

void MergeCacheWidget::onImageUpdated(int)
{
    updateSlots();
}

void MergeCacheWidget::onCleared()
{
    updateSlots();
}

void MergeCacheWidget::onActiveSlotChanged(int slot)
{
    m_tileA->setSelected(slot == 0);
    m_tileB->setSelected(slot == 1);
}

void MergeCacheWidget::updateSlots()
{
    if (!m_model) {
        m_tileA->clear();
        m_tileB->clear();
        updatePreview();
        return;
    }
    const int n = m_model->count();
    if (n >= 1) {
        const CachedImage item = m_model->imageAt(0);
        m_tileA->setData(item.id, displayImage(item), QString());
        m_tileA->setSelected(m_model->activeSlot() == 0);
    } else {
        m_tileA->clear();
    }
    m_tileA->setIndex(0, true, false);
    if (n >= 2) {
        const CachedImage item = m_model->imageAt(1);
        m_tileB->setData(item.id, displayImage(item), QString());
        m_tileB->setSelected(m_model->activeSlot() == 1);
    } else {
        m_tileB->clear();
    }
    m_tileB->setIndex(1, false, true);
    updatePreview();
}

void MergeCacheWidget::updatePreview()
{
    m_pane->imageA = QImage();
    m_pane->imageB = QImage();
    if (m_model && m_model->count() >= 1)
        m_pane->imageA = displayImage(m_model->imageAt(0));
    if (m_model && m_model->count() >= 2)
        m_pane->imageB = displayImage(m_model->imageAt(1));
    m_pane->update();
}

void MergeCacheWidget::rotateSlot(int slot, int degrees)
{
    if (slot < 0 || !m_model || slot >= m_model->count())
        return;
    const CachedImage item = m_model->imageAt(slot);
    QImage image = item.image;
    if (image.isNull() && !item.filePath.isEmpty())
        image.load(item.filePath);
    if (image.isNull())
        return;
    m_model->updateImage(slot, image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation));
}

void MergeCacheWidget::swapSlots()
{
    if (!m_model)
        return;
    m_model->swapItems(0, 1);
    updateSlots();
}

void MergeCacheWidget::openSlotPreview(int slot)
{
    if (slot < 0 || !m_model || slot >= m_model->count())
        return;
    const CachedImage item = m_model->imageAt(slot);
    QImage image;
    if (!item.filePath.isEmpty())
        image.load(item.filePath);
    if (image.isNull())
        image = item.image;
    if (image.isNull())
        return;
    auto* preview = new ImagePreviewWindow(window());
    preview->showImage(image, slot, QFileInfo(item.filePath).fileName());
}
