#include "viewmodels/modules/DocumentViewModel.h"

#include "services/capture/CaptureProcessor.h"
#include "services/system/ConfigService.h"
#include "services/capture/DocumentDetector.h"
#include "services/capture/ImageProcessingService.h"
#include "services/output/OutputService.h"
#include "services/system/SoundService.h"
#include "viewmodels/modules/PhotoSettingsViewModel.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMetaObject>

#include <algorithm>

using namespace modulecapture;

namespace {

const QString kModule = QStringLiteral("Document");

} // namespace

DocumentViewModel::DocumentViewModel(QObject* parent)
    : BaseViewModel(parent)
    , m_crop(
          this, [this](const DetectionResult& r) { emit detectionUpdated(r); },
          [this](const MultiDetectionResult& r) { emit multiDetectionUpdated(r); })
    , m_timedScanTimer(new QTimer(this))
    , m_autoDetectTimer(new QTimer(this))
    , m_autoCaptureTimer(new QTimer(this))
{
    m_timedScanTimer->setInterval(1000);
    m_autoDetectTimer->setInterval(200);
    m_autoCaptureTimer->setInterval(1000);
    connect(m_timedScanTimer, &QTimer::timeout, this, &DocumentViewModel::onTimedScanTimer);
    connect(m_autoDetectTimer, &QTimer::timeout, this, &DocumentViewModel::onAutoDetectTimer);
    connect(m_autoCaptureTimer, &QTimer::timeout, this, &DocumentViewModel::onAutoCaptureTimer);
}

DocumentViewModel::~DocumentViewModel()
{
    finishShutdown();
    stopAutoScan();
}

int DocumentViewModel::cacheCount() const { return m_activeCache ? m_activeCache->count() : 0; }

void DocumentViewModel::setSharedCameraViewModel(SharedCameraViewModel* camera)
{
    if (m_camera)
        disconnect(m_camera, nullptr, this, nullptr);
    m_camera = camera;
    if (m_camera)
        connect(m_camera, &SharedCameraViewModel::frameReceived, this, &DocumentViewModel::onFrameReceived);
}

void DocumentViewModel::setCacheListViewModel(CacheListViewModel* cache)
{
    m_multiCache = cache;
    if (!m_mergeCache && cache) {
        m_activeCache = cache;
        connect(cache, &CacheListViewModel::countChanged, this, &DocumentViewModel::cacheCountChanged);
    }
}

void DocumentViewModel::setImageProcessingService(ImageProcessingService* service)
{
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

void DocumentViewModel::loadOcrLanguages()
{
    if (m_processing)
        m_processing->loadOcrLanguagesAsync();
}

void DocumentViewModel::checkOcrAvailable()
{
    if (m_processing)
        m_processing->checkOcrAvailableAsync();
}

void DocumentViewModel::setDocumentDetector(DocumentDetector* detector)
{
    m_detector = detector;
    m_crop.setDetector(detector);
    if (m_processor && detector)
        m_processor->setDetector(detector);
    restoreDetectorState();
}

void DocumentViewModel::setCaptureProcessor(CaptureProcessor* processor)
{
    m_processor = processor;
    if (processor && m_detector)
        processor->setDetector(m_detector);
}

void DocumentViewModel::restoreDetectorState() { m_crop.restoreDetector(); }

void DocumentViewModel::setModuleActive(bool active)
{
    BaseViewModel::setModuleActive(active);
    m_crop.setActive(false);
}

void DocumentViewModel::setSavePath(const QString& path)
{
    m_savePath = path;
    if (m_namingMethod == 0)
        m_nextSerial = OutputService::detectNextSerial(path, NamingSerial, m_namePrefix);
}

void DocumentViewModel::setEdgeRestore(bool on) { m_crop.setEdgeRestore(on); }

void DocumentViewModel::setEdgeReplace(bool on) { m_crop.setEdgeReplace(on); }

#define DOCUMENT_SETTER(setter, member, type, signal)                                                            \
    void DocumentViewModel::setter(type value)                                                                  \
    {                                                                                                           \
        if (member == value)                                                                                    \
            return;                                                                                             \
        member = value;                                                                                         \
        emit signal();                                                                                          \
    }

DOCUMENT_SETTER(setPhotoMode, m_photoMode, int, photoModeChanged)
DOCUMENT_SETTER(setTimedInterval, m_timedInterval, int, timedIntervalChanged)
DOCUMENT_SETTER(setOutputEffect, m_outputEffect, int, outputEffectChanged)
DOCUMENT_SETTER(setOutputFormat, m_outputFormat, int, outputFormatChanged)
DOCUMENT_SETTER(setNamingMethod, m_namingMethod, int, namingMethodChanged)
DOCUMENT_SETTER(setNamePrefix, m_namePrefix, const QString&, namePrefixChanged)
void DocumentViewModel::setOcrLanguage(const QString& language)
{
    m_ocrLanguageChosen = true;
    if (m_ocrLanguage == language)
        return;
    m_ocrLanguage = language;
    emit ocrLanguageChanged();
}

void DocumentViewModel::applyInterfaceOcrLanguage(const QString& language)
{
    if (m_ocrLanguageChosen || language.isEmpty() || m_ocrLanguage == language)
        return;
    m_ocrLanguage = language;
    emit ocrLanguageChanged();
}

#undef DOCUMENT_SETTER

void DocumentViewModel::setScanMode(int mode)
{
    if (mode == m_scanMode)
        return;
    m_scanMode = mode;
    CacheListViewModel* target = mode >= 2 && mode <= 4 ? m_mergeCache : m_multiCache;
    if (target && target != m_activeCache) {
        if (m_activeCache)
            disconnect(m_activeCache, &CacheListViewModel::countChanged, this, &DocumentViewModel::cacheCountChanged);
        m_activeCache = target;
        connect(target, &CacheListViewModel::countChanged, this, &DocumentViewModel::cacheCountChanged);
        emit cacheCountChanged();
    }
    emit scanModeChanged();
    emit cacheEnabledChanged();
}

void DocumentViewModel::setCropSelection(int selection)
{
    if (m_crop.change(selection, true))
        emit cropSelectionChanged();
}

void DocumentViewModel::applyCustomCropSelection(bool force) { m_crop.applyCustomSelection(force); }

void DocumentViewModel::onFrameReceived(const QImage& frame) { m_crop.onFrame(frame); }

void DocumentViewModel::updateDetection(const QImage& frame)
{
    m_crop.detection().update(frame, m_crop.value() == 2);
}

ImageProcessParams DocumentViewModel::buildSaveParams() const
{
    ImageProcessParams params;
    params.savePath = m_savePath;
    params.outputFormat = documentOutputFormat(m_outputFormat);
    params.ocrLanguage = m_ocrLanguage;
    if (m_namingMethod >= 0 && m_namingMethod <= 2)
        params.namingRule = NamingRule(m_namingMethod);
    params.customPrefix = m_namePrefix;
    params.edgeRestore = m_crop.edgeRestore();
    params.edgeReplace = m_crop.edgeReplace();
    if (m_config) {
        if (params.outputFormat == FormatPdf)
            params.jpegQuality = m_config->pdfImgCompressionQuality();
        else if (params.outputFormat == FormatJpg)
            params.jpegQuality = m_config->jpgCompressionQuality();
    }
    return params;
}

QImage DocumentViewModel::processImage(const QImage& image)
{
    if (!m_processor)
        return image.copy();
    CaptureProcessor::ProcessParams params = processParams(m_crop.value(), m_outputEffect, m_crop.selection(),
                                                           m_crop.edgeRestore(), m_crop.edgeReplace());
    if (m_crop.value() == 1)
        params.detection = m_crop.detection().last();
    else if (m_crop.value() == 2)
        params.multiDetection = m_crop.detection().lastMultiple();
    const CaptureProcessor::ProcessResult result = m_processor->process(image, params);
    return result.success ? result.image : QImage();
}

void DocumentViewModel::scan() { performScan(); }

void DocumentViewModel::capture()
{
    if (SoundService* sound = SoundService::instance())
        sound->playCaptureSound();
    performScan();
}

void DocumentViewModel::performScan()
{
    if (isBusy() || isShuttingDown() || !m_camera)
        return;
    emit scanStarted();
    setBusy(true);
    const QImage frame = m_camera->currentFrame();
    if (frame.isNull()) {
        setBusy(false);
        return;
    }
    if (const QString why = m_camera->noPictureReason(frame); !why.isEmpty()) {
        setBusy(false);
        setError(why);
        return;
    }
    beginScanProcessing();
    setBusy(false);

    const bool toCache = m_scanMode != 0;
    QString listId, cacheId;
    if (toCache) {
        if (m_activeCache)
            cacheId = cacheRowId(m_activeCache, m_activeCache->addLoadingPlaceholder(frame));
    } else if (m_imageList) {
        listId = listRowId(m_imageList, m_imageList->addLoadingPlaceholder(frame));
    }

    CaptureProcessor::ProcessParams params;
    if (m_processor)
        params = processParams(m_crop.value(), m_outputEffect, m_crop.selection(), m_crop.edgeRestore(),
                               m_crop.edgeReplace());
    const WatermarkConfig watermark = m_photoSettings ? m_photoSettings->params().watermark : WatermarkConfig();
    const ImageProcessParams saveParams = buildSaveParams();
    const bool ocr = isOcrFormat(saveParams.outputFormat);
    if (ocr && m_output && !m_output->ensureOcrLanguage(saveParams.ocrLanguage)) {
        removeCaptureRows(listId, cacheId);
        endScanProcessing();
        return;
    }
    const bool hadProcessor = m_processor != nullptr;
    const int cropSelection = m_crop.value();
    const int firstSerial = m_nextSerial;
    runBackgroundTask([this, frame, params, watermark, toCache, hadProcessor, cropSelection, listId, cacheId, saveParams,
                       ocr, firstSerial] {
        QList<QImage> images;
        QString error;
        QString notice;
        if (hadProcessor && m_processor) {
            const CaptureProcessor::ProcessResult result = m_processor->process(frame, params);
            notice = result.notice;
            if (!result.success) {
                qWarning() << "[DocumentVM] Process failed:" << result.error;
                error = result.error;
            } else if (cropSelection == 2 && !result.images.isEmpty()) {
                images = result.images;
            } else if (!result.image.isNull()) {
                images.append(result.image);
            }
        } else {
            images.append(frame);
        }
        if (watermark.enabled && (!watermark.text.isEmpty() || !watermark.imagePath.isEmpty()) && m_processing)
            for (QImage& image : images)
                image = m_processing->addWatermark(image, watermark);
        QList<SaveResult> results;
        int serial = firstSerial;
        for (const QImage& image : images) {
            SaveResult r;
            r.image = image;
            if (toCache) {
                r.cacheImage = image;
            } else if (m_output) {
                r.filePath = ocr ? m_output->exportOcrToFile({image}, saveParams.savePath, saveParams.namingRule,
                                                            saveParams.outputFormat, saveParams.customPrefix,
                                                            saveParams.ocrLanguage, serial)
                                 : m_output->saveCapture(image, saveParams, serial);
                ++serial;
            }
            // A page that did not reach the disk gets no row: the output
            // service has said why.
            if (!toCache && m_output && r.filePath.isEmpty())
                continue;
            results.append(r);
        }
        QMetaObject::invokeMethod(
            this,
            [this, results, toCache, listId, cacheId, serial, error, notice] {
                completeScan(results, toCache, listId, cacheId, serial, error);
                if (!notice.isEmpty() && !results.isEmpty())
                    emit noticeOccurred(notice);
            },
            Qt::QueuedConnection);
    });
}

void DocumentViewModel::removeCaptureRows(const QString& listId, const QString& cacheId)
{
    const int listRow = listRowById(m_imageList, listId);
    if (listRow >= 0)
        m_imageList->removeAt(listRow);
    const int cacheRow = cacheRowById(m_activeCache, cacheId);
    if (cacheRow >= 0)
        m_activeCache->removeAt(cacheRow);
}

void DocumentViewModel::completeScan(const QList<SaveResult>& results, bool toCache, const QString& listId,
                                     const QString& cacheId, int serialReached, const QString& error)
{
    if (!toCache)
        m_nextSerial = serialReached;
    for (int i = 0; i < results.size(); ++i) {
        const SaveResult& r = results[i];
        if (toCache) {
            if (!m_activeCache)
                continue;
            // Only the capture's own placeholder may be filled: finishing
            // another item would replace that item's files.
            int row = i == 0 ? cacheRowById(m_activeCache, cacheId) : -1;
            if (row < 0)
                row = m_activeCache->addLoadingPlaceholder(r.cacheImage);
            m_activeCache->finishLoadingItem(row, r.cacheImage);
        } else if (m_imageList) {
            int row = i == 0 ? listRowById(m_imageList, listId) : -1;
            if (row < 0)
                row = m_imageList->addLoadingPlaceholder(r.image);
            m_imageList->finishLoadingItem(row, r.image, r.filePath);
        }
    }
    if (!results.isEmpty())
        emit scanCompleted(results.first().image);
    else
        removeCaptureRows(listId, cacheId);
    if (!error.isEmpty())
        setError(error);
    endScanProcessing();
}

void DocumentViewModel::clearCache()
{
    if (m_activeCache)
        m_activeCache->clear();
}

void DocumentViewModel::exportCache()
{
    if (!m_activeCache || !m_output)
        return;
    emit exportStarted();
    const ImageProcessParams params = buildSaveParams();
    QList<QImage> images;
    if (m_scanMode == 1) {
        for (const CachedImage& item : m_activeCache->checkedImages()) {
            const QImage image = m_activeCache->resolveImage(item);
            if (!image.isNull())
                images.append(image);
        }
    } else if (m_activeCache->count() >= 2) {
        for (int i = 0; i < m_activeCache->count(); ++i) {
            const QImage image = m_activeCache->resolveImage(m_activeCache->imageAt(i));
            if (!image.isNull())
                images.append(image);
        }
    }
    if (images.isEmpty())
        return;
    const bool ocr = isOcrFormat(params.outputFormat);
    if (ocr && !m_output->ensureOcrLanguage(params.ocrLanguage))
        return;
    // A TIFF series takes one name but writes a file per page, each listed.
    const bool tiffSeries = m_scanMode == 1 && params.outputFormat == FormatTif;
    const bool single = ocr || m_scanMode != 1 || tiffSeries || params.outputFormat == FormatPdf;
    QStringList rowIds;
    if (m_imageList) {
        const int rows = single && !tiffSeries ? 1 : int(images.size());
        for (int i = 0; i < rows; ++i)
            rowIds << listRowId(m_imageList, m_imageList->addLoadingPlaceholder(images.at(i)));
    }
    const int firstSerial = m_nextSerial;
    m_nextSerial += single ? 1 : int(images.size());
    const int scanMode = m_scanMode;
    if (isShuttingDown())
        return;
    beginExport();
    runBackgroundTask([this, images, params, scanMode, ocr, firstSerial, rowIds] {
        QList<QImage> previews;
        QStringList paths;
        const auto keep = [&](const QImage& preview, const QString& path) {
            if (!path.isEmpty()) {
                previews << preview;
                paths << path;
            }
        };
        if (ocr) {
            keep(images.first(), m_output->exportOcrToFile(images, params.savePath, params.namingRule, params.outputFormat,
                                                           params.customPrefix, params.ocrLanguage, firstSerial));
        } else if (scanMode == 1 && params.outputFormat == FormatTif) {
            // A folder or name that cannot be had is reported by the service.
            const QString path = m_output->claimFilePath(params.savePath, params.namingRule, FormatTif,
                                                         params.customPrefix, firstSerial);
            // The series is written as <base>_001.tif ...; every file of it
            // gets its row.
            QStringList series;
            if (!path.isEmpty() && m_output->exportToMultiPageTiff(images, path, &series))
                for (int i = 0; i < series.size() && i < images.size(); ++i)
                    keep(images.at(i), series.at(i));
            OutputService::dropEmptyClaim(path, series.value(0));
        } else if (scanMode == 1 && params.outputFormat == FormatPdf) {
            // A folder or name that cannot be had is reported by the service.
            const QString path = m_output->claimFilePath(params.savePath, params.namingRule, FormatPdf,
                                                         params.customPrefix, firstSerial);
            if (!path.isEmpty() && m_output->exportToPdf(images, path, true, params.jpegQuality))
                keep(images.first(), path);
            else
                OutputService::dropEmptyClaim(path);
        } else if (scanMode == 1) {
            // One entry per image, so each row gets its own image's file.
            previews = images;
            paths = m_output->saveImagesEach(images, params, firstSerial);
        } else if (scanMode >= 2 && scanMode <= 4 && images.size() >= 2 && m_processing) {
            const QImage page = scanMode == 2   ? m_processing->prepareIDCardPage(images[0], images[1])
                                : scanMode == 3 ? m_processing->mergeHorizontal(images[0], images[1], 10)
                                                : m_processing->mergeVertical(images[0], images[1], 10);
            if (!page.isNull())
                keep(page, m_output->saveImage(page, params, firstSerial));
        }
        QMetaObject::invokeMethod(
            this, [this, previews, paths, rowIds] { completeExport(previews, paths, rowIds); }, Qt::QueuedConnection);
    });
}

void DocumentViewModel::completeExport(const QList<QImage>& previews, const QStringList& paths,
                                       const QStringList& rowIds)
{
    QString first;
    for (int i = 0; i < rowIds.size(); ++i) {
        const bool written = i < paths.size() && i < previews.size() && !paths[i].isEmpty();
        int row = listRowById(m_imageList, rowIds[i]);
        if (!written) {
            if (row >= 0)
                m_imageList->removeAt(row);
            continue;
        }
        if (row < 0)
            row = m_imageList->addLoadingPlaceholder(previews[i]);
        m_imageList->finishLoadingItem(row, previews[i], paths[i]);
    }
    for (const QString& path : paths) {
        if (!path.isEmpty()) {
            first = path;
            break;
        }
    }
    if (!first.isEmpty())
        emit exportCompleted(first);
    endExport();
}

void DocumentViewModel::notifyCountdown(int remaining)
{
    m_timedCountdown = remaining;
    emit countdownTick(remaining);
}

void DocumentViewModel::onTimedScanTimer()
{
    timedScanTick(
        this, m_timedCountdown, m_timedInterval, [this](int n) { emit countdownTick(n); }, [this] { performScan(); });
}

void DocumentViewModel::startAutoScan()
{
    if (m_auto.running) {
        qDebug() << "[AutoScan] Already running";
        return;
    }
    if (!m_camera) {
        qWarning() << "[AutoScan] Camera not initialized!";
        return;
    }
    m_auto.start();
    m_autoDetectTimer->start(200);
    qDebug() << "[AutoScan] === Started === interval:" << m_timedInterval << "s, cameraVM:" << m_camera;
    emit autoScanStateChanged(true);
}

void DocumentViewModel::stopAutoScan()
{
    if (!m_auto.stop(m_autoDetectTimer, m_autoCaptureTimer, [this](int n) { emit countdownTick(n); }))
        return;
    qInfo() << "[AutoScan] Stopped";
    emit autoScanStateChanged(false);
}

bool DocumentViewModel::detectAutoFrameChange(const QImage& frame)
{
    FrameChangeConfig config;
    config.similarityThreshold = 0.9f;
    config.minChangedPixels = 5000;
    config.pixelThreshold = 30.0f;
    if (!m_processing)
        return frameChanged(nullptr, m_auto.reference, frame, config, 8.0);
    if (m_auto.reference.isNull() || frame.isNull())
        return false;
    const FrameChangeResult result =
        m_processing->detectFrameChange(reducedFrame(frame), reducedFrame(m_auto.reference), config);
    // Five comparisons a second: only every 25th goes to the log.
    static int compared = 0;
    if (++compared % 25 == 0)
        qDebug() << "[AutoScan-FOLICA] hasChange:" << (result.hasChange ? "true" : "false")
                 << "similarity:" << result.similarity << "changedPixels:" << result.changedPixels;
    return result.hasChange;
}

void DocumentViewModel::onAutoDetectTimer()
{
    if (isBusy() || isShuttingDown() || !m_auto.running)
        return;
    if (!m_camera) {
        qDebug() << "[AutoScan] No cameraVM!";
        return;
    }
    const QImage frame = m_camera->currentFrame();
    if (frame.isNull()) {
        qDebug() << "[AutoScan] Frame is null";
        return;
    }
    static int ticks = 0;
    const auto trace = [this](bool change) {
        if (++ticks % 25 == 0)
            qDebug() << "[AutoScan] state:" << m_auto.state << "hasChange:" << change
                     << "stableCount:" << m_auto.stableTicks;
    };
    using Step = AutoCaptureMachine::Step;
    switch (m_auto.detect(frame, [this](const QImage& f) { return detectAutoFrameChange(f); }, 5, m_timedInterval,
                          trace)) {
    case Step::ReferenceTaken:
        qDebug() << "[AutoScan] Reference frame initialized, size:" << m_auto.reference.size()
                 << "format:" << m_auto.reference.format();
        break;
    case Step::ChangeSeen:
        qDebug() << "[AutoScan] Change detected";
        break;
    case Step::CountdownStarted:
        emit countdownTick(m_auto.countdown);
        m_autoCaptureTimer->start(1000);
        qDebug() << "[AutoScan] Stable, countdown:" << m_auto.countdown << "seconds";
        break;
    case Step::CooldownEnded:
        qDebug() << "[AutoScan] Cooldown complete, back to idle";
        break;
    case Step::Nothing:
        break;
    }
}

void DocumentViewModel::onAutoCaptureTimer()
{
    m_auto.countdownTimerTick(
        this, m_autoCaptureTimer, [this](int n) { emit countdownTick(n); }, [this] { performScan(); }, "[AutoScan]",
        "Triggering scan");
}

std::vector<IntSetting> DocumentViewModel::intSettings()
{
    return {
        {"scan_mode", [this] { return m_scanMode; }, [this](int v) { setScanMode(v); }},
        {"photo_mode", [this] { return m_photoMode; }, [this](int v) { setPhotoMode(v); }},
        {"timed_interval", [this] { return m_timedInterval; }, [this](int v) { setTimedInterval(v); }},
        {"crop_selection", [this] { return m_crop.value(); }, [this](int v) { setCropSelection(v); }},
        {"output_effect", [this] { return m_outputEffect; }, [this](int v) { setOutputEffect(v); }},
        {"output_format", [this] { return m_outputFormat; }, [this](int v) { setOutputFormat(v); }},
        {"naming_method", [this] { return m_namingMethod; }, [this](int v) { setNamingMethod(v); }},
    };
}

void DocumentViewModel::loadConfig(ConfigService* config)
{
    if (!config)
        return;
    const QJsonObject o = config->moduleConfig(kModule);
    if (o.isEmpty()) {
        setCropSelection(1);
        setOutputEffect(2);
        setOutputFormat(2);
        setNamePrefix(QStringLiteral("IMG"));
        return;
    }
    loadIntSettings(o, intSettings());
    if (o.contains("name_prefix"))
        setNamePrefix(o.value("name_prefix").toString());
    const QString language = o.value("ocr_language").toString();
    if (!language.isEmpty())
        setOcrLanguage(language);
    const QString folder = o.value("save_path").toString();
    if (!folder.isEmpty() && QDir(folder).exists())
        setSavePath(folder);
    if (m_namingMethod == 0)
        m_nextSerial = OutputService::detectNextSerial(m_savePath, NamingSerial, m_namePrefix);
}

void DocumentViewModel::saveConfig(ConfigService* config)
{
    if (!config)
        return;
    QJsonObject o;
    saveIntSettings(o, intSettings());
    o.insert("name_prefix", m_namePrefix);
    // Only a chosen language is stored: the default goes on following the interface.
    if (m_ocrLanguageChosen)
        o.insert("ocr_language", m_ocrLanguage);
    o.insert("save_path", m_savePath);
    config->setModuleConfig(kModule, o);
}
