#pragma once

// What the user does with the rows of the current module's image list: the
// context menu, opening a file in the system's default application, copying
// it to the clipboard, renaming it in place and deleting one row or all
// selected rows together with their files. The main window owns one and
// forwards its slots here; the window, the current list, its widget and the
// current module's busy state come in as callbacks.

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class ImageListViewModel;
class ImageListWidget;
class QMenu;
class QWidget;

class ImageListActions : public QObject {
    Q_OBJECT
public:
    struct Context {
        std::function<QWidget*()> window;
        std::function<ImageListViewModel*()> currentList;
        std::function<ImageListWidget*()> currentListWidget;
        // True while the current module must not have its files touched.
        std::function<bool()> currentModuleBusy;
    };

    explicit ImageListActions(Context context, QObject* parent = nullptr);

    // The row's context menu, not yet shown; the caller owns it.
    QMenu* createContextMenu(int index);

public slots:
    void onImageListContextMenu(int index, const QPoint& globalPos);
    void onImageDoubleClicked(int index);
    void onImageListSelectionChanged(const QList<int>& indices);
    void openImageWithDefaultApp(int index);
    void copyImageToClipboard(int index);
    void renameImage(int index);
    void deleteImage(int index);
    void deleteSelectedImages();
    void onImageItemRenamed(int index, const QString& newName);

private:
    QWidget* window() const;
    ImageListViewModel* list() const;
    bool busy() const;

    Context m_context;
};
