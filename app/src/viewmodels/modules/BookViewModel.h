#pragma once

// The Book module: a spread photographed under the camera becomes one or two
// flat, clean page files (or one merged image) that are saved, recognised or
// kept in the scan cache. The photo is always kept as an original first; the
// live preview shows the detected pages; the page range of a photo can be
// reviewed and corrected before it is processed.

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "services/book/BookScanService.h"
#include "utils/BookOriginalRetention.h"
#include "model/BookEnhancementSettings.h"
#include "viewmodels/modules/BookViewModelPages.h"
#include "model/BookScanParams.h"
#include "viewmodels/shared/BaseViewModel.h"
#include "model/ImageProcessParams.h"
#include "viewmodels/shared/PreviewDetectionScheduler.h"

class CacheListViewModel;
class CaptureProcessor;
class ConfigService;
class ImageListViewModel;
class ImageProcessingService;
class OutputService;
class QTimer;
class SharedCameraViewModel;

// Free helpers of the page output.
// Pastes the picture regions of `page` (non-zero mask cells) back into the
// processed page, in grey or colour; null on inconsistent sizes.
QImage restoreBookPictures(const QImage& processed, const QImage& page, const QImage& pictureMask, bool grey);
// Replaces the outer paper strip of a colour page by the paper next to it;
// returns the number of pixels changed.
int cleanupBookColorOuterEdge(QImage& page, const QImage& outerCells);

class BookViewModel : public BaseViewModel {
    Q_OBJECT
    Q_PROPERTY(BookPageMode pageMode READ pageMode WRITE setPageMode NOTIFY pageModeChanged)
    Q_PROPERTY(BookPhotoMode photoMode READ photoMode WRITE setPhotoMode NOTIFY photoModeChanged)
    Q_PROPERTY(BookScanMode scanMode READ scanMode WRITE setScanMode NOTIFY scanModeChanged)
    Q_PROPERTY(int timedInterval READ timedInterval WRITE setTimedInterval NOTIFY timedIntervalChanged)
    Q_PROPERTY(BookOutputEffect outputEffect READ outputEffect WRITE setOutputEffect NOTIFY outputEffectChanged)
    Q_PROPERTY(BookBinaryQuality binaryQuality READ binaryQuality WRITE setBinaryQuality NOTIFY binaryQualityChanged)
    Q_PROPERTY(bool removeFingers READ removeFingers WRITE setRemoveFingers NOTIFY removeFingersChanged)
    Q_PROPERTY(bool preserveStampColors READ preserveStampColors NOTIFY outputEffectChanged)
    Q_PROPERTY(BookOutputFormat outputFormat READ outputFormat WRITE setOutputFormat NOTIFY outputFormatChanged)
    Q_PROPERTY(BookNamingMethod namingMethod READ namingMethod WRITE setNamingMethod NOTIFY namingMethodChanged)
    Q_PROPERTY(QString namePrefix READ namePrefix WRITE setNamePrefix NOTIFY namePrefixChanged)
    Q_PROPERTY(QString ocrLanguage READ ocrLanguage WRITE setOcrLanguage NOTIFY ocrLanguageChanged)
    Q_PROPERTY(QStringList ocrLanguages READ ocrLanguages NOTIFY ocrLanguagesChanged)
    Q_PROPERTY(int cacheCount READ cacheCount NOTIFY cacheCountChanged)

public:
    // The state of one capture: 0 running, 1 cancellation requested, 2 finished.
    struct CaptureCancellation {
        std::atomic<int> state{0};
    };

    // Runs one background task; the default hands it to the global pool.
    // Tests run tasks synchronously with it.
    using TaskRunner = std::function<void(std::function<void()>)>;

    explicit BookViewModel(QObject* parent = nullptr);
    ~BookViewModel() override;

    // Options.
    BookPageMode pageMode() const { return BookPageMode(m_params.pageMode); }
    int selectedPageSide() const { return m_params.selectedPageSide; }
    BookPhotoMode photoMode() const { return BookPhotoMode(m_params.photoMode); }
    BookScanMode scanMode() const { return BookScanMode(m_params.scanMode); }
    int timedInterval() const { return m_params.timedInterval; }
    BookOutputEffect outputEffect() const { return BookOutputEffect(m_params.outputEffect); }
    BookBinaryQuality binaryQuality() const { return BookBinaryQuality(m_params.binaryQuality); }
    bool preservePictureTone() const { return m_params.preservePictureTone; }
    bool removeFingers() const { return m_params.removeFingers; }
    bool preserveStampColors() const { return m_params.outputEffect == BookEffectBlackWhiteStamps; }
    BookOutputFormat outputFormat() const { return BookOutputFormat(m_params.outputFormat); }
    BookNamingMethod namingMethod() const { return BookNamingMethod(m_params.namingMethod); }
    QString namePrefix() const { return m_params.namePrefix; }
    QString ocrLanguage() const { return m_params.ocrLanguage; }
    int binaryThreshold() const { return m_params.binaryThreshold; }
    BookEnhancementSettings enhancement() const { return m_params.enhancement; }
    QStringList ocrLanguages() const { return m_ocrLanguages; }
    bool ocrAvailable() const { return m_ocrAvailable; }
    int cacheCount() const;
    const BookScanParams& params() const { return m_params; }
    // The current options with the single-page side resolved.
    BookScanParams captureParameters() const;

    // State the views and the main window read.
    QString savePath() const { return m_savePath; }
    int nextSerial() const { return m_nextSerial; }
    bool isAutoScanRunning() const { return m_autoScanRunning; }
    bool canCancelCurrentScan() const;
    QString singlePageSelectionText() const;
    // The single-page choice for the geometry the preview shows last.
    const BookScanService::SinglePageChoice& singlePageChoice() const { return m_singlePageChoice; }
    int keptPageSide() const { return m_keptPageSide; }
    quint64 previewGeneration() const { return m_previewGeneration; }
    bool keepOriginals() const { return m_keepOriginals; }
    const BookOriginalRetention& retention() const { return m_retention; }
    BookScanService* bookScanService() const { return m_bookScan; }

    // Wiring by the module manager.
    void setSharedCameraViewModel(SharedCameraViewModel* camera);
    void setImageListViewModel(ImageListViewModel* list);
    void setCacheListViewModel(CacheListViewModel* cache);
    void setSavePath(const QString& path);
    void setConfigService(ConfigService* config);
    void setBookScanService(BookScanService* service);
    void setCaptureProcessor(CaptureProcessor* processor) { m_processor = processor; }
    void setOutputService(OutputService* service) { m_output = service; }
    void setImageProcessingService(ImageProcessingService* service);
    // The engine calls of detection, selection and processing; the default
    // goes to the book-scan service. Not owned.
    void setPageEngine(BookPageEngine* engine) { m_engineOverride = engine; }
    void setTaskRunner(TaskRunner runner) { m_taskRunner = std::move(runner); }
    // The clock that paces preview detections (milliseconds); empty for the
    // steady clock.
    void setPreviewDetectionClock(std::function<qint64()> now) { m_scheduler.setClock(std::move(now)); }
    void setEnhancement(const BookEnhancementSettings& settings) { m_params.enhancement = settings; }

    void setModuleActive(bool active) override;
    void beginShutdown() override;

    // Capture.
    void performScan(const QImage& image, const BookScanService::PageSplitResult* confirmedGeometry,
                     const BookScanParams* params, const ImageProcessParams* saveParams,
                     const QString& originalPath, int serial,
                     const BookScanService::PageSplitResult* reviewGeometry);
    ImageProcessParams buildSaveParams() const;
    // Pool thread: the output pages of one photo (null entries: blank pages).
    QList<QImage> splitAndProcess(const QImage& photo, const BookScanParams& params,
                                  const BookScanService::PageSplitResult* confirmedGeometry,
                                  BookScanService::BookProcessResult* result);
    QImage applyEffect(const QImage& page, BookOutputEffect effect, const QImage& coverage,
                       const BookEnhancementSettings& enhancement, QJsonObject* report, const QImage& creaseMask,
                       BookBinaryQuality quality, bool preserveStamps, const QImage& stampSupport,
                       const QJsonObject& stampReport);
    void saveToImageList(const QImage& page);
    // Pages judged blank by the current capture; shared with its pool thread.
    int blankPageCount() const { return m_blankPages.load(); }
    void addBlankPage() { m_blankPages.fetch_add(1); }

    // Preview detection and the single-page choice.
    void observePreviewFrame(const QImage& frame);
    void applyPreviewDetection(const BookScanService::PageSplitResult& geometry, quint64 generation);
    void resetPreviewDetection();
    void updateSinglePageSelection(const BookScanService::PageSplitResult& geometry);
    const BookScanService::PageSplitResult& previewGeometry() const { return m_previewGeometry; }
    // Moves the time base of the preview retention forward (tests).
    void advancePreviewClock(qint64 ms) { m_previewClockSkew += ms; }

    // Retention of originals.
    void syncOriginalRetention();
    void trackOriginal(const QString& path, bool preserved, bool keptAtStart, quint64 epoch);

    // Review.
    BookScanParams reviewParameters(const QImage& image) const;
    BookScanService::PageSplitResult reviewPageContext(const QImage& image) const;
    bool isReviewPending() const { return m_reviewCacheKey != 0; }

    // Automatic capture.
    bool detectAutoFrameChange(const QImage& frame);

signals:
    // A capture failed and its photo was kept at original: the user can
    // still adjust the page range on it by hand. errorOccurred follows.
    void processingFailed(const QString& message, const QString& original);
    void pageModeChanged();
    void singlePageSelectionChanged();
    void photoModeChanged();
    void scanModeChanged();
    void timedIntervalChanged();
    void outputEffectChanged();
    void binaryQualityChanged();
    void preservePictureToneChanged();
    void removeFingersChanged();
    void outputFormatChanged();
    void namingMethodChanged();
    void namePrefixChanged();
    void ocrLanguageChanged();
    void ocrLanguagesChanged();
    void ocrAvailableChanged();
    void cacheCountChanged();
    void scanStarted();
    void scanCompleted(const QImage& image);
    void exportStarted();
    void exportCompleted(const QString& filePath);
    void exportProgress(int current, int total);
    void countdownTick(int remaining);
    void autoScanStateChanged(bool running);
    void pageGeometryChanged(const BookScanService::PageSplitResult& geometry);
    void processingStatusChanged(const QString& message);
    void scanCancellationChanged();
    void scanCancelled(const QString& originalPath);
    void geometryReviewRequested(const QImage& image, const BookScanService::PageSplitResult& geometry);

public slots:
    void setPageMode(BookPageMode mode);
    void setSinglePageSide(int side);
    void switchSinglePageSide();
    void setPhotoMode(BookPhotoMode mode);
    void setScanMode(BookScanMode mode);
    void setTimedInterval(int seconds);
    void setOutputEffect(BookOutputEffect effect);
    void setBinaryQuality(BookBinaryQuality quality);
    void setPreservePictureTone(bool preserve);
    void setRemoveFingers(bool enabled);
    void setOutputFormat(BookOutputFormat format);
    void setNamingMethod(BookNamingMethod method);
    void setNamePrefix(const QString& prefix);
    void setOcrLanguage(const QString& language);
    // The recognition language that follows the interface's language until
    // the user chooses one (or one is stored).
    void applyInterfaceOcrLanguage(const QString& language);
    void setBinaryThreshold(int threshold);
    void loadOcrLanguages();
    void checkOcrAvailable();
    void scan();
    void capture();
    void cancelCurrentScan();
    void reviewCurrentFrame();
    void reviewImage(const QImage& image);
    void reviewImageFile(const QString& path);
    // The user closed a failure without adjusting its kept photo.
    void releaseFailedOriginal(const QString& path);
    void scanCorrectedImage(const QImage& image, const BookScanService::PageSplitResult& geometry);
    void scanCorrectedImage(const QImage& image, const BookScanService::PageSplitResult& geometry,
                            const BookEnhancementSettings& settings);
    void scanCorrectedImage(const QImage& image, const BookScanService::PageSplitResult& geometry,
                            const BookEnhancementSettings& settings, BookOutputEffect effect);
    void cancelGeometryReview();
    void startAutoScan();
    void stopAutoScan();
    void exportCache();
    void clearCache();
    void notifyCountdown(int remaining);
    void loadConfig(ConfigService* config) override;
    void saveConfig(ConfigService* config) override;

private slots:
    void onTimedScanTimer();
    void onAutoDetectTimer();
    void onAutoCaptureTimer();
    void onPreviewDetectionTimer();

private:
    struct CaptureJob;
    struct PageResult {
        QImage image;
        QString path;
    };
    struct PreviewStability {
        QElapsedTimer clock;
        QImage reference;
        QSize sourceSize{-1, -1};
        bool retained = false;
        int misses = 0;
        qint64 lastValidMs = 0;
        bool observeFrame(const QImage& frame);
    };

    BookPageEngine* engine() const;
    void startTask(std::function<void()> task);
    void runCapture(const CaptureJob& job);
    void removeRows(int listRow, int cacheRow);
    void catchUpSerial(bool cacheMode, const ImageProcessParams& saveParams, int serialReached);
    void logDuration(const QElapsedTimer& timer) const;
    void onCaptureAbort(int listRow, int cacheRow, const QString& original);
    void onCaptureEffectOnly(const QImage& image, const QString& path, int listRow, int cacheRow, int serialReached,
                             bool cacheMode, const ImageProcessParams& saveParams, const QElapsedTimer& timer,
                             const QString& original);
    void onCaptureFailure(const QString& original, const QString& message, int listRow, int cacheRow,
                          bool cancelled);
    void onCaptureCompleted(const QList<PageResult>& pages, int blankCount, int listRow, int cacheRow,
                            int serialReached, bool cacheMode, const ImageProcessParams& saveParams,
                            const QElapsedTimer& timer, const QString& original,
                            const QString& reviewNote = QString());
    // A page saved for review keeps its original until the page is
    // confirmed (captured again from it) or taken out of the list.
    void releaseReviewedOriginals();
    // The wait outlives the program: a temporary original's page files are
    // recorded beside it, and a later run over the same save folder takes
    // the records up again (restoreReviewOriginals, with each save folder).
    void rememberReviewOriginal(const QString& original, const QStringList& pages);
    void forgetReviewOriginal(const QString& original);
    void restoreReviewOriginals(const QString& saveFolder);
    void onCaptureUnexpected(int listRow, int cacheRow, const QString& message, const QString& original);
    void onRememberSide(int side, quint64 generation);
    void onReviewFailure(quint64 generation, qint64 cacheKey, const QString& message);
    void onReviewReady(const QImage& image, const BookScanService::PageSplitResult& geometry,
                       const QString& original, quint64 generation);
    // The page the review shows: in single-page mode the chosen page of the
    // spread. False when no page could be chosen (the review is cancelled).
    bool chooseReviewPage(const BookScanService::PageSplitResult& geometry, BookScanService::PageSplitResult* shown);
    void onPreviewResult(const BookScanService::PageSplitResult& geometry, quint64 generation, QSize frameSize);
    void onExportDone(const QList<QImage>& images, const QStringList& paths, bool single, const QList<int>& rows,
                      const QMap<QString, QList<QString>>& snapshot, const QList<QString>& ids);
    void publishGeometry(const BookScanService::PageSplitResult& geometry);
    void bumpPreviewGeneration(bool force);
    int resolvedSide() const;
    void fullStop();
    void storeThumbnail(const QImage& frame);

    SharedCameraViewModel* m_camera = nullptr;
    ImageListViewModel* m_imageList = nullptr;
    CacheListViewModel* m_cache = nullptr;
    BookScanService* m_bookScan = nullptr;
    CaptureProcessor* m_processor = nullptr;
    OutputService* m_output = nullptr;
    ImageProcessingService* m_processing = nullptr;
    QPointer<ConfigService> m_config;
    BookPageEngine* m_engineOverride = nullptr;
    std::unique_ptr<BookPageEngine> m_serviceEngine;
    TaskRunner m_taskRunner;

    QString m_savePath;
    std::shared_ptr<CaptureCancellation> m_cancellation;
    bool m_keepOriginals = false;
    quint64 m_retentionEpoch = 0;
    BookOriginalRetention m_retention;
    // Originals of pages saved for review, with the files of their pages.
    QHash<QString, QStringList> m_reviewOriginals;
    BookScanParams m_params;
    std::atomic<int> m_blankPages{0};

    int m_keptPageSide = -1;
    // Starts with no reason: nothing has been chosen yet.
    BookScanService::SinglePageChoice m_singlePageChoice{-1, -1, QString(), 0.0, 0.0};
    BookScanService::PageSplitResult m_selectionGeometry;
    BookScanService::PageSplitResult m_previewGeometry;

    int m_reviewPageIndex = -1;
    BookScanParams m_reviewParams;
    ImageProcessParams m_reviewSaveParams;
    qint64 m_reviewCacheKey = 0;
    quint64 m_reviewGeneration = 0;
    QString m_reviewOriginalPath;
    BookScanService::PageSplitResult m_reviewGeometry;
    bool m_reviewGeometryHeld = false;
    int m_reviewSerial = 0;

    QStringList m_ocrLanguages;
    bool m_ocrLanguageChosen = false;
    bool m_ocrAvailable = false;

    QTimer* m_previewTimer;
    PreviewDetectionScheduler m_scheduler;
    PreviewStability m_stability;
    quint64 m_previewGeneration = 0;
    qint64 m_previewClockSkew = 0;
    QTimer* m_timedScanTimer;
    QTimer* m_autoDetectTimer;
    QTimer* m_autoCaptureTimer;
    int m_timedCountdown = 0;
    bool m_autoScanRunning = false;
    int m_nextSerial = 1;
    int m_autoScanState = 0;
    QImage m_autoScanReference;
    QElapsedTimer m_autoScanClock;
    int m_stableTicks = 0;
    int m_countdownRemaining = 0;
};
