#include "services/output/OutputService.h"

#include "services/capture/ImageProcessingService.h"
#include "utils/AppPaths.h"
#include "utils/BinaryImageEncoding.h"
#include "utils/BookImageTags.h"
#include "utils/WholeFile.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QImageWriter>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

#include <unistd.h>
#include <deque>
#include <limits>

namespace {

// Claims of file names go through one lock, so two threads of this process
// never both see a name as free; QFile::NewOnly makes the claim itself atomic
// against other processes.
QMutex& nameClaimMutex()
{
    static QMutex mutex;
    return mutex;
}

bool claimPath(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool endsWithSuffix(const QString& path, const QString& suffix)
{
    return path.endsWith(suffix, Qt::CaseInsensitive);
}

// The reports of the capture save running on this thread, held until it is
// known whether and where the page was kept.
thread_local QStringList* t_heldReports = nullptr;

class HeldReports {
public:
    explicit HeldReports(QStringList* into)
        : m_previous(t_heldReports)
    {
        t_heldReports = into;
    }
    ~HeldReports() { t_heldReports = m_previous; }
    HeldReports(const HeldReports&) = delete;
    HeldReports& operator=(const HeldReports&) = delete;

private:
    QStringList* m_previous;
};

} // namespace

OutputService::OutputService(ImageProcessingService* processingService, QObject* parent)
    : QObject(parent)
    , m_processingService(processingService)
    , m_defaultSavePath(AppPaths::dataPath())
{
    registerImageProcessParamsTypes();
}

void OutputService::setVirtualResolution(QSize target, QSize real)
{
    QMutexLocker lock(&m_resolutionMutex);
    m_targetResolution = target;
    m_realResolution = real;
}

void OutputService::setDefaultSavePath(const QString& path)
{
    if (!path.isEmpty())
        m_defaultSavePath = path;
}

void OutputService::report(const QString& error)
{
    if (t_heldReports)
        t_heldReports->append(error);
    else
        emit saveError(error);
}

bool OutputService::ensureFolderReported(const QString& folder)
{
    if (ensureDirectoryExists(folder))
        return true;
    report(tr("无法创建目录: %1").arg(folder));
    return false;
}

bool OutputService::ensureDirectoryExists(const QString& folder)
{
    QDir dir(folder);
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

int OutputService::detectNextSerial(const QString& folder, NamingRule rule, const QString& prefix)
{
    if (rule != NamingSerial || folder.isEmpty())
        return 1;
    const QDir dir(folder);
    if (!dir.exists())
        return 1;
    const QRegularExpression pattern(prefix.isEmpty()
                                         ? QStringLiteral("^(\\d+)\\.\\w+$")
                                         : QStringLiteral("^%1_(\\d+)\\.\\w+$").arg(QRegularExpression::escape(prefix)));
    int largest = 0;
    const QStringList names = dir.entryList(QDir::Files, QDir::Unsorted);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const int value = match.captured(1).toInt(&ok, 10);
        if (ok && value > largest)
            largest = value;
    }
    return largest > 0 ? largest + 1 : 1;
}

QString OutputService::generateFilename(NamingRule rule, const QString& prefix, int serial) const
{
    switch (static_cast<int>(rule)) {
    case NamingPrefixOnly:
        return prefix.isEmpty() ? QStringLiteral("IMG") : prefix;
    case NamingDateTime: {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
        return prefix.isEmpty() ? stamp : QStringLiteral("%1_%2").arg(prefix, stamp);
    }
    default: {
        const QString number = QStringLiteral("%1").arg(serial, 3, 10, QLatin1Char('0'));
        return prefix.isEmpty() ? number : QStringLiteral("%1_%2").arg(prefix, number);
    }
    }
}

QString OutputService::getExtension(OutputFormat format)
{
    switch (static_cast<int>(format)) {
    case FormatPng: return QStringLiteral(".png");
    case FormatBmp: return QStringLiteral(".bmp");
    case FormatTif: return QStringLiteral(".tif");
    case FormatPdf: return QStringLiteral(".pdf");
    case FormatTxt: return QStringLiteral(".txt");
    case FormatXlsx: return QStringLiteral(".xlsx");
    case FormatDocx: return QStringLiteral(".docx");
    default: return QStringLiteral(".jpg");
    }
}

QString OutputService::generateFilePath(const QString& folder, NamingRule rule, OutputFormat format,
                                        const QString& prefix, int serial) const
{
    const QDir dir(folder.isEmpty() ? m_defaultSavePath : folder);
    const QString name = generateFilename(rule, prefix, serial);
    const QString ext = getExtension(format);
    QMutexLocker lock(&nameClaimMutex());
    for (int i = 0; i <= kMaxNameSuffix; ++i) {
        const QString candidate = i == 0 ? dir.absoluteFilePath(name + ext)
                                         : dir.absoluteFilePath(QStringLiteral("%1_%2%3").arg(name).arg(i).arg(ext));
        if (QFileInfo::exists(candidate) || QFileInfo::exists(hiddenClaimOf(candidate)))
            continue;
        // Another process may take the name between the test and the claim.
        if (claimPath(candidate))
            return candidate;
    }
    return {};
}

QString OutputService::claimFilePath(const QString& folder, NamingRule rule, OutputFormat format,
                                     const QString& prefix, int serial)
{
    const QString target = folder.isEmpty() ? m_defaultSavePath : folder;
    if (!ensureFolderReported(target))
        return {};
    const QString path = generateFilePath(target, rule, format, prefix, serial);
    if (path.isEmpty()) {
        const QString wanted =
            QDir(target).absoluteFilePath(generateFilename(rule, prefix, serial) + getExtension(format));
        report(tr("保存失败: %1").arg(WholeFile::withReason(wanted, WholeFile::diagnose(wanted))));
    }
    return path;
}

QString OutputService::hiddenClaimOf(const QString& finalPath)
{
    const QFileInfo info(finalPath);
    return info.dir().absoluteFilePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part"));
}

QString OutputService::claimHiddenFilePath(const QString& folder, NamingRule rule, OutputFormat format,
                                           const QString& prefix, int serial, QString* finalPath) const
{
    const QDir dir(folder.isEmpty() ? m_defaultSavePath : folder);
    const QString name = generateFilename(rule, prefix, serial);
    const QString ext = getExtension(format);
    QMutexLocker lock(&nameClaimMutex());
    for (int i = 0; i <= kMaxNameSuffix; ++i) {
        const QString candidate = i == 0 ? dir.absoluteFilePath(name + ext)
                                         : dir.absoluteFilePath(QStringLiteral("%1_%2%3").arg(name).arg(i).arg(ext));
        const QString hidden = hiddenClaimOf(candidate);
        if (QFileInfo::exists(candidate) || QFileInfo::exists(hidden))
            continue;
        if (claimPath(hidden)) {
            if (finalPath)
                *finalPath = candidate;
            return hidden;
        }
    }
    return {};
}

bool OutputService::publishClaimedFile(const QString& hiddenPath, const QString& finalPath)
{
    // A hard link fails where the name exists, so nothing is replaced.
    const QByteArray from = QFile::encodeName(hiddenPath), to = QFile::encodeName(finalPath);
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    ::unlink(from.constData());
    return true;
}

QImage OutputService::applyVirtualScale(const QImage& image) const
{
    if (image.isNull() || BookImageTags::isSet(image, BookImageTags::kFinalSampling))
        return image;
    QSize target;
    QSize real;
    {
        QMutexLocker lock(&m_resolutionMutex);
        target = m_targetResolution;
        real = m_realResolution;
    }
    if (target.width() < 1 || target.height() < 1 || real.width() < 1 || real.height() < 1 || target == real)
        return image;
    if (std::abs(double(image.width()) / real.width() - 1.0) > 0.02
        || std::abs(double(image.height()) / real.height() - 1.0) > 0.02)
        return image;
    const double factor = std::min(double(target.width()) / real.width(), double(target.height()) / real.height());
    if (std::abs(factor - 1.0) < 0.02)
        return image;
    const int width = std::max(1, static_cast<int>(std::lround(image.width() * factor)));
    const int height = std::max(1, static_cast<int>(std::lround(image.height() * factor)));
    return image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

namespace {

// Qt's image writers report success when a full disk swallowed the data; the
// file is written whole or not at all, so a failed save never leaves a short
// file under the target's name. The error names the file and why.
bool writeImageWhole(const QImage& image, const QString& path, const char* format, int quality, QString* error)
{
    QString reason;
    if (WholeFile::saveImage(image, path, format, quality, &reason))
        return true;
    if (error)
        *error = WholeFile::withReason(path, reason);
    return false;
}

} // namespace

bool OutputService::saveImage(const QImage& image, const QString& filePath, OutputFormat format, int quality)
{
    if (image.isNull()) {
        report(tr("图像为空，无法保存"));
        return false;
    }
    const QImage scaled = applyVirtualScale(image);
    if (filePath.isEmpty()) {
        report(tr("保存路径为空"));
        return false;
    }
    if (!ensureFolderReported(QFileInfo(filePath).absolutePath()))
        return false;
    if (format == FormatPdf)
        return exportToPdf({scaled}, filePath, true, quality);

    const WriteOutcome outcome = writeImageFile(scaled, filePath, format, quality);
    if (outcome.ok)
        emit imageSaved(filePath);
    else if (!outcome.error.isEmpty())
        report(outcome.error);
    return outcome.ok;
}

OutputService::WriteOutcome OutputService::writeImageFile(const QImage& image, const QString& filePath,
                                                          OutputFormat format, int quality)
{
    using namespace BookImageTags;
    // A capture states one resolution in every format: the one its PDF page
    // is laid out at (the library's own encoders state the same 300).
    QImage scaled = image;
    const int dotsPerMeter = qRound(BinaryImageEncoding::pdfPageDpi(image) / 0.0254);
    scaled.setDotsPerMeterX(dotsPerMeter);
    scaled.setDotsPerMeterY(dotsPerMeter);
    if (format == FormatPng || format == FormatTif) {
        bool handled = true;
        bool ok = false;
        QString failure = filePath;
        if (isSet(scaled, kPictureTone)) {
            if (format == FormatPng) {
                const bool direct =
                    scaled.format() == QImage::Format_Grayscale8 || scaled.format() == QImage::Format_RGB888;
                QString error;
                ok = BinaryImageEncoding::writeContinuousBookPng(
                    direct ? scaled : scaled.convertToFormat(QImage::Format_RGB888), filePath, &error);
                failure = error;
            } else {
                ok = writeImageWhole(scaled, filePath, "TIFF", -1, &failure);
            }
        } else if (isSet(scaled, kStampComposite)) {
            QString error;
            if (format == FormatPng) {
                ok = BinaryImageEncoding::writeStampPng(scaled, filePath, &error);
            } else {
                ok = writeImageWhole(scaled, filePath, "TIFF", -1, &error);
            }
            if (!error.isEmpty())
                failure = error;
        } else {
            const QImage packed = BinaryImageEncoding::pack(scaled);
            if (packed.isNull())
                handled = false;
            else
                ok = writeImageWhole(packed, filePath, format == FormatPng ? "PNG" : "TIFF", -1, &failure);
        }
        if (handled)
            return {ok, ok ? QString() : tr("保存失败: %1").arg(failure)};
    }

    if (m_processingService) {
        // The processing service reports through its own signal; a save that
        // did not reach the disk is this service's error to report too.
        const bool ok = m_processingService->saveImage(scaled, filePath, format, quality);
        return {ok, ok ? QString() : tr("保存失败: %1").arg(WholeFile::withReason(filePath, WholeFile::diagnose(filePath)))};
    }
    const char* name = format == FormatPng ? "PNG" : format == FormatBmp ? "BMP" : format == FormatTif ? "TIFF" : "JPG";
    QString failure;
    if (!writeImageWhole(scaled, filePath, name, quality, &failure))
        return {false, tr("保存失败: %1").arg(failure)};
    return {true, QString()};
}

OutputFormat OutputService::formatFor(const QImage& image, OutputFormat requested)
{
    using namespace BookImageTags;
    if (requested == FormatJpg) {
        for (const char* key : {kNativeBilevel8, kNativeTone, kStandardBinary, kStampComposite, kBleach, kSolidBinary600}) {
            if (isSet(image, key))
                return FormatPng;
        }
    }
    return requested;
}

QString OutputService::saveImage(const QImage& image, const ImageProcessParams& params, int serial)
{
    const QString folder = params.savePath.isEmpty() ? m_defaultSavePath : params.savePath;
    const OutputFormat format = formatFor(image, params.outputFormat);
    const QString path = claimFilePath(folder, params.namingRule, format, params.customPrefix, serial);
    if (path.isEmpty())
        return {};
    if (saveImage(image, path, format, params.jpegQuality))
        return path;
    // The name was claimed for this save only.
    QFile::remove(path);
    return {};
}

QString OutputService::saveCapture(const QImage& image, const ImageProcessParams& params, int serial)
{
    QStringList reports;
    QString saved;
    {
        const HeldReports hold(&reports);
        saved = saveImage(image, params, serial);
    }
    // The folder may have gone, turned read-only or filled up since it was
    // chosen: the processed page is not thrown away with the failed save.
    if (saved.isEmpty() && !image.isNull() && !reports.isEmpty()) {
        const QString kept = keepUnsaved(image, params);
        if (!kept.isEmpty())
            reports.last() += QLatin1Char('\n')
                + tr("此页未丢失，已保存到文件夹：%1").arg(QDir::toNativeSeparators(QFileInfo(kept).absolutePath()));
    }
    for (const QString& text : std::as_const(reports))
        emit saveError(text);
    return saved;
}

QString OutputService::keepUnsaved(const QImage& image, const ImageProcessParams& params)
{
    // Named by the time only: the name the user asked for may be the very
    // reason the save failed.
    QStringList ignored;
    const HeldReports hold(&ignored);
    const OutputFormat format = formatFor(image, params.outputFormat);
    const QString path = claimFilePath(AppPaths::unsavedPath(), NamingDateTime, format, QString(), 0);
    if (path.isEmpty())
        return {};
    const QImage scaled = applyVirtualScale(image);
    bool ok = false;
    if (format == FormatPdf) {
        QString failure;
        ok = BinaryImageEncoding::writePdf({scaled}, path, &failure, params.jpegQuality, {});
    } else {
        ok = writeImageFile(scaled, path, format, params.jpegQuality).ok;
    }
    if (ok) {
        qWarning().noquote() << "Unsaved page kept at" << path;
        return path;
    }
    QFile::remove(path);
    return {};
}

QStringList OutputService::saveImagesEach(const QList<QImage>& images, const ImageProcessParams& params,
                                          int firstSerial)
{
    QStringList paths;
    const int n = static_cast<int>(images.size());
    for (int i = 0; i < n; ++i) {
        if (exportsCancelled())
            break;
        emit saveProgress(i + 1, n);
        paths << saveImage(images.at(i), params, firstSerial + i);
    }
    return paths;
}

QStringList OutputService::saveImages(const QList<QImage>& images, const ImageProcessParams& params, int firstSerial)
{
    if (images.isEmpty()) {
        report(tr("没有要保存的图像"));
        return {};
    }
    const QString folder = params.savePath.isEmpty() ? m_defaultSavePath : params.savePath;
    if (!ensureFolderReported(folder))
        return {};
    QStringList saved;
    for (const QString& path : saveImagesEach(images, params, firstSerial)) {
        if (!path.isEmpty())
            saved << path;
    }
    emit batchSaveCompleted(saved);
    return saved;
}

QString OutputService::seriesBase(const QString& base, const QString& extension) const
{
    // Series files do not match serial detection, so a later export may ask
    // for a base whose series is on disk already: move on by the suffix rule.
    const QFileInfo info(base);
    const QDir dir = info.absoluteDir();
    auto taken = [&](const QString& candidate) {
        const QRegularExpression pattern(QStringLiteral("^%1_\\d{3,}%2$")
                                             .arg(QRegularExpression::escape(QFileInfo(candidate).fileName()),
                                                  QRegularExpression::escape(extension)));
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (pattern.match(name).hasMatch())
                return true;
        }
        return false;
    };
    if (!taken(base))
        return base;
    for (int i = 1;; ++i) {
        const QString candidate = QStringLiteral("%1_%2").arg(base).arg(i);
        if (!taken(candidate))
            return candidate;
    }
}

bool OutputService::claimSeries(const QString& requestedBase, const QString& extension, int count, QStringList* files)
{
    // The whole series is claimed before the first file is written, so a
    // concurrent export cannot pick the same base half-way.
    QMutexLocker lock(&nameClaimMutex());
    const QString base = seriesBase(requestedBase, extension);
    for (int i = 1; i <= count; ++i) {
        const QString file = QStringLiteral("%1_%2%3").arg(base).arg(i, 3, 10, QLatin1Char('0')).arg(extension);
        if (!claimPath(file)) {
            for (const QString& claimed : std::as_const(*files))
                QFile::remove(claimed);
            files->clear();
            report(tr("保存失败: %1").arg(WholeFile::withReason(file, WholeFile::diagnose(file))));
            return false;
        }
        files->append(file);
    }
    return true;
}

void OutputService::dropEmptyClaim(const QString& claimed, const QString& written)
{
    if (!claimed.isEmpty() && claimed != written && QFileInfo(claimed).size() == 0)
        QFile::remove(claimed);
}

bool OutputService::exportToPdf(const QList<QImage>& images, const QString& filePath, bool singleFile, int jpegQuality)
{
    if (images.isEmpty()) {
        report(tr("没有要导出的图像"));
        return false;
    }
    if (!ensureFolderReported(QFileInfo(filePath).absolutePath()))
        return false;
    if (singleFile) {
        QString failure;
        const bool ok = BinaryImageEncoding::writePdf(images, filePath, &failure, jpegQuality,
                                                      [this](int page, int count) { emit saveProgress(page, count); });
        if (!ok) {
            report(tr("无法创建 PDF: %1").arg(failure));
            return false;
        }
        emit imageSaved(filePath);
        return true;
    }
    const QString requested = endsWithSuffix(filePath, QStringLiteral(".pdf")) ? filePath.left(filePath.size() - 4)
                                                                               : filePath;
    const int n = static_cast<int>(images.size());
    QStringList files;
    if (!claimSeries(requested, QStringLiteral(".pdf"), n, &files))
        return false;
    for (int i = 0; i < n; ++i) {
        if (exportsCancelled()) {
            for (int k = i; k < n; ++k)
                QFile::remove(files.at(k));
            return false;
        }
        emit saveProgress(i + 1, n);
        if (!exportToPdf({images.at(i)}, files.at(i), true, jpegQuality)) {
            // Earlier files stay; this one and the unwritten claims go.
            for (int k = i; k < n; ++k)
                QFile::remove(files.at(k));
            return false;
        }
    }
    return true;
}

bool OutputService::exportToMultiPageTiff(const QList<QImage>& images, const QString& filePath,
                                          QStringList* writtenFiles)
{
    if (images.isEmpty()) {
        report(tr("没有要导出的图像"));
        return false;
    }
    if (!ensureFolderReported(QFileInfo(filePath).absolutePath()))
        return false;
    qWarning() << "Multi-page TIFF not fully implemented, saving as separate files";
    QString requested = filePath;
    if (endsWithSuffix(filePath, QStringLiteral(".tif")) || endsWithSuffix(filePath, QStringLiteral(".tiff")))
        requested = filePath.left(filePath.lastIndexOf(QLatin1Char('.')));

    // The whole series is claimed before the first image is written, so a
    // concurrent export cannot pick the same base half-way.
    const int n = static_cast<int>(images.size());
    QStringList files;
    if (!claimSeries(requested, QStringLiteral(".tif"), n, &files))
        return false;
    // The pages are encoded a few at a time on the thread pool (each file is
    // independent and claimed already); progress and results are reported
    // here, in page order, as each page is taken.
    // At most four pages wait beside the caller's list, which bounds the memory.
    const int lookahead = std::clamp(QThreadPool::globalInstance()->maxThreadCount(), 1, 4);
    std::deque<QFuture<WriteOutcome>> pending;
    int scheduled = 0;
    auto schedule = [&]() {
        while (scheduled < n && static_cast<int>(pending.size()) < lookahead) {
            const QImage image = images.at(scheduled);
            const QString file = files.at(scheduled);
            if (image.isNull()) {
                QPromise<WriteOutcome> refused;
                refused.start();
                refused.addResult(WriteOutcome{false, tr("图像为空，无法保存")});
                refused.finish();
                pending.push_back(refused.future());
            } else {
                pending.push_back(QtConcurrent::run([this, image, file]() {
                    return writeImageFile(applyVirtualScale(image), file, FormatTif, 100);
                }));
            }
            ++scheduled;
        }
    };
    // The pages are announced once the series is whole: a series that fails
    // leaves no page of itself, a cancelled one the pages written by then.
    auto announce = [&](int count) {
        for (int k = 0; k < count; ++k)
            emit imageSaved(files.at(k));
    };
    for (int i = 0; i < n; ++i) {
        emit saveProgress(i + 1, n);
        if (!exportsCancelled())
            schedule();
        if (pending.empty()) { // cancelled before this page was begun
            for (int k = i; k < n; ++k)
                QFile::remove(files.at(k));
            announce(i);
            return false;
        }
        const WriteOutcome outcome = pending.front().result();
        pending.pop_front();
        if (!outcome.ok) {
            if (!outcome.error.isEmpty())
                report(outcome.error);
            for (auto& future : pending)
                future.waitForFinished();
            for (const QString& file : std::as_const(files))
                QFile::remove(file);
            return false;
        }
    }
    announce(n);
    if (writtenFiles)
        *writtenFiles = files;
    emit imageSaved(files.first());
    return true;
}
