#include "viewmodels/modules/BarcodeViewModel.h"

#include "services/system/ConfigService.h"
#include "services/capture/DocumentDetector.h"
#include "services/capture/ImageProcessingService.h"
#include "services/output/OutputService.h"
#include "services/system/SoundService.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SelectionViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"
#include "views/shared/lists/FileTypeIcon.h"

#include <QDebug>
#include <QDir>
#include <QFontMetrics>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QMetaObject>
#include <QPainter>
#include <QSet>

#include <algorithm>

#include <cmath>

using namespace modulecapture;

namespace {

const QString kModule = QStringLiteral("Barcode");

bool textOnlyFormat(int format) { return format == 5 || format == 7; }

} // namespace

BarcodeViewModel::BarcodeViewModel(QObject* parent)
    : BaseViewModel(parent)
    , m_crop(
          this, [this](const DetectionResult& r) { emit detectionUpdated(r); },
          [this](const MultiDetectionResult& r) { emit multiDetectionUpdated(r); })
    , m_timedScanTimer(new QTimer(this))
    , m_autoDetectTimer(new QTimer(this))
    , m_autoCaptureTimer(new QTimer(this))
{
    qRegisterMetaType<QList<BarcodeResult>>();
    m_timedScanTimer->setInterval(1000);
    m_autoDetectTimer->setInterval(200);
    m_autoCaptureTimer->setInterval(1000);
    connect(m_timedScanTimer, &QTimer::timeout, this, &BarcodeViewModel::onTimedScanTimer);
    connect(m_autoDetectTimer, &QTimer::timeout, this, &BarcodeViewModel::onAutoDetectTimer);
    connect(m_autoCaptureTimer, &QTimer::timeout, this, &BarcodeViewModel::onAutoCaptureTimer);
}

BarcodeViewModel::~BarcodeViewModel()
{
    finishShutdown();
    stopAutoScan();
}

void BarcodeViewModel::setSharedCameraViewModel(SharedCameraViewModel* camera)
{
    if (m_camera)
        disconnect(m_camera, nullptr, this, nullptr);
    m_camera = camera;
    if (m_camera)
        connect(m_camera, &SharedCameraViewModel::frameReceived, this, &BarcodeViewModel::onFrameReceived);
}

void BarcodeViewModel::setDocumentDetector(DocumentDetector* detector)
{
    m_detector = detector;
    m_crop.setDetector(detector);
    if (m_processor && detector)
        m_processor->setDetector(detector);
    restoreDetectorState();
}

void BarcodeViewModel::setCaptureProcessor(CaptureProcessor* processor)
{
    m_processor = processor;
    if (processor && m_detector)
        processor->setDetector(m_detector);
}

void BarcodeViewModel::setSavePath(const QString& path)
{
    m_savePath = path;
    if (m_namingMethod == 0)
        m_nextSerial = OutputService::detectNextSerial(path, NamingSerial, m_namePrefix);
}

void BarcodeViewModel::setEdgeRestore(bool on) { m_crop.setEdgeRestore(on); }

void BarcodeViewModel::setEdgeReplace(bool on) { m_crop.setEdgeReplace(on); }

void BarcodeViewModel::restoreDetectorState() { m_crop.restoreDetector(); }

void BarcodeViewModel::setModuleActive(bool active)
{
    BaseViewModel::setModuleActive(active);
    m_crop.setActive(true);
}

#define BARCODE_SETTER(setter, member, type, signal)                                                             \
    void BarcodeViewModel::setter(type value)                                                                   \
    {                                                                                                           \
        if (member == value)                                                                                    \
            return;                                                                                             \
        member = value;                                                                                         \
        emit signal();                                                                                          \
    }

BARCODE_SETTER(setBarcodeScanMode, m_barcodeScanMode, int, barcodeScanModeChanged)
BARCODE_SETTER(setPhotoMode, m_photoMode, int, photoModeChanged)
BARCODE_SETTER(setTimedInterval, m_timedInterval, int, timedIntervalChanged)
BARCODE_SETTER(setOutputEffect, m_outputEffect, int, outputEffectChanged)
BARCODE_SETTER(setOutputFormat, m_outputFormat, int, outputFormatChanged)
BARCODE_SETTER(setNamingMethod, m_namingMethod, int, namingMethodChanged)
BARCODE_SETTER(setNamePrefix, m_namePrefix, const QString&, namePrefixChanged)

#undef BARCODE_SETTER

void BarcodeViewModel::setCropSelection(int selection)
{
    if (m_crop.change(selection, true))
        emit cropSelectionChanged();
}

void BarcodeViewModel::applyCustomCropSelection(bool force) { m_crop.applyCustomSelection(force); }

void BarcodeViewModel::onFrameReceived(const QImage& frame) { m_crop.onFrame(frame); }

void BarcodeViewModel::updateDetection(const QImage& frame)
{
    m_crop.detection().update(frame, m_crop.value() == 2);
}

QImage BarcodeViewModel::processImage(const QImage& image)
{
    if (!m_processor)
        return image.copy();
    const CaptureProcessor::ProcessResult result =
        m_processor->process(image, processParams(0, m_outputEffect, nullptr, false, false));
    return result.success ? result.image : QImage();
}

ImageProcessParams BarcodeViewModel::buildSaveParams() const
{
    ImageProcessParams params;
    params.savePath = m_savePath;
    params.outputFormat = barcodeOutputFormat(m_outputFormat);
    params.customPrefix = m_namePrefix;
    if (m_namingMethod >= 0 && m_namingMethod <= 2) {
        params.namingRule = NamingRule(m_namingMethod);
    } else if (m_namingMethod == 3) {
        params.namingRule = NamingPrefixOnly;
        // A code's text is outside input: it may not steer the file's folder.
        const QString name = m_lastCodes.isEmpty() ? QString() : fileNameSafe(m_lastCodes.first().text);
        if (!name.isEmpty())
            params.customPrefix = name;
    }
    if (m_config) {
        if (params.outputFormat == FormatPdf)
            params.jpegQuality = m_config->pdfImgCompressionQuality();
        else if (params.outputFormat == FormatJpg)
            params.jpegQuality = m_config->jpgCompressionQuality();
    }
    return params;
}

void BarcodeViewModel::scan() { performScan(); }

void BarcodeViewModel::capture()
{
    if (SoundService* sound = SoundService::instance())
        sound->playCaptureSound();
    performScan();
}

void BarcodeViewModel::performScan(bool live)
{
    if (!m_camera || scanProcessingCount() > 0)
        return;
    if (!m_barcodes || !m_barcodes->isAvailable()) {
        requestToast(tr("条码识别功能不可用"), 3);
        return;
    }
    const QImage frame = m_camera->currentFrame();
    if (frame.isNull()) {
        requestToast(tr("无法获取摄像头画面"), 2);
        return;
    }
    if (const QString why = m_camera->noPictureReason(frame); !why.isEmpty()) {
        requestToast(why, 2);
        return;
    }
    beginScanProcessing();
    CaptureProcessor::ProcessParams params;
    if (m_processor)
        params = processParams(m_crop.value(), m_outputEffect, m_crop.selection(), m_crop.edgeRestore(),
                               m_crop.edgeReplace());
    const int maxSymbols = m_barcodeScanMode == 0 ? 1 : 0;
    const bool textOnly = textOnlyFormat(m_outputFormat);
    const bool customRectangle = m_crop.value() == 4;
    CaptureProcessor* processor = m_processor;
    BarcodeService* barcodes = m_barcodes;
    const int budgetMs = live ? kLiveFrameBudgetMs : 0;
    runBackgroundTask([this, processor, barcodes, frame, params, maxSymbols, textOnly, customRectangle, budgetMs] {
        QList<QImage> images;
        // A crop or effect that fails still leaves the camera's frame to read:
        // its failure is said only when the frame holds no code either.
        QString processError;
        QString notice;
        if (processor) {
            const CaptureProcessor::ProcessResult result = processor->process(frame, params);
            notice = result.notice;
            if (!result.success)
                processError = result.error;
            else if (params.cropMode == CaptureProcessor::AutoCropMulti && !result.images.isEmpty())
                images = result.images;
            else if (!result.image.isNull())
                images.append(result.image);
        }
        const bool frameOnly = images.isEmpty();
        if (frameOnly)
            images.append(frame);
        QList<CropEntry> entries;
        for (const QImage& image : images)
            entries.append(
                {image, recognizeImage(barcodes, image, frame, params, maxSymbols, customRectangle, budgetMs)});
        // The processed images are cut and recoloured (black and white by
        // default), which can lose a code the camera's own frame shows or
        // cut it off: the frame as captured is read too, unless one code was
        // asked for and the images already gave it.
        const bool haveOne = std::any_of(entries.begin(), entries.end(),
                                         [](const CropEntry& e) { return !e.results.isEmpty(); });
        if (processor && !frameOnly && !(maxSymbols == 1 && haveOne))
            addFrameCodes(entries, recognizeImage(barcodes, frame, frame, {}, maxSymbols, false, budgetMs), maxSymbols);
        const bool anyCode = std::any_of(entries.begin(), entries.end(),
                                         [](const CropEntry& e) { return !e.results.isEmpty(); });
        if (!processError.isEmpty() && !anyCode) {
            QMetaObject::invokeMethod(
                this,
                [this, processError] {
                    setError(processError);
                    endScanProcessing();
                },
                Qt::QueuedConnection);
            return;
        }
        QMetaObject::invokeMethod(
            this,
            [this, entries, textOnly, notice] {
                completeScan(entries, textOnly);
                if (!notice.isEmpty())
                    emit noticeOccurred(notice);
            },
            Qt::QueuedConnection);
    });
}

QRect BarcodeViewModel::expandedSourceRect(const QPolygonF& polygon, const QSize& frame)
{
    const QRect bounds = polygon.boundingRect().toAlignedRect();
    const int marginX = std::max(16, int(std::lround(bounds.width() * 0.04)));
    const int marginY = std::max(8, int(std::lround(bounds.height() * 0.04)));
    return bounds.adjusted(-marginX, -marginY, marginX, marginY).intersected(QRect(QPoint(0, 0), frame));
}

void BarcodeViewModel::addFrameCodes(QList<CropEntry>& entries, const QList<BarcodeResult>& frameCodes,
                                     int maxSymbols)
{
    if (entries.isEmpty() || frameCodes.isEmpty())
        return;
    // A code seen in the frame and in an image is that image's, once.
    QSet<QString> known;
    for (const CropEntry& entry : entries)
        for (const BarcodeResult& r : entry.results)
            known.insert(barcode_detail::barcodeKey(r));
    // The rest belong to the first image: without the codes' places there is
    // no telling which region they came from, and they must not be lost.
    QList<BarcodeResult>& first = entries.first().results;
    for (const BarcodeResult& r : frameCodes) {
        if (maxSymbols == 1 && !first.isEmpty())
            break;
        const QString key = barcode_detail::barcodeKey(r);
        if (known.contains(key))
            continue;
        // Two equal labels in the frame stay two; one already in an image
        // is not added again.
        first.append(r);
    }
}

QList<BarcodeResult> BarcodeViewModel::mergeBarcodeResults(const QList<BarcodeResult>& first,
                                                           const QList<BarcodeResult>& second)
{
    return barcode_detail::mergeResults(first, second);
}

QList<BarcodeResult> BarcodeViewModel::recognizeImage(BarcodeService* service, const QImage& image,
                                                      const QImage& source,
                                                      const CaptureProcessor::ProcessParams& params, int maxSymbols,
                                                      bool customRectangle, int budgetMs)
{
    if (!service || image.isNull())
        return {};
    QElapsedTimer clock;
    clock.start();
    const bool single = maxSymbols == 1;
    QSize recognitionSize = image.size();
    QString stage;
    int attempts = 1;
    QList<BarcodeResult> results = service->recognize(image, false, maxSymbols);
    if (single && !results.isEmpty()) {
        stage = QStringLiteral("fast");
    } else {
        const QList<BarcodeResult> harder = service->recognize(image, true, maxSymbols, budgetMs);
        results = single ? harder : mergeBarcodeResults(results, harder);
        stage = single ? QStringLiteral("tryHarder") : QStringLiteral("mergedTryHarder");
        attempts = 2;
        const SelectionRegion& region = params.customRegion;
        if (customRectangle && !(single && !results.isEmpty()) && !source.isNull()
            && region.type != SelectionRegion::None && region.polygon.size() >= 3) {
            const QRect area = expandedSourceRect(region.polygon, source.size());
            if (!area.isEmpty()) {
                const QImage copy = source.copy(area);
                recognitionSize = copy.size();
                const QList<BarcodeResult> expanded = service->recognize(copy, true, maxSymbols, budgetMs);
                results = single ? expanded : mergeBarcodeResults(results, expanded);
                stage = QStringLiteral("expandedSourceTryHarder");
                attempts = 3;
            }
        }
    }
    qInfo().noquote() << "[Barcode] recognition completed"
                      << "customRectangle=" << (customRectangle ? "true" : "false") << "sourceSize=" << image.size()
                      << "recognitionSize=" << recognitionSize << "stage=" << stage << "attempts=" << attempts
                      << "elapsedMs=" << clock.elapsed() << "maxSymbols=" << maxSymbols
                      << "results=" << results.size();
    return results;
}

void BarcodeViewModel::completeScan(const QList<CropEntry>& entries, bool textOnly)
{
    bool anyCode = false;
    for (const CropEntry& entry : entries)
        anyCode = anyCode || !entry.results.isEmpty();
    if (!anyCode && textOnly) {
        requestToast(tr("未识别到条码"), 2);
        emit scanCompleted(QImage());
    } else {
        for (const CropEntry& entry : entries) {
            const int row = m_imageList && !textOnly ? m_imageList->addLoadingPlaceholder(entry.image) : -1;
            saveWithBarcodeRecognition(entry.image, entry.results, row);
        }
        emit scanCompleted(entries.isEmpty() ? QImage() : entries.first().image);
    }
    endScanProcessing();
}

bool BarcodeViewModel::appendTextFile(const QString& path, const QList<BarcodeResult>& results)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    if (ok) {
        QByteArray bytes;
        for (const BarcodeResult& r : results)
            bytes += r.text.toUtf8() + '\n';
        ok = file.write(bytes) == bytes.size();
        ok = file.flush() && ok;
        file.close();
        ok = ok && file.error() == QFileDevice::NoError;
    }
    if (!ok)
        requestToast(tr("保存失败: %1").arg(QDir::toNativeSeparators(path)), 3);
    return ok;
}

void BarcodeViewModel::saveWithBarcodeRecognition(const QImage& image, const QList<BarcodeResult>& results, int row)
{
    m_lastCodes = results;
    emit barcodeRecognized(results);
    // The row is found again by its id: removing the result file's old row
    // below moves the rows after it.
    const QString rowId = listRowId(m_imageList, row);
    const auto removeOwnRow = [this, &rowId] {
        const int at = listRowById(m_imageList, rowId);
        if (at >= 0)
            m_imageList->removeAt(at);
    };
    if (m_barcodeScanMode == 2) {
        removeOwnRow();
        if (results.isEmpty())
            requestToast(tr("未识别到条码或网址"), 2);
        return;
    }
    // The decoded text is what the user came for: shown at once, whatever
    // the files are; a capture without a code says so even when its picture
    // is saved.
    if (!results.isEmpty()) {
        QStringList texts;
        for (const BarcodeResult& r : results)
            texts << r.text;
        const QString shown = QFontMetrics(QFont()).elidedText(texts.join(QStringLiteral(", ")), Qt::ElideRight, 480);
        requestToast(tr("已识别：%1").arg(shown), 1);
    } else if (m_outputFormat >= 0 && m_outputFormat <= 4) {
        requestToast(tr("未识别到条码"), 2);
    }
    const ImageProcessParams params = buildSaveParams();
    QString saved;
    if (m_outputFormat >= 0 && m_outputFormat <= 4 && m_output) {
        saved = m_output->saveCapture(image, params, m_nextSerial);
    } else if ((m_outputFormat == 6 || m_outputFormat == 8) && m_output) {
        ImageProcessParams jpg = params;
        jpg.outputFormat = FormatJpg;
        saved = m_output->saveCapture(image, jpg, m_nextSerial);
    }
    QString resultFile;
    if (m_outputFormat >= 5 && m_outputFormat <= 8) {
        if (results.isEmpty()) {
            requestToast(tr("未识别到条码"), 2);
        } else if (m_output) {
            const bool workbook = m_outputFormat == 7 || m_outputFormat == 8;
            const QString path =
                m_savePath + (workbook ? QStringLiteral("/Barcodes.xlsx") : QStringLiteral("/Barcodes.txt"));
            bool written;
            if (workbook) {
                QList<QStringList> rows;
                for (const BarcodeResult& r : results)
                    rows.append({r.format, r.text});
                // The output service reports a failed export itself.
                written = m_output->exportToExcel({QStringLiteral("Format"), QStringLiteral("Content")}, rows, path);
            } else {
                written = appendTextFile(path, results);
            }
            if (written)
                resultFile = path;
        }
    }
    if (m_imageList) {
        if (!saved.isEmpty()) {
            int at = listRowById(m_imageList, rowId);
            if (at < 0)
                at = m_imageList->addLoadingPlaceholder(image);
            m_imageList->finishLoadingItem(at, image, saved);
        }
        if (!resultFile.isEmpty()) {
            removeExistingListItem(resultFile);
            QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
            if (!icon.isNull()) {
                icon.fill(Qt::transparent);
                QPainter painter(&icon);
                FileTypeIcon::paint(painter, resultFile, QRectF(icon.rect()));
            } else {
                icon = QImage(120, 90, QImage::Format_RGB32);
                icon.fill(QColor(230, 230, 230));
            }
            m_imageList->finishLoadingItem(m_imageList->addLoadingPlaceholder(icon), icon, resultFile);
        }
        if (saved.isEmpty())
            removeOwnRow();
    }
    ++m_nextSerial;
}

void BarcodeViewModel::removeExistingListItem(const QString& path)
{
    if (!m_imageList)
        return;
    for (int i = 0; i < m_imageList->count(); ++i) {
        if (m_imageList->imageAt(i).filePath == path) {
            m_imageList->removeAt(i);
            return;
        }
    }
}

void BarcodeViewModel::notifyCountdown(int remaining)
{
    m_timedCountdown = remaining;
    emit countdownTick(remaining);
}

void BarcodeViewModel::onTimedScanTimer()
{
    timedScanTick(
        this, m_timedCountdown, m_timedInterval, [this](int n) { emit countdownTick(n); }, [this] { performScan(true); });
}

void BarcodeViewModel::startAutoScan()
{
    if (m_auto.running || !m_camera)
        return;
    m_auto.start();
    m_autoDetectTimer->start(200);
    emit autoScanStateChanged(true);
}

void BarcodeViewModel::stopAutoScan()
{
    if (m_auto.stop(m_autoDetectTimer, m_autoCaptureTimer, [this](int n) { emit countdownTick(n); }))
        emit autoScanStateChanged(false);
}

bool BarcodeViewModel::detectAutoFrameChange(const QImage& frame)
{
    FrameChangeConfig config;
    config.similarityThreshold = 0.96f;
    config.minChangedPixels = 2000;
    config.pixelThreshold = 20.0f;
    return frameChanged(m_processing, m_auto.reference, frame, config, 3.0);
}

void BarcodeViewModel::onAutoDetectTimer()
{
    m_auto.detectTick(
        this, m_camera, [this](const QImage& f) { return detectAutoFrameChange(f); }, 5, m_timedInterval,
        m_autoCaptureTimer, [this](int n) { emit countdownTick(n); }, "[AutoScan]");
}

void BarcodeViewModel::onAutoCaptureTimer()
{
    m_auto.countdownTimerTick(
        this, m_autoCaptureTimer, [this](int n) { emit countdownTick(n); }, [this] { performScan(true); }, "[AutoScan]");
}

std::vector<IntSetting> BarcodeViewModel::intSettings()
{
    return {
        {"barcode_scan_mode", [this] { return m_barcodeScanMode; }, [this](int v) { setBarcodeScanMode(v); }},
        {"photo_mode", [this] { return m_photoMode; }, [this](int v) { setPhotoMode(v); }},
        {"timed_interval", [this] { return m_timedInterval; }, [this](int v) { setTimedInterval(v); }},
        {"crop_selection", [this] { return m_crop.value(); }, [this](int v) { setCropSelection(v); }},
        {"output_effect", [this] { return m_outputEffect; }, [this](int v) { setOutputEffect(v); }},
        {"output_format", [this] { return m_outputFormat; }, [this](int v) { setOutputFormat(v); }},
        {"naming_method", [this] { return m_namingMethod; }, [this](int v) { setNamingMethod(v); }},
    };
}

void BarcodeViewModel::loadConfig(ConfigService* config)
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
    const QString folder = o.value("save_path").toString();
    if (!folder.isEmpty() && QDir(folder).exists())
        setSavePath(folder);
    if (m_namingMethod == 0)
        m_nextSerial = OutputService::detectNextSerial(m_savePath, NamingSerial, m_namePrefix);
}

void BarcodeViewModel::saveConfig(ConfigService* config)
{
    if (!config)
        return;
    QJsonObject o;
    saveIntSettings(o, intSettings());
    o.insert("name_prefix", m_namePrefix);
    o.insert("save_path", m_savePath);
    config->setModuleConfig(kModule, o);
}
