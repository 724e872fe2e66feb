#include "services/book/BookReviewRecord.h"

#include "services/book/BookProcessingRecord.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <optional>

Q_LOGGING_CATEGORY(lcBookReview, "src/services/BookReviewRecord")

namespace {

constexpr qint64 kMaxReviewBytes = 4194304;
constexpr qint64 kMaxSideFileBytes = 1048575;

// A small JSON file beside the program or the models; absent when it cannot
// be read or is larger than any file of ours would be.
std::optional<QJsonDocument> readSmallJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSideFileBytes)
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxSideFileBytes + 1);
    if (bytes.size() > kMaxSideFileBytes)
        return std::nullopt;
    return QJsonDocument::fromJson(bytes);
}

QJsonObject runtimeAtReview(const QString& modelDirectory)
{
    QJsonObject runtime;
    runtime.insert(QStringLiteral("app_version"), QCoreApplication::applicationVersion());
    runtime.insert(QStringLiteral("model_directory_at_review"), modelDirectory);
    const QString manifest = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("current-test-version.json"));
    if (const auto doc = readSmallJson(manifest))
        runtime.insert(QStringLiteral("test_runtime_manifest"), doc->object());
    if (!modelDirectory.isEmpty()) {
        const QDir models(modelDirectory);
        runtime.insert(QStringLiteral("detector_sha256_at_review"),
                       bookSourceHash(models.filePath(QStringLiteral("detector.onnx"))));
        if (const auto doc = readSmallJson(models.filePath(QStringLiteral("detector.json")))) {
            const QJsonValue version = doc->object().value(QStringLiteral("version"));
            if (!version.isUndefined())
                runtime.insert(QStringLiteral("detector_version_at_review"), version);
        }
    }
    return runtime;
}

QJsonObject reviewRecord(const QString& photo, const QString& hash, const BookScanParams& params,
                         const BookScanService::PageSplitResult& geometry, const QString& modelDirectory,
                         const QString& origin)
{
    const QJsonObject detection = bookGeometryRecord(geometry);
    QJsonObject r;
    r.insert(QStringLiteral("schema_version"), 2);
    r.insert(QStringLiteral("record_type"), QStringLiteral("book-range-review"));
    r.insert(QStringLiteral("pipeline_version"), QStringLiteral("book-range-review-v1"));
    r.insert(QStringLiteral("created_utc"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    r.insert(QStringLiteral("source"), photo);
    r.insert(QStringLiteral("source_sha256"), hash);
    r.insert(QStringLiteral("geometry_origin"), origin);
    r.insert(QStringLiteral("detection"), detection);
    r.insert(QStringLiteral("manual_confirmation"), false);
    r.insert(QStringLiteral("success"), false);
    r.insert(QStringLiteral("initial_detection_message"), geometry.message);
    r.insert(QStringLiteral("processing_started"), false);
    r.insert(QStringLiteral("training_approved"), false);
    r.insert(QStringLiteral("page_mode"), int(params.pageMode));
    r.insert(QStringLiteral("effect"), int(params.outputEffect));
    r.insert(QStringLiteral("binary_quality"), int(params.binaryQuality));
    r.insert(QStringLiteral("preserve_picture_tone"), params.preservePictureTone);
    r.insert(QStringLiteral("preserve_stamp_colors"), params.outputEffect == BookEffectBlackWhiteStamps);
    r.insert(QStringLiteral("remove_fingers"), params.removeFingers);
    r.insert(QStringLiteral("selected_page_side"), params.selectedPageSide);
    r.insert(QStringLiteral("enhancement"), bookEnhancementRecord(params.enhancement));
    if (origin == QLatin1String("fresh-detection"))
        r.insert(QStringLiteral("automatic_detection"), detection);
    r.insert(QStringLiteral("runtime_at_review"), runtimeAtReview(modelDirectory));
    return r;
}

} // namespace

bool saveBookReviewRecord(const QString& originalPath, const BookScanParams& params,
                          const BookScanService::PageSplitResult& geometry, const QString& modelDirectory,
                          const QString& origin)
{
    const QString hash = bookSourceHash(originalPath);
    if (hash.isEmpty())
        return false;
    const QString reviewPath = originalPath + QStringLiteral(".bookscan-review.json");
    QJsonObject record;
    if (QFileInfo::exists(reviewPath)) {
        // Written once per photo content: the same photo keeps its first
        // record, and a record of other content must not be overwritten.
        QFile file(reviewPath);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxReviewBytes)
            return false;
        const QJsonObject existing = QJsonDocument::fromJson(file.read(kMaxReviewBytes + 1)).object();
        if (existing.value(QStringLiteral("record_type")) != QJsonValue(QStringLiteral("book-range-review"))
            || existing.value(QStringLiteral("source_sha256")) != QJsonValue(hash))
            return false;
        record = existing;
    } else {
        record = reviewRecord(originalPath, hash, params, geometry, modelDirectory, origin);
        if (!writeBookJson(reviewPath, record))
            return false;
    }
    const QString jsonPath = originalPath + QStringLiteral(".bookscan.json");
    if (!QFileInfo::exists(jsonPath) && !writeBookJson(jsonPath, record))
        return false;
    qCInfo(lcBookReview).noquote() << "Book review archived:" << reviewPath << "origin=" + origin;
    return true;
}
