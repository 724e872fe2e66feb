/*
 * Checks how a book scan run is saved as a JSON record beside the original image, together with
 * per-page files in a neighbouring artefact folder. The record tests start from a known good
 * result and parameter set, change the fields under test, save into a scratch folder and parse the
 * record back. The last argument of the save call marks a confirmed run, which builds on the
 * record already on disk, so where a test saves twice to one folder the order of the calls
 * matters. The last test covers the hash, JSON and point helpers on their own.
 */
#include <gtest/gtest.h>

#include "record_files.h"

#include "services/book/BookProcessingRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstring>
#include <limits>

using Result = BookScanService::BookProcessResult;
using Geometry = BookScanService::PageSplitResult;

using record_files::readAll;
using record_files::writeAll;

namespace {

// Text that does not parse gives an empty object, on which contains() is false and value() is
// undefined.
QJsonObject readRecord(const QString& original)
{
    return QJsonDocument::fromJson(readAll(original + ".bookscan.json")).object();
}

// Corners run top left, top right, bottom right, bottom left. The top and bottom edges slant a
// little, and 10.5 puts a fraction into the recorded numbers. Exactly four points matter, because
// a quad with another count is left out of the recorded pages.
QPolygonF quad(double x0, double x1)
{
    return QPolygonF({QPointF(x0, 10.5), QPointF(x1, 10), QPointF(x1, 300), QPointF(x0, 301)});
}

// The numbers agree with each other: the quads span x 10 to 195 and 205 to 390 on either side of a
// spine at 200, and 195 - 10 by 300 - 10 gives the 185 by 290 output size. The experimental
// partition flag is not set here, which the edge case test relies on when it expects no crop
// approval key.
Geometry twoPageGeometry()
{
    Geometry g;
    g.pageCount = 2;
    g.valid = true;
    g.partial = false;
    g.needsReview = false;
    g.sourceSize = QSize(400, 320);
    g.method = QStringLiteral("native-gcs-v5-v3/paper");
    g.message = QStringLiteral("ok");
    g.quads[0] = quad(10, 195);
    g.quads[1] = quad(205, 390);
    g.outlines[0] = g.quads[0];
    g.outlines[1] = g.quads[1];
    // Only slot 0 gets a boundary and an inner edge, so the golden record covers both a filled and
    // an unfilled slot.
    g.boundaries[0] = {QPolygonF({QPointF(10, 10.5), QPointF(195, 10)})};
    g.outputSizes[0] = QSize(185, 290);
    g.outputSizes[1] = QSize(185, 290);
    // Counting corners from 0, the side from corner 1 to corner 2 of the first quad is (195, 10)
    // to (195, 300), the same segment as the inner boundary set next.
    g.analysisInnerEdges[0] = 1;
    g.analysisInnerBoundaries[0] = QPolygonF({QPointF(195, 10), QPointF(195, 300)});
    g.spine = QPolygonF({QPointF(200, 0), QPointF(200, 320)});
    g.pictureRegionsKnown = true;
    return g;
}

// A native two-page result with every per-page raster.
Result nativeResult()
{
    // The per-page lists run in parallel, with index i standing for page i + 1 in the artefact
    // file names. Tests that alter one list must keep that pairing in mind.
    Result r;
    r.automaticProcessingRequested = true;
    r.nativePipeline = true;
    r.success = true;
    r.message = QStringLiteral("书页展平完成");
    r.geometry = twoPageGeometry();
    for (int i = 0; i < 2; ++i) {
        QImage page(40, 60, QImage::Format_RGB888);
        // A tinted fill, so the golden test's check that the sampled page is grayscale says
        // something about the conversion.
        page.fill(QColor(200, 190, 180));
        r.pages.append(page);
        QImage coverage(40, 60, QImage::Format_Grayscale8);
        coverage.fill(255);
        r.coverageMaps.append(coverage);
        // A null image keeps the list in step with the pages while leaving nothing to write; the
        // golden test expects no picture support file for page 1.
        r.pictureSupport.append(QImage());
        // Only the first page has grid text. The empty entry for the second still counts as a
        // page: its gray raster is written, but no grid file.
        r.gridDocuments.append(i == 0 ? QByteArray("%YAML:1.0\ngrid: 1\n") : QByteArray());
        Result::PageQuality q;
        q.boundaryConstrained = true;
        // JSON has no NaN, so this puts a value without a plain number form through the writer.
        q.sourceContentLossFraction = std::numeric_limits<double>::quiet_NaN();
        q.minJacobian = 0.5;
        q.message = QStringLiteral("native-gcs-v5-v3; accepted-tone");
        r.qualities.append(q);
        BookScanService::PageCorrectionInfo c;
        c.applied = c.alignedRows = true;
        c.textRows = 20 + i;
        c.reason = QStringLiteral("native-gcs-v5-v3");
        r.corrections.append(c);
    }
    r.effectReports.append(QJsonObject{{"preset", 2}});
    r.usedTextRefinement = true;
    return r;
}

// Takes plain integers so that test tables stay short. The default page mode 1 is the two-page
// mode; the finger removal case passes 0 to get a selected page recorded.
BookScanParams params(int effect = 2, int quality = 0, int pageMode = 1)
{
    BookScanParams p;
    p.pageMode = BookPageMode(pageMode);
    p.outputEffect = BookOutputEffect(effect);
    p.binaryQuality = BookBinaryQuality(quality);
    return p;
}

// A scratch directory holding one original file, removed with its contents when the object goes
// out of scope. The member dir must stay declared before original, because members are initialised
// in declaration order and original is built from dir.path().
struct Folder {
    QTemporaryDir dir;
    QString original;
    Folder() : original(dir.path() + "/Originals/0f8fad5b-d9cb-469f-a165-70867728950e.png")
    {
        // The subfolder has to exist before the file can be created in it.
        QDir().mkpath(dir.path() + "/Originals");
        writeAll(original, "original photo bytes");
    }
};

// The version text expected for any run off the native route. Adjacent literals are joined by the
// compiler, so each piece must end with its own slash; the length check in the version test
// catches a lost character.
const char* const kLongVersion
    = "boundary-selection-v8/rigid-row-v6/native-envelope-row-v1/source-row-selection-v1/joint-text-v1/local-text-v5/"
      "glyph-local-v8/row-recheck-v1/bottom-source-v6/native-paper-selection-v1/source-spine-hairline-v1/"
      "outer-layer-selection-v1/source-detail-v2/scan-ink-v2/ink-evidence-v5/visible-border-v2/four-effects-v1";

} // namespace

TEST(BookProcessingRecord, GoldenRecordOfANativeTwoPageRun)
{
    Folder f;
    saveBookProcessingRecord(f.original, params(), nativeResult(), false);
    QByteArray text = readAll(f.original + ".bookscan.json");
    ASSERT_FALSE(text.isEmpty());
    // The canonical path goes first because it can contain the plain one. With a temporary
    // directory at /var/x that resolves to /private/var/x, replacing the plain path first would
    // leave /private<DIR> in the text.
    text.replace(QDir(f.dir.path()).canonicalPath().toUtf8(), "<DIR>");
    text.replace(f.dir.path().toUtf8(), "<DIR>");
    const QByteArray golden = readAll(QStringLiteral(LEAFWRIGHT_TEST_DIR) + "/data/processing_record_golden.json");
    // Stops here if the golden file could not be read, rather than printing the whole record as a
    // difference.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(QString::fromUtf8(text).toStdString(), QString::fromUtf8(golden).toStdString());

    // The artefacts the record names are there, as full paths.
    const QString artifacts = f.original + ".bookscan-artifacts";
    EXPECT_EQ(readAll(artifacts + "/page-1-grid.yml"), QByteArray("%YAML:1.0\ngrid: 1\n"));
    EXPECT_FALSE(QFileInfo::exists(artifacts + "/page-2-grid.yml"));
    const QImage gray(artifacts + "/page-2-sampled-gray.png");
    EXPECT_EQ(gray.size(), QSize(40, 60));
    EXPECT_TRUE(gray.isGrayscale());
    EXPECT_FALSE(QFileInfo::exists(artifacts + "/page-1-picture-support.png"));
}

TEST(BookProcessingRecord, PipelineVersionByRouteEffectAndQuality)
{
    struct Case {
        bool native;
        int effect, quality;
        QString version;
    };
    // On the native route the quality setting only counts for effects 2 and 3: effect 1 with
    // quality 1 still gives faithful-dots8. Effect 3 also appends the stamp colour part, whatever
    // the quality. Off the native route, effect and quality leave the text unchanged.
    const std::vector<Case> cases = {
        {true, 3, 1, "native-gcs-v5-v3/accepted-tone/standard-binary-v1/stamp-color-v1"},
        {true, 2, 1, "native-gcs-v5-v3/accepted-tone/standard-binary-v1"},
        {true, 1, 1, "native-gcs-v5-v3/accepted-tone/faithful-dots8"},
        {true, 3, 0, "native-gcs-v5-v3/accepted-tone/faithful-dots8/stamp-color-v1"},
        {true, 0, 0, "native-gcs-v5-v3/accepted-tone/faithful-dots8"},
        {false, 3, 1, kLongVersion},
        {false, 0, 0, kLongVersion},
    };
    EXPECT_EQ(strlen(kLongVersion), 311u);
    for (const Case& c : cases) {
        Folder f;
        Result r = nativeResult();
        r.nativePipeline = c.native;
        saveBookProcessingRecord(f.original, params(c.effect, c.quality), r, false);
        const QJsonObject record = readRecord(f.original);
        EXPECT_EQ(record.value("pipeline_version").toString(), c.version) << c.native << c.effect << c.quality;
        EXPECT_EQ(record.value("preserve_stamp_colors").toBool(), c.effect == 3);
    }
}

TEST(BookProcessingRecord, ClassicalStandInNotesItsRoute)
{
    Folder f;
    Result r = nativeResult();
    r.nativePipeline = false;
    r.usedFallback = true;
    r.processingRoute = QStringLiteral("classical-native-models-unavailable");
    saveBookProcessingRecord(f.original, params(), r, false);
    QJsonObject record = readRecord(f.original);
    EXPECT_EQ(record.value("processing_route").toString(), r.processingRoute);
    EXPECT_EQ(record.value("pipeline_version").toString(), QString(kLongVersion));
    EXPECT_TRUE(record.value("used_fallback").toBool());

    // A confirmed re-run on the regular route drops the old route note.
    r.processingRoute.clear();
    // Being confirmed, this save starts from the record written above, which still holds
    // processing_route. The key is therefore gone only if the save removes it when the route is
    // empty.
    saveBookProcessingRecord(f.original, params(), r, true);
    record = readRecord(f.original);
    EXPECT_FALSE(record.contains("processing_route"));
}

TEST(BookProcessingRecord, MergesOnlyConfirmedRunsIntoRecordsUpToTheSizeLimit)
{
    // The copy of a review record that a confirmed run merges into.
    QJsonObject review{{"record_type", "book-range-review"},
                       {"processing_started", false},
                       {"created_utc", "2026-12-16T08:00:00.000Z"},
                       {"geometry_origin", "fresh-detection"},
                       {"automatic_detection", QJsonObject{{"method", "from-review"}}},
                       {"selected_page_index", 7},
                       {"finger_removal", QJsonObject{{"status", "old"}}},
                       {"tone_cleanup", "old"},
                       {"success", false}};
    // Builds a valid record of exactly the requested size. It removes the closing brace, opens a
    // padding string, fills it and closes it again; the 2 reserves room for the final quote and
    // brace. The size must exceed that of the unpadded record, or the fill count would turn
    // negative.
    const auto padded = [&](qint64 size) {
        QByteArray bytes = QJsonDocument(review).toJson(QJsonDocument::Compact);
        bytes.chop(1);
        bytes += ",\"padding\":\"";
        bytes += QByteArray(size - bytes.size() - 2, 'p');
        bytes += "\"}";
        EXPECT_EQ(bytes.size(), size);
        return bytes;
    };

    {
        Folder f;
        // One byte below 2 MiB (2 * 1024 * 1024 = 2097152), the largest size that is still merged.
        // The surviving padding key shows that the old content was really read.
        writeAll(f.original + ".bookscan.json", padded(2097151));
        saveBookProcessingRecord(f.original, params(), nativeResult(), true);
        const QJsonObject record = readRecord(f.original);
        EXPECT_FALSE(record.contains("record_type"));
        EXPECT_FALSE(record.contains("processing_started"));
        EXPECT_FALSE(record.contains("finger_removal"));
        EXPECT_FALSE(record.contains("tone_cleanup")) << "native runs drop the tone cleanup note";
        EXPECT_EQ(record.value("created_utc").toString(), QStringLiteral("2026-12-16T08:00:00.000Z"));
        EXPECT_EQ(record.value("geometry_origin").toString(), QStringLiteral("fresh-detection"));
        EXPECT_EQ(record.value("automatic_detection").toObject().value("method").toString(),
                  QStringLiteral("from-review"));
        EXPECT_EQ(record.value("selected_page_index").toInt(), 7) << "two-page mode leaves the old value";
        EXPECT_TRUE(record.value("success").toBool());
        EXPECT_TRUE(record.value("manual_confirmation").toBool());
        EXPECT_TRUE(record.contains("padding"));
    }
    {
        Folder f;
        // Exactly 2 MiB is already too large, so the old keys do not carry over.
        writeAll(f.original + ".bookscan.json", padded(2097152));
        saveBookProcessingRecord(f.original, params(), nativeResult(), true);
        const QJsonObject record = readRecord(f.original);
        EXPECT_FALSE(record.contains("padding"));
        EXPECT_FALSE(record.contains("created_utc"));
        EXPECT_FALSE(record.contains("automatic_detection"));
    }
    {
        // Unconfirmed runs replace whatever was there.
        Folder f;
        writeAll(f.original + ".bookscan.json", padded(4000));
        saveBookProcessingRecord(f.original, params(), nativeResult(), false);
        const QJsonObject record = readRecord(f.original);
        EXPECT_FALSE(record.contains("created_utc"));
        // An unconfirmed run records its own detection as the automatic one too, whereas the
        // confirmed run above kept the earlier value from the review.
        EXPECT_EQ(record.value("automatic_detection"), record.value("detection"));
    }
    {
        // Finger removal on keeps the run's report; off drops a merged one.
        Folder f;
        Result r = nativeResult();
        r.fingerRemoval = QJsonObject{{"status", "repaired"}};
        BookScanParams p = params(2, 0, 0);
        p.removeFingers = true;
        r.selectedPageIndex = 1;
        r.selectedPageSide = 1;
        saveBookProcessingRecord(f.original, p, r, false);
        QJsonObject record = readRecord(f.original);
        EXPECT_EQ(record.value("finger_removal").toObject().value("status").toString(), QStringLiteral("repaired"));
        EXPECT_EQ(record.value("selected_page_side").toInt(), 1);
        p.removeFingers = false;
        // The result still carries its finger removal report, and the merged record has one as
        // well. Only the switched-off parameter can account for the missing key.
        saveBookProcessingRecord(f.original, p, r, true);
        record = readRecord(f.original);
        EXPECT_FALSE(record.contains("finger_removal"));
        EXPECT_FALSE(record.value("remove_fingers").toBool());
    }
}

TEST(BookProcessingRecord, ArtefactAndGeometryEdgeCases)
{
    {
        // Nothing at all for an empty original path.
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        saveBookProcessingRecord(QString(), params(), nativeResult(), false);
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        // The working directory belongs to the whole process, so it is restored before dir is
        // deleted at the end of the block. Later tests would otherwise run from a folder that no
        // longer exists.
        QDir::setCurrent(before);
    }
    {
        // No grids: no pages and no folder.
        Folder f;
        Result r = nativeResult();
        // The page images and coverage maps remain, which shows that the grid list decides how
        // many pages get artefacts.
        r.gridDocuments.clear();
        saveBookProcessingRecord(f.original, params(), r, false);
        EXPECT_EQ(readRecord(f.original).value("page_artifacts").toArray().size(), 0);
        EXPECT_FALSE(QFileInfo::exists(f.original + ".bookscan-artifacts"));
    }
    {
        // A file where the folder belongs: the record is still written.
        Folder f;
        writeAll(f.original + ".bookscan-artifacts", "in the way");
        saveBookProcessingRecord(f.original, params(), nativeResult(), false);
        const QJsonObject record = readRecord(f.original);
        EXPECT_TRUE(record.value("success").toBool());
        EXPECT_EQ(record.value("page_artifacts").toArray().size(), 0);
    }
    {
        // Broken quads leave their slot out; experimental partitions carry
        // the approval of automatic successful runs only.
        Folder f;
        Result r = nativeResult();
        // One quad has too few points and the other too many: three here, and a fifth appended to
        // the second.
        r.geometry.quads[0] = QPolygonF({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1)});
        r.geometry.quads[1] << QPointF(2, 2);
        r.geometry.experimentalPartition = true;
        saveBookProcessingRecord(f.original, params(), r, false);
        QJsonObject detection = readRecord(f.original).value("detection").toObject();
        EXPECT_EQ(detection.value("pages").toArray().size(), 0);
        EXPECT_TRUE(detection.value("automatic_crop_approved").toBool());
        r.automaticProcessingRequested = false;
        saveBookProcessingRecord(f.original, params(), r, false);
        detection = readRecord(f.original).value("detection").toObject();
        // The default of true makes a missing key fail the check, so the key must be present and
        // false.
        EXPECT_FALSE(detection.value("automatic_crop_approved").toBool(true));
        // Called directly, the geometry writer knows nothing of a run and so reports no approval.
        // Without an experimental partition the key is absent altogether.
        EXPECT_FALSE(bookGeometryRecord(r.geometry).value("automatic_crop_approved").toBool(true));
        EXPECT_FALSE(bookGeometryRecord(twoPageGeometry()).contains("automatic_crop_approved"));
    }
}

TEST(BookProcessingRecord, SharedWriters)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("a.bin");
    writeAll(file, "abc");
    // The hash is compared as 64 lowercase hex digits. A file that cannot be read gives an empty
    // string instead.
    EXPECT_EQ(bookSourceHash(file), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_TRUE(bookSourceHash(dir.filePath("missing")).isEmpty());

    // A failed JSON write leaves the earlier file as it was.
    EXPECT_TRUE(writeBookJson(dir.filePath("r.json"), QJsonObject{{"b", 1}, {"a", 2}}));
    // QJsonObject keeps its keys sorted, so b and a come out as a and b. The exact bytes also fix
    // the four-space indent and the final newline.
    EXPECT_EQ(readAll(dir.filePath("r.json")), QByteArray("{\n    \"a\": 2,\n    \"b\": 1\n}\n"));
    // Missing parent folders are not created; the write reports false.
    EXPECT_FALSE(writeBookJson(dir.filePath("no/such/folder/r.json"), QJsonObject{{"a", 1}}));

    EXPECT_EQ(bookPoints(QPolygonF()), QJsonArray());
    // Each point becomes an [x, y] pair, and an empty polygon becomes an empty array.
    EXPECT_EQ(bookPoints(QPolygonF({QPointF(1.5, -2)})), (QJsonArray{QJsonArray{1.5, -2}}));
}
