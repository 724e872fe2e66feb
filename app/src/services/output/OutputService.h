#pragma once

// The one place where captured images become files: naming, saving, the PDF,
// TIFF series and Excel exports, and the OCR export with its validation.
// Save operations run on whichever thread calls them and emit from there.

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QStringList>

#include <atomic>

#include "model/ImageProcessParams.h"

class ImageProcessingService;

// The outcome of one check of an OCR output file.
struct OcrOutputValidation {
    bool ok = false;
    qint64 size = 0;
    int entries = 0;
    int contentBytes = 0;
    int characters = 0;
    int letters = 0;
    int digits = 0;
    int cyrillic = 0;
    int latin = 0;
    int cjk = 0;
    QString reason;
};

class OutputService : public QObject {
    Q_OBJECT
public:
    // Highest collision suffix tried for a name.
    static constexpr int kMaxNameSuffix = 999;

    explicit OutputService(ImageProcessingService* processingService, QObject* parent = nullptr);

    static int detectNextSerial(const QString& folder, NamingRule rule, const QString& prefix);
    QString generateFilename(NamingRule rule, const QString& prefix, int serial) const;
    static QString getExtension(OutputFormat format);
    // An absolute path no file had, claimed by creating it empty, so no other
    // save (in this process or another) can pick it. Empty when all 1000
    // candidates are taken or the claim fails.
    QString generateFilePath(const QString& folder, NamingRule rule, OutputFormat format, const QString& prefix,
                             int serial) const;
    // Gives back a name claimed by generateFilePath when the export went to
    // other files (a TIFF series) or failed, so no empty file is left behind.
    // A file that was written (not empty) stays.
    static void dropEmptyClaim(const QString& claimed, const QString& written = QString());
    // generateFilePath for a save about to happen: the folder is made first,
    // and a folder that cannot be made or a name that cannot be claimed is
    // reported ("无法创建目录: %1", "保存失败: %1" with the wanted name).
    QString claimFilePath(const QString& folder, NamingRule rule, OutputFormat format, const QString& prefix,
                          int serial);
    // Claims a name the same way for a file that takes long to write: the
    // claim is the hidden ".<name>.part" beside it, so no empty file stands
    // in the folder meanwhile. Returns the hidden path and sets `finalPath`;
    // publishClaimedFile() gives the written file its name.
    QString claimHiddenFilePath(const QString& folder, NamingRule rule, OutputFormat format, const QString& prefix,
                                int serial, QString* finalPath) const;
    static QString hiddenClaimOf(const QString& finalPath);
    // Moves the hidden file to its name without replacing a file that took
    // the name meanwhile; false leaves the hidden file in place.
    static bool publishClaimedFile(const QString& hiddenPath, const QString& finalPath);

    bool saveImage(const QImage& image, const QString& filePath, OutputFormat format, int quality);
    QString saveImage(const QImage& image, const ImageProcessParams& params, int serial);
    QStringList saveImages(const QList<QImage>& images, const ImageProcessParams& params, int firstSerial);
    // One entry per image: its saved path, or an empty string when it failed.
    QStringList saveImagesEach(const QList<QImage>& images, const ImageProcessParams& params, int firstSerial);
    // saveImage for a capture that exists nowhere else yet: a page that
    // cannot be saved where asked is kept in the program's folder of unsaved
    // pages (AppPaths::unsavedPath) and the one failure report names that
    // folder (one text for every page kept, so repeated failures say it once).
    // The saved path, or empty when the page did not reach the save folder.
    QString saveCapture(const QImage& image, const ImageProcessParams& params, int serial);
    QImage applyVirtualScale(const QImage& image) const;
    static bool ensureDirectoryExists(const QString& folder);
    void setDefaultSavePath(const QString& path);
    QString defaultSavePath() const { return m_defaultSavePath; }
    ImageProcessingService* processingService() const { return m_processingService; }

    bool exportToPdf(const QList<QImage>& images, const QString& filePath, bool singleFile, int jpegQuality);
    // One TIFF file per image, "<base>_001.tif" on. A base whose series files
    // already exist moves on to "<base>_1", "<base>_2" ... so nothing is
    // overwritten; `writtenFiles` receives every file of the series, in page
    // order, so each can be listed.
    bool exportToMultiPageTiff(const QList<QImage>& images, const QString& filePath,
                               QStringList* writtenFiles = nullptr);
    // The user quits during an export: every series stops before its next
    // page, its unwritten claims removed; the files written so far stay.
    void cancelExports() { m_exportsCancelled.store(true); }
    bool exportsCancelled() const { return m_exportsCancelled.load(); }
    bool exportToExcel(const QStringList& headers, const QList<QStringList>& rows, const QString& filePath);

    static bool isOcrLanguageConfigured(const QString& language);
    bool ensureOcrLanguage(const QString& language);
    QString exportOcrToFile(const QList<QImage>& images, const QString& folder, NamingRule rule, OutputFormat format,
                            const QString& prefix, const QString& language, int serial);

    // Exposed for the tests of the validation rules.
    static OcrOutputValidation validateOcrOutput(const QString& path, OutputFormat format, const QString& language);
    static void collectTextStatistics(const QString& text, OcrOutputValidation& validation);
    static bool hasStrongLanguageMismatch(const OcrOutputValidation& validation, const QString& language,
                                          QString* reason = nullptr);
    static QString ocrValidationUserHint(const QString& reason);
    static int ocrFormatCode(OutputFormat format);

public slots:
    void setVirtualResolution(QSize target, QSize real);

signals:
    void saveProgress(int current, int total);
    void imageSaved(QString filePath);
    void batchSaveCompleted(QStringList filePaths);
    void saveError(QString error);

private:
    struct WriteOutcome {
        bool ok = false;
        QString error; // the user text to report; empty when reported elsewhere
    };
    // Writes an already scaled image with the encoder its format and tags ask
    // for; reports nothing itself.
    WriteOutcome writeImageFile(const QImage& scaled, const QString& filePath, OutputFormat format, int quality);
    // Emits saveError, or holds the text while a capture's save runs on this
    // thread (saveCapture reports it once the page is kept).
    void report(const QString& error);
    // The format a page is written in: a JPG request for a page the library
    // made bilevel or toned is kept lossless as PNG.
    static OutputFormat formatFor(const QImage& image, OutputFormat requested);
    // Writes a page that could not be saved into the folder of unsaved pages;
    // its path, or empty when that failed too.
    QString keepUnsaved(const QImage& image, const ImageProcessParams& params);
    // ensureDirectoryExists that reports "无法创建目录: %1" when it fails.
    bool ensureFolderReported(const QString& folder);
    QString seriesBase(const QString& base, const QString& extension) const;
    // Claims "<base>_001<ext>" ... for `count` files of a new series.
    bool claimSeries(const QString& requestedBase, const QString& extension, int count, QStringList* files);
    bool writeExcel(const QStringList& headers, const QList<QStringList>& rows, const QString& filePath);

    ImageProcessingService* m_processingService = nullptr;
    QString m_defaultSavePath;
    mutable QMutex m_resolutionMutex;
    QSize m_targetResolution{-1, -1};
    QSize m_realResolution{-1, -1};
    std::atomic<bool> m_exportsCancelled{false};
};
