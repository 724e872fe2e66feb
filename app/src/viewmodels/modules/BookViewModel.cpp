#include "viewmodels/modules/BookViewModel.h"

#include <QSet>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "services/system/ConfigService.h"
#include "utils/AppPaths.h"
#include "utils/WholeFile.h"
#include "services/capture/ImageProcessingService.h"
#include "services/output/OutputService.h"
#include "viewmodels/modules/ModuleCapture.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

namespace {

using Geometry = BookScanService::PageSplitResult;

int mappedEffect(int effect)
{
    return effect >= 4 && effect <= 6 ? effect - 4 : effect;
}

} // namespace

BookViewModel::BookViewModel(QObject* parent)
    : BaseViewModel(parent),
      m_previewTimer(new QTimer(this)),
      m_timedScanTimer(new QTimer(this)),
      m_autoDetectTimer(new QTimer(this)),
      m_autoCaptureTimer(new QTimer(this))
{
    qRegisterMetaType<BookScanService::PageSplitResult>("BookScanService::PageSplitResult");
    qRegisterMetaType<BookPageMode>("BookPageMode");
    qRegisterMetaType<BookPhotoMode>("BookPhotoMode");
    qRegisterMetaType<BookScanMode>("BookScanMode");
    qRegisterMetaType<BookOutputEffect>("BookOutputEffect");
    qRegisterMetaType<BookBinaryQuality>("BookBinaryQuality");
    qRegisterMetaType<BookOutputFormat>("BookOutputFormat");
    qRegisterMetaType<BookNamingMethod>("BookNamingMethod");
    qRegisterMetaType<BookEnhancementSettings>("BookEnhancementSettings");

    m_previewTimer->setInterval(250);
    m_timedScanTimer->setInterval(1000);
    m_autoDetectTimer->setInterval(200);
    m_autoCaptureTimer->setInterval(1000);
    connect(m_timedScanTimer, &QTimer::timeout, this, &BookViewModel::onTimedScanTimer);
    connect(m_autoDetectTimer, &QTimer::timeout, this, &BookViewModel::onAutoDetectTimer);
    connect(m_autoCaptureTimer, &QTimer::timeout, this, &BookViewModel::onAutoCaptureTimer);
    connect(m_previewTimer, &QTimer::timeout, this, &BookViewModel::onPreviewDetectionTimer);
    m_autoScanClock.start();
    m_stability.clock.start();
}

BookViewModel::~BookViewModel()
{
    finishShutdown();
    fullStop();
    m_retention.cleanup(QString());
}

// ---- services ---------------------------------------------------------------

void BookViewModel::setSharedCameraViewModel(SharedCameraViewModel* camera)
{
    if (m_camera)
        disconnect(m_camera, nullptr, this, nullptr);
    m_camera = camera;
    m_keptPageSide = -1;
    resetPreviewDetection();
    if (!camera)
        return;
    connect(camera, &SharedCameraViewModel::previewStateChanged, this, &BookViewModel::resetPreviewDetection);
    connect(camera, &SharedCameraViewModel::currentDeviceChanged, this, &BookViewModel::resetPreviewDetection);
    connect(camera, &SharedCameraViewModel::horizontalMirrorChanged, this, &BookViewModel::resetPreviewDetection);
}

void BookViewModel::setCacheListViewModel(CacheListViewModel* cache)
{
    if (m_cache)
        disconnect(m_cache, &CacheListViewModel::countChanged, this, nullptr);
    m_cache = cache;
    if (cache)
        connect(cache, &CacheListViewModel::countChanged, this, [this] { emit cacheCountChanged(); });
}

void BookViewModel::setSavePath(const QString& path)
{
    m_savePath = path;
    restoreReviewOriginals(path);
    if (m_params.namingMethod == BookNamingSerial)
        m_nextSerial = OutputService::detectNextSerial(path, NamingSerial, m_params.namePrefix);
}

void BookViewModel::setConfigService(ConfigService* config)
{
    if (m_config)
        disconnect(m_config, &ConfigService::configChanged, this, nullptr);
    m_config = config;
    syncOriginalRetention();
    if (config)
        connect(config, &ConfigService::configChanged, this, [this] { syncOriginalRetention(); });
}

void BookViewModel::setBookScanService(BookScanService* service)
{
    if (m_bookScan)
        disconnect(m_bookScan, &BookScanService::processingProgress, this, nullptr);
    m_bookScan = service;
    // Made here, on the UI thread, before any task can ask for it.
    m_serviceEngine = service ? makeBookServicePageEngine(service) : nullptr;
    if (!service)
        return;
    // Stage texts come from the engine's threads.
    connect(
        service, &BookScanService::processingProgress, this,
        [this](const QString& message) {
            if ((isBusy() || scanProcessingCount() > 0) && !isShuttingDown())
                emit processingStatusChanged(message);
        },
        Qt::QueuedConnection);
}

void BookViewModel::setImageProcessingService(ImageProcessingService* service)
{
    if (m_processing)
        disconnect(m_processing, nullptr, this, nullptr);
    m_processing = service;
    if (!service)
        return;
    connect(service, &ImageProcessingService::ocrAvailabilityChecked, this, [this](bool available) {
        if (available == m_ocrAvailable)
            return;
        m_ocrAvailable = available;
        emit ocrAvailableChanged();
    });
    connect(service, &ImageProcessingService::ocrLanguagesLoaded, this, [this](const QStringList& languages) {
        m_ocrLanguages = languages;
        emit ocrLanguagesChanged();
    });
}

void BookViewModel::startTask(std::function<void()> task)
{
    if (isShuttingDown())
        return;
    if (m_taskRunner)
        m_taskRunner(std::move(task));
    else
        runBackgroundTask(std::move(task));
}

// ---- options ----------------------------------------------------------------

int BookViewModel::cacheCount() const
{
    return m_cache ? m_cache->count() : 0;
}

#define BOOK_SETTER(Name, Type, field, signal, normalise)                                                     \
    void BookViewModel::Name(Type value)                                                                      \
    {                                                                                                         \
        const auto stored = normalise;                                                                        \
        if (m_params.field == stored)                                                                         \
            return;                                                                                           \
        m_params.field = decltype(m_params.field)(stored);                                                                            \
        emit signal();                                                                                        \
    }

BOOK_SETTER(setPhotoMode, BookPhotoMode, photoMode, photoModeChanged, int(value))
BOOK_SETTER(setScanMode, BookScanMode, scanMode, scanModeChanged, int(value))
BOOK_SETTER(setTimedInterval, int, timedInterval, timedIntervalChanged, value)
BOOK_SETTER(setOutputEffect, BookOutputEffect, outputEffect, outputEffectChanged, mappedEffect(int(value)))
BOOK_SETTER(setBinaryQuality, BookBinaryQuality, binaryQuality, binaryQualityChanged, int(value) == 1 ? 1 : 0)
BOOK_SETTER(setPreservePictureTone, bool, preservePictureTone, preservePictureToneChanged, value)
BOOK_SETTER(setRemoveFingers, bool, removeFingers, removeFingersChanged, value)
BOOK_SETTER(setOutputFormat, BookOutputFormat, outputFormat, outputFormatChanged, int(value))
BOOK_SETTER(setNamingMethod, BookNamingMethod, namingMethod, namingMethodChanged, int(value))
BOOK_SETTER(setNamePrefix, const QString&, namePrefix, namePrefixChanged, value)
void BookViewModel::setOcrLanguage(const QString& language)
{
    m_ocrLanguageChosen = true;
    if (m_params.ocrLanguage == language)
        return;
    m_params.ocrLanguage = language;
    emit ocrLanguageChanged();
}

void BookViewModel::applyInterfaceOcrLanguage(const QString& language)
{
    if (m_ocrLanguageChosen || language.isEmpty() || m_params.ocrLanguage == language)
        return;
    m_params.ocrLanguage = language;
    emit ocrLanguageChanged();
}

#undef BOOK_SETTER

void BookViewModel::setBinaryThreshold(int threshold)
{
    m_params.binaryThreshold = threshold;
}

void BookViewModel::loadOcrLanguages()
{
    if (m_processing)
        m_processing->loadOcrLanguagesAsync();
}

void BookViewModel::checkOcrAvailable()
{
    if (m_processing)
        m_processing->checkOcrAvailableAsync();
}

void BookViewModel::clearCache()
{
    if (!m_cache)
        return;
    m_cache->clear();
    emit cacheCountChanged();
}

void BookViewModel::notifyCountdown(int remaining)
{
    emit countdownTick(remaining);
}

// ---- settings ---------------------------------------------------------------

void BookViewModel::loadConfig(ConfigService* config)
{
    if (!config)
        return;
    setConfigService(config);
    const QJsonObject obj = config->moduleConfig(QStringLiteral("Book"));
    setBinaryQuality(BookBinaryQuality(obj.value(QStringLiteral("binary_quality")).toInt(0) == 1 ? 1 : 0));
    setPreservePictureTone(obj.value(QStringLiteral("preserve_picture_tone")).toBool(true));
    setRemoveFingers(obj.value(QStringLiteral("remove_fingers")).toBool(false));
    if (obj.isEmpty()) {
        setOutputEffect(BookEffectBlackWhite);
        setOutputFormat(BookFormatPng);
        setNamePrefix(QStringLiteral("IMG"));
        return;
    }
    auto readInt = [&obj](const char* key) { return obj.value(QLatin1String(key)).toInt(0); };
    auto has = [&obj](const char* key) { return obj.contains(QLatin1String(key)); };
    if (has("page_mode"))
        setPageMode(BookPageMode(readInt("page_mode")));
    setSinglePageSide(std::clamp(obj.value(QStringLiteral("single_page_side")).toInt(-1), -1, 1));
    if (has("photo_mode"))
        setPhotoMode(BookPhotoMode(readInt("photo_mode")));
    if (has("scan_mode"))
        setScanMode(BookScanMode(readInt("scan_mode")));
    if (has("timed_interval"))
        setTimedInterval(readInt("timed_interval"));
    if (has("output_effect"))
        setOutputEffect(BookOutputEffect(readInt("output_effect")));
    if (has("output_format"))
        setOutputFormat(BookOutputFormat(readInt("output_format")));
    if (has("naming_method"))
        setNamingMethod(BookNamingMethod(readInt("naming_method")));
    if (has("name_prefix"))
        setNamePrefix(obj.value(QStringLiteral("name_prefix")).toString());
    if (has("binary_threshold"))
        setBinaryThreshold(readInt("binary_threshold"));
    if (has("ocr_language"))
        setOcrLanguage(obj.value(QStringLiteral("ocr_language")).toString());

    const QJsonObject e = obj.value(QStringLiteral("enhancement")).toObject();
    BookEnhancementSettings& s = m_params.enhancement;
    s.faintInkRetention = std::clamp(e.value(QStringLiteral("faint_ink_retention")).toDouble(0.55), 0.0, 1.0);
    s.speckleRemoval = std::clamp(e.value(QStringLiteral("speckle_removal")).toDouble(0.65), 0.0, 1.0);
    s.bleedthroughSuppression = std::clamp(e.value(QStringLiteral("bleedthrough_suppression")).toDouble(0.65), 0.0, 1.0);
    s.repairStrokes = e.value(QStringLiteral("repair_strokes")).toBool(true);

    const QString path = obj.value(QStringLiteral("save_path")).toString();
    if (!path.isEmpty() && QFileInfo(path).isDir())
        setSavePath(path);
    if (m_params.namingMethod == BookNamingSerial)
        m_nextSerial = OutputService::detectNextSerial(m_savePath, NamingSerial, m_params.namePrefix);
}

void BookViewModel::saveConfig(ConfigService* config)
{
    if (!config)
        return;
    const BookScanParams& p = m_params;
    QJsonObject obj;
    obj.insert(QStringLiteral("page_mode"), p.pageMode);
    obj.insert(QStringLiteral("single_page_side"), p.selectedPageSide);
    obj.insert(QStringLiteral("photo_mode"), p.photoMode);
    obj.insert(QStringLiteral("scan_mode"), p.scanMode);
    obj.insert(QStringLiteral("timed_interval"), p.timedInterval);
    obj.insert(QStringLiteral("output_effect"), p.outputEffect);
    obj.insert(QStringLiteral("binary_quality"), p.binaryQuality);
    obj.insert(QStringLiteral("preserve_picture_tone"), p.preservePictureTone);
    obj.insert(QStringLiteral("remove_fingers"), p.removeFingers);
    obj.insert(QStringLiteral("preserve_stamp_colors"), p.outputEffect == BookEffectBlackWhiteStamps);
    obj.insert(QStringLiteral("output_format"), p.outputFormat);
    obj.insert(QStringLiteral("naming_method"), p.namingMethod);
    obj.insert(QStringLiteral("name_prefix"), p.namePrefix);
    obj.insert(QStringLiteral("binary_threshold"), p.binaryThreshold);
    // Only a chosen language is stored: the default goes on following the interface.
    if (m_ocrLanguageChosen)
        obj.insert(QStringLiteral("ocr_language"), p.ocrLanguage);
    obj.insert(QStringLiteral("save_path"), m_savePath);
    QJsonObject e;
    e.insert(QStringLiteral("faint_ink_retention"), p.enhancement.faintInkRetention);
    e.insert(QStringLiteral("speckle_removal"), p.enhancement.speckleRemoval);
    e.insert(QStringLiteral("bleedthrough_suppression"), p.enhancement.bleedthroughSuppression);
    e.insert(QStringLiteral("repair_strokes"), p.enhancement.repairStrokes);
    obj.insert(QStringLiteral("enhancement"), e);
    config->setModuleConfig(QStringLiteral("Book"), obj);
}

// ---- retention --------------------------------------------------------------

void BookViewModel::syncOriginalRetention()
{
    const bool keep = m_config && m_config->value(QStringLiteral("Settings/book_keep_originals"), false).toBool();
    if (keep != m_keepOriginals) {
        m_keepOriginals = keep;
        ++m_retentionEpoch;
    }
    if (keep)
        m_retention.entries.clear();
}

void BookViewModel::releaseFailedOriginal(const QString& path)
{
    // Kept for the adjustment the failure offered; once the user declines it,
    // the original follows the setting like any other: without "keep
    // originals" it goes at the next scan or at exit. Only a temporary
    // original this model wrote itself is ever released.
    if (!m_keepOriginals)
        m_retention.saved(path);
}


void BookViewModel::setImageListViewModel(ImageListViewModel* list)
{
    if (m_imageList)
        disconnect(m_imageList, nullptr, this, nullptr);
    m_imageList = list;
    if (list) {
        connect(list, &ImageListViewModel::imageRemoved, this, &BookViewModel::releaseReviewedOriginals);
        connect(list, &ImageListViewModel::imagesCleared, this, &BookViewModel::releaseReviewedOriginals);
        connect(list, &ImageListViewModel::imagesReloaded, this, &BookViewModel::releaseReviewedOriginals);
    }
}

void BookViewModel::releaseReviewedOriginals()
{
    if (m_reviewOriginals.isEmpty())
        return;
    QSet<QString> listed;
    if (m_imageList)
        for (int i = 0; i < m_imageList->count(); ++i)
            listed.insert(m_imageList->imageAt(i).filePath);
    for (auto it = m_reviewOriginals.begin(); it != m_reviewOriginals.end();) {
        bool shown = false;
        for (const QString& page : *it)
            shown = shown || listed.contains(page);
        if (shown) {
            ++it;
            continue;
        }
        // Its pages are gone: the original follows the setting again.
        const QString original = it.key();
        m_retention.saved(original);
        it = m_reviewOriginals.erase(it);
        forgetReviewOriginal(original);
    }
}

void BookViewModel::rememberReviewOriginal(const QString& original, const QStringList& pages)
{
    const QString key = BookOriginalRetention::normalized(original);
    m_reviewOriginals.insert(key, pages);
    // Only a temporary original needs the record: a kept one stays anyway.
    const auto entry = m_retention.entries.constFind(key);
    if (entry == m_retention.entries.cend())
        return;
    QJsonObject record;
    record.insert(QStringLiteral("pages"), QJsonArray::fromStringList(pages));
    record.insert(QStringLiteral("sha256"), QString::fromLatin1(entry->hash.toHex()));
    QString reason;
    if (!WholeFile::write(BookOriginalRetention::reviewPagesRecord(key), QJsonDocument(record).toJson(), &reason))
        qWarning().noquote() << "Book review record not written:" << key << reason;
}

void BookViewModel::forgetReviewOriginal(const QString& original)
{
    const QString key = BookOriginalRetention::normalized(original);
    m_reviewOriginals.remove(key);
    const QString record = BookOriginalRetention::reviewPagesRecord(key);
    if (!QFileInfo(record).isSymLink())
        QFile::remove(record);
}

void BookViewModel::restoreReviewOriginals(const QString& saveFolder)
{
    const QDir originals((saveFolder.isEmpty() ? AppPaths::modulePath(::Book) : saveFolder) + QStringLiteral("/Originals"));
    const QString suffix = BookOriginalRetention::reviewPagesRecord(QString());
    for (const QString& name : originals.entryList({QLatin1Char('*') + suffix}, QDir::Files)) {
        const QString record = originals.absoluteFilePath(name);
        const QString original = BookOriginalRetention::normalized(record.left(record.size() - suffix.size()));
        if (m_reviewOriginals.contains(original) || m_keepOriginals)
            continue;
        QFile file(record);
        const QJsonObject stored =
            file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
        QStringList pages;
        for (const QJsonValue& page : stored.value(QStringLiteral("pages")).toArray())
            pages << page.toString();
        // Only the very file this program wrote is ever deleted later; a
        // photo put in its place is left alone, and so is its record.
        m_retention.trackGenerated(original);
        const auto entry = m_retention.entries.find(original);
        if (entry == m_retention.entries.end())
            continue;
        if (entry->hash.toHex() != stored.value(QStringLiteral("sha256")).toString().toLatin1()) {
            qWarning().noquote() << "Book review original changed since it was kept:" << original;
            m_retention.entries.erase(entry);
            continue;
        }
        const bool waiting = std::any_of(pages.cbegin(), pages.cend(), [](const QString& page) {
            return QFileInfo(page).isFile();
        });
        if (waiting) {
            m_reviewOriginals.insert(original, pages);
        } else {
            // Its pages were deleted while the program was closed.
            m_retention.saved(original);
            forgetReviewOriginal(original);
        }
    }
}

void BookViewModel::trackOriginal(const QString& path, bool preserved, bool keptAtStart, quint64 epoch)
{
    if (preserved && !keptAtStart && !m_keepOriginals && epoch == m_retentionEpoch)
        m_retention.trackGenerated(path);
}

// ---- automatic capture ------------------------------------------------------

void BookViewModel::scan()
{
    performScan(QImage(), nullptr, nullptr, nullptr, QString(), -1, nullptr);
}

void BookViewModel::startAutoScan()
{
    if (m_autoScanRunning || !m_camera)
        return;
    m_autoScanRunning = true;
    m_autoScanState = 0;
    m_stableTicks = 0;
    m_autoScanReference = QImage();
    m_autoScanClock.restart();
    m_autoDetectTimer->start();
    emit autoScanStateChanged(true);
}

void BookViewModel::fullStop()
{
    m_autoScanRunning = false;
    m_autoDetectTimer->stop();
    m_autoCaptureTimer->stop();
    m_timedScanTimer->stop();
    m_autoScanState = 0;
    m_autoScanReference = QImage();
    m_countdownRemaining = 0;
    emit countdownTick(0);
    emit autoScanStateChanged(false);
}

void BookViewModel::stopAutoScan()
{
    fullStop();
}

void BookViewModel::storeThumbnail(const QImage& frame)
{
    m_autoScanReference = modulecapture::reducedFrame(frame);
}

bool BookViewModel::detectAutoFrameChange(const QImage& frame)
{
    if (m_autoScanReference.isNull()) {
        storeThumbnail(frame);
        return false;
    }
    const QImage thumb = modulecapture::reducedFrame(frame);
    if (thumb.size() != m_autoScanReference.size())
        return true;
    qint64 sum = 0;
    const int bytes = thumb.width() * 3;
    for (int y = 0; y < thumb.height(); ++y) {
        const uchar* a = thumb.constScanLine(y);
        const uchar* b = m_autoScanReference.constScanLine(y);
        for (int x = 0; x < bytes; ++x)
            sum += std::abs(int(a[x]) - int(b[x]));
    }
    const double mean = double(sum) / (double(thumb.width()) * thumb.height() * 3.0);
    return mean > 8.0;
}

void BookViewModel::onAutoDetectTimer()
{
    if (!m_autoScanRunning || !m_camera)
        return;
    const QImage frame = m_camera->currentFrame();
    if (frame.isNull())
        return;
    const bool changed = detectAutoFrameChange(frame);
    switch (m_autoScanState) {
    case 0:
        if (changed) {
            m_autoScanState = 1;
            m_stableTicks = 0;
            m_autoScanClock.restart();
            storeThumbnail(frame);
        }
        break;
    case 1:
        if (changed) {
            m_stableTicks = 0;
            storeThumbnail(frame);
            break;
        }
        if (m_stableTicks++ >= 4) {
            m_autoScanState = 2;
            m_autoScanClock.restart();
            m_countdownRemaining = m_params.timedInterval;
            emit countdownTick(m_countdownRemaining);
            m_autoCaptureTimer->start();
        }
        break;
    case 3:
        if (m_autoScanClock.elapsed() >= 1000) {
            m_autoScanState = 0;
            storeThumbnail(frame);
        }
        break;
    default:
        break;
    }
}

void BookViewModel::onAutoCaptureTimer()
{
    if (!m_autoScanRunning || m_autoScanState != 2) {
        m_autoCaptureTimer->stop();
        return;
    }
    --m_countdownRemaining;
    emit countdownTick(m_countdownRemaining);
    if (m_countdownRemaining > 0)
        return;
    m_autoCaptureTimer->stop();
    m_autoScanState = 3;
    m_autoScanClock.restart();
    scan();
}

void BookViewModel::onTimedScanTimer()
{
    --m_timedCountdown;
    emit countdownTick(m_timedCountdown);
    if (m_timedCountdown > 0)
        return;
    m_timedScanTimer->stop();
    scan();
}

// ---- cancellation, activation, shutdown --------------------------------------

bool BookViewModel::canCancelCurrentScan() const
{
    return m_params.photoMode == BookPhotoManual && scanProcessingCount() > 0 && !isShuttingDown() && m_cancellation
        && m_cancellation->state.load() == 0;
}

void BookViewModel::cancelCurrentScan()
{
    if (!canCancelCurrentScan())
        return;
    int expected = 0;
    if (!m_cancellation->state.compare_exchange_strong(expected, 1))
        return;
    if (m_bookScan)
        m_bookScan->requestProcessingCancellation();
    fullStop();
    emit scanCancellationChanged();
}

void BookViewModel::setModuleActive(bool active)
{
    BaseViewModel::setModuleActive(active);
    resetPreviewDetection();
    if (isModuleActive()) {
        m_previewTimer->start();
        return;
    }
    m_previewTimer->stop();
    if (m_reviewCacheKey != 0)
        cancelGeometryReview();
    emit processingStatusChanged(QString());
}

void BookViewModel::beginShutdown()
{
    BaseViewModel::beginShutdown();
    if (m_bookScan)
        m_bookScan->requestProcessingCancellation();
}

// ---- single-page choice -----------------------------------------------------

int BookViewModel::resolvedSide() const
{
    if (m_params.selectedPageSide >= 0)
        return m_params.selectedPageSide;
    if (m_keptPageSide >= 0)
        return m_keptPageSide;
    return m_singlePageChoice.side;
}

BookScanParams BookViewModel::captureParameters() const
{
    BookScanParams p = m_params;
    if (p.pageMode == BookPageSingle && p.selectedPageSide < 0)
        p.selectedPageSide = resolvedSide();
    return p;
}

void BookViewModel::updateSinglePageSelection(const Geometry& geometry)
{
    m_selectionGeometry = geometry;
    const int side = m_params.selectedPageSide >= 0 ? m_params.selectedPageSide : m_keptPageSide;
    BookScanService::SinglePageChoice choice;
    if (m_params.pageMode == BookPageSingle)
        choice = BookScanService::selectSinglePage(geometry, side);
    else
        choice.reason.clear();
    const bool changed = choice.page != m_singlePageChoice.page || choice.side != m_singlePageChoice.side;
    m_singlePageChoice = choice;
    if (changed)
        emit singlePageSelectionChanged();
}

void BookViewModel::bumpPreviewGeneration(bool force)
{
    ++m_previewGeneration;
    if (force)
        m_scheduler.requestImmediate();
    else
        m_scheduler.forgetSample();
}

void BookViewModel::setPageMode(BookPageMode mode)
{
    if (m_params.pageMode == int(mode))
        return;
    m_params.pageMode = mode;
    bumpPreviewGeneration(true);
    m_stability.reference = QImage();
    m_stability.sourceSize = QSize(-1, -1);
    m_stability.retained = false;
    m_stability.misses = 0;
    m_keptPageSide = -1;
    updateSinglePageSelection(Geometry());
    m_previewGeometry = Geometry();
    emit pageGeometryChanged(Geometry());
    emit pageModeChanged();
}

void BookViewModel::setSinglePageSide(int side)
{
    if (side < -1 || side > 1)
        return;
    m_params.selectedPageSide = side;
    m_keptPageSide = -1;
    bumpPreviewGeneration(false);
    updateSinglePageSelection(m_selectionGeometry);
    emit singlePageSelectionChanged();
}

void BookViewModel::switchSinglePageSide()
{
    int current;
    if (m_singlePageChoice.page >= 0)
        current = m_singlePageChoice.side;
    else if (m_params.selectedPageSide >= 0)
        current = m_params.selectedPageSide;
    else
        current = std::max(m_keptPageSide, 0);
    setSinglePageSide(1 - current);
}

QString BookViewModel::singlePageSelectionText() const
{
    if (m_singlePageChoice.page < 0)
        return tr("当前取页：未检测到所选书页");
    if (m_selectionGeometry.pageCount == 2) {
        const QString side = m_singlePageChoice.side == 1 ? tr("右页") : tr("左页");
        const QString how = m_params.selectedPageSide >= 0 ? tr("（手动）")
            : m_keptPageSide >= 0                          ? tr("（已保持）")
                                                           : tr("（自动）");
        return tr("当前取页：%1%2").arg(side, how);
    }
    return tr("当前取页：唯一书页");
}

void BookViewModel::onRememberSide(int side, quint64 generation)
{
    if (generation != m_previewGeneration || m_params.pageMode != BookPageSingle || m_params.selectedPageSide >= 0)
        return;
    m_keptPageSide = side;
    updateSinglePageSelection(m_selectionGeometry);
    emit singlePageSelectionChanged();
}

// ---- preview detection ------------------------------------------------------

bool BookViewModel::PreviewStability::observeFrame(const QImage& frame)
{
    if (frame.isNull()) {
        const bool had = !reference.isNull();
        reference = QImage();
        sourceSize = QSize(-1, -1);
        retained = false;
        misses = 0;
        return had;
    }
    const QImage thumb = frame.scaled(64, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_Grayscale8);
    bool changed = false;
    if (!reference.isNull()) {
        changed = frame.size() != sourceSize;
        if (!changed) {
            const int w = thumb.width();
            const int h = thumb.height();
            qint64 total = 0;
            for (int y = 0; y < h; ++y) {
                const uchar* a = thumb.constScanLine(y);
                const uchar* b = reference.constScanLine(y);
                for (int x = 0; x < w; ++x)
                    total += int(a[x]) - int(b[x]);
            }
            const double mean = double(total) / double(w * h);
            double sumDev = 0.0;
            int count = 0;
            for (int y = 0; y < h; ++y) {
                const uchar* a = thumb.constScanLine(y);
                const uchar* b = reference.constScanLine(y);
                for (int x = 0; x < w; ++x) {
                    const double dev = std::abs(double(int(a[x]) - int(b[x])) - mean);
                    sumDev += dev;
                    count += dev > 18.0 ? 1 : 0;
                }
            }
            changed = sumDev > w * 7.5 * h || count > w * 0.16 * h;
        }
    }
    if (reference.isNull() || changed) {
        reference = thumb;
        sourceSize = frame.size();
        retained = false;
        misses = 0;
    }
    return changed;
}

void BookViewModel::publishGeometry(const Geometry& geometry)
{
    m_previewGeometry = geometry;
    updateSinglePageSelection(geometry);
    emit pageGeometryChanged(geometry);
}

void BookViewModel::observePreviewFrame(const QImage& frame)
{
    if (m_stability.observeFrame(frame)) {
        ++m_previewGeneration;
        m_scheduler.forgetSample();
        publishGeometry(Geometry());
        qInfo() << "Book preview geometry cleared: source scene changed";
    }
    const qint64 t = (m_stability.clock.elapsed() + m_previewClockSkew);
    if (m_stability.retained && m_stability.misses != 0 && t - m_stability.lastValidMs >= 12000) {
        m_stability.retained = false;
        publishGeometry(Geometry());
        qInfo() << "Book preview geometry cleared: retained result expired";
    }
}

void BookViewModel::applyPreviewDetection(const Geometry& geometry, quint64 generation)
{
    if (!isModuleActive() || generation != m_previewGeneration || isBusy() || scanProcessingCount() > 0)
        return;
    const qint64 t = (m_stability.clock.elapsed() + m_previewClockSkew);
    bool hold = false;
    if (geometry.valid) {
        m_stability.retained = true;
        m_stability.misses = 0;
        m_stability.lastValidMs = t;
        hold = true;
    } else {
        const int previous = m_stability.misses;
        m_stability.misses = previous + 1;
        if (previous > 1) {
            m_stability.retained = false;
        } else if (t - m_stability.lastValidMs <= 11999) {
            hold = m_stability.retained;
        } else {
            m_stability.retained = false;
        }
    }
    const bool heldInvalid = !geometry.valid && hold;
    qInfo() << "Book preview detection: valid=" << geometry.valid << "retained=" << heldInvalid
            << "misses=" << m_stability.misses << "method=" << geometry.method << "reason=" << geometry.partitionReason
            << "message=" << geometry.message;
    if (heldInvalid)
        return;
    publishGeometry(geometry.valid ? geometry : Geometry());
}

void BookViewModel::resetPreviewDetection()
{
    bumpPreviewGeneration(true);
    m_stability.reference = QImage();
    m_stability.sourceSize = QSize(-1, -1);
    m_stability.retained = false;
    m_stability.misses = 0;
    publishGeometry(Geometry());
}

void BookViewModel::onPreviewDetectionTimer()
{
    if (!isModuleActive() || !m_camera || !m_camera->isPreviewRunning())
        return;
    const QImage frame = m_camera->currentFrameSafe();
    observePreviewFrame(frame);
    if (isBusy() || scanProcessingCount() > 0 || !m_bookScan || !m_bookScan->nativePipelineAvailable())
        return;
    if (!m_scheduler.tryStart(frame, m_scheduler.nowMs()))
        return;
    const int layout = m_params.pageMode != BookPageSingle ? BookScanService::TwoPageSpread : BookScanService::Automatic;
    const quint64 generation = m_previewGeneration;
    BookPageEngine* pages = engine();
    startTask([this, pages, frame, layout, generation] {
        QElapsedTimer timer;
        timer.start();
        const Geometry geometry = pages->detectPages(frame, layout, true);
        qInfo() << "Book preview inference completed: duration_ms=" << timer.elapsed();
        const QSize size = frame.size();
        QMetaObject::invokeMethod(
            this, [this, geometry, generation, size] { onPreviewResult(geometry, generation, size); },
            Qt::QueuedConnection);
    });
}

void BookViewModel::onPreviewResult(const Geometry& geometry, quint64 generation, QSize frameSize)
{
    m_scheduler.finish(m_scheduler.nowMs());
    if (!isModuleActive() || generation != m_previewGeneration || isBusy() || scanProcessingCount() > 0 || !m_camera
        || !m_camera->isPreviewRunning())
        return;
    const QImage frame = m_camera->currentFrameSafe();
    observePreviewFrame(frame);
    if (generation == m_previewGeneration && frame.size() == frameSize)
        applyPreviewDetection(geometry, generation);
}
