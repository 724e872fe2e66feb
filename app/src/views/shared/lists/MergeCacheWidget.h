#pragma once

// The two-slot merge cache of the Document module's merge modes: tiles "A"
// and "B" for the two captures and, below them, a sketch of the merged page
// with both images in place.

#include <QImage>
#include <QPointer>
#include <QWidget>

class CacheItemWidget;
class CacheListViewModel;
class QFrame;

class MergePreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit MergePreviewPane(QWidget* parent = nullptr);

    int layoutMode = 0;
    QImage imageA;
    QImage imageB;

    QSizeF outputCanvasSize() const;
    void slotRects(const QSizeF& canvas, const QRect& card, QRect& slotA, QRect& slotB) const;
    // The card of the sketch for the pane's current size.
    QRect cardRect() const;
    void drawSlot(QPainter& painter, const QRect& rect, const QImage& image, const QString& label) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MergeCacheWidget : public QWidget {
    Q_OBJECT
public:
    enum MergeLayout { Vertical = 0, Horizontal = 1, IDCard = 2 };
    Q_ENUM(MergeLayout)

    explicit MergeCacheWidget(QWidget* parent = nullptr);

    void bindViewModel(CacheListViewModel* model);
    void setMergeLayout(MergeLayout layout);
    MergeLayout mergeLayout() const { return m_layout; }

    CacheItemWidget* tileA() const { return m_tileA; }
    CacheItemWidget* tileB() const { return m_tileB; }
    MergePreviewPane* previewPane() const { return m_pane; }

signals:
    void slot1Clicked();
    void slot2Clicked();
    void slot1DoubleClicked();
    void slot2DoubleClicked();

private slots:
    void onImageAdded(int index);
    void onImageRemoved(int index);
    void onImageUpdated(int index);
    void onCleared();
    void onActiveSlotChanged(int slot);

private:
    void setupUI();
    void updateLayout();
    void updateSlots();
    void updatePreview();
    void rotateSlot(int slot, int degrees);
    void swapSlots();
    void openSlotPreview(int slot);

    QPointer<CacheListViewModel> m_model;
    CacheItemWidget* m_tileA = nullptr;
    CacheItemWidget* m_tileB = nullptr;
    QFrame* m_separator = nullptr;
    QWidget* m_tileColumn = nullptr;
    QWidget* m_slotArea = nullptr;
    QWidget* m_previewArea = nullptr;
    MergePreviewPane* m_pane = nullptr;
    MergeLayout m_layout = Vertical;
};
