/*
 * Turns mouse, wheel and key input on the photo into edits of the page geometry or the picture
 * boxes. Widget positions go through the inverse of imageTransform() into photo coordinates, in
 * which pages and boxes are kept, and paintEvent() maps them back with the same transform, so
 * drawing and hit testing agree whatever the zoom. A drag takes a snapshot on press, changes the
 * live state on move and settles the history on release. Edits finish with update() and
 * notifyChanged(), after which the owner can read the new state through value().
 */
#include "views/modules/book/BookGeometryCanvas.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHistoryLimit = 32;
constexpr int kMaxPictures = 64;
// Both radii are widget pixels, compared after mapping, so a handle is as easy to grab zoomed out
// as zoomed in. kMinPictureSide counts photo pixels instead.
constexpr double kHandleRadius = 14.0;
constexpr double kPictureCornerRadius = 12.0;
constexpr double kMinPictureSide = 8.0;

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// List order counts: the same boxes in another order are different. mouseReleaseEvent() uses this
// to tell a real change from a drag that ended where it began.
bool samePolygons(const QList<QPolygonF>& a, const QList<QPolygonF>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.at(i) != b.at(i))
            return false;
    return true;
}

// Undo and Redo by the platform's key sequences; Ctrl+Y is Redo as well,
// since the Linux themes map Redo to Ctrl+Shift+Z only.
bool isUndo(QKeyEvent* event)
{
    return event->matches(QKeySequence::Undo);
}

bool isRedo(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Redo))
        return true;
    // Apart from the keypad flag the modifiers must be Control alone, so Ctrl+Shift+Y does not
    // match here.
    return event->key() == Qt::Key_Y
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// Looser than the Ctrl+Y test: extra modifiers are tolerated, so the keypad 0, which carries
// KeypadModifier, works like the one in the main row.
bool controlWith(QKeyEvent* event, int key)
{
    return event->key() == key && (event->modifiers() & Qt::ControlModifier);
}

} // namespace

BookGeometryCanvas::BookGeometryCanvas(const QImage& photo, const BookScanService::PageSplitResult& geometry,
                                       QWidget* parent)
    : QWidget(parent),
      image(photo.isNull() ? QImage() : photo.convertToFormat(QImage::Format_RGB888)),
      pictures(geometry.pictureRegions),
      automaticPictures(geometry.automaticPictureRegions),
      picturesKnown(geometry.pictureRegionsKnown),
      picturesManual(geometry.pictureRegionsManual),
      editor(photo.size(), geometry)
{
    setObjectName(QStringLiteral("bookGeometryCanvas"));
    // Qt no longer clears the background with this attribute, so paintEvent() has to cover the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hover cursors over the handles need move events while no button is down.
    setMouseTracking(true);
    setMinimumSize(200, 180);
    setFocusPolicy(Qt::StrongFocus);
}

void BookGeometryCanvas::clearPageHistory()
{
    undoStack.clear();
    redoStack.clear();
}

// Handle indexes run through the four corners, then the spine points of a double page, then the
// page edges. With a spine of three points the edges start at 4 + 3 = 7, on a single page at 4.
// Double click and painting both depend on this order.
int BookGeometryCanvas::firstEdgeHandle() const
{
    return editor.doublePage() ? 4 + int(editor.spine().size()) : 4;
}

// The editor supplies the page part and its validity, and the picture state is laid over it.
// Unacceptable boxes switch valid off and replace the message; acceptable ones do not switch it
// on, so a page problem found by the editor survives.
BookScanService::PageSplitResult BookGeometryCanvas::value() const
{
    BookScanService::PageSplitResult result = editor.geometry();
    result.pictureRegions = pictures;
    result.automaticPictureRegions = automaticPictures;
    result.pictureRegionsKnown = picturesKnown;
    result.pictureRegionsManual = picturesManual;
    if (!validPictures(pictures)) {
        result.valid = false;
        result.message = QObject::tr("图片区域需要位于照片内，四角不能交叉，最多 64 个区域。");
    }
    return result;
}

void BookGeometryCanvas::removePicture()
{
    if (selectedPicture < 0 || selectedPicture >= pictures.size())
        return;
    // The snapshot has to come before the removal, or Undo would have no box to bring back.
    // Without a selection the method has already returned, leaving no empty history entry.
    rememberPictures();
    pictures.removeAt(selectedPicture);
    selectedPicture = -1;
    picturesKnown = true;
    picturesManual = true;
    update();
    notifyChanged();
}

void BookGeometryCanvas::resetPictures()
{
    // Going back to the automatic boxes is an edit like the others, so Undo returns the manual
    // ones.
    rememberPictures();
    pictures = automaticPictures;
    selectedPicture = -1;
    picturesKnown = true;
    picturesManual = false;
    update();
    notifyChanged();
}

// Fits the photo inside a margin of 20 pixels per side, then applies zoom and pan. A 1000 x 500
// photo in an 840 x 540 widget gets min(800 / 1000, 500 / 500) = 0.8, so at zoom 1 it is shown 800
// x 400 with its corner at (20, 70).
QRectF BookGeometryCanvas::imageRect() const
{
    if (image.isNull())
        return {};
    const double w = image.width();
    const double h = image.height();
    const double fit = std::min((width() - 40) / w, (height() - 40) / h) * zoom;
    const QSizeF shown(w * fit, h * fit);
    const QPointF topLeft = pan + QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0);
    return QRectF(topLeft, shown);
}

QTransform BookGeometryCanvas::imageTransform() const
{
    const QRectF rect = imageRect();
    // The identity is returned here, which also keeps the divisions below away from an empty
    // image.
    if (rect.isEmpty())
        return {};
    QTransform transform;
    transform.translate(rect.left(), rect.top());
    transform.scale(rect.width() / image.width(), rect.height() / image.height());
    return transform;
}

// The limit is the last pixel index, not the size: a drag far off the right of a photo 1000 wide
// gives x = 999. validPictures() has the same bounds, so a clamped point passes its range test.
QPointF BookGeometryCanvas::clampedImagePoint(const QPointF& widgetPoint) const
{
    const QPointF q = imageTransform().inverted().map(widgetPoint);
    const double x = q.x() < 0 ? 0.0 : std::min(q.x(), double(image.width() - 1));
    const double y = q.y() < 0 ? 0.0 : std::min(q.y(), double(image.height() - 1));
    return {x, y};
}

// Lets the photo travel until its edge meets the 20 pixel margin. If it is shown 1600 wide in an
// 840 wide widget, the limit is (1600 - 800) / 2 = 400 either way, and at +400 the left edge
// stands at 20. An axis that fits entirely gets limit 0 and stays centred.
void BookGeometryCanvas::limitPan()
{
    const QRectF rect = imageRect();
    const double limitX = std::max(0.0, (rect.width() - (std::max(width(), 41) - 40)) / 2.0);
    const double limitY = std::max(0.0, (rect.height() - (std::max(height(), 41) - 40)) / 2.0);
    pan.setX(std::clamp(pan.x(), -limitX, limitX));
    pan.setY(std::clamp(pan.y(), -limitY, limitY));
}

// Returns the index of the nearest handle closer than kHandleRadius, or -1. Distances are taken
// after mapping to the widget; on an exact tie the lower index wins.
int BookGeometryCanvas::hit(const QPointF& widgetPoint) const
{
    const QTransform transform = imageTransform();
    const QPolygonF handles = editor.handles();
    int best = -1;
    double bestDistance = kHandleRadius;
    for (qsizetype i = 0; i < handles.size(); ++i) {
        const double d = distance(transform.map(handles.at(i)), widgetPoint);
        if (d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

// An empty list is valid. Otherwise each region must be a convex quadrilateral inside the photo,
// in either winding direction.
bool BookGeometryCanvas::validPictures(const QList<QPolygonF>& regions) const
{
    if (regions.size() > kMaxPictures)
        return false;
    const double maxX = image.width() - 1;
    const double maxY = image.height() - 1;
    for (const QPolygonF& region : regions) {
        if (region.size() != 4)
            return false;
        for (const QPointF& p : region)
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()) || p.x() < 0 || p.y() < 0 || p.x() > maxX
                || p.y() > maxY)
                return false;
        int sign = 0;
        double twiceArea = 0;
        for (int i = 0; i < 4; ++i) {
            const QPointF a = region.at(i);
            const QPointF b = region.at((i + 1) % 4);
            const QPointF c = region.at((i + 2) % 4);
            const QPointF e1 = b - a;
            const QPointF e2 = c - b;
            // The cross product of two successive sides gives the turning direction at their
            // shared corner. The square (0,0) (10,0) (10,10) (0,10) yields 100 four times. With
            // the last two corners swapped the first turn is 100 and the second -100, so the
            // crossed shape is refused; a dented one fails the same way. A turn near zero means
            // corners that coincide or lie on one line.
            const double turn = e1.x() * e2.y() - e1.y() * e2.x();
            if (std::abs(turn) < 0.001)
                return false;
            const int s = turn > 0 ? 1 : -1;
            if (sign != 0 && s != sign)
                return false;
            sign = s;
            twiceArea += a.x() * b.y() - a.y() * b.x();
        }
        // The shoelace sum is twice the area, so this asks for at least 16 square pixels. The
        // smallest new box, 8 x 8, gives 128 and passes.
        if (std::abs(twiceArea) < 32.0)
            return false;
    }
    return true;
}

// Leaves the redo list alone, because Redo itself stores the current state through here and still
// needs its remaining entries. A fresh edit has to clear redoStack itself.
void BookGeometryCanvas::rememberUndo(const BookGeometryEditor& state)
{
    if (undoStack.size() >= kHistoryLimit)
        undoStack.removeFirst();
    undoStack.append(state);
}

BookGeometryCanvas::PictureState BookGeometryCanvas::currentPictures() const
{
    return {pictures, picturesKnown, picturesManual};
}

void BookGeometryCanvas::restorePictures(const PictureState& state)
{
    pictures = state.regions;
    picturesKnown = state.known;
    picturesManual = state.manual;
}

// Call this before changing the boxes: it stores the state as it stands. It also ends the redo
// chain, so it suits new edits and not the undo and redo steps themselves.
void BookGeometryCanvas::rememberPictures()
{
    if (pictureUndo.size() >= kHistoryLimit)
        pictureUndo.removeFirst();
    pictureUndo.append(currentPictures());
    pictureRedo.clear();
}

void BookGeometryCanvas::notifyChanged()
{
    // Calling an empty std::function would throw, and no callback is set until the dialog has
    // built its controls.
    if (changed)
        changed();
}

void BookGeometryCanvas::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPointF p = event->position();
    // Panning is tested first so that it works in both tools and wins over a handle or box under
    // the cursor.
    if (event->button() == Qt::MiddleButton || (event->button() == Qt::LeftButton && spaceHeld)) {
        panning = true;
        lastPanPosition = p;
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press picks one of three actions: resize by a corner of the selected box, move the box
    // under the cursor, or start a new box on free ground. dragStart is kept in photo coordinates.
    if (pictureMode && imageRect().contains(p)) {
        dragStart = dragCurrent = clampedImagePoint(p);
        pictureMoved = false;
        pictureDragStart = currentPictures();
        selectedCorner = -1;
        // Corners are tried before the inside of boxes, since the grab radius reaches beyond the
        // outline. They belong to the selected box alone, so another box must be selected before
        // it can be resized.
        if (selectedPicture >= 0 && selectedPicture < pictures.size()) {
            const QTransform transform = imageTransform();
            const QPolygonF& box = pictures.at(selectedPicture);
            for (int corner = 0; corner < 4 && corner < box.size(); ++corner)
                if (distance(transform.map(box.at(corner)), p) < kPictureCornerRadius)
                    selectedCorner = corner;
        }
        if (selectedCorner < 0) {
            selectedPicture = -1;
            // Later boxes are painted over earlier ones, so searching from the end finds the one
            // the user sees on top.
            for (qsizetype i = pictures.size() - 1; i >= 0; --i)
                if (pictures.at(i).containsPoint(dragStart, Qt::OddEvenFill)) {
                    selectedPicture = int(i);
                    break;
                }
        }
        creatingPicture = selectedPicture < 0;
        picturePressed = true;
        update();
        event->accept();
        return;
    }
    activeHandle = hit(p);
    if (activeHandle < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The snapshot waits here and enters the history on release if the handle was really moved; a
    // plain click on a handle leaves no entry.
    dragStartEditor = editor;
    geometryChanged = false;
    setCursor(Qt::ClosedHandCursor);
    event->accept();
}

void BookGeometryCanvas::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    if (panning) {
        pan += p - lastPanPosition;
        lastPanPosition = p;
        limitPan();
        update();
        event->accept();
        return;
    }
    if (picturePressed) {
        dragCurrent = clampedImagePoint(p);
        pictureMoved = true;
        if (!creatingPicture && selectedPicture >= 0 && selectedPicture < pictureDragStart.regions.size()) {
            // Working from the box as it was on press keeps the moves from adding up: the result
            // depends on the present cursor position, not on the path to it.
            QPolygonF box = pictureDragStart.regions.at(selectedPicture);
            if (selectedCorner >= 0 && selectedCorner < box.size()) {
                box[selectedCorner] = dragCurrent;
            } else {
                // The box moves as a whole and stops at the photo border per axis.
                const QRectF bounds = box.boundingRect();
                QPointF d = dragCurrent - dragStart;
                // A box spanning x 100 to 300 in a photo 1000 wide may shift between -100 and 999
                // - 300 = 699. Limiting the shift instead of the corners preserves the shape.
                d.setX(std::clamp(d.x(), -bounds.left(), (image.width() - 1) - bounds.right()));
                d.setY(std::clamp(d.y(), -bounds.top(), (image.height() - 1) - bounds.bottom()));
                box.translate(d);
            }
            pictures[selectedPicture] = box;
        }
        update();
        notifyChanged();
        event->accept();
        return;
    }
    // Returning here keeps page handles from being hinted or dragged while the picture tool is on.
    if (pictureMode) {
        setCursor(Qt::CrossCursor);
        QWidget::mouseMoveEvent(event);
        return;
    }
    if (activeHandle >= 0 && !image.isNull()) {
        editor.moveHandle(activeHandle, clampedImagePoint(p), true);
        geometryChanged = true;
        update();
        notifyChanged();
        event->accept();
        return;
    }
    setCursor(hit(p) >= 0 ? Qt::OpenHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void BookGeometryCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (panning && (event->button() == Qt::MiddleButton || event->button() == Qt::LeftButton)) {
        panning = false;
        setCursor(Qt::OpenHandCursor);
        event->accept();
        return;
    }
    if (picturePressed && event->button() == Qt::LeftButton) {
        if (creatingPicture && pictureMoved && pictures.size() < kMaxPictures) {
            // normalized() makes the drag direction irrelevant, so the corners are stored from the
            // top left round to the bottom left even when the user drew upwards.
            const QRectF r = QRectF(dragStart, dragCurrent).normalized();
            if (r.width() >= kMinPictureSide && r.height() >= kMinPictureSide) {
                pictures.append(QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}));
                selectedPicture = int(pictures.size()) - 1;
            }
        }
        // The drag is kept as a whole or dropped as a whole. Boxes may be crossed while a corner
        // moves; such a result, an unchanged one or a new box too small to add puts back the
        // regions from the press.
        if (validPictures(pictures) && pictureMoved && !samePolygons(pictures, pictureDragStart.regions)) {
            pictureUndo.append(pictureDragStart);
            pictureRedo.clear();
            picturesKnown = true;
            picturesManual = true;
        } else {
            pictures = pictureDragStart.regions;
            // A new box that was just dropped had the last index, which no longer exists.
            if (selectedPicture >= pictures.size())
                selectedPicture = -1;
        }
        picturePressed = false;
        creatingPicture = false;
        update();
        notifyChanged();
        event->accept();
        return;
    }
    if (activeHandle >= 0 && event->button() == Qt::LeftButton) {
        if (geometryChanged) {
            // One history entry per drag, however many moves it made.
            rememberUndo(dragStartEditor);
            redoStack.clear();
        }
        activeHandle = -1;
        setCursor(Qt::OpenHandCursor);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void BookGeometryCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!pictureMode && event->button() == Qt::LeftButton) {
        const int h = hit(event->position());
        // This also rejects the -1 of a miss, as edge handles start at 4 or later.
        if (h >= firstEdgeHandle()) {
            rememberUndo(editor);
            redoStack.clear();
            editor.straightenEdge(h);
            activeHandle = -1;
            setCursor(Qt::OpenHandCursor);
            update();
            notifyChanged();
            event->accept();
            return;
        }
    }
    // The default QWidget handler calls mousePressEvent(), so a quick second press on a corner or
    // a box still starts a drag.
    QWidget::mouseDoubleClickEvent(event);
}

void BookGeometryCanvas::wheelEvent(QWheelEvent* event)
{
    // Ignoring the wheel while something is held stops it from rescaling the photo under the drag.
    if (image.isNull() || activeHandle >= 0 || picturePressed) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPointF cursor = event->position();
    // The photo point under the cursor is noted before the zoom changes. The pan is then corrected
    // by however far that point has moved, which keeps it under the cursor unless limitPan() has
    // to pull the photo back. A usual wheel step of 120 multiplies the zoom by 1.0015^120, about
    // 1.2.
    const QPointF anchor = imageTransform().inverted().map(cursor);
    zoom = std::clamp(zoom * std::pow(1.0015, event->angleDelta().y()), 1.0, 8.0);
    pan += cursor - imageTransform().map(anchor);
    limitPan();
    update();
    event->accept();
}

// Moves one step by exchanging the current state with the newest entry of the source list, so the
// opposite key can return to it. The selection is dropped because its index may mean another box
// in the restored list.
bool BookGeometryCanvas::swapPictureHistory(bool undo)
{
    QList<PictureState>& source = undo ? pictureUndo : pictureRedo;
    QList<PictureState>& target = undo ? pictureRedo : pictureUndo;
    if (source.isEmpty())
        return false;
    target.append(currentPictures());
    restorePictures(source.takeLast());
    selectedPicture = -1;
    return true;
}

void BookGeometryCanvas::keyPressEvent(QKeyEvent* event)
{
    if (pictureMode) {
        if (event->key() == Qt::Key_Delete) {
            removePicture();
            event->accept();
            return;
        }
        if (isUndo(event) || isRedo(event)) {
            // Picture keys never reach the page history.
            if (swapPictureHistory(isUndo(event))) {
                update();
                notifyChanged();
            }
            // The key is consumed even with an empty picture history, otherwise it would fall
            // through to the page branch below.
            event->accept();
            return;
        }
    }
    bool handled = true;
    bool edited = true;
    if (isUndo(event)) {
        edited = !undoStack.isEmpty();
        if (edited) {
            // This list needs no cap of its own, since its entries come off the capped undo list
            // and a new edit empties it.
            redoStack.append(editor);
            editor = undoStack.takeLast();
        }
    } else if (isRedo(event)) {
        edited = !redoStack.isEmpty();
        if (edited) {
            rememberUndo(editor);
            editor = redoStack.takeLast();
        }
    } else if (controlWith(event, Qt::Key_0)) {
        zoom = 1.0;
        pan = QPointF();
    } else if (controlWith(event, Qt::Key_R)) {
        // The reset is recorded first, so Undo can take it back.
        rememberUndo(editor);
        redoStack.clear();
        editor = resetEditor;
    } else if (event->key() == Qt::Key_Space) {
        spaceHeld = true;
        setCursor(Qt::OpenHandCursor);
        edited = false;
    } else {
        handled = false;
    }
    if (!handled) {
        // The default handler lets unhandled keys travel on to the parent, which is how Return
        // reaches the dialog.
        QWidget::keyPressEvent(event);
        return;
    }
    if (edited) {
        update();
        notifyChanged();
    }
    event->accept();
}

void BookGeometryCanvas::keyReleaseEvent(QKeyEvent* event)
{
    // A held key may produce repeated release events; skipping those keeps spaceHeld set until the
    // key is really let go.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        spaceHeld = false;
        if (!panning)
            setCursor(Qt::ArrowCursor);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void BookGeometryCanvas::resizeEvent(QResizeEvent* event)
{
    // A new widget size changes the fit and the pan limits, so the old offset may now be out of
    // range.
    limitPan();
    QWidget::resizeEvent(event);
}

void BookGeometryCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x23, 0x26, 0x2B));
    if (image.isNull())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), image, QRectF(image.rect()));

    const QTransform transform = imageTransform();
    // Points are mapped before drawing instead of setting the transform on the painter, so line
    // widths and handle sizes stay the same at each zoom.
    auto drawPage = [&](const QPolygonF& outline, const QColor& color) {
        QColor fill = color;
        fill.setAlpha(20);
        painter.setPen(QPen(color, 2, Qt::SolidLine));
        painter.setBrush(fill);
        painter.drawPolygon(transform.map(outline));
    };
    drawPage(editor.outline(0), QColor(0x29, 0xBE, 0xFF));
    if (editor.doublePage()) {
        drawPage(editor.outline(1), QColor(0x45, 0xDC, 0x8C));
        painter.setPen(QPen(QColor(0xFF, 0xB7, 0x3C), 2.5, Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(transform.map(editor.gutterCenter()));
    }

    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const bool selected = i == selectedPicture;
        const QPen pen(selected ? QColor(0xFF, 0xB9, 0x2D) : QColor(0xFF, 0x82, 0x37), 2, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(QColor(0xFF, 0x96, 0x32, 25));
        const QPolygonF shown = transform.map(pictures.at(i));
        painter.drawPolygon(shown);
        if (pictureMode && selected) {
            painter.setBrush(Qt::white);
            for (const QPointF& corner : shown)
                painter.drawRect(QRectF(corner - QPointF(4, 4), QSizeF(8, 8)));
        }
    }

    if (creatingPicture) {
        painter.setPen(QPen(QColor(0xFF, 0xB9, 0x2D), 2, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(transform.map(QPolygonF(QRectF(dragStart, dragCurrent).normalized())));
    }

    if (pictureMode)
        return;
    const QPolygonF handles = editor.handles();
    const int edgeStart = firstEdgeHandle();
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine));
    for (qsizetype i = 0; i < handles.size(); ++i) {
        const QPointF c = transform.map(handles.at(i));
        // Round marks are corners and spine points, square ones the page edges, matching the
        // wording of the dialog's help text.
        if (i < 4) {
            painter.setBrush(QColor(0x00, 0x7D, 0xCD));
            painter.drawEllipse(c, 6, 6);
        } else if (i < edgeStart) {
            painter.setBrush(QColor(0xE2, 0x87, 0x12));
            painter.drawEllipse(c, 5, 5);
        } else {
            painter.setBrush(QColor(0xA1, 0x5D, 0xDC));
            painter.drawRect(QRectF(c - QPointF(5, 5), QSizeF(10, 10)));
        }
    }
}
