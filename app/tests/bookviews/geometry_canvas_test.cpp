// The page-range canvas over a drawn spread: handle picking, drag history,
// picture boxes and their history, keys and zoom.

#include "support/qt_test_env.h"

#include "book_view_fixture.h"
#include "views/modules/book/BookGeometryCanvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The event goes straight to the widget and is handled before this returns, so a test can check
// state on the next line. `button` is the one that changed, hence NoButton for a move; `buttons`
// is what is still held after the event, hence NoButton on release.
void mouse(QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Both points are in widget pixels. The moves are evenly spaced and the last one lands exactly on
// `to`; with `steps` at 0 no move would be sent at all. Points outside the widget still arrive,
// because delivery does no hit testing.
void drag(QWidget* w, const QPointF& from, const QPointF& to, int steps = 3)
{
    mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= steps; ++i)
        mouse(w, QEvent::MouseMove, from + (to - from) * (double(i) / steps), Qt::NoButton, Qt::LeftButton);
    mouse(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// Sends press and release together, so no key stays held between calls. A test that needs a key
// down during a drag has to send the two events itself.
void key(QWidget* w, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, modifiers);
    QApplication::sendEvent(w, &release);
}

// `dy` is the angle delta in eighths of a degree, so 120 is one notch of an ordinary wheel; the
// pixel delta stays empty.
void wheel(QWidget* w, const QPointF& pos, int dy)
{
    QWheelEvent event(pos, w->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        spread = bookviews::uprightSpread();
        canvas = std::make_unique<BookGeometryCanvas>(spread.photo, spread.geometry);
        // The widget is never shown, so its size is set here. The image transform depends on it,
        // and the fixed widget coordinates in the zoom and pan tests assume 840 by 660.
        canvas->resize(840, 660);
        canvas->setChangeCallback([this] { ++changes; });
        // Makes the starting geometry the state that Ctrl+R returns to. The history is then
        // emptied so that undo counts in the tests start from zero.
        canvas->setResetEditor(canvas->geometryEditor());
        canvas->clearPageHistory();
    }

    // Handles are kept in image coordinates and mapped to widget pixels here. The result goes
    // stale as soon as the handle, zoom or pan changes, so ask again after each such step.
    QPointF handleOnScreen(int index) const
    {
        return canvas->imageTransform().map(canvas->geometryEditor().handles().at(index));
    }

    bookviews::BookPhoto spread;
    std::unique_ptr<BookGeometryCanvas> canvas;
    // Counts change callbacks since set-up. A test expecting zero also relies on the set-up calls
    // made after the callback is installed not firing it.
    int changes = 0;
};

TEST_F(CanvasTest, PicksAHandleStrictlyWithinFourteenPixels)
{
    ASSERT_TRUE(canvas->geometryEditor().doublePage());
    const QPointF corner = handleOnScreen(0);
    // Away from the photo, where no other handle is near.
    EXPECT_EQ(canvas->hit(corner + QPointF(-13, 0)), 0);
    EXPECT_EQ(canvas->hit(corner + QPointF(0, -13.9)), 0);
    EXPECT_EQ(canvas->hit(corner + QPointF(-14, 0)), -1);
    EXPECT_EQ(canvas->hit(corner + QPointF(-10, -10)), -1) << "14.1 px on the diagonal";
    // The nearest of several wins.
    const QPolygonF handles = canvas->geometryEditor().handles();
    // Half a pixel off handle i is still closer to i than to any other handle more than one pixel
    // away, so each index must come back as itself.
    for (int i = 0; i < handles.size(); ++i)
        EXPECT_EQ(canvas->hit(handleOnScreen(i) + QPointF(0.5, 0)), i) << i;
}

// Each drag sends four moves but must add one undo step, not four. With room for 32 steps, the
// 33rd drag pushes out the oldest entry, the one leading back to the original outline.
TEST_F(CanvasTest, ThirtyThreeDragsKeepThirtyTwoUndoSteps)
{
    const QPolygonF original = canvas->geometryEditor().handles();
    QPolygonF afterFirst;
    for (int i = 0; i < 33; ++i) {
        // Read anew on each round, since the previous drag moved the corner and a press at the old
        // place could miss it.
        const QPointF from = handleOnScreen(0);
        drag(canvas.get(), from, from + QPointF(i % 2 ? 3 : -4, -2), 4);
        if (i == 0)
            afterFirst = canvas->geometryEditor().handles();
    }
    EXPECT_EQ(canvas->undoCount(), 32);
    EXPECT_EQ(canvas->redoCount(), 0);
    // Without this check the comparison with `afterFirst` below would also hold if dragging did
    // nothing.
    ASSERT_NE(afterFirst.at(0), original.at(0)) << "the drag moved the corner";
    // Forty presses are eight more than there are steps; the surplus must leave both counts as
    // they are.
    for (int i = 0; i < 40; ++i)
        key(canvas.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(canvas->undoCount(), 0);
    EXPECT_EQ(canvas->redoCount(), 32);
    EXPECT_EQ(canvas->geometryEditor().handles().at(0), afterFirst.at(0)) << "the first drag cannot be undone";

    // Ctrl+Y redoes whatever the platform's Redo sequence is.
    key(canvas.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(canvas->undoCount(), 1);
    EXPECT_EQ(canvas->redoCount(), 31);
}

// A press on a handle may prepare a drag, but the history entry and the callback must wait for
// real movement.
TEST_F(CanvasTest, ClickWithoutMovementAddsNoHistory)
{
    const QPointF corner = handleOnScreen(0);
    mouse(canvas.get(), QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas.get(), QEvent::MouseButtonRelease, corner, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(canvas->undoCount(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(CanvasTest, ResetIsUndoneAndRedone)
{
    const QPointF original = canvas->geometryEditor().handles().at(0);
    // Both arguments are worked out before the press is sent, so the end point is relative to the
    // corner's position before the drag.
    drag(canvas.get(), handleOnScreen(0), handleOnScreen(0) + QPointF(-12, -9));
    const QPointF moved = canvas->geometryEditor().handles().at(0);
    ASSERT_NE(moved, original);
    // Reset is itself a history step: undoing it brings back the dragged corner, not the state
    // before the drag, and redoing it returns to the original.
    key(canvas.get(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(canvas->geometryEditor().handles().at(0), original);
    key(canvas.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(canvas->geometryEditor().handles().at(0), moved);
    key(canvas.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(canvas->geometryEditor().handles().at(0), original);
}

TEST_F(CanvasTest, DoubleClickStraightensOnlyEdgeHandles)
{
    const int edge = canvas->firstEdgeHandle();
    // Guards the `at()` lookup further down, which needs a valid index.
    ASSERT_LT(edge, canvas->geometryEditor().handles().size());
    // The double click is sent alone, with no press or release before it, so any history entry can
    // come only from the double-click handler.
    QMouseEvent corner(QEvent::MouseButtonDblClick, handleOnScreen(0), handleOnScreen(0), Qt::LeftButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &corner);
    EXPECT_EQ(canvas->undoCount(), 0);
    QMouseEvent edgeClick(QEvent::MouseButtonDblClick, handleOnScreen(edge), handleOnScreen(edge), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &edgeClick);
    EXPECT_EQ(canvas->undoCount(), 1);
    // Only a lower bound: the number of callbacks for one straightening is left open, while the
    // number of undo steps is not.
    EXPECT_GE(changes, 1);
}

TEST_F(CanvasTest, DrawsMovesAndUndoesPictureBoxes)
{
    canvas->setPictureMode(true);
    const QTransform t = canvas->imageTransform();
    // Widget pixels per image pixel. Multiplying drag offsets by it lets the distances below be
    // written in image pixels, whatever the fitted scale is.
    const double scale = t.m11();
    const QPointF origin = t.map(QPointF(400, 400));
    // 7 image pixels wide: nothing is added.
    drag(canvas.get(), origin, origin + QPointF(7.2 * scale, 20 * scale));
    EXPECT_TRUE(canvas->pictureRegions().isEmpty());
    // A rejected box must not leave an empty undo step behind.
    EXPECT_EQ(canvas->pictureUndoCount(), 0);
    // A proper box is added and selected.
    drag(canvas.get(), origin, origin + QPointF(120 * scale, 80 * scale));
    ASSERT_EQ(canvas->pictureRegions().size(), 1);
    EXPECT_EQ(canvas->selectedPictureIndex(), 0);
    EXPECT_EQ(canvas->pictureUndoCount(), 1);
    // Drawing a box marks the picture regions as set by hand; `resetPictures` at the end of the
    // test clears that mark.
    EXPECT_TRUE(canvas->value().pictureRegionsManual);

    // Dragged far past the left border it stops there; the vertical move follows.
    const QPointF inside = t.map(QPointF(460, 440));
    // The press is at the centre of the box from (400, 400) to (520, 480), away from its corners,
    // so the box moves instead of resizing. Its top goes from 400 to 430, while its left edge
    // would reach -1600 and is held at 0.
    drag(canvas.get(), inside, inside + QPointF(-2000 * scale, 30 * scale));
    const QRectF box = canvas->pictureRegions().at(0).boundingRect();
    EXPECT_NEAR(box.left(), 0.0, 1e-6);
    EXPECT_NEAR(box.top(), 430.0, 1.0);

    // A page change, then Ctrl+Z in the picture tool undoes the picture move only.
    canvas->setPictureMode(false);
    drag(canvas.get(), handleOnScreen(0), handleOnScreen(0) + QPointF(-6, -6));
    EXPECT_EQ(canvas->undoCount(), 1);
    canvas->setPictureMode(true);
    key(canvas.get(), Qt::Key_Z, Qt::ControlModifier);
    // Page and picture edits have separate histories, and the current mode decides which one
    // Ctrl+Z uses. The page step stays at 1 although it is the more recent edit, and the box's
    // left edge returns to 400.
    EXPECT_EQ(canvas->undoCount(), 1);
    EXPECT_NEAR(canvas->pictureRegions().at(0).boundingRect().left(), 400.0, 1.0);
    key(canvas.get(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_NEAR(canvas->pictureRegions().at(0).boundingRect().left(), 0.0, 1e-6);

    // Delete removes the selection (the undo cleared it, so select again).
    const QPointF centre = t.map(canvas->pictureRegions().at(0).boundingRect().center());
    mouse(canvas.get(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas.get(), QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(canvas->selectedPictureIndex(), 0);
    key(canvas.get(), Qt::Key_Delete);
    EXPECT_TRUE(canvas->pictureRegions().isEmpty());
    canvas->resetPictures();
    EXPECT_FALSE(canvas->value().pictureRegionsManual);
}

TEST_F(CanvasTest, PictureCornersAreGrabbedStrictlyWithinTwelvePixels)
{
    canvas->setPictureMode(true);
    const QTransform t = canvas->imageTransform();
    const double scale = t.m11();
    const QPointF origin = t.map(QPointF(300, 300));
    drag(canvas.get(), origin, origin + QPointF(200 * scale, 200 * scale));
    ASSERT_EQ(canvas->selectedPictureIndex(), 0);
    const QPolygonF before = canvas->pictureRegions().at(0);
    const QPointF corner2 = t.map(before.at(2));
    // 12 px away (outside the box): not a corner grab, the selection goes.
    drag(canvas.get(), corner2 + QPointF(12, 0), corner2 + QPointF(40, 0));
    // The missed grab ran level for 28 widget pixels, so it has no height and cannot become a new
    // box either.
    EXPECT_EQ(canvas->pictureRegions().at(0), before);
    // Select again, then grab at 11.9 px and resize.
    const QPointF centre = t.map(before.boundingRect().center());
    mouse(canvas.get(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(canvas.get(), QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    drag(canvas.get(), corner2 + QPointF(11.9, 0), corner2 + QPointF(11.9 + 30 * scale, 0));
    // The corner jumps to the cursor and does not keep the grab offset, so the 11.9 widget pixels
    // count too. At a scale of 0.5 they are 23.8 image pixels, giving a shift of 53.8.
    EXPECT_NEAR(canvas->pictureRegions().at(0).at(2).x(), before.at(2).x() + 30 + 11.9 / scale, 1.0);
    EXPECT_EQ(canvas->pictureRegions().at(0).at(0), before.at(0));
}

TEST_F(CanvasTest, PictureValidityRules)
{
    // Limits are taken from the photo because the largest valid coordinate is the size minus one:
    // in a photo 1600 wide, x = 1599 passes and 1599.5 fails. Likewise y = h fails in the "below
    // the photo" case.
    const double w = spread.photo.width(), h = spread.photo.height();
    const QPolygonF square({QPointF(10, 10), QPointF(110, 10), QPointF(110, 110), QPointF(10, 110)});
    struct Case {
        const char* name;
        QList<QPolygonF> regions;
        bool valid;
    } cases[] = {
        {"none", {}, true},
        {"square", {square}, true},
        {"reversed winding", {QPolygonF({square[3], square[2], square[1], square[0]})}, true},
        {"on the last column", {QPolygonF({QPointF(w - 101, 10), QPointF(w - 1, 10), QPointF(w - 1, 110),
                                            QPointF(w - 101, 110)})},
         true},
        {"half a pixel beyond", {QPolygonF({QPointF(w - 101, 10), QPointF(w - 0.5, 10), QPointF(w - 0.5, 110),
                                             QPointF(w - 101, 110)})},
         false},
        {"below the photo", {QPolygonF({QPointF(10, h - 50), QPointF(60, h - 50), QPointF(60, h), QPointF(10, h)})},
         false},
        {"crossed", {QPolygonF({square[0], square[2], square[1], square[3]})}, false},
        {"three points", {QPolygonF({square[0], square[1], square[2]})}, false},
        {"too small", {QPolygonF({QPointF(10, 10), QPointF(13, 10), QPointF(13, 14), QPointF(10, 14)})}, false},
        {"just large enough", {QPolygonF({QPointF(10, 10), QPointF(14, 10), QPointF(14, 14), QPointF(10, 14)})},
         true},
    };
    // The "crossed" case swaps the middle two corners, so two sides become the diagonals and
    // intersect. For size, 3 by 4 pixels fails and 4 by 4 passes.
    for (const Case& c : cases)
        EXPECT_EQ(canvas->validPictures(c.regions), c.valid) << c.name;
    // The copies are identical, so overlapping or duplicate boxes are accepted, and the 65th fails
    // on the count alone.
    EXPECT_TRUE(canvas->validPictures(QList<QPolygonF>(64, square)));
    EXPECT_FALSE(canvas->validPictures(QList<QPolygonF>(65, square)));
}

// Does not use the fixture, because the picture regions have to be in the geometry before the
// canvas is constructed.
TEST(CanvasPictures, NoSixtyFifthBoxAndInvalidStartIsReported)
{
    auto spread = bookviews::uprightSpread();
    const QPolygonF square({QPointF(10, 10), QPointF(60, 10), QPointF(60, 60), QPointF(10, 60)});
    spread.geometry.pictureRegions = QList<QPolygonF>(64, square);
    BookGeometryCanvas canvas(spread.photo, spread.geometry);
    canvas.resize(840, 660);
    canvas.setPictureMode(true);
    const QTransform t = canvas.imageTransform();
    // The drag covers 200 by 200 image pixels, far from the existing boxes near the top-left
    // corner, so neither its size nor a hit on another box can explain why nothing is added.
    drag(&canvas, t.map(QPointF(700, 700)), t.map(QPointF(900, 900)));
    EXPECT_EQ(canvas.pictureRegions().size(), 64);
    EXPECT_TRUE(canvas.value().valid);

    spread.geometry.pictureRegions = {QPolygonF({square[0], square[2], square[1], square[3]})};
    BookGeometryCanvas crossed(spread.photo, spread.geometry);
    EXPECT_FALSE(crossed.value().valid);
    // Compared word for word, so a change to this text must be made here too. It says that regions
    // must lie inside the photo, must not have crossed corners and may number at most 64.
    EXPECT_EQ(crossed.value().message, QStringLiteral("图片区域需要位于照片内，四角不能交叉，最多 64 个区域。"));
}

TEST_F(CanvasTest, WheelZoomsAboutTheCursorWithinLimits)
{
    const QPointF cursor(300, 250);
    // The image point under the cursor before zooming; it must map back to the same widget
    // position afterwards.
    const QPointF under = canvas->imageTransform().inverted().map(cursor);
    wheel(canvas.get(), cursor, -120);
    EXPECT_DOUBLE_EQ(canvas->zoomFactor(), 1.0) << "never below the fit";
    wheel(canvas.get(), cursor, 120);
    // The factor is 1.0015 to the power of the angle delta, about 1.197 for one notch. Twelve
    // notches pass 8, so the 30 further turns below end well into the upper limit.
    EXPECT_NEAR(canvas->zoomFactor(), std::pow(1.0015, 120), 1e-9);
    const QPointF after = canvas->imageTransform().map(under);
    EXPECT_NEAR(after.x(), cursor.x(), 0.5);
    EXPECT_NEAR(after.y(), cursor.y(), 0.5);
    for (int i = 0; i < 30; ++i)
        wheel(canvas.get(), cursor, 120);
    EXPECT_DOUBLE_EQ(canvas->zoomFactor(), 8.0);
    key(canvas.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(canvas->zoomFactor(), 1.0);
    EXPECT_EQ(canvas->panOffset(), QPointF());

    // A wheel turn during a handle drag does nothing.
    mouse(canvas.get(), QEvent::MouseButtonPress, handleOnScreen(0), Qt::LeftButton, Qt::LeftButton);
    wheel(canvas.get(), cursor, 120);
    EXPECT_DOUBLE_EQ(canvas->zoomFactor(), 1.0);
    mouse(canvas.get(), QEvent::MouseButtonRelease, handleOnScreen(0), Qt::LeftButton, Qt::NoButton);
}

TEST_F(CanvasTest, PanStopsAtTheMargin)
{
    // At the fitted size the photo cannot move.
    mouse(canvas.get(), QEvent::MouseButtonPress, QPointF(400, 300), Qt::MiddleButton, Qt::MiddleButton);
    mouse(canvas.get(), QEvent::MouseMove, QPointF(500, 380), Qt::NoButton, Qt::MiddleButton);
    mouse(canvas.get(), QEvent::MouseButtonRelease, QPointF(500, 380), Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(canvas->panOffset(), QPointF());
    // Zooms to about 2.46 times the fit around the widget's centre, which gives the photo room to
    // pan.
    wheel(canvas.get(), QPointF(420, 330), 600);
    // Space plus left drag pans; far beyond the limit it stops with the edge at 20 px.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // Sent by hand because `key` would release the space bar before the drag begins.
    QApplication::sendEvent(canvas.get(), &space);
    drag(canvas.get(), QPointF(400, 300), QPointF(5400, 300));
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &spaceUp);
    EXPECT_NEAR(canvas->imageRect().left(), 20.0, 1e-6);
    // With space held, the left drag must be taken as a pan and never as an edit of the page
    // outline.
    EXPECT_EQ(canvas->undoCount(), 0);
}

} // namespace
