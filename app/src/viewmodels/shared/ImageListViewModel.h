#pragma once

// The files one capture module has produced: one row per captured image or
// exported file, oldest first, with a current row and a set of selected rows.
// Thumbnails of listed files are kept on disk under a name derived from the
// file's path, so a list can be shown again without decoding every file.

#include "viewmodels/shared/BaseViewModel.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

struct CapturedImage {
    QString id;
    QImage image;
    QImage thumbnail;
    QDateTime timestamp;
    QString filePath;
    QString thumbnailPath;
    bool edited = false;
    bool selected = false;
    bool loading = false;

    // Fits the book display form of the image into size × size (up or down).
    void generateThumbnail(int size);
};

class ImageListViewModel : public BaseViewModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(QList<int> selectedIndices READ selectedIndices NOTIFY selectionChanged)

public:
    struct FileEntry {
        QString filePath;
        QString thumbnailPath;
    };

    explicit ImageListViewModel(QObject* parent = nullptr);

    int count() const { return m_images.size(); }
    int currentIndex() const { return m_currentIndex; }
    QList<int> selectedIndices() const { return m_selected; }

    CapturedImage imageAt(int index) const;
    CapturedImage currentImage() const { return imageAt(m_currentIndex); }
    QString generateId() const;

    void loadFromDirectory(const QString& dir);
    void loadFileList(const QList<FileEntry>& entries);
    QList<FileEntry> fileList() const;
    void replaceFromFileEntries(const QList<FileEntry>& entries);

    static QString thumbnailCacheFor(const QString& filePath);
    static void saveThumbnailCache(const QString& filePath, const QImage& thumbnail);
    static QList<FileEntry> scanDirectoryEntries(const QString& dir);
    // The 17 listed name patterns, shared with the scan cache's folder listing.
    static QStringList listedNamePatterns();

public slots:
    int addImage(const QImage& image);
    int addImage(const QImage& image, const QString& filePath);
    int addLoadingPlaceholder(const QImage& rawFrame);
    void finishLoadingItem(int index, const QImage& image);
    void finishLoadingItem(int index, const QImage& image, const QString& filePath);
    void insertImage(int index, const QImage& image);
    void updateImage(int index, const QImage& image);
    void updateFilePath(int index, const QString& filePath);
    void removeAt(int index);
    void removeSelected();
    void clear();
    void setCurrentIndex(int index);
    void setSelectedIndices(const QList<int>& indices);
    void selectAll();
    void selectNone();
    void toggleSelection(int index);
    void moveImage(int fromIndex, int toIndex);

signals:
    void countChanged();
    void currentIndexChanged();
    void selectionChanged();
    void imageAdded(int index);
    void imageRemoved(int index);
    void imageUpdated(int index);
    void imagesCleared();
    void imagesReloaded();

private:
    bool isValid(int index) const { return index >= 0 && index < m_images.size(); }
    CapturedImage makeRow(const QImage& image) const;
    void writeRowThumbnail(CapturedImage& row);
    int append(CapturedImage row);

    QList<CapturedImage> m_images;
    int m_currentIndex = -1;
    QList<int> m_selected;
};
