/*
 * Drives SelectionViewModel without a widget, through the calls a pointer would cause: begin with
 * a point and a hit radius, drag to a new point, end. The tests read back the polygon, the cursor,
 * the drag state and the number of signals. Corner order counts throughout, because a finished
 * drag reorders the corners while a running one leaves their order alone. Every test builds its
 * own view model, so nothing carries over, and signal spies are attached after the setup calls
 * whose signals must not be counted.
 */
#include "support/qt_test_env.h"

#include "viewmodels/shared/SelectionViewModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Goes through a QList so that call sites can write nested braces such as {{10, 10}, {110, 10}}
// and have them become points.
QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

// Compares corner by corner from index 0, so the same outline listed from another starting corner
// fails.
void expectPolygon(const QPolygonF& actual, const QPolygonF& expected, const char* what)
{
    // A size mismatch has to stop here, since the loop indexes both polygons. ASSERT returns from
    // this helper only; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x(), expected[i].x(), 1e-9) << what << " corner " << i;
        EXPECT_NEAR(actual[i].y(), expected[i].y(), 1e-9) << what << " corner " << i;
    }
}

SelectionRegion region(SelectionRegion::Type type, const QPolygonF& p)
{
    SelectionRegion r;
    r.type = type;
    r.polygon = p;
    return r;
}

// A 100 by 80 rectangle, clockwise from the top left with y growing downwards. Edge i runs from
// corner i to the next one, so edge 1 is the right side at x = 110 and edge 3 the left side at x =
// 10.
const QPolygonF kRect = poly({{10, 10}, {110, 10}, {110, 90}, {10, 90}});

TEST(SelectionViewModelTest, DragsFollowTheWorkedExamples)
{
    struct Case {
        const char* name;
        SelectionRegion::Type type;
        // Picks the edge calls instead of the corner calls.
        bool edge;
        QPointF start;
        QPointF to;
        QPolygonF expected;
    };
    // Both edge cases move the pointer by (20, 10). The rectangle takes only the 20 across its
    // vertical edge, while the polygon shifts corners 1 and 2 by both parts, to (130, 20) and
    // (130, 100). In the last case (500, -40) is clamped to (200, 0), so the limit is the frame
    // width itself and not 199. Corner 2 then lies above corner 1, and the order still stays as it
    // was until release.
    const Case cases[] = {
        {"rectangle corner 2", SelectionRegion::Rectangle, false, {110, 90}, {150, 120},
         poly({{10, 10}, {150, 10}, {150, 120}, {10, 120}})},
        {"rectangle corner 0 keeps axis alignment", SelectionRegion::Rectangle, false, {10, 10}, {30, 25},
         poly({{30, 25}, {110, 25}, {110, 90}, {30, 90}})},
        {"rectangle edge 1 moves along its normal only", SelectionRegion::Rectangle, true, {110, 50}, {130, 60},
         poly({{10, 10}, {130, 10}, {130, 90}, {10, 90}})},
        {"polygon corner moves alone", SelectionRegion::Polygon, false, {110, 90}, {150, 120},
         poly({{10, 10}, {110, 10}, {150, 120}, {10, 90}})},
        {"polygon edge 1 moves by the full motion", SelectionRegion::Polygon, true, {110, 50}, {130, 60},
         poly({{10, 10}, {130, 20}, {130, 100}, {10, 90}})},
        {"pointer clamped to the frame", SelectionRegion::Rectangle, false, {110, 90}, {500, -40},
         poly({{10, 10}, {200, 10}, {200, 0}, {10, 0}})},
    };
    for (const Case& c : cases) {
        SelectionViewModel vm;
        vm.setImageSize(QSize(200, 200));
        vm.setSelection(region(c.type, kRect));
        // Attached after setSelection, so the single expected signal belongs to the drag step and
        // beginning the drag adds none.
        QSignalSpy changed(&vm, &SelectionViewModel::selectionChanged);
        if (c.edge) {
            ASSERT_TRUE(vm.beginEdgeDrag(c.start, 5.0)) << c.name;
            vm.dragEdge(c.to);
        } else {
            ASSERT_TRUE(vm.beginCornerDrag(c.start, 5.0)) << c.name;
            vm.dragCorner(c.to);
        }
        EXPECT_EQ(changed.count(), 1) << c.name;
        expectPolygon(vm.currentPolygon(), c.expected, c.name);
    }
}

// With no setImageSize call there are no bounds to clamp to, so negative coordinates pass through
// unchanged.
TEST(SelectionViewModelTest, WithoutFrameSizeNothingIsClamped)
{
    SelectionViewModel vm;
    vm.setSelection(region(SelectionRegion::Polygon, kRect));
    ASSERT_TRUE(vm.beginCornerDrag({10, 10}, 3));
    vm.dragCorner({-50, -70});
    EXPECT_EQ(vm.currentPolygon()[0], QPointF(-50, -70));
}

// The drag ends without having moved, so a difference between input and result comes from the
// reordering on release. The first corner is not simply the topmost: in the skewed page (210, 120)
// leads although (620, 95) is higher. In the diamond, (50, 0) and (0, 50) both have a coordinate
// sum of 50, and (50, 0) stays first.
TEST(SelectionViewModelTest, NormalisationOrdersCornersFromTopLeftClockwise)
{
    struct Case {
        const char* name;
        QPolygonF input;
        QPolygonF expected;
    };
    const Case cases[] = {
        {"reversed rectangle", poly({{110, 90}, {10, 90}, {10, 10}, {110, 10}}), kRect},
        {"diamond keeps its order", poly({{50, 0}, {100, 50}, {50, 100}, {0, 50}}),
         poly({{50, 0}, {100, 50}, {50, 100}, {0, 50}})},
        {"skewed page", poly({{620, 95}, {1730, 980}, {150, 1010}, {210, 120}}),
         poly({{210, 120}, {620, 95}, {1730, 980}, {150, 1010}})},
    };
    for (const Case& c : cases) {
        SelectionViewModel vm;
        vm.setSelection(region(SelectionRegion::Polygon, c.input));
        ASSERT_TRUE(vm.beginCornerDrag(c.input[0], 1.0)) << c.name;
        QSignalSpy completed(&vm, &SelectionViewModel::selectionCompleted);
        vm.endCornerDrag();
        ASSERT_EQ(completed.count(), 1) << c.name;
        expectPolygon(vm.currentPolygon(), c.expected, c.name);
        // The signal must carry the reordered polygon as well, not the one from before the
        // release.
        expectPolygon(completed[0][0].value<SelectionRegion>().polygon, c.expected, c.name);
    }
}

// Corner 0 moves to (160, 12), to the right of corner 1 at (110, 10). On release (110, 10) becomes
// corner 0 and the dragged point corner 1, so an index remembered from the drag would name a
// different corner afterwards.
TEST(SelectionViewModelTest, CornerDraggedAcrossIsReorderedOnRelease)
{
    SelectionViewModel vm;
    vm.setImageSize(QSize(200, 200));
    vm.setSelection(region(SelectionRegion::Polygon, kRect));
    ASSERT_TRUE(vm.beginCornerDrag({10, 10}, 5));
    vm.dragCorner({160, 12});
    vm.endCornerDrag();
    expectPolygon(vm.currentPolygon(), poly({{110, 10}, {160, 12}, {110, 90}, {10, 90}}), "after crossing");
    EXPECT_EQ(vm.activeCorner(), -1);
    EXPECT_EQ(vm.dragMode(), SelectionViewModel::DragNone);
}

// Type None and an empty size are refused without a signal. Otherwise a tenth of the frame is left
// free on each side: 1920 gives x from 192 to 1728, and 1080 gives y from 108 to 972.
TEST(SelectionViewModelTest, CenteredSelectionAndItsRefusals)
{
    SelectionViewModel vm;
    QSignalSpy changed(&vm, &SelectionViewModel::selectionChanged);
    vm.createCenteredSelection(SelectionRegion::None, QSize(1920, 1080));
    vm.createCenteredSelection(SelectionRegion::Rectangle, QSize(0, 0));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(vm.hasSelection());

    vm.createCenteredSelection(SelectionRegion::Rectangle, QSize(1920, 1080));
    EXPECT_EQ(changed.count(), 1);
    expectPolygon(vm.currentPolygon(), poly({{192, 108}, {1728, 108}, {1728, 972}, {192, 972}}), "centred");
    EXPECT_EQ(vm.selectionType(), SelectionRegion::Rectangle);
    EXPECT_TRUE(vm.hasSelection());
    // The size passed in serves only to place the rectangle. The stored image size keeps the QSize
    // default of -1 by -1.
    EXPECT_EQ(vm.imageSize(), QSize(-1, -1));
}

// From corner 0 at (10, 10), the point (13, 14) is 3 and 4 away, exactly 5, and misses. (13, 13.9)
// is about 4.92 away and hits.
TEST(SelectionViewModelTest, HitTestingIsStrictAndPrefersCorners)
{
    SelectionViewModel vm;
    vm.setSelection(region(SelectionRegion::Polygon, kRect));
    // Exactly at the radius fails, just inside succeeds.
    EXPECT_FALSE(vm.beginCornerDrag({13, 14}, 5.0));
    EXPECT_TRUE(vm.beginCornerDrag({13, 13.9}, 5.0));
    EXPECT_EQ(vm.activeCorner(), 0);
    // Ends the drag before the cursor checks further down reuse this view model. kRect is already
    // in normal order, so its corners keep their indices.
    vm.endCornerDrag();

    // Two corners equally close: the lower index wins.
    SelectionViewModel narrow;
    narrow.setSelection(region(SelectionRegion::Polygon, poly({{0, 0}, {10, 0}, {10, 50}, {0, 50}})));
    ASSERT_TRUE(narrow.beginCornerDrag({5, 0}, 6.0));
    EXPECT_EQ(narrow.activeCorner(), 0);

    struct Case {
        QPointF point;
        int expected;
    };
    const Case cursorCases[] = {
        {{12, 12}, SelectionViewModel::CursorTopLeft},   // corner and two edges in reach
        {{108, 12}, SelectionViewModel::CursorTopRight},
        {{108, 88}, SelectionViewModel::CursorBottomRight},
        {{12, 88}, SelectionViewModel::CursorBottomLeft},
        {{60, 12}, SelectionViewModel::CursorHorizontalEdge},
        {{108, 50}, SelectionViewModel::CursorVerticalEdge},
        {{60, 50}, SelectionViewModel::CursorHandOpen},
        {{160, 50}, SelectionViewModel::CursorArrow},
    };
    for (const Case& c : cursorCases)
        EXPECT_EQ(vm.detectCursor(c.point, 5.0), c.expected) << c.point.x() << "," << c.point.y();
}

// Each probe is the midpoint of edge 0, out of reach of the corners, so the edge alone decides. An
// edge counts as horizontal when it runs further in x than in y: (100, 30) does, while the tie
// (100, 100) falls to vertical.
TEST(SelectionViewModelTest, EdgeDirectionDecidesTheCursor)
{
    struct Case {
        QPolygonF polygon;
        QPointF onEdge0;
        int expected;
    };
    const Case cases[] = {
        {poly({{0, 0}, {100, 0}, {50, 80}}), {50, 0}, SelectionViewModel::CursorHorizontalEdge},
        {poly({{0, 0}, {0, 100}, {80, 50}}), {0, 50}, SelectionViewModel::CursorVerticalEdge},
        {poly({{0, 0}, {100, 100}, {0, 100}}), {50, 50}, SelectionViewModel::CursorVerticalEdge}, // exactly 45 degrees
        {poly({{0, 0}, {100, 30}, {0, 100}}), {50, 15}, SelectionViewModel::CursorHorizontalEdge},
    };
    for (const Case& c : cases) {
        SelectionViewModel vm;
        vm.setSelection(region(SelectionRegion::Polygon, c.polygon));
        EXPECT_EQ(vm.detectCursor(c.onEdge0, 3.0), c.expected);
    }
}

// With three corners the cursor is the same at each of them, and the inside still shows the open
// hand although beginMove refuses to start.
TEST(SelectionViewModelTest, ThreeCornerRegionsReportButDoNotMove)
{
    SelectionViewModel vm;
    vm.setSelection(region(SelectionRegion::Polygon, poly({{0, 0}, {100, 0}, {50, 80}})));
    for (const QPointF& corner : vm.currentPolygon())
        EXPECT_EQ(vm.detectCursor(corner, 5.0), SelectionViewModel::CursorTopLeft);
    EXPECT_EQ(vm.detectCursor({50, 30}, 5.0), SelectionViewModel::CursorHandOpen);
    EXPECT_FALSE(vm.beginMove({50, 30}));
}

// The move by 100 would put the right side at x = 210. Corners are clamped to 200 one by one, so
// the width shrinks from 100 to 90 instead of the whole move stopping early.
TEST(SelectionViewModelTest, MovingFlattensAgainstTheBorder)
{
    SelectionViewModel vm;
    vm.setImageSize(QSize(200, 200));
    vm.setSelection(region(SelectionRegion::Rectangle, kRect));
    QSignalSpy mode(&vm, &SelectionViewModel::dragModeChanged);
    QSignalSpy completed(&vm, &SelectionViewModel::selectionCompleted);
    ASSERT_TRUE(vm.beginMove({60, 50}));
    vm.moveSelection({160, 50});
    expectPolygon(vm.currentPolygon(), poly({{110, 10}, {200, 10}, {200, 90}, {110, 90}}), "flattened");
    vm.endMove();
    // One change on entering the move and one on leaving it. The second endMove finds no move
    // running and must not complete again.
    EXPECT_EQ(mode.count(), 2);
    EXPECT_EQ(completed.count(), 1);
    vm.endMove();
    EXPECT_EQ(completed.count(), 1);
}

// Both sides must exceed 10. From (20, 50), the point (30, 60) gives exactly 10 by 10 and fails,
// (31, 61) gives 11 by 11 and passes, and (31, 55) fails on its height of 5.
TEST(SelectionViewModelTest, DrawnRectanglesNeedMoreThanTenPixels)
{
    struct Case {
        QPointF to;
        bool completes;
    };
    const Case cases[] = {{{30, 60}, false}, {{31, 61}, true}, {{31, 55}, false}};
    for (const Case& c : cases) {
        SelectionViewModel vm;
        vm.setSelectionType(SelectionRegion::Rectangle);
        QSignalSpy changed(&vm, &SelectionViewModel::selectionChanged);
        QSignalSpy completed(&vm, &SelectionViewModel::selectionCompleted);
        vm.beginSelection({20, 50});
        vm.endSelection(c.to);
        EXPECT_EQ(completed.count(), c.completes ? 1 : 0) << c.to.x();
        EXPECT_EQ(vm.hasSelection(), c.completes) << c.to.x();
        // A refused rectangle emits one change more than a kept one.
        EXPECT_EQ(changed.count(), c.completes ? 2 : 3) << c.to.x();
    }
}

// The clicks start at the bottom right, yet the finished polygon starts at (10, 10), so completing
// by click reorders too. A fifth click must not add a corner.
TEST(SelectionViewModelTest, PolygonsCompleteOnTheFourthClick)
{
    SelectionViewModel vm;
    vm.setSelectionType(SelectionRegion::Polygon);
    QSignalSpy completed(&vm, &SelectionViewModel::selectionCompleted);
    for (const QPointF& p : {QPointF(100, 90), QPointF(10, 90), QPointF(10, 10)})
        vm.beginSelection(p);
    EXPECT_EQ(completed.count(), 0);
    vm.beginSelection({110, 10});
    ASSERT_EQ(completed.count(), 1);
    expectPolygon(vm.currentPolygon(), poly({{10, 10}, {110, 10}, {100, 90}, {10, 90}}), "clicked polygon");
    vm.beginSelection({300, 300});
    EXPECT_EQ(vm.currentPolygon().size(), 4);
}

// Setting the type it already has emits nothing. The two region changes counted later are the
// creation and the emptying.
TEST(SelectionViewModelTest, TypeChangesEmptyTheRegion)
{
    SelectionViewModel vm;
    QSignalSpy type(&vm, &SelectionViewModel::selectionTypeChanged);
    QSignalSpy changed(&vm, &SelectionViewModel::selectionChanged);
    vm.setSelectionType(SelectionRegion::None);
    EXPECT_EQ(type.count() + changed.count(), 0);
    vm.createCenteredSelection(SelectionRegion::Rectangle, QSize(100, 100));
    vm.setSelectionType(SelectionRegion::Polygon);
    EXPECT_EQ(type.count(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(vm.currentPolygon().isEmpty());
    // The property system writes the type too.
    EXPECT_TRUE(vm.setProperty("selectionType", QVariant::fromValue(SelectionRegion::Rectangle)));
    EXPECT_EQ(vm.selectionType(), SelectionRegion::Rectangle);
}

// Calls by name with the point alone, which works only while the radius keeps its default
// argument. The assertion covers finding the method, and hit covers its result.
TEST(SelectionViewModelTest, MetaObjectCallsUseTheDefaultRadius)
{
    SelectionViewModel vm;
    vm.setSelection(region(SelectionRegion::Polygon, kRect));
    bool hit = false;
    // 19 pixels from corner 0 and from edge 3: inside the default 20.
    ASSERT_TRUE(QMetaObject::invokeMethod(&vm, "beginCornerDrag", Q_RETURN_ARG(bool, hit), Q_ARG(QPointF, QPointF(10, -9))));
    EXPECT_TRUE(hit);
}

} // namespace
