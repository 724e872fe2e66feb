#include <gtest/gtest.h>

#include "record_files.h"

#include "services/book/BookOriginalPreservation.h"
#include "services/book/BookProcessingRecord.h"
#include "services/book/BookReviewRecord.h"
#include "utils/AppPaths.h"
#include "model/ImageProcessParams.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUuid>

using Geometry = BookScanService::PageSplitResult;

using record_files::readAll;
using record_files::writeAll;

namespace {

Geometry detected()
{
    Geometry g;
    g.pageCount = 2;
    g.valid = true;
    g.sourceSize = QSize(400, 300);
    g.method = QStringLiteral("classical");
    g.message = QStringLiteral("two pages found");
    g.quads[0] = QPolygonF({QPointF(10, 10), QPointF(190, 10), QPointF(190, 290), QPointF(10, 290)});
    g.quads[1] = QPolygonF({QPointF(210, 10), QPointF(390, 10), QPointF(390, 290), QPointF(210, 290)});
    g.outputSizes[0] = g.outputSizes[1] = QSize(180, 280);
    return g;
}

struct PhotoFile {
    QTemporaryDir dir;
    QString path = dir.filePath("photo.png");
    PhotoFile() { writeAll(path, "photo content"); }
    QString review() const { return path + ".bookscan-review.json"; }
    QString record() const { return path + ".bookscan.json"; }
};

} // namespace

TEST(BookReviewRecord, WritesTheReviewAndItsProcessingCopy)
{
    PhotoFile p;
    BookScanParams params;
    params.pageMode = BookPageSingle;
    params.selectedPageSide = 1;
    params.outputEffect = BookEffectBlackWhiteStamps;
    params.removeFingers = true;
    ASSERT_TRUE(saveBookReviewRecord(p.path, params, detected(), QString(), "fresh-detection"));
    const QJsonObject review = QJsonDocument::fromJson(readAll(p.review())).object();
    EXPECT_EQ(review.value("record_type").toString(), QStringLiteral("book-range-review"));
    EXPECT_EQ(review.value("pipeline_version").toString(), QStringLiteral("book-range-review-v1"));
    EXPECT_EQ(review.value("source").toString(), p.path);
    EXPECT_EQ(review.value("source_sha256").toString(), bookSourceHash(p.path));
    EXPECT_EQ(review.value("geometry_origin").toString(), QStringLiteral("fresh-detection"));
    EXPECT_EQ(review.value("automatic_detection"), review.value("detection"));
    EXPECT_EQ(review.value("detection").toObject().value("valid").toInt(), 1);
    EXPECT_EQ(review.value("initial_detection_message").toString(), QStringLiteral("two pages found"));
    EXPECT_TRUE(review.value("preserve_stamp_colors").toBool());
    EXPECT_TRUE(review.value("remove_fingers").toBool());
    EXPECT_EQ(review.value("selected_page_side").toInt(), 1);
    EXPECT_TRUE(review.value("created_utc").toString().endsWith('Z'));
    EXPECT_FALSE(review.value("processing_started").toBool(true));
    const QJsonObject runtime = review.value("runtime_at_review").toObject();
    EXPECT_TRUE(runtime.contains("app_version"));
    EXPECT_FALSE(runtime.contains("detector_sha256_at_review")) << "no model folder, no detector keys";
    EXPECT_EQ(readAll(p.record()), readAll(p.review())) << "the processing record starts as the review";

    // A second review of the unchanged photo keeps the first record byte for byte.
    const QByteArray first = readAll(p.review());
    EXPECT_TRUE(saveBookReviewRecord(p.path, BookScanParams(), Geometry(), QString(), "saved-geometry"));
    EXPECT_EQ(readAll(p.review()), first);

    // Changed content: the old record blocks the review and stays.
    writeAll(p.path, "other content");
    EXPECT_FALSE(saveBookReviewRecord(p.path, params, detected(), QString(), "fresh-detection"));
    EXPECT_EQ(readAll(p.review()), first);
}

TEST(BookReviewRecord, RefusalsAndTheExistingProcessingRecord)
{
    {
        PhotoFile p;
        QFile::remove(p.path);
        EXPECT_FALSE(saveBookReviewRecord(p.path, BookScanParams(), detected(), QString(), "fresh-detection"));
        EXPECT_FALSE(QFileInfo::exists(p.review()));
        EXPECT_FALSE(QFileInfo::exists(p.record()));
    }
    {
        PhotoFile p;
        writeAll(p.review(), QByteArray(5 * 1024 * 1024, ' '));
        EXPECT_FALSE(saveBookReviewRecord(p.path, BookScanParams(), detected(), QString(), "fresh-detection"));
    }
    {
        // A photo already processed keeps its processing record; a reopened
        // photo carries no automatic detection; a model folder adds the
        // detector's digest and version.
        PhotoFile p;
        writeAll(p.record(), "{\"processed\": true}");
        QTemporaryDir models;
        writeAll(models.filePath("detector.onnx"), "abc");
        writeAll(models.filePath("detector.json"), "{\"version\": \"d-7\"}");
        EXPECT_TRUE(saveBookReviewRecord(p.path, BookScanParams(), detected(), models.path(), "saved-geometry"));
        EXPECT_EQ(readAll(p.record()), QByteArray("{\"processed\": true}"));
        const QJsonObject review = QJsonDocument::fromJson(readAll(p.review())).object();
        EXPECT_FALSE(review.contains("automatic_detection"));
        const QJsonObject runtime = review.value("runtime_at_review").toObject();
        EXPECT_EQ(runtime.value("detector_sha256_at_review").toString(),
                  QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        EXPECT_EQ(runtime.value("detector_version_at_review").toString(), QStringLiteral("d-7"));
        EXPECT_EQ(runtime.value("model_directory_at_review").toString(), models.path());
    }
}

TEST(BookOriginalPreservation, KeepsThePhotoLosslesslyUnderAUuidName)
{
    QImage photo(64, 48, QImage::Format_RGB888);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixelColor(x, y, QColor((x * 37) % 256, (y * 91) % 256, (x * y) % 256));

    EXPECT_EQ(preserveBookOriginal(photo, ImageProcessParams(), QStringLiteral("/no/such/original.png")),
              QStringLiteral("/no/such/original.png"));

    QTemporaryDir dir;
    ImageProcessParams save;
    save.savePath = dir.path();
    const QString a = preserveBookOriginal(photo, save, QString());
    const QString b = preserveBookOriginal(photo, save, QString());
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NE(a, b);
    const QFileInfo info(a);
    EXPECT_EQ(info.dir().path(), dir.path() + "/Originals");
    EXPECT_EQ(info.completeBaseName().size(), 36);
    EXPECT_FALSE(QUuid::fromString(info.completeBaseName()).isNull());
    EXPECT_FALSE(info.completeBaseName().contains('{'));
    EXPECT_EQ(info.suffix(), QStringLiteral("png"));
    EXPECT_EQ(QImage(a).convertToFormat(QImage::Format_RGB888), photo) << "the original is lossless";

    // An unusable save folder is not swapped for the default one.
    writeAll(dir.filePath("a-file"), "x");
    save.savePath = dir.filePath("a-file");
    EXPECT_TRUE(preserveBookOriginal(photo, save, QString()).isEmpty());

    // No save folder: the book module's folder under the user's documents.
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    const QString fallback = preserveBookOriginal(photo, ImageProcessParams(), QString());
    const QString expectedFolder = AppPaths::modulePath(Book) + "/Originals";
    qputenv("HOME", savedHome);
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", savedConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(fallback.startsWith(home.path())) << fallback.toStdString();
    EXPECT_EQ(QFileInfo(fallback).path(), expectedFolder);
    EXPECT_TRUE(QFileInfo(fallback).isFile());
}
