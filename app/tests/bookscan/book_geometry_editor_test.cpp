#include <gtest/gtest.h>

#include "services/book/BookGeometryEditor.h"
#include "varnel/bookscan/book_records.h"

namespace bs = varnel::bookscan;

namespace {

BookScanService::PageSplitResult spreadGeometry()
{
    bs::DetectionResult d;
    d.ok = true;
    d.needsReview = false;
    d.sourceSize = cv::Size(1600, 1200);
    auto page = [](float x0, float x1) {
        bs::PageGeometry p;
        p.corners = {cv::Point2f(x0, 200), cv::Point2f(x1, 210), cv::Point2f(x1, 1000), cv::Point2f(x0, 990)};
        p.outline = {p.corners.begin(), p.corners.end()};
        p.outputSize = cv::Size(int(x1 - x0), 790);
        return p;
    };
    d.pages = {page(200, 800), page(800, 1400)};
    d.pages[1].corners = {cv::Point2f(800, 210), cv::Point2f(1400, 200), cv::Point2f(1400, 990),
                          cv::Point2f(800, 1000)};
    d.pages[1].outline = {d.pages[1].corners.begin(), d.pages[1].corners.end()};
    d.spine = {cv::Point2f(800, 210), cv::Point2f(800, 605), cv::Point2f(800, 1000)};
    d.method = "classical";
    auto g = BookScanService::toQtGeometry(d);
    g.pictureRegions = {QPolygonF({QPointF(300, 300), QPointF(500, 300), QPointF(500, 500)})};
    g.pictureRegionsKnown = true;
    g.pictureRegionsManual = true;
    return g;
}

} // namespace

TEST(BookGeometryEditor, DefaultEditorIsEmpty)
{
    const BookGeometryEditor editor;
    EXPECT_TRUE(editor.outer().isEmpty());
    EXPECT_TRUE(editor.handles().isEmpty());
    EXPECT_TRUE(editor.outline(0).isEmpty());
    EXPECT_FALSE(editor.hasDetectedGeometry());
    EXPECT_TRUE(editor.outline(-1).isEmpty());
    EXPECT_TRUE(editor.outline(2).isEmpty());
}

TEST(BookGeometryEditor, EditsThroughTheEngineAndUndoesByCopy)
{
    BookGeometryEditor editor(QSize(1600, 1200), spreadGeometry());
    ASSERT_FALSE(editor.handles().isEmpty());
    EXPECT_TRUE(editor.doublePage());
    const BookGeometryEditor before = editor;
    const QPointF corner = editor.handles().at(0);
    editor.moveHandle(0, corner + QPointF(-30, -20), true);
    EXPECT_NE(editor.handles().at(0), corner);
    auto moved = editor.geometry();
    EXPECT_EQ(moved.pictureRegions.size(), 1) << "picture regions travel unchanged";
    EXPECT_TRUE(moved.pictureRegionsManual);
    EXPECT_EQ(moved.message, QStringLiteral("边界由用户确认，请核对页边和正文是否完整。"));
    EXPECT_TRUE(moved.valid);

    editor = before;
    EXPECT_EQ(editor.handles(), before.handles());
    EXPECT_EQ(editor.outline(0), before.outline(0));
    editor = editor;
    EXPECT_EQ(editor.outer(), before.outer());

    EXPECT_EQ(BookGeometryEditor::statusMessage("detector said so"), QStringLiteral("detector said so"));
    EXPECT_EQ(BookGeometryEditor::statusMessage("editor-spine-outside"), QStringLiteral("请将书脊控制点放在照片内。"));
}
