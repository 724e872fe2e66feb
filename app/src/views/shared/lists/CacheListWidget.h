/*
 * Offers one strip for two kinds of model, with a bindViewModel overload for each; binding one
 * releases the other. The public calls and signals speak in zero-based positions, while the
 * private slots receive tiles and translate them. Without a model the strip can be filled directly
 * through addImage.
 */
#pragma once

// The vertical, scrolling strip of cache tiles of one scan cache (or image
// list). It mirrors the bound model on every signal, turns the tiles'
// requests into model calls and opens the preview window on a double click.

#include <QList>
#include <QPointer>
#include <QWidget>

class CacheItemWidget;
class CacheListViewModel;
class ImageListViewModel;
class QScrollArea;
class QVBoxLayout;

class CacheListWidget : public QWidget {
    Q_OBJECT
public:
    explicit CacheListWidget(QWidget* parent = nullptr);
    ~CacheListWidget() override;

    void bindViewModel(CacheListViewModel* model);
    void bindViewModel(ImageListViewModel* model);

    void addImage(const QString& id, const QImage& image, const QString& filePath);
    void removeAt(int index);
    void clear();
    void setCurrentIndex(int index);
    int currentIndex() const { return m_currentIndex; }
    int count() const { return m_items.size(); }
    QList<int> selectedIndices() const;
    QList<int> checkedIndices() const;
    void selectAll(bool checked);
    void removeChecked();
    // Gates the user's rotate, move and remove requests as well as removeChecked; direct calls
    // such as removeAt or swapItems still work.
    void setMutationsEnabled(bool enabled);
    bool mutationsEnabled() const { return m_editingEnabled; }
    int indexOfItem(CacheItemWidget* item) const;
    void updateIndices();
    void rotateItem(CacheItemWidget* item, int degrees);
    void swapItems(int a, int b);

    // Gives null for a position out of range.
    CacheItemWidget* itemAt(int index) const { return m_items.value(index); }
    QScrollArea* scrollArea() const { return m_scrollArea; }

signals:
    void itemClicked(int index);
    void itemDoubleClicked(int index);
    void itemCheckedChanged(int index, bool checked);
    void selectionChanged(int index);
    void countChanged(int count);

private slots:
    void onItemClicked(CacheItemWidget* item);
    void onItemDoubleClicked(CacheItemWidget* item);
    void onItemCheckedChanged(CacheItemWidget* item);
    void onItemRotateLeft(CacheItemWidget* item);
    void onItemRotateRight(CacheItemWidget* item);
    void onItemMoveUp(CacheItemWidget* item);
    void onItemMoveDown(CacheItemWidget* item);
    void onItemRemoveRequested(CacheItemWidget* item);
    void onViewModelImageAdded(int index);
    void onViewModelImageRemoved(int index);
    void onViewModelImageUpdated(int index);
    void onViewModelCleared();

private:
    // A snapshot of one row, independent of the kind of model it came from.
    struct Entry {
        QString id;
        // What the tile displays, often smaller than image, which rotation and preview fall back
        // on.
        QImage shown;
        QImage image;
        QString filePath;
        bool checked = true;
        bool loading = false;
        bool fromCache = false;
    };
    Entry entryAt(int index) const;
    CacheItemWidget* makeTile();
    void rebuildFromCache();
    void dropConnections();
    void removeEntry(int index);

    // The strip does not own its models; QPointer turns null when one is destroyed.
    QPointer<ImageListViewModel> m_listModel;
    QPointer<CacheListViewModel> m_cacheModel;
    // In display order; the tiles are children of m_container.
    QList<CacheItemWidget*> m_items;
    // -1 when nothing is selected.
    int m_currentIndex = -1;
    // True while check states are being copied from the model to the tiles.
    bool m_updating = false;
    bool m_editingEnabled = true;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_container = nullptr;
    QVBoxLayout* m_layout = nullptr;
};
