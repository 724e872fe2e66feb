// The page-range dialog: the renumbering of sideways spreads and its undoing,
// the tool switch, the validity feedback and the ways to close it.

#include "support/qt_test_env.h"

#include "book_view_fixture.h"
#include "views/modules/book/BookGeometryCanvas.h"
#include "views/modules/book/BookGeometryDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Geometry = BookScanService::PageSplitResult;

void expectSameNumbering(const Geometry& actual, const Geometry& expected)
{
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(actual.quads[s].size(), 4) << s;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(actual.quads[s][i].x(), expected.quads[s][i].x(), 0.01) << s << "/" << i;
            EXPECT_NEAR(actual.quads[s][i].y(), expected.quads[s][i].y(), 0.01) << s << "/" << i;
        }
        ASSERT_EQ(actual.boundaries[s].size(), 4) << s;
        for (int i = 0; i < 4; ++i) {
            // Each curve still runs from corner i to corner i + 1.
            const QPolygonF& curve = actual.boundaries[s].at(i);
            ASSERT_GE(curve.size(), 2);
            EXPECT_LT(QLineF(curve.first(), expected.quads[s][i]).length(), 0.5) << s << "/" << i;
            EXPECT_LT(QLineF(curve.last(), expected.quads[s][(i + 1) % 4]).length(), 0.5) << s << "/" << i;
        }
        EXPECT_EQ(actual.outputSizes[s], expected.outputSizes[s]) << s;
        EXPECT_EQ(actual.analysisInnerEdges[s], expected.analysisInnerEdges[s]) << s;
    }
}

TEST(BookGeometryDialog, SidewaysSpreadIsRenumberedAndGivenBackAsItCame)
{
    const bookviews::BookPhoto sideways = bookviews::sidewaysSpread();
    ASSERT_EQ(sideways.geometry.analysisInnerEdges[0], 0);
    ASSERT_EQ(sideways.geometry.analysisInnerEdges[1], 2);
    QWidget window;
    BookGeometryDialog dialog(sideways.photo, sideways.geometry, &window);
    EXPECT_EQ(dialog.rotation(), 270);
    // Inside the dialog the spine-side edges are the left page's right edge
    // and the right page's left edge.
    const Geometry inside = dialog.geometryCanvas()->value();
    EXPECT_EQ(inside.analysisInnerEdges[0], 1);
    EXPECT_EQ(inside.analysisInnerEdges[1], 3);
    EXPECT_EQ(inside.outputSizes[0], sideways.geometry.outputSizes[0].transposed());

    const Geometry back = dialog.geometry();
    ASSERT_TRUE(back.valid) << back.message.toStdString();
    expectSameNumbering(back, sideways.geometry);
}

TEST(BookGeometryDialog, OnlyQualifyingSpreadsAreRenumbered)
{
    const bookviews::BookPhoto upright = bookviews::uprightSpread();
    const bookviews::BookPhoto sideways = bookviews::sidewaysSpread();
    struct Case {
        const char* name;
        std::function<void(Geometry&)> change;
        QImage photo;
        int rotation;
    } cases[] = {
        {"upright spread", [](Geometry&) {}, upright.photo, 0},
        {"sideways spread", [](Geometry&) {}, sideways.photo, 270},
        {"inner edges 2 and 0", [](Geometry& g) { std::swap(g.analysisInnerEdges[0], g.analysisInnerEdges[1]); },
         sideways.photo, 90},
        {"inner edges 1 and 1", [](Geometry& g) { g.analysisInnerEdges[0] = g.analysisInnerEdges[1] = 1; },
         sideways.photo, 0},
        {"one page", [](Geometry& g) { g.pageCount = 1; }, sideways.photo, 0},
        {"not valid", [](Geometry& g) { g.valid = false; }, sideways.photo, 0},
        {"three boundary curves", [](Geometry& g) { g.boundaries[1].removeLast(); }, sideways.photo, 0},
        {"photo of another size", [](Geometry&) {}, sideways.photo.scaled(800, 600), 0},
    };
    for (const Case& c : cases) {
        Geometry g = &c == &cases[0] ? upright.geometry : sideways.geometry;
        c.change(g);
        BookGeometryDialog dialog(c.photo, g);
        EXPECT_EQ(dialog.rotation(), c.rotation) << c.name;
    }
}

TEST(BookGeometryDialog, ToolSwitchShowsThePictureControls)
{
    const bookviews::BookPhoto upright = bookviews::uprightSpread();
    BookGeometryDialog dialog(upright.photo, upright.geometry);
    dialog.show();
    auto* tool = dialog.findChild<QComboBox*>(QStringLiteral("bookGeometryTool"));
    auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("bookRemovePicture"));
    auto* reset = dialog.findChild<QPushButton*>(QStringLiteral("bookResetPictures"));
    auto* hint = dialog.findChild<QLabel*>(QStringLiteral("bookGeometryEdgeHint"));
    auto* help = dialog.findChild<QLabel*>(QStringLiteral("bookGeometryPictureHelp"));
    ASSERT_TRUE(tool && remove && reset && hint && help);
    EXPECT_FALSE(remove->isVisible());
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(hint->isVisible());
    tool->setCurrentIndex(1);
    EXPECT_TRUE(dialog.geometryCanvas()->isPictureMode());
    EXPECT_TRUE(remove->isVisible());
    EXPECT_TRUE(reset->isVisible());
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(hint->isVisible());
    tool->setCurrentIndex(0);
    EXPECT_FALSE(dialog.geometryCanvas()->isPictureMode());
    EXPECT_FALSE(remove->isVisible());
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(hint->isVisible());
}

TEST(BookGeometryDialog, InvalidGeometryCannotBeAcceptedAndSaysWhy)
{
    bookviews::BookPhoto upright = bookviews::uprightSpread();
    upright.geometry.pictureRegions = {QPolygonF({QPointF(10, 10), QPointF(90, 10), QPointF(90, 90)})};
    BookGeometryDialog dialog(upright.photo, upright.geometry);
    auto* accept = dialog.findChild<QPushButton*>(QStringLiteral("acceptBookGeometry"));
    ASSERT_TRUE(accept);
    EXPECT_FALSE(accept->isEnabled());
    const QString reason = QStringLiteral("图片区域需要位于照片内，四角不能交叉，最多 64 个区域。");
    EXPECT_EQ(accept->toolTip(), reason);
    EXPECT_TRUE(dialog.geometryCanvas()->toolTip().endsWith(QLatin1Char('\n') + reason));

    QSignalSpy accepted(&dialog, &ModalPanel::accepted);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_EQ(accepted.count(), 0);

    // Removing the bad box through the picture tool makes it acceptable.
    dialog.findChild<QComboBox*>(QStringLiteral("bookGeometryTool"))->setCurrentIndex(1);
    dialog.geometryCanvas()->resetPictures();
    EXPECT_TRUE(accept->isEnabled());
    EXPECT_EQ(accept->toolTip(), QStringLiteral("确认当前书页边界并处理"));
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dialog.result(), 1);
}

TEST(BookGeometryDialog, HelpNamesTheStartingSituation)
{
    const bookviews::BookPhoto upright = bookviews::uprightSpread();
    {
        BookGeometryDialog dialog(upright.photo, upright.geometry);
        EXPECT_TRUE(dialog.geometryCanvas()->accessibleDescription().isEmpty());
        EXPECT_TRUE(dialog.geometryCanvas()->toolTip().endsWith(QStringLiteral("Ctrl+R 重置范围。")));
    }
    {
        BookGeometryDialog dialog(upright.photo, Geometry());
        EXPECT_TRUE(dialog.geometryCanvas()->toolTip().endsWith(
            QStringLiteral("\n自动检测未通过，当前为手动参考框，请对齐实际纸张边缘。")));
    }
    {
        Geometry partial = upright.geometry;
        partial.partial = true;
        BookGeometryDialog dialog(upright.photo, partial);
        EXPECT_TRUE(dialog.geometryCanvas()->toolTip().endsWith(
            QStringLiteral("\n部分书页在照片外，只能确认当前可见范围。")));
    }
}

TEST(BookGeometryDialog, EscapeAndCloseReject)
{
    const bookviews::BookPhoto upright = bookviews::uprightSpread();
    QWidget window;
    window.resize(1200, 900);
    window.show();
    {
        BookGeometryDialog dialog(upright.photo, upright.geometry, &window);
        QTimer::singleShot(50, &dialog, [&dialog] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&dialog, &escape);
        });
        EXPECT_EQ(dialog.exec(), 0);
    }
    {
        BookGeometryDialog dialog(upright.photo, upright.geometry, &window);
        QTimer::singleShot(50, &dialog, [&dialog] { dialog.close(); });
        EXPECT_EQ(dialog.exec(), 0);
    }
    {
        BookGeometryDialog dialog(upright.photo, upright.geometry, &window);
        QTimer::singleShot(50, &dialog, [&dialog] {
            dialog.findChild<QPushButton*>(QStringLiteral("acceptBookGeometry"))->click();
        });
        EXPECT_EQ(dialog.exec(), 1);
        EXPECT_TRUE(dialog.geometry().valid);
    }
}

} // namespace

namespace {

// The window under the sheet goes while the sheet runs its loop: the loop
// ends and nothing touches the destroyed dialog.
TEST(BookGeometryDialog, WindowClosedDuringReviewEndsTheLoop)
{
    const bookviews::BookPhoto upright = bookviews::uprightSpread();
    auto* window = new QWidget;
    window->resize(1200, 900);
    window->show();
    QPointer<BookGeometryDialog> dialog(new BookGeometryDialog(upright.photo, upright.geometry, window));
    QTimer::singleShot(50, [window] { delete window; });
    EXPECT_EQ(dialog->exec(), 0);
    EXPECT_TRUE(dialog.isNull());
}

} // namespace
