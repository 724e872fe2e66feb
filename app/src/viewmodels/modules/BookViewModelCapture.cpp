// One book capture: the request on the UI thread, the task on the pool that
// keeps the original, runs the engine and saves the pages, and the
// completions that fill the lists back on the UI thread.

#include "viewmodels/modules/BookViewModel.h"

#include <QDebug>
#include <QFileInfo>
#include <QPainter>

#include <cstring>
#include <exception>
#include <stdexcept>

#include "services/book/BookOriginalPreservation.h"
#include "services/book/BookProcessingRecord.h"
#include "services/capture/CaptureProcessor.h"
#include "services/system/ConfigService.h"
#include "services/output/OutputService.h"
#include "services/system/SoundService.h"
#include "utils/BinaryImageEncoding.h"
#include "utils/BookImageTags.h"
#include "viewmodels/shared/CacheListViewModel.h"
#include "viewmodels/shared/ImageListViewModel.h"
#include "viewmodels/shared/SharedCameraViewModel.h"

namespace {

using Geometry = BookScanService::PageSplitResult;
using Result = BookScanService::BookProcessResult;

bool isOcr(int format)
{
    return format == FormatTxt || format == FormatXlsx || format == FormatDocx;
}

OutputFormat toOutputFormat(int choice, OutputFormat fallback)
{
    static const OutputFormat table[] = {FormatBmp, FormatPng, FormatJpg, FormatTif,
                                         FormatPdf, FormatTxt, FormatXlsx, FormatDocx};
    return choice >= 0 && choice <= 7 ? table[choice] : fallback;
}

void setTag(QImage& image, const char* key, bool on)
{
    image.setText(QString::fromLatin1(key), on ? QStringLiteral("1") : QStringLiteral("0"));
}

QImage at(const QList<QImage>& list, int i)
{
    return i < list.size() ? list.at(i) : QImage();
}

bool existingFile(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

} // namespace

struct BookViewModel::CaptureJob {
    QImage photo;
    int listRow = -1;
    int cacheRow = -1;
    ImageProcessParams saveParams;
    bool ocrOutput = false;
    bool pdfOutput = false;
    int pageMode = 0;
    int serial = 1;
    bool multiPage = false;
    BookScanParams params;
    bool engineAvailable = false;
    bool hasConfirmedGeometry = false;
    Geometry confirmedGeometry;
    bool hasReviewGeometry = false;
    Geometry reviewGeometry;
    QString originalPath;
    bool ocrLanguageReady = true;
    quint64 previewGeneration = 0;
    QElapsedTimer timer;
    bool keepOriginals = false;
    quint64 retentionEpoch = 0;
    std::shared_ptr<CaptureCancellation> cancellation;
};

void BookViewModel::capture()
{
    if (SoundService* sound = SoundService::instance())
        sound->playCaptureSound();
    scan();
}

ImageProcessParams BookViewModel::buildSaveParams() const
{
    ImageProcessParams p;
    p.savePath = m_savePath;
    p.outputFormat = toOutputFormat(m_params.outputFormat, p.outputFormat);
    if (m_params.namingMethod >= 0 && m_params.namingMethod <= 2)
        p.namingRule = NamingRule(int(m_params.namingMethod));
    p.customPrefix = m_params.namePrefix;
    p.ocrLanguage = m_params.ocrLanguage;
    if (m_config) {
        if (p.outputFormat == FormatPdf)
            p.jpegQuality = m_config->pdfImgCompressionQuality();
        else if (p.outputFormat == FormatJpg)
            p.jpegQuality = m_config->jpgCompressionQuality();
    }
    return p;
}

void BookViewModel::performScan(const QImage& image, const Geometry* confirmedGeometry, const BookScanParams* params,
                                const ImageProcessParams* saveParams, const QString& originalPath, int serial,
                                const Geometry* reviewGeometry)
{
    if (isBusy() || scanProcessingCount() > 0)
        return;
    if (image.isNull() && !m_camera) {
        setError(tr("相机未初始化"));
        return;
    }
    emit scanStarted();
    setBusy(true);
    const QImage photo = image.isNull() ? m_camera->captureFrame() : image;
    if (photo.isNull()) {
        setError(tr("无法获取图像"));
        setBusy(false);
        return;
    }
    if (image.isNull()) {
        if (const QString why = m_camera->noPictureReason(photo); !why.isEmpty()) {
            setError(why);
            setBusy(false);
            return;
        }
    }
    m_retention.beginUse(originalPath);
    // A page captured again from its original is the confirmation its
    // review waited for.
    if (!originalPath.isEmpty())
        forgetReviewOriginal(originalPath);
    m_retention.cleanup(originalPath);

    CaptureJob job;
    job.keepOriginals = m_keepOriginals;
    job.retentionEpoch = m_retentionEpoch;
    if (confirmedGeometry || image.isNull()) {
        beginScanProcessing();
    } else {
        // Counted in flight, but no frame was taken from the camera, so no
        // frame-captured notice.
        const bool first = scanProcessingCount() == 0;
        {
            const QSignalBlocker quiet(this);
            beginScanProcessing();
        }
        if (first)
            emit scanProcessingChanged();
    }
    setBusy(false);
    job.timer.start();

    job.params = params ? *params : captureParameters();
    job.previewGeneration = m_previewGeneration;
    job.photo = photo;
    if (job.params.scanMode != BookScanSingle) {
        job.cacheRow = m_cache ? m_cache->addLoadingPlaceholder(photo) : -1;
    } else {
        job.listRow = m_imageList ? m_imageList->addLoadingPlaceholder(photo) : -1;
    }
    if (m_bookScan && m_bookScan->isAvailable() && m_bookScan->nativePipelineAvailable()) {
        m_bookScan->resetProcessingCancellation();
        job.cancellation = std::make_shared<CaptureCancellation>();
        job.engineAvailable = true;
    }
    m_cancellation = job.cancellation;
    emit scanCancellationChanged();

    job.saveParams = saveParams ? *saveParams : buildSaveParams();
    job.ocrOutput = isOcr(job.saveParams.outputFormat);
    job.pdfOutput = job.saveParams.outputFormat == FormatPdf;
    job.serial = serial < 0 ? m_nextSerial : serial;
    job.pageMode = job.params.pageMode;
    job.multiPage = job.params.scanMode != BookScanSingle;
    job.hasConfirmedGeometry = confirmedGeometry != nullptr;
    if (confirmedGeometry)
        job.confirmedGeometry = *confirmedGeometry;
    job.hasReviewGeometry = confirmedGeometry && reviewGeometry;
    if (job.hasReviewGeometry)
        job.reviewGeometry = *reviewGeometry;
    job.originalPath = originalPath;
    qInfo().noquote() << "Book capture requested: pageMode=" << int(job.params.pageMode)
                      << "effect=" << int(job.params.outputEffect)
                      << "manualGeometry=" << (confirmedGeometry ? "true" : "false");
    if (job.ocrOutput && m_output)
        job.ocrLanguageReady = m_output->ensureOcrLanguage(job.saveParams.ocrLanguage);

    startTask([this, job] { runCapture(job); });
}

// ---- the capture task (pool thread) -----------------------------------------

void BookViewModel::runCapture(const CaptureJob& job)
{
    QString original = job.originalPath;
    const int listRow = job.listRow;
    const int cacheRow = job.cacheRow;
    auto post = [this](auto call) { QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection); };
    QString failure;
    {
        std::unique_ptr<BookScanService::ProcessingScope> scope;
        try {
            scope = std::make_unique<BookScanService::ProcessingScope>(m_bookScan, 120000);
            original = preserveBookOriginal(job.photo, job.saveParams, job.originalPath);
            if (!original.isEmpty()) {
                const bool preserved = job.originalPath.isEmpty();
                const bool kept = job.keepOriginals;
                const quint64 epoch = job.retentionEpoch;
                post([this, original, preserved, kept, epoch] { trackOriginal(original, preserved, kept, epoch); });
            }
            if (original.isEmpty() || !job.ocrLanguageReady) {
                post([this, listRow, cacheRow, original] { onCaptureAbort(listRow, cacheRow, original); });
                return;
            }

            if (!job.engineAvailable) {
                QJsonObject report;
                const QImage image = applyEffect(job.photo, BookOutputEffect(job.params.outputEffect), QImage(),
                                                 job.params.enhancement, &report, QImage(),
                                                 BookBinaryQuality(job.params.binaryQuality),
                                                 job.params.outputEffect == BookEffectBlackWhiteStamps, QImage(),
                                                 QJsonObject());
                QString path;
                int serial = job.serial;
                if (!image.isNull() && !job.multiPage && listRow >= 0 && m_output) {
                    const ImageProcessParams& s = job.saveParams;
                    path = job.ocrOutput ? m_output->exportOcrToFile({image}, s.savePath, s.namingRule, s.outputFormat,
                                                                     s.customPrefix, s.ocrLanguage, serial)
                                         : m_output->saveCapture(image, s, serial);
                    ++serial;
                }
                const bool multi = job.multiPage;
                const ImageProcessParams saveParams = job.saveParams;
                const QElapsedTimer timer = job.timer;
                const bool grey = report.value(QStringLiteral("delivered_grey")).toBool();
                post([=, this] {
                    onCaptureEffectOnly(image, path, listRow, cacheRow, serial, multi, saveParams, timer, original);
                    if (grey && !image.isNull())
                        emit noticeOccurred(CaptureProcessor::faintPrintNotice());
                });
                return;
            }

            const bool records = m_bookScan && m_bookScan->nativePipelineAvailable();
            if (records && job.hasReviewGeometry) {
                Result first;
                first.geometry = job.reviewGeometry;
                first.usedFallback = true;
                first.message = job.reviewGeometry.message;
                first.success = false;
                saveBookProcessingRecord(original, job.params, first, false);
            }

            m_blankPages.store(0);
            Result result;
            QList<QImage> pages;
            try {
                pages = splitAndProcess(job.photo, job.params, job.hasConfirmedGeometry ? &job.confirmedGeometry : nullptr,
                                        &result);
            } catch (const std::exception& e) {
                result.success = false;
                result.message = tr("书页处理已停止：%1").arg(QString::fromUtf8(e.what()));
                qWarning().noquote() << "Book worker stopped:" << QString::fromUtf8(e.what());
                pages.clear();
            }

            bool cancelled = false;
            if (job.cancellation) {
                int expected = 0;
                cancelled = !job.cancellation->state.compare_exchange_strong(expected, 2) && expected == 1;
                emit scanCancellationChanged();
                if (cancelled) {
                    result.success = false;
                    result.message = tr("书页处理已取消，原图已保留。");
                }
            }

            if (records)
                saveBookProcessingRecord(original, job.params, result, job.hasConfirmedGeometry);
            if (!result.success) {
                const QString message = result.message;
                post([=, this] { onCaptureFailure(original, message, listRow, cacheRow, cancelled); });
                return;
            }
            if (job.pageMode == BookPageSingle && result.selectedPageSide >= 0) {
                const int side = result.selectedPageSide;
                const quint64 generation = job.previewGeneration;
                post([this, side, generation] { onRememberSide(side, generation); });
            }
            qInfo().noquote() << "Book output ready: pages=" << pages.size()
                              << "neuralDewarp=" << (result.usedNeuralDewarp ? "true" : "false")
                              << "textRefinement=" << (result.usedTextRefinement ? "true" : "false");

            const int blank = m_blankPages.load();
            QList<PageResult> results;
            int serial = job.serial;
            const ImageProcessParams& s = job.saveParams;
            const bool combined = !job.multiPage && pages.size() >= 2
                && (job.pageMode == BookPageTwoLeft || job.pageMode == BookPageTwoRight)
                && (job.ocrOutput || job.pdfOutput);
            if (combined) {
                QList<QImage> present;
                for (const QImage& page : pages)
                    if (!page.isNull())
                        present.append(page);
                if (!present.isEmpty()) {
                    QString path;
                    if (m_output) {
                        if (job.ocrOutput) {
                            path = m_output->exportOcrToFile(present, s.savePath, s.namingRule, s.outputFormat,
                                                             s.customPrefix, s.ocrLanguage, serial);
                        } else {
                            const QString candidate
                                = m_output->generateFilePath(s.savePath, s.namingRule, FormatPdf, s.customPrefix, serial);
                            if (!candidate.isEmpty() && m_output->exportToPdf(present, candidate, true, s.jpegQuality))
                                path = candidate;
                            else
                                OutputService::dropEmptyClaim(candidate);
                        }
                        ++serial;
                    }
                    results.append({present.first(), path});
                }
            } else {
                for (const QImage& page : pages) {
                    if (page.isNull())
                        continue;
                    QString path;
                    if (!job.multiPage && m_output) {
                        path = job.ocrOutput ? m_output->exportOcrToFile({page}, s.savePath, s.namingRule,
                                                                         s.outputFormat, s.customPrefix, s.ocrLanguage,
                                                                         serial)
                                             : m_output->saveCapture(page, s, serial);
                        ++serial;
                    }
                    results.append({page, path});
                }
            }
            const bool multi = job.multiPage;
            const ImageProcessParams saveParams = job.saveParams;
            const QElapsedTimer timer = job.timer;
            // A black-and-white page whose print was too faint came out grey.
            bool grey = false;
            for (const QJsonObject& report : result.effectReports)
                grey = grey || report.value(QStringLiteral("delivered_grey")).toBool();
            // Pages saved although part of the paper lay outside the picture
            // may miss text: the user is told at once. (The engine asks for
            // a look at most classical captures; only this doubt is passed on.)
            const QString reviewNote = result.geometry.needsReview && result.geometry.partial
                ? (result.message.isEmpty() ? tr("请检查页边与书脊附近的内容。") : result.message)
                : QString();
            post([=, this] {
                onCaptureCompleted(results, blank, listRow, cacheRow, serial, multi, saveParams, timer, original,
                                   reviewNote);
                if (grey && !results.isEmpty())
                    emit noticeOccurred(CaptureProcessor::faintPrintNotice());
            });
            return;
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
            failure = tr("处理或保存图片时发生异常。");
        }
    }
    // The scope is closed here, before the failure is posted.
    qWarning().noquote() << "Book scan processing failed:" << failure << "original=" << original;
    post([=, this] { onCaptureUnexpected(listRow, cacheRow, failure, original); });
}

// ---- completions (UI thread) ------------------------------------------------

void BookViewModel::removeRows(int listRow, int cacheRow)
{
    if (listRow >= 0 && m_imageList)
        m_imageList->removeAt(listRow);
    if (cacheRow >= 0 && m_cache)
        m_cache->removeAt(cacheRow);
}

void BookViewModel::catchUpSerial(bool cacheMode, const ImageProcessParams& saveParams, int serialReached)
{
    if (cacheMode)
        return;
    const ImageProcessParams now = buildSaveParams();
    if (now.savePath == saveParams.savePath && now.namingRule == saveParams.namingRule
        && now.customPrefix == saveParams.customPrefix)
        m_nextSerial = std::max(m_nextSerial, serialReached);
}

void BookViewModel::logDuration(const QElapsedTimer& timer) const
{
    const qint64 ms = timer.elapsed();
    qInfo().noquote() << QStringLiteral("Book scan processing completed: duration_ms=%1 duration_seconds=%2")
                             .arg(ms)
                             .arg(double(ms) / 1000.0, 0, 'f', 3);
}

void BookViewModel::onCaptureAbort(int listRow, int cacheRow, const QString& original)
{
    removeRows(listRow, cacheRow);
    fullStop();
    if (!isShuttingDown() && m_bookScan)
        m_bookScan->resetProcessingCancellation();
    if (original.isEmpty())
        setError(tr("无法保存原图，请检查保存目录或磁盘空间。"));
    endScanProcessing();
}

void BookViewModel::onCaptureEffectOnly(const QImage& image, const QString& path, int listRow, int cacheRow,
                                        int serialReached, bool cacheMode, const ImageProcessParams& saveParams,
                                        const QElapsedTimer& timer, const QString& original)
{
    catchUpSerial(cacheMode, saveParams, serialReached);
    if (image.isNull())
        removeRows(listRow, cacheRow);
    QString itemId;
    if (!image.isNull() && cacheMode && m_cache) {
        int row = cacheRow;
        if (row >= 0) {
            m_cache->finishLoadingItem(row, image);
        } else {
            m_cache->addImage(image);
            row = m_cache->count() - 1;
        }
        if (row >= 0 && row < m_cache->count())
            itemId = m_cache->imageAt(row).id;
    } else if (!image.isNull() && !cacheMode) {
        if (listRow >= 0 && m_imageList)
            m_imageList->finishLoadingItem(listRow, image, path);
        else
            saveToImageList(image);
    }
    if (!image.isNull()) {
        if (cacheMode) {
            if (!itemId.isEmpty())
                m_retention.cached(original, {itemId});
        } else if (existingFile(path)) {
            m_retention.saved(original);
        }
    }
    emit scanCompleted(image);
    endScanProcessing();
    if (!isShuttingDown() && !image.isNull() && (cacheMode || !path.isEmpty()))
        logDuration(timer);
}

void BookViewModel::onCaptureFailure(const QString& original, const QString& message, int listRow, int cacheRow,
                                     bool cancelled)
{
    removeRows(listRow, cacheRow);
    fullStop();
    if (cancelled) {
        m_retention.entries.remove(BookOriginalRetention::normalized(original));
        if (!isShuttingDown() && m_bookScan)
            m_bookScan->resetProcessingCancellation();
    }
    endScanProcessing();
    if (isShuttingDown())
        return;
    if (cancelled) {
        qInfo() << "Book scan cancelled; original retained:" << original;
        emit scanCancelled(original);
        return;
    }
    const QString failure =
        tr("书页处理失败，未生成扫描结果。%1\n原图保存在：%2；可点击“调整当前书页范围”手动处理。").arg(message, original);
    emit processingFailed(failure, original);
    setError(failure);
}

void BookViewModel::onCaptureCompleted(const QList<PageResult>& pages, int blankCount, int listRow, int cacheRow,
                                       int serialReached, bool cacheMode, const ImageProcessParams& saveParams,
                                       const QElapsedTimer& timer, const QString& original,
                                       const QString& reviewNote)
{
    catchUpSerial(cacheMode, saveParams, serialReached);
    if (pages.isEmpty()) {
        if (blankCount > 0)
            setError(tr("检测到空白页，已跳过"));
        removeRows(listRow, cacheRow);
        emit scanCompleted(QImage());
        endScanProcessing();
        return;
    }
    bool first = true;
    QList<QString> items;
    bool allSaved = true;
    for (const PageResult& page : pages) {
        allSaved = allSaved && existingFile(page.path);
        if (cacheMode) {
            if (!m_cache)
                continue;
            int row = -1;
            if (first && cacheRow >= 0) {
                row = cacheRow;
                first = false;
            } else {
                row = m_cache->addLoadingPlaceholder(page.image);
            }
            m_cache->finishLoadingItem(row, page.image);
            if (row >= 0 && row < m_cache->count())
                items.append(m_cache->imageAt(row).id);
        } else {
            if (!m_imageList)
                continue;
            int row = -1;
            if (first && listRow >= 0) {
                row = listRow;
                first = false;
            } else {
                row = m_imageList->addLoadingPlaceholder(page.image);
            }
            m_imageList->finishLoadingItem(row, page.image, page.path);
        }
    }
    const bool review = !reviewNote.isEmpty() && !original.isEmpty();
    if (review && !cacheMode) {
        // Kept until the page is confirmed or deleted: the notice names it.
        QStringList files;
        for (const PageResult& page : pages)
            if (!page.path.isEmpty())
                files << page.path;
        if (!files.isEmpty())
            rememberReviewOriginal(original, files);
        else if (allSaved)
            m_retention.saved(original);
    } else if (cacheMode) {
        m_retention.cached(original, items);
    } else if (allSaved) {
        m_retention.saved(original);
    }
    if (review) {
        emit noticeOccurred(tr("本页需要复核：%1\n原图保存在：%2；可点击“调整当前书页范围”手动处理。")
                                .arg(reviewNote, original));
    }
    emit scanCompleted(pages.first().image);
    endScanProcessing();
    if (isShuttingDown())
        return;
    bool named = true;
    for (const PageResult& page : pages)
        named = named && !page.path.isEmpty();
    if (cacheMode || named)
        logDuration(timer);
}

void BookViewModel::onCaptureUnexpected(int listRow, int cacheRow, const QString& message, const QString& original)
{
    removeRows(listRow, cacheRow);
    fullStop();
    if (!isShuttingDown() && m_bookScan)
        m_bookScan->resetProcessingCancellation();
    endScanProcessing();
    if (isShuttingDown())
        return;
    setError(tr("书页处理未完成：%1\n原图路径：%2").arg(message, original));
}

void BookViewModel::saveToImageList(const QImage& page)
{
    if (!m_imageList)
        return;
    const int row = m_imageList->addLoadingPlaceholder(page);
    QTimer::singleShot(0, this, [this, page, row] {
        QString path;
        if (m_output) {
            const ImageProcessParams s = buildSaveParams();
            const int serial = m_nextSerial++;
            path = isOcr(s.outputFormat) ? m_output->exportOcrToFile({page}, s.savePath, s.namingRule, s.outputFormat,
                                                                     s.customPrefix, s.ocrLanguage, serial)
                                         : m_output->saveCapture(page, s, serial);
        }
        if (m_imageList)
            m_imageList->finishLoadingItem(row, page, path);
    });
}

// ---- page processing (pool thread) ------------------------------------------

QList<QImage> BookViewModel::splitAndProcess(const QImage& photo, const BookScanParams& params,
                                             const Geometry* confirmedGeometry, Result* result)
{
    const int effect = params.outputEffect;
    if (!m_bookScan && !m_engineOverride) {
        return {applyEffect(photo, BookOutputEffect(effect), QImage(), params.enhancement, nullptr, QImage(),
                            BookBinaryQuality(params.binaryQuality), effect == BookEffectBlackWhiteStamps, QImage(),
                            QJsonObject())};
    }
    const int layout = !confirmedGeometry && params.pageMode == BookPageSingle ? BookScanService::Automatic
        : params.pageMode == BookPageSingle                                      ? BookScanService::SinglePage
                                                                                 : BookScanService::TwoPageSpread;
    const bool grey = effect == 1 || effect == 5;
    const bool blackWhite = effect == 2 || effect == 6 || effect == 3;
    const bool colour = !grey && !blackWhite;
    const bool standardBinary = blackWhite && params.binaryQuality == BookBinaryStandard;
    const bool bilevel8 = blackWhite && params.binaryQuality != BookBinaryStandard;
    const bool preserveStamps = effect == BookEffectBlackWhiteStamps;
    const bool removeFingers = params.removeFingers;

    BookPageEngine* pages = engine();
    // A single page kept from a spread (a reviewed one keeps the whole
    // spread as context) is the only page worth flattening.
    const std::optional<int> keptSide
        = params.pageMode == BookPageSingle ? std::optional<int>(params.selectedPageSide) : std::nullopt;
    Result r;
    if (confirmedGeometry
        && (removeFingers || !confirmedGeometry->pictureRegions.isEmpty() || confirmedGeometry->pictureRegionsManual))
        r = pages->processIllustratedBook(photo, *confirmedGeometry, bilevel8, preserveStamps, removeFingers);
    else if (confirmedGeometry)
        r = pages->processBook(photo, layout, confirmedGeometry,
                               confirmedGeometry->pageCount == 2 ? keptSide : std::nullopt);
    else
        r = pages->processBookAutomatically(photo, layout, bilevel8, preserveStamps, removeFingers, keptSide);
    if (!r.success) {
        if (result)
            *result = r;
        return {};
    }
    if (params.pageMode == BookPageSingle) {
        const BookScanService::SinglePageChoice choice
            = BookScanService::selectSinglePage(r.geometry, params.selectedPageSide);
        if (choice.page < 0 || choice.page >= r.pages.size()) {
            r.success = false;
            r.message = tr("未检测到所选书页，已保留原图。请将所选侧书页移入画面，或重新选择自动取主页。");
            if (result)
                *result = r;
            return {};
        }
        r.selectedPageIndex = choice.page;
        r.selectedPageSide = choice.side;
    }
    const QString status = r.message;
    QMetaObject::invokeMethod(
        this, [this, status] { emit processingStatusChanged(status); }, Qt::QueuedConnection);

    QList<QImage> output;
    r.effectReports.clear();
    for (int i = 0; i < r.pages.size(); ++i) {
        QJsonObject report;
        if (r.selectedPageIndex >= 0 && i != r.selectedPageIndex) {
            r.effectReports.append(report);
            continue;
        }
        const QImage page = r.pages.at(i);
        QImage out;
        if (r.nativePipeline && !colour) {
            if (standardBinary)
                out = CaptureProcessor::standardBookBinary(at(r.tonePages, i), &report);
            else
                out = blackWhite ? at(r.bilevelPages, i) : at(r.tonePages, i);
            report.insert(QStringLiteral("algorithm"), standardBinary ? QStringLiteral("accepted-standard-binary-v1")
                                                           : blackWhite   ? QStringLiteral("faithful-dots8")
                                                                          : QStringLiteral("accepted-clean-tone"));
            report.insert(QStringLiteral("effect"), effect);
            report.insert(QStringLiteral("native"), true);
            if (!out.isNull()) {
                const bool bilevel = blackWhite && !standardBinary;
                setTag(out, BookImageTags::kNativeBilevel8, bilevel);
                setTag(out, BookImageTags::kNativeTone, grey);
                const int dpm = bilevel ? 94488 : 11811;
                out.setDotsPerMeterX(dpm);
                out.setDotsPerMeterY(dpm);
                if (params.preservePictureTone || grey)
                    out = restoreBookPictures(out, page, at(r.pictureSupport, i), true);
                if (effect == BookEffectBlackWhiteStamps)
                    out = CaptureProcessor::addBookStamps(out, page, at(r.coverageMaps, i), at(r.stampSupport, i),
                                                          r.stampReports.value(i), &report);
                report.insert(QStringLiteral("picture_tone_preserved"), grey || params.preservePictureTone);
            }
        } else if (!page.isNull()) {
            out = applyEffect(page, BookOutputEffect(effect), at(r.coverageMaps, i), params.enhancement, &report,
                              at(r.creaseMasks, i), BookBinaryQuality(params.binaryQuality), preserveStamps,
                              at(r.stampSupport, i), r.stampReports.value(i));
            if (!(blackWhite && !params.preservePictureTone))
                out = restoreBookPictures(out, page, at(r.pictureSupport, i), grey || blackWhite);
            const QImage cells = at(r.outerPaperCells, i);
            if (colour && !cells.isNull() && !out.isNull()) {
                QElapsedTimer clock;
                clock.start();
                const int changed = cleanupBookColorOuterEdge(out, cells);
                report.insert(QStringLiteral("outer_edge_cleanup_pixels"), changed);
                report.insert(QStringLiteral("outer_edge_cleanup_ms"), double(clock.nsecsElapsed()) / 1000000.0);
            }
        }
        if (!out.isNull()) {
            // A blank page stays in the list as a null entry, so the capture
            // can tell the user why it saved fewer pages.
            if (BookScanService::isPageBlank(out)) {
                out = QImage();
                addBlankPage();
            }
            output.append(out);
        }
        r.effectReports.append(report);
    }
    const bool pair = output.size() == 2 && !output[0].isNull() && !output[1].isNull();
    if (pair && r.qualities.size() == 2
        && r.qualities.at(0).message.contains(QLatin1String("gutter-margin-cleanup-v1 applied"))
        && r.qualities.at(1).message.contains(QLatin1String("gutter-margin-cleanup-v1 applied")))
        CaptureProcessor::blendBookSpreadSeam(output[0], output[1]);
    if (result)
        *result = r;

    if (output.size() == 2 && params.pageMode == BookPageTwoRight) {
        output.swapItemsAt(0, 1);
    } else if (pair && params.pageMode == BookPageMerged) {
        QImage merged;
        if (r.nativePipeline || standardBinary || effect == BookEffectBlackWhiteStamps)
            merged = BinaryImageEncoding::mergeHorizontal(output[0], output[1]);
        if (merged.isNull()) {
            const QImage& a = output[0];
            const QImage& b = output[1];
            const int height = std::max(a.height(), b.height());
            merged = QImage(a.width() + b.width(), height, QImage::Format_RGB32);
            if (!merged.isNull()) {
                merged.fill(Qt::white);
                QPainter painter(&merged);
                painter.drawImage(0, (height - a.height()) / 2, a);
                painter.drawImage(a.width(), (height - b.height()) / 2, b);
                painter.end();
                merged.setDotsPerMeterX(a.dotsPerMeterX());
                merged.setDotsPerMeterY(a.dotsPerMeterY());
                for (const QString& key : a.textKeys())
                    merged.setText(key, a.text(key));
            }
        }
        if (merged.isNull()) {
            // Neither a packed nor a painted canvas fits in memory: keep the
            // original rather than hand out the pages unjoined.
            r.success = false;
            r.message = tr("双页合并所需内存不足，已保留原图。请关闭其他程序后重试。");
            if (result)
                *result = r;
            return {};
        }
        output = {merged};
    }
    for (QImage& image : output)
        if (!image.isNull())
            image.setText(QString::fromLatin1(BookImageTags::kFinalSampling), QStringLiteral("1"));
    return output;
}

QImage BookViewModel::applyEffect(const QImage& page, BookOutputEffect effect, const QImage& coverage,
                                  const BookEnhancementSettings& enhancement, QJsonObject* report,
                                  const QImage& creaseMask, BookBinaryQuality quality, bool preserveStamps,
                                  const QImage& stampSupport, const QJsonObject& stampReport)
{
    if (page.isNull())
        return page;
    if (effect == BookEffectBlackWhiteStamps) {
        const QImage binary = applyEffect(page, BookEffectBlackWhite, coverage, enhancement, report, creaseMask,
                                          quality, false, QImage(), QJsonObject());
        return CaptureProcessor::addBookStamps(binary, page, coverage, stampSupport, stampReport, report);
    }
    const int e = effect == 6 ? 2 : int(effect);
    if (e == BookEffectBlackWhite && quality == BookBinaryStandard) {
        CaptureProcessor local;
        const QImage base = local.applyBookEffect(page, CaptureProcessor::EffectBookScanGray, coverage, enhancement,
                                                  nullptr, creaseMask, false, QImage(), QJsonObject());
        return CaptureProcessor::standardBookBinary(base, report);
    }
    const CaptureProcessor::ImageEffect preset = e == 2 ? CaptureProcessor::EffectBookScanBinary
        : (e == 1 || e == 5)                            ? CaptureProcessor::EffectBookScanGray
                                                        : CaptureProcessor::EffectBookScanColor;
    if (m_processor)
        return m_processor->applyBookEffect(page, preset, coverage, enhancement, report, creaseMask, preserveStamps,
                                            stampSupport, stampReport);
    CaptureProcessor local;
    return local.applyBookEffect(page, preset, coverage, enhancement, report, creaseMask, preserveStamps, stampSupport,
                                 stampReport);
}

QImage restoreBookPictures(const QImage& processed, const QImage& page, const QImage& pictureMask, bool grey)
{
    if (pictureMask.isNull())
        return processed;
    if (processed.isNull() || page.isNull() || pictureMask.size() != page.size())
        return {};
    if (processed.width() % page.width() != 0 || processed.height() % page.height() != 0)
        return {};
    const int s = processed.width() / page.width();
    if (processed.height() / page.height() != s || s < 1 || s > 8)
        return {};
    const QImage m = pictureMask.convertToFormat(QImage::Format_Grayscale8);
    bool any = false;
    for (int y = 0; y < m.height() && !any; ++y) {
        const uchar* row = m.constScanLine(y);
        for (int x = 0; x < m.width(); ++x)
            if (row[x]) {
                any = true;
                break;
            }
    }
    if (!any)
        return processed;
    const bool rgbOut = !grey || processed.format() == QImage::Format_RGB888 || processed.format() == QImage::Format_RGB32;
    QImage out = processed.convertToFormat(rgbOut ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    const QImage::Format srcFormat = grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    QImage src = page.convertToFormat(srcFormat);
    if (s != 1)
        src = src.scaled(processed.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(srcFormat);
    if (out.isNull() || src.isNull())
        return {};
    const bool expand = rgbOut && srcFormat == QImage::Format_Grayscale8;
    const int outBytes = rgbOut ? 3 : 1;
    const int srcBytes = grey ? 1 : 3;
    for (int y = 0; y < out.height(); ++y) {
        const uchar* mask = m.constScanLine(y / s);
        uchar* dst = out.scanLine(y);
        const uchar* from = src.constScanLine(y);
        int c = 0;
        while (c < m.width()) {
            if (!mask[c]) {
                ++c;
                continue;
            }
            const int c0 = c;
            while (c < m.width() && mask[c])
                ++c;
            const int x0 = c0 * s;
            const int x1 = c * s;
            if (expand) {
                for (int x = x0; x < x1; ++x)
                    dst[3 * x] = dst[3 * x + 1] = dst[3 * x + 2] = from[x];
            } else {
                std::memcpy(dst + x0 * outBytes, from + x0 * srcBytes, size_t(x1 - x0) * size_t(outBytes));
            }
        }
    }
    out.setDotsPerMeterX(processed.dotsPerMeterX());
    out.setDotsPerMeterY(processed.dotsPerMeterY());
    for (const QString& key : processed.textKeys())
        out.setText(key, processed.text(key));
    out.setText(QString::fromLatin1(BookImageTags::kPictureTone), QStringLiteral("1"));
    return out;
}

int cleanupBookColorOuterEdge(QImage& page, const QImage& cells)
{
    if (cells.isNull() || cells.format() != QImage::Format_Grayscale8 || page.isNull())
        return 0;
    const int offset = cells.offset().x();
    const int width = cells.width();
    if (offset < 0 || offset + width > page.width() || cells.height() != page.height() || cells.height() == 0)
        return 0;
    const int d = offset == 0 ? 1 : -1;
    int count = 0;
    for (int y = 0; y < cells.height(); ++y) {
        const uchar* row = cells.constScanLine(y);
        for (int i = 0; i < width; ++i) {
            if (!row[i])
                continue;
            int r = 0, g = 0, b = 0, n = 0;
            for (int k = 6; k <= 14; ++k) {
                const int j = i + k * d;
                if (j < 0 || j >= width || row[j])
                    continue;
                const QRgb p = page.pixel(offset + j, y);
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
                ++n;
            }
            if (n == 0)
                continue;
            const QRgb current = page.pixel(offset + i, y);
            const QRgb next = qRgba(r / n, g / n, b / n, qAlpha(current));
            if (next != current) {
                page.setPixel(offset + i, y, next);
                ++count;
            }
        }
    }
    return count;
}
