#pragma once

// The scan cache: captured images a module keeps before the user exports
// them. Every item is held in memory and written into the cache's own folder,
// with a small thumbnail file and "cache_meta.json" recording the order and
// the checked state, so the list comes back after a restart. A maximum of
// exactly 2 turns the cache into two slots, A and B, with an active slot that
// the next capture fills.

#include "viewmodels/shared/BaseViewModel.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

struct CachedImage {
    QString id;
    QImage image;
    QImage thumbnail;
    QString filePath;
    QString thumbnailPath;
    bool checked = true;
    bool loading = false;

    void generateThumbnail(int size);
};

class CacheListViewModel : public BaseViewModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int maxCount READ maxCount WRITE setMaxCount NOTIFY maxCountChanged)
    Q_PROPERTY(bool isFull READ isFull NOTIFY isFullChanged)
    Q_PROPERTY(int activeSlot READ activeSlot NOTIFY activeSlotChanged)

public:
    struct FileEntry {
        QString filePath;
        QString thumbnailPath;
    };

    explicit CacheListViewModel(QObject* parent = nullptr);

    int count() const { return m_items.size(); }
    int maxCount() const { return m_maxCount; }
    bool isFull() const { return m_maxCount >= 0 && m_items.size() >= m_maxCount; }
    int activeSlot() const { return m_activeSlot; }
    QString cacheDir() const { return m_cacheDir; }

    void setMaxCount(int max);
    CachedImage imageAt(int index) const;
    QList<CachedImage> checkedImages() const;
    QImage resolveImage(const CachedImage& item) const;
    QString metaFilePath() const;

    void setCacheDir(const QString& folder);
    void loadFromDirectory();
    void loadFromDirectoryAsync();
    void replaceFromFileEntries(const QList<FileEntry>& entries, const QMap<QString, bool>& checkedByPath);
    void loadFileList(const QList<FileEntry>& entries);
    QList<FileEntry> fileList() const;
    void loadMeta(QList<QString>& order, QMap<QString, bool>& checkedByPath);

public slots:
    void addImage(const QImage& image);
    int addLoadingPlaceholder(const QImage& rawFrame);
    void finishLoadingItem(int index, const QImage& image);
    void updateImage(int index, const QImage& image);
    void removeAt(int index);
    void clear();
    void swapItems(int i, int j);
    void setChecked(int index, bool checked);
    void setAllChecked(bool checked);
    void setActiveSlot(int slot);

signals:
    void imageAdded(int index);
    void imageRemoved(int index);
    void imageUpdated(int index);
    void imagesReloaded();
    void cleared();
    void countChanged(int count);
    void maxCountChanged(int max);
    void isFullChanged(bool full);
    void activeSlotChanged(int slot);

private:
    bool isValid(int index) const { return index >= 0 && index < m_items.size(); }
    bool twoSlots() const { return m_maxCount == 2; }
    QString saveCacheImage(const QImage& image);
    QString saveCacheThumb(const QString& filePath, const QImage& thumbnail);
    void saveMeta();
    void writeItemFiles(CachedImage& item);
    static void removeItemFiles(const CachedImage& item);
    void emitCountAndFull();

    QList<CachedImage> m_items;
    int m_maxCount = -1;
    int m_activeSlot = 0;
    QString m_cacheDir;
};
