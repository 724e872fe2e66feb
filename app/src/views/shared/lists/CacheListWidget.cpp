/*
 * Keeps a column of tiles in step with one bound model and routes what the user does on a tile
 * back to that model. Removals and rotations travel in a circle: a tile signal is turned into a
 * position by indexOfItem, the model is changed at that position, and the tiles follow once the
 * model's own signal arrives. entryAt hides which of the two model kinds is bound. A tile and its
 * model row are matched by position alone, so m_items and m_layout have to change together.
 */
#include "views/shared/lists/CacheListWidget.h"

#include "utils/BinaryImageEncoding.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "views/shared/lists/CacheItemWidget.h"
#include "views/shared/lists/ImagePreviewWindow.h"
#include "views/shared/panels/ModalPanel.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>

CacheListWidget::CacheListWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("cacheScrollArea"));
    // The container takes the width of the viewport, so the tiles need no horizontal scrolling.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_container = new QWidget(m_scrollArea);
    m_container->setObjectName(QStringLiteral("cacheContainer"));
    m_layout = new QVBoxLayout(m_container);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(4);
    // The stretch stays the last layout item and pushes the tiles to the top. Code that adds a
    // tile counts on it and inserts at count() - 1 at the latest.
    m_layout->addStretch();
    m_scrollArea->setWidget(m_container);
    outer->addWidget(m_scrollArea);
}

CacheListWidget::~CacheListWidget() = default;

// Unbinds whichever model is set, so at most one of the two pointers is non-null after a bind.
// Without the disconnect, a model bound earlier would go on changing the tiles of its successor.
void CacheListWidget::dropConnections()
{
    // A model destroyed in the meantime reads as null through its QPointer, and Qt has already
    // removed its connections.
    if (m_listModel)
        disconnect(m_listModel, nullptr, this, nullptr);
    if (m_cacheModel)
        disconnect(m_cacheModel, nullptr, this, nullptr);
    m_listModel = nullptr;
    m_cacheModel = nullptr;
}

// Binding null also releases an image list bound through the other overload and leaves the strip
// empty.
void CacheListWidget::bindViewModel(CacheListViewModel* model)
{
    dropConnections();
    m_cacheModel = model;
    if (!model) {
        clear();
        return;
    }
    connect(model, &CacheListViewModel::imageAdded, this, &CacheListWidget::onViewModelImageAdded);
    connect(model, &CacheListViewModel::imageRemoved, this, &CacheListWidget::onViewModelImageRemoved);
    connect(model, &CacheListViewModel::imageUpdated, this, &CacheListWidget::onViewModelImageUpdated);
    connect(model, &CacheListViewModel::cleared, this, &CacheListWidget::onViewModelCleared);
    connect(model, &CacheListViewModel::imagesReloaded, this, &CacheListWidget::rebuildFromCache);
    rebuildFromCache();
}

void CacheListWidget::bindViewModel(ImageListViewModel* model)
{
    dropConnections();
    m_listModel = model;
    clear();
    if (!model)
        return;
    connect(model, &ImageListViewModel::imageAdded, this, &CacheListWidget::onViewModelImageAdded);
    connect(model, &ImageListViewModel::imageRemoved, this, &CacheListWidget::onViewModelImageRemoved);
    connect(model, &ImageListViewModel::imageUpdated, this, &CacheListWidget::onViewModelImageUpdated);
    connect(model, &ImageListViewModel::imagesCleared, this, &CacheListWidget::onViewModelCleared);
    // addImage selects each tile it appends, so the last row ends up current.
    for (int i = 0; i < model->count(); ++i) {
        const Entry e = entryAt(i);
        addImage(e.id, e.shown, e.filePath);
    }
}

// Copies one model row into a common form. The thumbnail is preferred for showing, with the full
// image as fallback. Image list rows carry no check state here, so they report checked = true and
// fromCache = false, which tells callers to leave the tile's box alone. With no model bound the
// result is a default Entry with an empty path and null images.
CacheListWidget::Entry CacheListWidget::entryAt(int index) const
{
    Entry e;
    if (m_cacheModel) {
        const CachedImage item = m_cacheModel->imageAt(index);
        e = {item.id, item.thumbnail.isNull() ? item.image : item.thumbnail, item.image, item.filePath,
             item.checked, item.loading, true};
    } else if (m_listModel) {
        const CapturedImage row = m_listModel->imageAt(index);
        e = {row.id, row.thumbnail.isNull() ? row.image : row.thumbnail, row.image, row.filePath,
             true, row.loading, false};
    }
    return e;
}

void CacheListWidget::rebuildFromCache()
{
    clear();
    if (!m_cacheModel)
        return;
    // Check states set below come from the model; while the flag is up, onItemCheckedChanged drops
    // the tiles' reports instead of writing them back.
    m_updating = true;
    for (int i = 0; i < m_cacheModel->count(); ++i) {
        const Entry e = entryAt(i);
        addImage(e.id, e.shown, e.filePath);
        m_items.last()->setChecked(e.checked);
        // An entry still being processed keeps its sweep across a rebind.
        if (e.loading)
            m_items.last()->setProcessing(true);
    }
    setCurrentIndex(int(m_items.size()) - 1);
    m_updating = false;
}

CacheItemWidget* CacheListWidget::makeTile()
{
    auto* tile = new CacheItemWidget(m_container);
    // Tiles made while editing is disabled must start without controls, since setMutationsEnabled
    // only reaches the tiles that exist when it is called.
    tile->setShowControls(m_editingEnabled);
    connect(tile, &CacheItemWidget::clicked, this, &CacheListWidget::onItemClicked);
    connect(tile, &CacheItemWidget::doubleClicked, this, &CacheListWidget::onItemDoubleClicked);
    connect(tile, &CacheItemWidget::checkedChanged, this, &CacheListWidget::onItemCheckedChanged);
    connect(tile, &CacheItemWidget::rotateLeft, this, &CacheListWidget::onItemRotateLeft);
    connect(tile, &CacheItemWidget::rotateRight, this, &CacheListWidget::onItemRotateRight);
    connect(tile, &CacheItemWidget::moveUp, this, &CacheListWidget::onItemMoveUp);
    connect(tile, &CacheItemWidget::moveDown, this, &CacheListWidget::onItemMoveDown);
    connect(tile, &CacheItemWidget::removeRequested, this, &CacheListWidget::onItemRemoveRequested);
    return tile;
}

void CacheListWidget::addImage(const QString& id, const QImage& image, const QString& filePath)
{
    CacheItemWidget* tile = makeTile();
    tile->setData(id, image, filePath);
    // With 3 tiles the layout holds 4 items, so the new tile goes to slot 3, just above the
    // stretch.
    m_layout->insertWidget(m_layout->count() - 1, tile);
    m_items.append(tile);
    updateIndices();
    setCurrentIndex(int(m_items.size()) - 1);
    emit countChanged(int(m_items.size()));
}

void CacheListWidget::removeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    CacheItemWidget* tile = m_items.takeAt(index);
    m_layout->removeWidget(tile);
    tile->hide();
    // The removal may have started in a signal of this very tile, so it must outlive the current
    // call. Deletion waits for the event loop, and hiding takes it off the screen until then.
    tile->deleteLater();
    updateIndices();
    // The current position keeps its number unless it falls off the end: with 5 tiles and 4
    // current, a removal makes it 3, and removing the only tile makes it -1.
    if (m_currentIndex >= m_items.size())
        m_currentIndex = int(m_items.size()) - 1;
    // Tiles behind the gap have moved up by one, so the highlight is set anew on every tile.
    for (int i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(i == m_currentIndex);
    emit countChanged(int(m_items.size()));
}

// Reports a count of 0 even if the strip was empty already. The selection is reset without
// selectionChanged.
void CacheListWidget::clear()
{
    for (CacheItemWidget* tile : std::as_const(m_items)) {
        m_layout->removeWidget(tile);
        tile->hide();
        tile->deleteLater();
    }
    m_items.clear();
    m_currentIndex = -1;
    emit countChanged(0);
}

// Moves the single highlight and scrolls it into view. -1 is valid and means no selection; a
// position out of range or already current is ignored without a signal.
void CacheListWidget::setCurrentIndex(int index)
{
    if (index < -1 || index == m_currentIndex || index >= m_items.size())
        return;
    if (m_currentIndex >= 0 && m_currentIndex < m_items.size())
        m_items[m_currentIndex]->setSelected(false);
    m_currentIndex = index;
    if (index >= 0) {
        m_items[index]->setSelected(true);
        m_scrollArea->ensureWidgetVisible(m_items[index], 50, 50);
    }
    emit selectionChanged(index);
}

QList<int> CacheListWidget::selectedIndices() const
{
    if (m_currentIndex < 0)
        return {};
    return {m_currentIndex};
}

QList<int> CacheListWidget::checkedIndices() const
{
    QList<int> result;
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i]->isChecked())
            result.append(i);
    return result;
}

// Covers the model first, then the tiles. m_updating is not raised, so a tile that reports its
// change still passes through onItemCheckedChanged.
void CacheListWidget::selectAll(bool checked)
{
    if (m_cacheModel)
        m_cacheModel->setAllChecked(checked);
    for (CacheItemWidget* tile : std::as_const(m_items))
        tile->setChecked(checked);
}

// With a model bound only the model is changed here; the tile goes when imageRemoved leads to
// removeAt.
void CacheListWidget::removeEntry(int index)
{
    if (m_cacheModel)
        m_cacheModel->removeAt(index);
    else if (m_listModel)
        m_listModel->removeAt(index);
    else
        removeAt(index);
}

void CacheListWidget::removeChecked()
{
    if (!m_editingEnabled)
        return;
    // Runs from the back so that a removal does not shift positions still to be visited: with 1
    // and 3 checked, 3 goes first and 1 is still valid.
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (m_items[i]->isChecked())
            removeEntry(i);
}

void CacheListWidget::setMutationsEnabled(bool enabled)
{
    m_editingEnabled = enabled;
    for (CacheItemWidget* tile : std::as_const(m_items))
        tile->setShowControls(enabled);
}

int CacheListWidget::indexOfItem(CacheItemWidget* item) const
{
    return int(m_items.indexOf(item));
}

void CacheListWidget::updateIndices()
{
    // A single tile is both first and last.
    const int n = m_items.size();
    for (int k = 0; k < n; ++k)
        m_items[k]->setIndex(k, k == 0, k == n - 1);
}

// Turns the picture by the given degrees, positive being clockwise, and hands it to the model,
// whose imageUpdated refreshes the tile. With no model there is no picture to turn and nothing
// happens.
void CacheListWidget::rotateItem(CacheItemWidget* item, int degrees)
{
    const int index = indexOfItem(item);
    if (index < 0)
        return;
    const Entry e = entryAt(index);
    QImage picture;
    // The file is the preferred source; the image held by the model serves when there is no path
    // or it cannot be loaded.
    if (!e.filePath.isEmpty())
        picture.load(e.filePath);
    if (picture.isNull())
        picture = e.image;
    if (picture.isNull())
        return;
    const QImage rotated = picture.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
    if (m_cacheModel)
        m_cacheModel->updateImage(index, rotated);
    else if (m_listModel)
        m_listModel->updateImage(index, rotated);
}

void CacheListWidget::swapItems(int a, int b)
{
    const int n = m_items.size();
    if (a < 0 || b < 0 || a >= n || b >= n || a == b)
        return;
    // The cache model does the reordering, and the tiles wait for its signals.
    if (m_cacheModel) {
        m_cacheModel->swapItems(a, b);
        return;
    }
    m_items.swapItemsAt(a, b);
    // All tiles leave the layout before they are put back at 0 to n - 1, which keeps the stretch
    // behind them.
    for (CacheItemWidget* tile : std::as_const(m_items))
        m_layout->removeWidget(tile);
    for (int i = 0; i < n; ++i)
        m_layout->insertWidget(i, m_items[i]);
    updateIndices();
}

void CacheListWidget::onItemClicked(CacheItemWidget* item)
{
    const int index = indexOfItem(item);
    if (index < 0)
        return;
    setCurrentIndex(index);
    emit itemClicked(index);
}

void CacheListWidget::onItemDoubleClicked(CacheItemWidget* item)
{
    const int index = indexOfItem(item);
    if (index < 0)
        return;
    if (m_cacheModel || m_listModel) {
        const Entry e = entryAt(index);
        QImage picture;
        if (!e.filePath.isEmpty()) {
            // The packed form is tried first, then an ordinary image file, and last the image in
            // the model. If all of them fail, no preview opens, but itemDoubleClicked is still
            // emitted.
            picture = BinaryImageEncoding::readPackedPng(e.filePath);
            if (picture.isNull())
                picture.load(e.filePath);
        }
        if (picture.isNull())
            picture = e.image;
        if (!picture.isNull()) {
            auto* preview = new ImagePreviewWindow(window());
            preview->showImage(picture, index, QFileInfo(e.filePath).fileName());
        }
    }
    emit itemDoubleClicked(index);
}

void CacheListWidget::onItemCheckedChanged(CacheItemWidget* item)
{
    const int index = indexOfItem(item);
    // Changes copied from the model are neither written back nor announced.
    if (index < 0 || m_updating)
        return;
    if (m_cacheModel)
        m_cacheModel->setChecked(index, item->isChecked());
    emit itemCheckedChanged(index, item->isChecked());
}

void CacheListWidget::onItemRotateLeft(CacheItemWidget* item)
{
    if (m_editingEnabled)
        rotateItem(item, -90);
}

void CacheListWidget::onItemRotateRight(CacheItemWidget* item)
{
    if (m_editingEnabled)
        rotateItem(item, 90);
}

void CacheListWidget::onItemMoveUp(CacheItemWidget* item)
{
    const int index = indexOfItem(item);
    // Covers both an unknown tile (-1) and the first one, which has nothing above it.
    if (!m_editingEnabled || index <= 0)
        return;
    swapItems(index, index - 1);
    // The highlight follows the moved picture. It is set by position because a reload during the
    // swap would have replaced the tiles.
    setCurrentIndex(index - 1);
}

void CacheListWidget::onItemMoveDown(CacheItemWidget* item)
{
    const int index = indexOfItem(item);
    if (!m_editingEnabled || index < 0 || index >= m_items.size() - 1)
        return;
    swapItems(index, index + 1);
    setCurrentIndex(index + 1);
}

void CacheListWidget::onItemRemoveRequested(CacheItemWidget* item)
{
    const int index = indexOfItem(item);
    if (!m_editingEnabled || index < 0)
        return;
    if (AppMessageBox::question(window(), tr("删除"), tr("确定删除此缓存图片？")))
        removeEntry(index);
}

void CacheListWidget::onViewModelImageAdded(int index)
{
    CacheItemWidget* tile = makeTile();
    // The upper bound keeps the tile above the stretch even if the index lies beyond the end.
    m_layout->insertWidget(std::min(index, m_layout->count() - 1), tile);
    m_items.insert(std::clamp(index, 0, int(m_items.size())), tile);
    const Entry e = entryAt(index);
    tile->setData(e.id, e.shown, e.filePath);
    if (e.fromCache) {
        m_updating = true;
        tile->setChecked(e.checked);
        m_updating = false;
    }
    if (e.loading)
        tile->setProcessing(true);
    updateIndices();
    emit countChanged(int(m_items.size()));
    // Selection and scrolling wait for the next pass of the event loop. The timer is tied to this
    // widget, so it does not fire after destruction, and setCurrentIndex ignores a position that
    // has become too large by then.
    QTimer::singleShot(0, this, [this, index]() { setCurrentIndex(index); });
}

void CacheListWidget::onViewModelImageRemoved(int index)
{
    removeAt(index);
}

void CacheListWidget::onViewModelImageUpdated(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    m_updating = true;
    const Entry e = entryAt(index);
    CacheItemWidget* tile = m_items[index];
    tile->setData(e.id, e.shown, e.filePath);
    // For an image list the tile keeps the check state the user gave it.
    if (e.fromCache)
        tile->setChecked(e.checked);
    if (e.loading)
        tile->setProcessing(true);
    m_updating = false;
}

void CacheListWidget::onViewModelCleared()
{
    clear();
}
