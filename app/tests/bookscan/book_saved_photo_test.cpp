#include <gtest/gtest.h>

#include "record_files.h"

#include "services/book/BookProcessingRecord.h"
#include "services/book/BookSavedPhoto.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>

using Geometry = BookScanService::PageSplitResult;

using record_files::readAll;
using record_files::writeAll;

namespace {

QPolygonF quad(double x0, double x1)
{
    return QPolygonF({QPointF(x0, 10), QPointF(x1, 11), QPointF(x1, 290), QPointF(x0, 291)});
}

// A two-page geometry as a confirmed run leaves it.
Geometry saved()
{
    Geometry g;
    g.pageCount = 2;
    g.valid = true;
    g.partial = true;
    g.sourceSize = QSize(400, 300);
    g.quads[0] = quad(10, 195);
    g.quads[1] = quad(205, 390);
    g.outlines[0] = QPolygonF({QPointF(10, 10), QPointF(100, 8), QPointF(195, 11)});
    g.boundaries[1] = {QPolygonF({QPointF(205, 10), QPointF(390, 11)}), QPolygonF()};
    g.outputSizes[0] = QSize(185, 280);
    g.outputSizes[1] = QSize(186, 281);
    g.analysisInnerEdges[0] = 1;
    g.analysisInnerBoundaries[0] = QPolygonF({QPointF(195, 11), QPointF(196, 290)});
    g.spine = QPolygonF({QPointF(200, 0), QPointF(200, 300)});
    g.pictureRegionsKnown = true;
    g.pictureRegionsManual = true;
    g.pictureRegions = {quad(20, 80)};
    g.automaticPictureRegions = {quad(21, 81)};
    return g;
}

struct SavedPhoto {
    QTemporaryDir dir;
    QString path = dir.filePath("photo.png");
    SavedPhoto() { writeAll(path, "photo bytes"); }
    QJsonObject record(const BookScanParams& params = BookScanParams())
    {
        BookScanService::BookProcessResult r;
        r.geometry = saved();
        saveBookProcessingRecord(path, params, r, true);
        QFile f(path + ".bookscan.json");
        f.open(QIODevice::ReadOnly);
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    void write(const QJsonObject& root) { writeAll(path + ".bookscan.json", QJsonDocument(root).toJson()); }
};

QJsonObject editPage(QJsonObject root, int page, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject detection = root.value("detection").toObject();
    QJsonArray pages = detection.value("pages").toArray();
    QJsonObject o = pages.at(page).toObject();
    edit(o);
    pages.replace(page, o);
    detection.insert("pages", pages);
    root.insert("detection", detection);
    return root;
}

QJsonObject editDetection(QJsonObject root, const std::function<void(QJsonObject&)>& edit)
{
    QJsonObject detection = root.value("detection").toObject();
    edit(detection);
    root.insert("detection", detection);
    return root;
}

} // namespace

TEST(BookSavedPhoto, WrittenRecordReadsBackAsTheSavedGeometry)
{
    SavedPhoto p;
    p.record();
    const auto read = readBookSavedPhotoRecord(p.path, QSize(400, 300));
    ASSERT_TRUE(read.has_value());
    const Geometry& g = read->geometry;
    const Geometry expected = saved();
    EXPECT_TRUE(g.valid);
    EXPECT_TRUE(g.needsReview);
    EXPECT_TRUE(g.partial);
    EXPECT_EQ(g.method, QStringLiteral("saved_geometry"));
    EXPECT_EQ(g.pageCount, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g.quads[i], expected.quads[i]);
        EXPECT_EQ(g.outlines[i], expected.outlines[i]);
        EXPECT_EQ(g.boundaries[i], expected.boundaries[i]);
        EXPECT_EQ(g.outputSizes[i], expected.outputSizes[i]);
        EXPECT_EQ(g.analysisInnerEdges[i], expected.analysisInnerEdges[i]);
        EXPECT_EQ(g.analysisInnerBoundaries[i], expected.analysisInnerBoundaries[i]);
    }
    EXPECT_EQ(g.spine, expected.spine);
    EXPECT_EQ(g.pictureRegions, expected.pictureRegions);
    EXPECT_EQ(g.automaticPictureRegions, expected.automaticPictureRegions);
    EXPECT_TRUE(g.pictureRegionsManual);
    EXPECT_TRUE(read->manualConfirmation);
}

TEST(BookSavedPhoto, InconsistentRecordsAskForAFreshReview)
{
    const QJsonArray region{QJsonArray{1, 1}, QJsonArray{5, 1}, QJsonArray{5, 5}, QJsonArray{1, 5}};
    struct Case {
        const char* name;
        std::function<QJsonObject(QJsonObject)> edit;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](QJsonObject r) { return r; }, true},
        {"no digest is not checked", [](QJsonObject r) { r.remove("source_sha256"); r.insert("source_sha256", ""); return r; }, true},
        {"another photo's digest", [](QJsonObject r) { r.insert("source_sha256", QString(64, 'a')); return r; }, false},
        {"three pages",
         [](QJsonObject r) {
             return editDetection(r, [](QJsonObject& d) {
                 QJsonArray pages = d.value("pages").toArray();
                 pages.append(pages.at(0));
                 d.insert("pages", pages);
             });
         },
         false},
        {"no pages", [](QJsonObject r) { return editDetection(r, [](QJsonObject& d) { d.insert("pages", QJsonArray()); }); }, false},
        {"rotated photo",
         [](QJsonObject r) {
             return editDetection(r, [](QJsonObject& d) {
                 d.insert("source_width", 300);
                 d.insert("source_height", 400);
             });
         },
         false},
        {"point with three numbers empties the quad",
         [](QJsonObject r) {
             return editPage(r, 1, [](QJsonObject& p) {
                 QJsonArray q = p.value("quad").toArray();
                 q.replace(2, QJsonArray{1, 2, 3});
                 p.insert("quad", q);
             });
         },
         false},
        {"output size of one pixel", [](QJsonObject r) { return editPage(r, 0, [](QJsonObject& p) { p.insert("output_height", 1); }); }, false},
        {"fractional inner edge", [](QJsonObject r) { return editPage(r, 0, [](QJsonObject& p) { p.insert("analysis_inner_edge", 2.5); }); }, false},
        {"inner edge -1 with a curve", [](QJsonObject r) { return editPage(r, 0, [](QJsonObject& p) { p.insert("analysis_inner_edge", -1); }); }, false},
        {"inner edge -1 without a curve",
         [](QJsonObject r) {
             return editPage(r, 0, [](QJsonObject& p) {
                 p.insert("analysis_inner_edge", -1);
                 p.remove("analysis_inner_boundary");
             });
         },
         true},
        {"inner edge 4", [](QJsonObject r) { return editPage(r, 0, [](QJsonObject& p) { p.insert("analysis_inner_edge", 4); }); }, false},
        {"inner edge with a one-point curve",
         [](QJsonObject r) {
             return editPage(r, 0, [](QJsonObject& p) { p.insert("analysis_inner_boundary", QJsonArray{QJsonArray{1, 2}}); });
         },
         false},
        {"64 picture regions",
         [&](QJsonObject r) {
             return editDetection(r, [&](QJsonObject& d) {
                 QJsonArray list;
                 for (int i = 0; i < 64; ++i)
                     list.append(region);
                 d.insert("picture_regions", list);
             });
         },
         true},
        {"65 picture regions",
         [&](QJsonObject r) {
             return editDetection(r, [&](QJsonObject& d) {
                 QJsonArray list;
                 for (int i = 0; i < 65; ++i)
                     list.append(region);
                 d.insert("picture_regions", list);
             });
         },
         false},
        {"a triangle as picture region",
         [&](QJsonObject r) {
             return editDetection(r, [&](QJsonObject& d) {
                 d.insert("automatic_picture_regions", QJsonArray{QJsonArray{QJsonArray{1, 1}, QJsonArray{5, 1}, QJsonArray{5, 5}}});
             });
         },
         false},
    };
    SavedPhoto p;
    const QJsonObject base = p.record();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.write(c.edit(base));
        EXPECT_EQ(readBookSavedPhotoRecord(p.path, QSize(400, 300)).has_value(), c.accepted);
    }
    // Missing and oversized records.
    QFile::remove(p.path + ".bookscan.json");
    EXPECT_FALSE(readBookSavedPhotoRecord(p.path, QSize(400, 300)).has_value());
    QByteArray big = QJsonDocument(base).toJson();
    big.append(QByteArray(2097153 - big.size(), ' '));
    writeAll(p.path + ".bookscan.json", big);
    EXPECT_FALSE(readBookSavedPhotoRecord(p.path, QSize(400, 300)).has_value());
    writeAll(p.path + ".bookscan.json", "{not json");
    EXPECT_FALSE(readBookSavedPhotoRecord(p.path, QSize(400, 300)).has_value());
}

TEST(BookSavedPhoto, SavedParametersAndTheirRanges)
{
    struct Case {
        const char* name;
        QJsonObject root;
        std::function<void(const BookScanParams&)> check;
    };
    BookScanParams current;
    current.pageMode = BookPageTwoLeft;
    current.outputEffect = BookEffectGrey;
    current.selectedPageSide = 0;
    current.enhancement.faintInkRetention = 0.2;
    const std::vector<Case> cases = {
        {"side 5 in single-page mode", {{"page_mode", 0}, {"selected_page_side", 5}},
         [](const BookScanParams& p) {
             EXPECT_EQ(p.pageMode, BookPageSingle);
             EXPECT_EQ(p.selectedPageSide, 1);
         }},
        {"side -3 reads as automatic", {{"page_mode", 0}, {"selected_page_side", -3}},
         [](const BookScanParams& p) { EXPECT_EQ(p.selectedPageSide, -1); }},
        {"side ignored in two-page mode", {{"page_mode", 2}, {"selected_page_side", 1}},
         [](const BookScanParams& p) {
             EXPECT_EQ(p.pageMode, BookPageTwoRight);
             EXPECT_EQ(p.selectedPageSide, 0);
         }},
        {"page mode out of range keeps the current one", {{"page_mode", 4}},
         [](const BookScanParams& p) { EXPECT_EQ(p.pageMode, BookPageTwoLeft); }},
        {"effect 7 keeps the current effect", {{"effect", 7}},
         [](const BookScanParams& p) { EXPECT_EQ(p.outputEffect, BookEffectGrey); }},
        {"effect 6 is black and white", {{"effect", 6}},
         [](const BookScanParams& p) { EXPECT_EQ(p.outputEffect, BookEffectBlackWhite); }},
        {"effect 3 keeps stamps", {{"effect", 3}},
         [](const BookScanParams& p) { EXPECT_EQ(p.outputEffect, BookEffectBlackWhiteStamps); }},
        {"missing enhancement gives the defaults", {},
         [](const BookScanParams& p) {
             EXPECT_DOUBLE_EQ(p.enhancement.faintInkRetention, 0.55);
             EXPECT_DOUBLE_EQ(p.enhancement.speckleRemoval, 0.65);
             EXPECT_DOUBLE_EQ(p.enhancement.bleedthroughSuppression, 0.65);
             EXPECT_TRUE(p.enhancement.repairStrokes);
             EXPECT_TRUE(p.preservePictureTone);
             EXPECT_FALSE(p.removeFingers);
             EXPECT_EQ(p.binaryQuality, BookBinaryFine);
         }},
        {"enhancement clamped",
         {{"enhancement", QJsonObject{{"faint_ink_retention", 1.7}, {"speckle_removal", -0.5}, {"repair_strokes", false}}}},
         [](const BookScanParams& p) {
             EXPECT_DOUBLE_EQ(p.enhancement.faintInkRetention, 1.0);
             EXPECT_DOUBLE_EQ(p.enhancement.speckleRemoval, 0.0);
             EXPECT_FALSE(p.enhancement.repairStrokes);
         }},
        {"binary quality 1 only", {{"binary_quality", 2}, {"remove_fingers", true}, {"preserve_picture_tone", false}},
         [](const BookScanParams& p) {
             EXPECT_EQ(p.binaryQuality, BookBinaryFine);
             EXPECT_TRUE(p.removeFingers);
             EXPECT_FALSE(p.preservePictureTone);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BookScanParams params = current;
        applyBookSavedParameters(c.root, params);
        c.check(params);
    }
    // What the processing record writes reads back as it was.
    SavedPhoto p;
    BookScanParams written;
    written.pageMode = BookPageMerged;
    written.outputEffect = BookEffectBlackWhite;
    written.binaryQuality = BookBinaryStandard;
    written.removeFingers = true;
    written.enhancement.speckleRemoval = 0.3;
    const QJsonObject root = p.record(written);
    BookScanParams back;
    applyBookSavedParameters(root, back);
    EXPECT_EQ(back.pageMode, written.pageMode);
    EXPECT_EQ(back.outputEffect, written.outputEffect);
    EXPECT_EQ(back.binaryQuality, written.binaryQuality);
    EXPECT_TRUE(back.removeFingers);
    EXPECT_DOUBLE_EQ(back.enhancement.speckleRemoval, 0.3);
}

TEST(BookSavedPhoto, PointListsAreAllOrNothing)
{
    EXPECT_EQ(bookSavedPoints(QJsonValue(3)), QPolygonF());
    EXPECT_EQ(bookSavedPoints(QJsonArray{QJsonArray{1, 2}, QJsonArray{3.5, 4}}),
              QPolygonF({QPointF(1, 2), QPointF(3.5, 4)}));
    EXPECT_EQ(bookSavedPoints(QJsonArray{QJsonArray{1, 2}, QJsonArray{3, "4"}}), QPolygonF());
    EXPECT_EQ(bookSavedPoints(QJsonArray{QJsonArray{1, 2}, 3}), QPolygonF());
}
