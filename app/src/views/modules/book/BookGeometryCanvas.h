#pragma once

#include "services/book/BookGeometryEditor.h"
#include "services/book/BookScanService.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <functional>

// The interactive surface of the page-range dialog: the photo fitted into the
// widget, the page handles of the geometry editor (page tool) or the picture
// boxes (picture tool), zoom about the cursor, panning, and one undo history
// for the pages and one for the pictures. Every rule about the pages
// themselves belongs to the editor; the canvas maps the mouse, keeps the
// histories, checks the picture boxes and paints.
class BookGeometryCanvas : public QWidget {
public:
    struct PictureState {
        QList<QPolygonF> regions;
        bool known = false;
        bool manual = false;
    };

    BookGeometryCanvas(const QImage& photo, const BookScanService::PageSplitResult& geometry,
                       QWidget* parent = nullptr);

    // The edited geometry with the picture boxes; invalid with an explanation
    // when the boxes are not acceptable.
    BookScanService::PageSplitResult value() const;
    void removePicture();
    void resetPictures();

    // Set up by the dialog right after construction.
    void setChangeCallback(std::function<void()> callback) { changed = std::move(callback); }
    void setResetEditor(const BookGeometryEditor& target) { resetEditor = target; }
    void clearPageHistory();
    void setPictureMode(bool on) { pictureMode = on; }
    bool isPictureMode() const { return pictureMode; }
    void clearPictureSelection() { selectedPicture = -1; }

    QRectF imageRect() const;
    QTransform imageTransform() const;
    int hit(const QPointF& widgetPoint) const;
    bool validPictures(const QList<QPolygonF>& regions) const;
    int firstEdgeHandle() const;

    // Read-outs of the editing state.
    const BookGeometryEditor& geometryEditor() const { return editor; }
    const QList<QPolygonF>& pictureRegions() const { return pictures; }
    int selectedPictureIndex() const { return selectedPicture; }
    int undoCount() const { return int(undoStack.size()); }
    int redoCount() const { return int(redoStack.size()); }
    int pictureUndoCount() const { return int(pictureUndo.size()); }
    int pictureRedoCount() const { return int(pictureRedo.size()); }
    double zoomFactor() const { return zoom; }
    QPointF panOffset() const { return pan; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rememberUndo(const BookGeometryEditor& state);
    void rememberPictures();
    PictureState currentPictures() const;
    void restorePictures(const PictureState& state);
    QPointF clampedImagePoint(const QPointF& widgetPoint) const;
    void limitPan();
    void notifyChanged();
    bool swapPictureHistory(bool undo);

    QImage image;
    std::function<void()> changed;
    QList<QPolygonF> pictures;
    QList<QPolygonF> automaticPictures;
    QList<PictureState> pictureUndo;
    QList<PictureState> pictureRedo;
    PictureState pictureDragStart;
    bool pictureMode = false;
    bool picturesKnown = false;
    bool picturesManual = false;
    bool picturePressed = false;
    bool creatingPicture = false;
    bool pictureMoved = false;
    int selectedPicture = -1;
    int selectedCorner = -1;
    QPointF dragStart;
    QPointF dragCurrent;
    int activeHandle = -1;
    bool geometryChanged = false;
    bool panning = false;
    bool spaceHeld = false;
    double zoom = 1.0;
    QPointF pan;
    QPointF lastPanPosition;
    BookGeometryEditor editor;
    BookGeometryEditor resetEditor;
    BookGeometryEditor dragStartEditor;
    QList<BookGeometryEditor> undoStack;
    QList<BookGeometryEditor> redoStack;
};
