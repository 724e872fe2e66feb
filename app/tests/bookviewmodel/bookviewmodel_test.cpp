// The Book view model on scripted engine results: what one capture leaves
// behind for each outcome, the settings, the page output's tags and joins,
// the live preview's scene and retention rules, late review results and
// the cache export.

#include "book_rig.h"

#include "support/file_size_limit.h"
#include "support/message_capture.h"

#include "services/book/BookReviewRecord.h"
#include "services/capture/CaptureProcessor.h"

#include "../../../sdk/tests/effects/page_fixtures.h"
#include "../../../sdk/tests/support/book_spread.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <opencv2/imgproc.hpp>

using namespace booktest;

namespace {

struct Observed {
    QStringList errors;
    QList<QImage> completed;
    QStringList cancelled;
    QList<QPair<QImage, Geometry>> reviews;
};

void observe(BookViewModel& vm, Observed& seen)
{
    QObject::connect(&vm, &BookViewModel::errorOccurred, &vm, [&seen](const QString& m) { seen.errors << m; });
    QObject::connect(&vm, &BookViewModel::scanCompleted, &vm, [&seen](const QImage& i) { seen.completed << i; });
    QObject::connect(&vm, &BookViewModel::scanCancelled, &vm, [&seen](const QString& p) { seen.cancelled << p; });
    QObject::connect(&vm, &BookViewModel::geometryReviewRequested, &vm,
                     [&seen](const QImage& i, const Geometry& g) { seen.reviews << qMakePair(i, g); });
}

void capture(Rig& rig, const QImage& photo)
{
    rig.vm.performScan(photo, nullptr, nullptr, nullptr, QString(), -1, nullptr);
    flush();
}

} // namespace

// One table, one capture each: what is on disk, in the lists, in the
// retention table and in the signals afterwards.
TEST(BookCapture, OutcomesOfOneCapture)
{
    struct Case {
        const char* name;
        std::function<void(Rig&, Observed&)> run;
        std::function<void(Rig&, const Observed&)> check;
    };
    const QImage photo = spreadPhoto();
    const std::vector<Case> cases = {
        {"unwritable originals folder",
         [&](Rig& rig, Observed&) {
             QFile blocker(rig.savePath() + "/Originals");
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
             rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(), textPage()}); };
             capture(rig, photo);
         },
         [](Rig& rig, const Observed& seen) {
             EXPECT_EQ(seen.errors, QStringList{"无法保存原图，请检查保存目录或磁盘空间。"});
             EXPECT_TRUE(rig.engine.routes.isEmpty()) << "nothing is processed without an original";
             EXPECT_TRUE(seen.completed.isEmpty());
             EXPECT_EQ(rig.list.count(), 0);
             EXPECT_TRUE(rig.files().contains("Originals")) << "only the blocking file is there";
             EXPECT_EQ(rig.files().size(), 1);
         }},
        {"cancel during the engine",
         [&](Rig& rig, Observed&) {
             rig.engine.process = [&rig](const QImage&, const Geometry*) {
                 EXPECT_TRUE(rig.vm.canCancelCurrentScan());
                 rig.vm.cancelCurrentScan();
                 rig.vm.cancelCurrentScan(); // the token is 1 now: a second request does nothing
                 return nativeResult({textPage(), textPage()});
             };
             QSignalSpy changes(&rig.vm, &BookViewModel::scanCancellationChanged);
             capture(rig, photo);
             // New token, the cancel, the task's final swap.
             EXPECT_EQ(changes.count(), 3);
         },
         [](Rig& rig, const Observed& seen) {
             ASSERT_EQ(seen.cancelled.size(), 1);
             const QString original = seen.cancelled.first();
             EXPECT_TRUE(QFileInfo(original).isFile()) << "the original is kept";
             EXPECT_EQ(retentionState(rig.vm, original), -1) << "and never cleaned up";
             EXPECT_TRUE(seen.errors.isEmpty());
             EXPECT_TRUE(rig.files("*.png").isEmpty()) << "the finished pages are dropped";
             EXPECT_EQ(rig.list.count(), 0);
             EXPECT_FALSE(rig.vm.canCancelCurrentScan());
             const QJsonObject record = readJson(original + ".bookscan.json");
             EXPECT_FALSE(record.isEmpty()) << "the record is written for a cancelled capture too";
         }},
        {"PDF with a blank page",
         [&](Rig& rig, Observed&) {
             rig.vm.setOutputFormat(BookFormatPdf);
             rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(), blankPage()}); };
             capture(rig, photo);
         },
         [](Rig& rig, const Observed& seen) {
             EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
             const QStringList pdfs = rig.files("*.pdf");
             ASSERT_EQ(pdfs.size(), 1) << "the remaining page as one PDF";
             EXPECT_EQ(rig.vm.nextSerial(), 2);
             ASSERT_EQ(rig.list.count(), 1);
             EXPECT_EQ(QFileInfo(rig.list.imageAt(0).filePath).fileName(), pdfs.first());
             ASSERT_EQ(rig.originals().size(), 1);
             EXPECT_EQ(retentionState(rig.vm, rig.savePath() + "/Originals/" + rig.originals().first()), 2);
             ASSERT_EQ(seen.completed.size(), 1);
             EXPECT_FALSE(seen.completed.first().isNull());
         }},
        {"only a blank page",
         [&](Rig& rig, Observed&) {
             rig.vm.setPageMode(BookPageSingle);
             rig.engine.process = [](const QImage&, const Geometry*) {
                 Result r = nativeResult({blankPage()});
                 Geometry one = spreadGeometry();
                 one.pageCount = 1;
                 one.quads[1].clear();
                 one.outlines[1].clear();
                 r.geometry = one;
                 return r;
             };
             capture(rig, photo);
         },
         [](Rig& rig, const Observed& seen) {
             EXPECT_EQ(seen.errors, QStringList{"检测到空白页，已跳过"});
             ASSERT_EQ(seen.completed.size(), 1);
             EXPECT_TRUE(seen.completed.first().isNull());
             EXPECT_EQ(rig.list.count(), 0) << "the placeholder goes";
             EXPECT_EQ(rig.vm.blankPageCount(), 1);
         }},
        {"cache mode",
         [&](Rig& rig, Observed&) {
             rig.vm.setScanMode(BookScanMulti);
             rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(), textPage(620, 860, 9)}); };
             capture(rig, photo);
         },
         [](Rig& rig, const Observed& seen) {
             EXPECT_TRUE(seen.errors.isEmpty());
             ASSERT_EQ(rig.cache.count(), 2) << "placeholder filled, second page appended";
             EXPECT_FALSE(rig.cache.imageAt(0).loading);
             EXPECT_EQ(rig.list.count(), 0);
             EXPECT_TRUE(rig.files("*.png").isEmpty()) << "nothing is saved in cache mode";
             EXPECT_EQ(rig.vm.nextSerial(), 1);
             ASSERT_EQ(rig.originals().size(), 1);
             const QString original = rig.savePath() + "/Originals/" + rig.originals().first();
             EXPECT_EQ(retentionState(rig.vm, original), 1);
             const auto entry = rig.vm.retention().entries.value(BookOriginalRetention::normalized(original));
             EXPECT_EQ(entry.cacheItems, (QList<QString>{rig.cache.imageAt(0).id, rig.cache.imageAt(1).id}));
         }},
        {"review plus confirmed",
         [&](Rig& rig, Observed& seen) {
             rig.engine.detection = spreadGeometry();
             rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(), textPage()}); };
             rig.vm.setModuleActive(true);
             rig.vm.reviewImage(photo);
             flush();
             ASSERT_EQ(seen.reviews.size(), 1);
             EXPECT_TRUE(rig.vm.isBusy()) << "busy while the editor is open";
             Geometry edited = seen.reviews.first().second;
             edited.quads[0][0] += QPointF(5, 4);
             rig.vm.scanCorrectedImage(seen.reviews.first().first, edited);
             flush();
         },
         [](Rig& rig, const Observed& seen) {
             EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
             EXPECT_EQ(rig.engine.routes, (QStringList{"detect", "book"}));
             EXPECT_TRUE(rig.engine.confirmed);
             EXPECT_EQ(rig.engine.lastConfirmed.quads[0][0], QPointF(65, 54));
             ASSERT_EQ(rig.originals().size(), 1) << "the review's original is reused";
             const QString original = rig.savePath() + "/Originals/" + rig.originals().first();
             EXPECT_TRUE(QFileInfo::exists(original + ".bookscan-review.json"));
             const QJsonObject record = readJson(original + ".bookscan.json");
             EXPECT_TRUE(record.value("manual_confirmation").toBool());
             EXPECT_EQ(rig.files("*.png").size(), 2);
             EXPECT_EQ(retentionState(rig.vm, original), 2);
             EXPECT_FALSE(rig.vm.isBusy());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        c.run(rig, seen);
        EXPECT_EQ(rig.vm.scanProcessingCount(), 0);
        c.check(rig, seen);
    }
}

// The capture task settles its token on the pool; every receiver on the UI
// thread still runs there.
// A failed capture keeps its photo for the adjustment it offers; once the
// user closes the failure without adjusting, the photo follows the "keep
// originals" setting (off here) and goes with the next capture.
TEST(BookCapture, ADeclinedFailureLetsItsOriginalGo)
{
    Rig rig;
    Observed seen;
    observe(rig.vm, seen);
    QSignalSpy failed(&rig.vm, &BookViewModel::processingFailed);
    rig.engine.process = [](const QImage&, const Geometry*) {
        Result r;
        r.success = false;
        r.message = QStringLiteral("scripted miss");
        return r;
    };
    const QImage photo = spreadPhoto();
    capture(rig, photo);
    ASSERT_EQ(failed.count(), 1);
    const QString original = failed.at(0).at(1).toString();
    ASSERT_TRUE(QFileInfo(original).isFile()) << "kept for the adjustment";
    EXPECT_TRUE(failed.at(0).at(0).toString().contains(original)) << "the message says where";

    capture(rig, photo);
    EXPECT_TRUE(QFileInfo(original).isFile()) << "not released yet: a later capture leaves it";

    rig.vm.releaseFailedOriginal(original);
    rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(), textPage()}); };
    capture(rig, photo);
    EXPECT_FALSE(QFileInfo::exists(original)) << "released, then gone with the next capture";
}

// A page the engine saved with a doubt ("part of the paper is outside the
// picture") says so at once, naming its original; the original stays across
// later captures until the page is confirmed or taken out of the list.
TEST(BookCapture, APageSavedForReviewSaysSoAndKeepsItsOriginalUntilThePageGoes)
{
    Rig rig;
    QSignalSpy notices(&rig.vm, &BaseViewModel::noticeOccurred);
    rig.engine.process = [](const QImage&, const Geometry*) {
        Result r = nativeResult({textPage()});
        r.geometry.needsReview = true;
        r.geometry.partial = true;
        r.message = QStringLiteral("Part of the paper is outside the picture");
        return r;
    };
    const QImage photo = spreadPhoto();
    capture(rig, photo);
    ASSERT_EQ(rig.list.count(), 1);
    ASSERT_EQ(rig.originals().size(), 1);
    const QString original = rig.savePath() + "/Originals/" + rig.originals().first();
    const QString reviewed = rig.list.imageAt(0).filePath;
    ASSERT_FALSE(reviewed.isEmpty());
    ASSERT_EQ(notices.count(), 1);
    const QString notice = notices.at(0).at(0).toString();
    EXPECT_TRUE(notice.contains("Part of the paper is outside the picture")) << notice.toStdString();
    EXPECT_TRUE(notice.contains(original)) << "the notice says where: " << notice.toStdString();

    rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage()}); };
    capture(rig, photo);
    capture(rig, photo);
    EXPECT_EQ(rig.list.count(), 3);
    EXPECT_TRUE(QFileInfo(original).isFile()) << "kept while its page waits for review";
    EXPECT_EQ(notices.count(), 1) << "the pages without a doubt say nothing";

    // The page for review is deleted: its original goes with the next capture.
    int row = -1;
    for (int i = 0; i < rig.list.count(); ++i)
        if (rig.list.imageAt(i).filePath == reviewed)
            row = i;
    ASSERT_GE(row, 0);
    rig.list.removeAt(row);
    capture(rig, photo);
    EXPECT_FALSE(QFileInfo::exists(original)) << "released when its page went";
}

// The same wait across a restart of the program (a new view model over the
// same save folder, its list read from that folder as the window reads it):
// the new run's captures leave the original, and once the page is confirmed
// or deleted, before or after the restart, the original and every file of it
// go with the next capture. A photo put in the original's place while the
// program was closed is not the program's to delete.
TEST(BookCapture, AReviewOriginalOutlivesARestartUntilItsPageIsConfirmedOrGone)
{
    using Step = std::function<void(Rig&, Observed&, const QString& original, const QString& page)>;
    struct Case {
        const char* name;
        std::function<void(const QString& original, const QString& page)> whileClosed;
        Step settle; // after the restart, while the page still waits
        bool originalGoes;
    };
    const Step deleteInList = [](Rig& rig, Observed&, const QString&, const QString& page) {
        for (int i = 0; i < rig.list.count(); ++i) {
            if (rig.list.imageAt(i).filePath == page) {
                // As the list's Delete does it.
                QFile::remove(page);
                rig.list.removeAt(i);
                return;
            }
        }
        ADD_FAILURE() << "the page is not listed after the restart: " << page.toStdString();
    };
    const Step confirm = [](Rig& rig, Observed& seen, const QString& original, const QString&) {
        rig.vm.setModuleActive(true);
        rig.vm.reviewImageFile(original);
        flush();
        ASSERT_EQ(seen.reviews.size(), 1) << seen.errors.join("; ").toStdString();
        rig.vm.scanCorrectedImage(seen.reviews.first().first, seen.reviews.first().second);
        flush();
        EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
        EXPECT_TRUE(rig.originals().contains(QFileInfo(original).fileName())) << "confirmed from this very photo";
    };
    const std::vector<Case> cases = {
        {"deleted in the list after the restart", {}, deleteInList, true},
        {"confirmed after the restart", {}, confirm, true},
        {"deleted while the program was closed",
         [](const QString&, const QString& page) { ASSERT_TRUE(QFile::remove(page)); }, {}, true},
        {"another photo in its place",
         [](const QString& original, const QString&) {
             ASSERT_TRUE(QFile::remove(original));
             ASSERT_TRUE(spreadPhoto(29).save(original, "PNG"));
         },
         deleteInList, false},
    };
    const QImage photo = spreadPhoto();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folders;
        QString original;
        QString page;
        {
            Rig first(true, folders.path());
            first.engine.process = [](const QImage&, const Geometry*) {
                Result r = nativeResult({textPage()});
                r.geometry.needsReview = true;
                r.geometry.partial = true;
                r.message = QStringLiteral("Part of the paper is outside the picture");
                return r;
            };
            capture(first, photo);
            ASSERT_EQ(first.list.count(), 1);
            ASSERT_EQ(first.originals().size(), 1);
            original = first.savePath() + "/Originals/" + first.originals().first();
            page = first.list.imageAt(0).filePath;
        }
        ASSERT_TRUE(QFileInfo(original).isFile()) << "closing the program keeps it";
        if (c.whileClosed)
            c.whileClosed(original, page);

        Rig later(true, folders.path());
        Observed seen;
        observe(later.vm, seen);
        later.list.loadFromDirectory(later.savePath());
        later.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage()}); };
        if (c.settle) {
            capture(later, photo);
            EXPECT_TRUE(QFileInfo(original).isFile()) << "the new run's first capture leaves it";
            capture(later, photo);
            EXPECT_TRUE(QFileInfo(original).isFile()) << "and so does every later one while the page waits";
            c.settle(later, seen, original, page);
        }
        capture(later, photo);
        if (!c.originalGoes) {
            EXPECT_TRUE(QFileInfo(original).isFile()) << "not the file the program kept";
            continue;
        }
        EXPECT_FALSE(QFileInfo::exists(original)) << "gone once its page is";
        const QString uuid = QFileInfo(original).completeBaseName();
        EXPECT_EQ(QDir(later.savePath() + "/Originals").entryList({uuid + "*"}, QDir::Files | QDir::Hidden),
                  QStringList())
            << "nothing of it is left behind";
    }
}

TEST(BookCapture, CancellationNoticeReachesTheUiThreadQueued)
{
    Rig rig(false);
    rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(), textPage()}); };
    QObject receiver;
    QList<QThread*> threads;
    QObject::connect(&rig.vm, &BookViewModel::scanCancellationChanged, &receiver,
                     [&threads] { threads << QThread::currentThread(); });
    int completed = 0;
    QObject::connect(&rig.vm, &BookViewModel::scanCompleted, &receiver, [&completed] { ++completed; });
    rig.vm.performScan(spreadPhoto(), nullptr, nullptr, nullptr, QString(), -1, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return completed == 1 && threads.size() == 2; }, 60000));
    for (QThread* thread : threads)
        EXPECT_EQ(thread, QThread::currentThread());
    rig.vm.finishShutdown();
}

TEST(BookSettings, LoadSaveAndNormalise)
{
    ConfigService config;
    BookViewModel vm;
    QSignalSpy effect(&vm, &BookViewModel::outputEffectChanged);
    vm.loadConfig(&config);
    EXPECT_EQ(vm.outputEffect(), BookEffectBlackWhite) << "first start";
    EXPECT_EQ(vm.outputFormat(), BookFormatPng);
    EXPECT_EQ(vm.namePrefix(), "IMG");
    EXPECT_EQ(vm.nextSerial(), 1);
    EXPECT_EQ(effect.count(), 1);

    vm.setOutputEffect(BookOutputEffect(6));
    EXPECT_EQ(vm.outputEffect(), BookEffectBlackWhite);
    EXPECT_EQ(effect.count(), 1) << "6 is stored as 2, which it already was";
    vm.setBinaryQuality(BookBinaryQuality(7));
    EXPECT_EQ(vm.binaryQuality(), BookBinaryFine);
    vm.setSinglePageSide(1);

    QJsonObject book{{"output_effect", 5},
                     {"page_mode", 3},
                     {"binary_quality", 1},
                     {"save_path", "/nonexistent/folder"},
                     {"enhancement", QJsonObject{{"faint_ink_retention", 1.7}, {"speckle_removal", -0.2}}}};
    config.setModuleConfig("Book", book);
    vm.loadConfig(&config);
    EXPECT_EQ(vm.outputEffect(), BookEffectGrey);
    EXPECT_EQ(vm.pageMode(), BookPageMerged);
    EXPECT_EQ(vm.selectedPageSide(), -1) << "a missing side resets to automatic";
    EXPECT_EQ(vm.binaryQuality(), BookBinaryStandard);
    EXPECT_DOUBLE_EQ(vm.enhancement().faintInkRetention, 1.0);
    EXPECT_DOUBLE_EQ(vm.enhancement().speckleRemoval, 0.0);
    EXPECT_DOUBLE_EQ(vm.enhancement().bleedthroughSuppression, 0.65);
    EXPECT_TRUE(vm.savePath().isEmpty());

    QTemporaryDir folder;
    vm.setSavePath(folder.path());
    vm.setOutputEffect(BookEffectBlackWhiteStamps);
    vm.setPhotoMode(BookPhotoTimed);
    vm.setTimedInterval(7);
    vm.setNamePrefix("Band");
    vm.setRemoveFingers(true);
    vm.setPreservePictureTone(false);
    vm.setBinaryThreshold(140);
    vm.saveConfig(&config);
    const QJsonObject saved = config.moduleConfig("Book");
    EXPECT_TRUE(saved.value("preserve_stamp_colors").toBool());

    BookViewModel again;
    again.loadConfig(&config);
    QJsonObject reloaded;
    {
        ConfigService second;
        again.saveConfig(&second);
        reloaded = second.moduleConfig("Book");
    }
    EXPECT_EQ(reloaded, saved);
    EXPECT_EQ(again.savePath(), folder.path());
}

// Tags, resolution and order of the page output.
TEST(BookPageOutput, TagsOfTheNativePagesAndTheMergedSpread)
{
    struct Case {
        const char* name;
        int effect;
        int quality;
        const char* bilevel;
        const char* tone;
        int dotsPerMeter;
    };
    const std::vector<Case> cases = {
        {"grey", BookEffectGrey, 0, "0", "1", 11811},
        {"bilevel", BookEffectBlackWhite, 0, "1", "0", 94488},
        {"standard binary", BookEffectBlackWhite, 1, "0", "0", 11811},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.engine.process = [](const QImage&, const Geometry*) {
            Result r = nativeResult({textPage(), textPage(620, 860, 4)});
            r.bilevelPages.clear();
            for (const QImage& tone : r.tonePages)
                r.bilevelPages << tone.scaled(tone.size() * 2).convertToFormat(QImage::Format_Mono);
            return r;
        };
        BookScanParams params;
        params.pageMode = BookPageTwoRight;
        params.outputEffect = BookOutputEffect(c.effect);
        params.binaryQuality = BookBinaryQuality(c.quality);
        Result result;
        const QList<QImage> pages = rig.vm.splitAndProcess(spreadPhoto(), params, nullptr, &result);
        ASSERT_EQ(pages.size(), 2);
        for (const QImage& page : pages) {
            EXPECT_EQ(page.text("varnel.bookscan.native_bilevel8"), c.bilevel);
            EXPECT_EQ(page.text("varnel.bookscan.native_tone"), c.tone);
            EXPECT_EQ(page.text("varnel.bookscan.final_sampling"), "1");
            EXPECT_EQ(page.dotsPerMeterX(), c.dotsPerMeter);
        }
        ASSERT_EQ(result.effectReports.size(), 2);
        EXPECT_TRUE(result.effectReports.at(0).value("native").toBool());
    }

    // Two pages of heights 1000 and 900 joined on a white canvas.
    Rig rig;
    const QImage left = textPage(500, 1000, 1);
    const QImage right = textPage(480, 900, 2);
    rig.engine.process = [&](const QImage&, const Geometry*) {
        Result r;
        r.success = true;
        r.pages = {left, right};
        r.qualities = {Result::PageQuality(), Result::PageQuality()};
        r.geometry = spreadGeometry();
        return r;
    };
    BookScanParams params;
    params.pageMode = BookPageMerged;
    params.outputEffect = BookEffectOriginal;
    Result result;
    const QList<QImage> merged = rig.vm.splitAndProcess(spreadPhoto(), params, nullptr, &result);
    ASSERT_EQ(merged.size(), 1);
    const QImage& m = merged.first();
    EXPECT_EQ(m.height(), 1000);
    EXPECT_EQ(m.width(), 980);
    EXPECT_EQ(m.text("varnel.bookscan.final_sampling"), "1");
    // The shorter page is drawn 50 rows down: white canvas above and below.
    auto inkRows = [&m](int y0, int y1) {
        int rows = 0;
        for (int y = y0; y < y1; ++y) {
            bool ink = false;
            for (int x = 500; x < 980 && !ink; ++x)
                ink = (m.pixel(x, y) & 0xffffff) != 0xffffffu;
            rows += ink ? 1 : 0;
        }
        return rows;
    };
    EXPECT_EQ(inkRows(0, 50), 0);
    EXPECT_EQ(inkRows(950, 1000), 0);
    EXPECT_GT(inkRows(50, 950), 100);
}

TEST(BookPreview, SceneChangeAndRetainedResultExpiry)
{
    testsupport::MessageCapture log;
    Rig rig;
    rig.vm.setModuleActive(true);
    QList<Geometry> shown;
    QObject::connect(&rig.vm, &BookViewModel::pageGeometryChanged, &rig.vm,
                     [&shown](const Geometry& g) { shown << g; });

    // A dim frame, so that brightening it by 40 clips nothing.
    QImage dim = spreadPhoto().convertToFormat(QImage::Format_RGB32);
    QImage bright = dim;
    for (int y = 0; y < dim.height(); ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(dim.scanLine(y));
        QRgb* b = reinterpret_cast<QRgb*>(bright.scanLine(y));
        for (int x = 0; x < dim.width(); ++x) {
            d[x] = qRgb(qRed(d[x]) * 3 / 4, qGreen(d[x]) * 3 / 4, qBlue(d[x]) * 3 / 4);
            b[x] = qRgb(qRed(d[x]) + 40, qGreen(d[x]) + 40, qBlue(d[x]) + 40);
        }
    }
    rig.vm.observePreviewFrame(dim);
    const quint64 first = rig.vm.previewGeneration();
    rig.vm.applyPreviewDetection(spreadGeometry(), first);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().valid);
    rig.vm.observePreviewFrame(bright);
    EXPECT_EQ(rig.vm.previewGeneration(), first) << "auto exposure is no scene change";
    EXPECT_TRUE(shown.last().valid);

    rig.vm.observePreviewFrame(textPage(1400, 900, 42));
    EXPECT_EQ(rig.vm.previewGeneration(), first + 1);
    EXPECT_FALSE(shown.last().valid);
    EXPECT_TRUE(log.texts().contains("Book preview geometry cleared: source scene changed"));
    const int before = shown.size();
    rig.vm.applyPreviewDetection(spreadGeometry(), first);
    EXPECT_EQ(shown.size(), before) << "a result of the old scene is dropped";

    // Valid, then one failure: held until 12000 ms after the valid one.
    const quint64 now = rig.vm.previewGeneration();
    rig.vm.applyPreviewDetection(spreadGeometry(), now);
    Geometry failed;
    failed.method = "scripted-miss";
    const int held = shown.size();
    rig.vm.applyPreviewDetection(failed, now);
    EXPECT_EQ(shown.size(), held) << "the first miss is absorbed";
    EXPECT_TRUE(log.texts().contains("Book preview detection: valid= false retained= true misses= 1 method= "
                                     "\"scripted-miss\" reason= \"\" message= \"\""))
        << log.texts().join("\n").toStdString();
    rig.vm.advancePreviewClock(11000);
    rig.vm.observePreviewFrame(textPage(1400, 900, 42));
    EXPECT_EQ(shown.size(), held);
    rig.vm.advancePreviewClock(1000);
    rig.vm.observePreviewFrame(textPage(1400, 900, 42));
    ASSERT_EQ(shown.size(), held + 1);
    EXPECT_FALSE(shown.last().valid);
    EXPECT_TRUE(log.texts().contains("Book preview geometry cleared: retained result expired"));

    // Valid results only never expire; a third miss in a row clears at once.
    rig.vm.applyPreviewDetection(spreadGeometry(), now);
    rig.vm.advancePreviewClock(60000);
    rig.vm.observePreviewFrame(textPage(1400, 900, 42));
    EXPECT_TRUE(shown.last().valid);
    rig.vm.applyPreviewDetection(spreadGeometry(), now);
    rig.vm.applyPreviewDetection(failed, now);
    rig.vm.applyPreviewDetection(failed, now);
    EXPECT_TRUE(shown.last().valid);
    rig.vm.applyPreviewDetection(failed, now);
    EXPECT_FALSE(shown.last().valid);

    // A page-mode change starts a new round.
    rig.vm.applyPreviewDetection(spreadGeometry(), now);
    rig.vm.setPageMode(BookPageMerged);
    EXPECT_FALSE(shown.last().valid);
    const int after = shown.size();
    rig.vm.applyPreviewDetection(spreadGeometry(), now);
    EXPECT_EQ(shown.size(), after);
}

TEST(BookReview, LateResultsChangeNothing)
{
    for (bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "module left during detection" : "review cancelled during detection");
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        rig.engine.detection = spreadGeometry();
        rig.vm.setModuleActive(true);
        QSignalSpy busy(&rig.vm, &BookViewModel::busyChanged);
        // The task has run; its results wait in the event queue.
        rig.vm.reviewImage(spreadPhoto());
        if (deactivate)
            rig.vm.setModuleActive(false);
        else
            rig.vm.cancelGeometryReview();
        flush();
        EXPECT_TRUE(seen.reviews.isEmpty()) << "no editor";
        EXPECT_TRUE(seen.errors.isEmpty());
        EXPECT_FALSE(rig.vm.isBusy());
        EXPECT_FALSE(rig.vm.isReviewPending());
        ASSERT_GE(busy.count(), 2);
        EXPECT_FALSE(busy.last().first().toBool());
        EXPECT_EQ(rig.originals().size(), 1) << "the preserved original stays on disk";
        // A capture is possible again.
        rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(), textPage()}); };
        capture(rig, spreadPhoto());
        EXPECT_EQ(seen.completed.size(), 1);
    }
}

// A kept photo opens with its saved pages and options; a record of another
// photo size gives a fresh review instead.
TEST(BookReview, ReopeningAKeptPhoto)
{
    Rig rig;
    Observed seen;
    observe(rig.vm, seen);
    rig.vm.setModuleActive(true);
    QStringList statuses;
    QObject::connect(&rig.vm, &BookViewModel::processingStatusChanged, &rig.vm,
                     [&statuses](const QString& s) { statuses << s; });
    QDir().mkpath(rig.dir.filePath("kept"));
    const QString path = rig.dir.filePath("kept/spread.png");
    ASSERT_TRUE(spreadPhoto().save(path));
    BookScanParams saved;
    saved.pageMode = BookPageTwoRight;
    saved.outputEffect = BookEffectBlackWhite;
    ASSERT_TRUE(saveBookReviewRecord(path, saved, spreadGeometry(), QString(), "fresh-detection"));

    rig.vm.reviewImageFile(path);
    ASSERT_EQ(seen.reviews.size(), 1) << seen.errors.join("; ").toStdString();
    EXPECT_EQ(seen.reviews.first().second.method, "saved_geometry");
    EXPECT_EQ(seen.reviews.first().second.quads[1], spreadGeometry().quads[1]);
    EXPECT_EQ(statuses.last(), "已载入保存的页边和处理参数，可调整后重新生成。");
    EXPECT_FALSE(rig.engine.routes.contains("detect")) << "no fresh detection";
    EXPECT_EQ(rig.vm.reviewParameters(seen.reviews.first().first).pageMode, BookPageTwoRight);

    rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(), textPage()}); };
    rig.vm.scanCorrectedImage(seen.reviews.first().first, seen.reviews.first().second);
    flush();
    EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
    EXPECT_EQ(rig.engine.routes, QStringList{"book"});
    EXPECT_TRUE(rig.originals().isEmpty()) << "the kept photo is its own original";
    EXPECT_EQ(rig.files("*.png").size(), 2);
    EXPECT_EQ(rig.vm.outputEffect(), BookEffectBlackWhite) << "the reopened effect becomes the module's";

    // The same record against a photo of another size.
    const QString other = rig.dir.filePath("kept/other.png");
    ASSERT_TRUE(spreadPhoto().scaled(1200, 900).save(other));
    QFile::copy(path + ".bookscan.json", other + ".bookscan.json");
    rig.engine.detection = spreadGeometry(QSize(1200, 900));
    rig.vm.reviewImageFile(other);
    flush();
    EXPECT_TRUE(rig.engine.routes.contains("detect"));
    EXPECT_EQ(rig.originals().size(), 1) << "a fresh review preserves the photo anew";
    EXPECT_EQ(seen.reviews.size(), 2);
}

// A per-image export whose middle save fails: each row shows its own file,
// the failed row goes, and the originals stay cached.
TEST(BookExport, PerImageExportKeepsRowsWithTheirOwnFiles)
{
    Rig rig;
    rig.vm.setScanMode(BookScanMulti);
    rig.engine.process = [](const QImage&, const Geometry*) {
        return nativeResult({textPage(600, 860, 1), textPage(610, 860, 2)});
    };
    capture(rig, spreadPhoto());
    rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(620, 860, 3)}); };
    capture(rig, spreadPhoto(12));
    ASSERT_EQ(rig.cache.count(), 3);
    ASSERT_EQ(rig.originals().size(), 2);
    QStringList originals;
    for (const QString& name : rig.originals())
        originals << rig.savePath() + "/Originals/" + name;

    // Every name the second file could take is taken already.
    const QString base = rig.output.generateFilename(NamingSerial, rig.vm.namePrefix(), 2);
    for (int i = 0; i <= OutputService::kMaxNameSuffix; ++i) {
        QFile taken(rig.savePath() + "/" + (i == 0 ? base : QString("%1_%2").arg(base).arg(i)) + ".png");
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    QSignalSpy done(&rig.vm, &BookViewModel::exportCompleted);
    rig.vm.exportCache();
    flush();
    ASSERT_EQ(rig.list.count(), 2);
    const QString first = rig.savePath() + "/" + rig.output.generateFilename(NamingSerial, rig.vm.namePrefix(), 1) + ".png";
    const QString third = rig.savePath() + "/" + rig.output.generateFilename(NamingSerial, rig.vm.namePrefix(), 3) + ".png";
    EXPECT_EQ(rig.list.imageAt(0).filePath, first);
    EXPECT_EQ(QImage(rig.list.imageAt(0).filePath).width(), 600);
    EXPECT_EQ(rig.list.imageAt(1).filePath, third);
    EXPECT_EQ(QImage(rig.list.imageAt(1).filePath).width(), 620) << "the third page's row shows the third file";
    EXPECT_EQ(QImage(third).width(), 620);
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.first().first().toString(), first);
    EXPECT_EQ(rig.vm.nextSerial(), 4);
    for (const QString& original : originals)
        EXPECT_EQ(retentionState(rig.vm, original), 1) << "a partial export saves no original";

    // A complete export marks them saved; the next capture cleans them up.
    rig.vm.exportCache();
    flush();
    for (const QString& original : originals)
        EXPECT_EQ(retentionState(rig.vm, original), 2);
    rig.vm.setScanMode(BookScanSingle);
    capture(rig, spreadPhoto(13));
    for (const QString& original : originals)
        EXPECT_FALSE(QFileInfo::exists(original));
}

// A TIFF export writes a file per page under one name; every file gets its
// row at once, in page order, and the name claimed for the series is not
// left behind empty.
TEST(BookExport, TiffSeriesListsEveryFileItWrote)
{
    Rig rig;
    rig.vm.setScanMode(BookScanMulti);
    rig.engine.process = [](const QImage&, const Geometry*) {
        return nativeResult({textPage(600, 860, 1), textPage(610, 860, 2)});
    };
    capture(rig, spreadPhoto());
    rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(620, 860, 3)}); };
    capture(rig, spreadPhoto(12));
    ASSERT_EQ(rig.cache.count(), 3);
    QStringList originals;
    for (const QString& name : rig.originals())
        originals << rig.savePath() + "/Originals/" + name;
    rig.vm.setOutputFormat(BookFormatTif);
    const int serial = rig.vm.nextSerial();
    QSignalSpy done(&rig.vm, &BookViewModel::exportCompleted);
    rig.vm.exportCache();
    flush();
    const QStringList tifs = rig.files("*.tif");
    ASSERT_EQ(tifs.size(), 3) << tifs.join(", ").toStdString();
    ASSERT_EQ(rig.list.count(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString path = rig.list.imageAt(i).filePath;
        EXPECT_EQ(QFileInfo(path).fileName(), tifs.at(i));
        EXPECT_EQ(QImage(path).width(), (QList<int>{600, 610, 620}[i])) << "row " << i << " shows its own page";
        EXPECT_FALSE(rig.list.imageAt(i).loading);
    }
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.first().first().toString(), rig.list.imageAt(0).filePath);
    EXPECT_EQ(rig.vm.nextSerial(), serial + 1) << "the series takes one name";
    for (const QString& original : originals)
        EXPECT_EQ(retentionState(rig.vm, original), 2) << "the whole series was written";
}

// A TIFF export writes a file per page: each page's row shows its own file,
// and the name claimed for the export is not left behind empty. A TIFF or PDF
// export that fails leaves no row and no file at all.
TEST(BookExport, TiffRowsShowThePageFilesAndAFailedExportLeavesNoFile)
{
    Rig rig;
    rig.vm.setScanMode(BookScanMulti);
    rig.engine.process = [](const QImage&, const Geometry*) {
        return nativeResult({textPage(600, 860, 1), textPage(610, 860, 2)});
    };
    capture(rig, spreadPhoto());
    rig.engine.process = [](const QImage&, const Geometry*) { return nativeResult({textPage(620, 860, 3)}); };
    capture(rig, spreadPhoto(12));
    ASSERT_EQ(rig.cache.count(), 3);
    QStringList originals;
    for (const QString& name : rig.originals())
        originals << rig.savePath() + "/Originals/" + name;
    ASSERT_EQ(originals.size(), 2);

    rig.vm.setOutputFormat(BookFormatTif);
    const QString base = rig.output.generateFilename(NamingSerial, rig.vm.namePrefix(), rig.vm.nextSerial());
    QSignalSpy done(&rig.vm, &BookViewModel::exportCompleted);
    rig.vm.exportCache();
    flush();
    const QStringList pages{base + "_001.tif", base + "_002.tif", base + "_003.tif"};
    EXPECT_EQ(rig.files(), pages) << rig.files().join(' ').toStdString();
    ASSERT_EQ(rig.list.count(), 3);
    const int widths[] = {600, 610, 620};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rig.list.imageAt(i).filePath, rig.savePath() + "/" + pages.at(i));
        EXPECT_EQ(QImage(rig.list.imageAt(i).filePath).width(), widths[i]) << "each row shows its own page";
    }
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.first().first().toString(), rig.savePath() + "/" + pages.first());
    for (const QString& original : originals)
        EXPECT_EQ(retentionState(rig.vm, original), 2) << "the pages were all written";

    const struct {
        const char* name;
        BookOutputFormat format;
    } failing[] = {{"tif", BookFormatTif}, {"pdf", BookFormatPdf}};
    for (const auto& c : failing) {
        SCOPED_TRACE(c.name);
        const QStringList before = rig.files();
        const int rows = rig.list.count();
        const int reported = int(done.count());
        rig.vm.setOutputFormat(c.format);
        {
            testsupport::FileSizeLimit full(4096);
            rig.vm.exportCache();
        }
        flush();
        EXPECT_EQ(rig.files(), before) << rig.files().join(' ').toStdString();
        EXPECT_EQ(rig.list.count(), rows);
        EXPECT_EQ(int(done.count()), reported);
    }
}

// The view model's own engine calls on a drawn spread, no models: the review
// finds both pages where they lie, and the confirmed scan saves two pages.
TEST(BookRealEngine, ReviewAndConfirmedScanOfADrawnSpread)
{
    book_spread::Options o;
    o.size = cv::Size(1600, 1200);
    const book_spread::Spread spread = book_spread::draw(o);
    cv::Mat rgb;
    cv::cvtColor(spread.image, rgb, cv::COLOR_BGR2RGB);
    const QImage photo = QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step), QImage::Format_RGB888).copy();

    Rig rig;
    rig.vm.setPageEngine(nullptr);
    rig.vm.setModuleActive(true);
    rig.vm.setOutputEffect(BookEffectOriginal);
    Observed seen;
    observe(rig.vm, seen);
    rig.vm.reviewImage(photo);
    flush();
    ASSERT_EQ(seen.reviews.size(), 1) << seen.errors.join("; ").toStdString();
    const Geometry detected = seen.reviews.first().second;
    ASSERT_TRUE(detected.valid) << detected.message.toStdString();
    ASSERT_EQ(detected.pageCount, 2);
    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(detected.quads[page].size(), 4);
        std::array<cv::Point2f, 4> corners;
        for (int i = 0; i < 4; ++i)
            corners[size_t(i)] = cv::Point2f(float(detected.quads[page][i].x()), float(detected.quads[page][i].y()));
        EXPECT_LT(book_spread::worstCornerError(corners, spread.truth.corners[size_t(page)]), 40.0)
            << "page " << page;
    }

    rig.vm.scanCorrectedImage(seen.reviews.first().first, detected);
    flush();
    EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
    const QStringList pages = rig.files("*.png");
    ASSERT_EQ(pages.size(), 2);
    for (const QString& name : pages) {
        const QImage page(rig.savePath() + "/" + name);
        EXPECT_GT(page.height(), page.width()) << "a portrait page";
    }
}

// Automatic capture: a change, then five still 200 ms ticks before the
// countdown; a mean thumbnail difference of exactly 8 is no change.
TEST(BookAutoCapture, SettlesForFiveTicksBeforeTheCountdown)
{
    QList<int> ticks; // outlives the view model, whose destruction still ticks 0
    Rig rig;
    SharedCameraViewModel* camera = SharedCameraViewModel::instance();
    rig.vm.setSharedCameraViewModel(camera);
    QImage dim = spreadPhoto().convertToFormat(QImage::Format_RGB888);
    QImage shifted = dim;
    for (int y = 0; y < dim.height(); ++y) {
        uchar* d = dim.scanLine(y);
        uchar* s = shifted.scanLine(y);
        for (int x = 0; x < dim.width() * 3; ++x) {
            d[x] = uchar(d[x] * 3 / 4);
            s[x] = uchar(d[x] + 8);
        }
    }
    camera->onFrameReceived(dim);
    EXPECT_FALSE(rig.vm.detectAutoFrameChange(dim)) << "the first frame becomes the reference";
    EXPECT_FALSE(rig.vm.detectAutoFrameChange(shifted)) << "a mean difference of exactly 8.0";

    QObject::connect(&rig.vm, &BookViewModel::countdownTick, &rig.vm, [&ticks](int s) { ticks << s; });
    rig.vm.startAutoScan();
    ASSERT_TRUE(rig.vm.isAutoScanRunning());
    auto tick = [&rig] { QMetaObject::invokeMethod(&rig.vm, "onAutoDetectTimer", Qt::DirectConnection); };
    for (int i = 0; i < 8; ++i)
        tick();
    EXPECT_TRUE(ticks.isEmpty()) << "a still scene never counts down";

    camera->onFrameReceived(textPage(1400, 900, 77));
    tick(); // a change: settling starts
    camera->onFrameReceived(spreadPhoto(99));
    tick(); // another change restarts the count
    for (int i = 0; i < 4; ++i)
        tick();
    EXPECT_TRUE(ticks.isEmpty()) << "four still ticks are not enough";
    tick();
    EXPECT_EQ(ticks, QList<int>{rig.vm.timedInterval()});
    rig.vm.stopAutoScan();
    EXPECT_EQ(ticks.last(), 0);
    EXPECT_FALSE(rig.vm.isAutoScanRunning());
}

// Two flattened pages of a book photographed in dim light, captured in
// "黑白" into PNG files: print that is faint but clear keeps its print in
// black and white with nothing to say; print too faint to threshold is
// saved grey and the user is told.
TEST(BookCapture, BlackAndWhiteOfFaintPrintKeepsItOrSavesGreyAndSaysSo)
{
    struct Case {
        double reflectance;
        bool grey;
    } cases[] = {{0.8, false}, {0.93, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reflectance);
        Rig rig;
        Observed seen;
        observe(rig.vm, seen);
        QStringList notices;
        QObject::connect(&rig.vm, &BookViewModel::noticeOccurred, &rig.vm,
                         [&notices](const QString& m) { notices << m; });
        rig.vm.setOutputEffect(BookEffectBlackWhite);
        cv::Mat rgb;
        cv::cvtColor(fixtures::dimTwoColumnPage({1200, 1600}, c.reflectance, 1.0), rgb, cv::COLOR_BGR2RGB);
        const QImage page =
            QImage(rgb.data, rgb.cols, rgb.rows, int(rgb.step[0]), QImage::Format_RGB888).convertToFormat(QImage::Format_RGB32);
        rig.engine.process = [page](const QImage&, const Geometry*) {
            Result r = nativeResult({page, page});
            r.nativePipeline = false; // the classical route: the page effect runs here
            r.tonePages.clear();
            r.bilevelPages.clear();
            return r;
        };
        capture(rig, spreadPhoto());
        EXPECT_TRUE(seen.errors.isEmpty()) << seen.errors.join("; ").toStdString();
        const QStringList files = rig.files("*.png");
        ASSERT_EQ(files.size(), 2);
        for (const QString& name : files) {
            SCOPED_TRACE(name.toStdString());
            const QImage saved = QImage(rig.savePath() + "/" + name).convertToFormat(QImage::Format_Grayscale8);
            ASSERT_FALSE(saved.isNull());
            qint64 black = 0, between = 0;
            for (int y = 0; y < saved.height(); ++y) {
                const uchar* row = saved.constScanLine(y);
                for (int x = 0; x < saved.width(); ++x) {
                    black += row[x] == 0;
                    between += row[x] != 0 && row[x] != 255;
                }
            }
            const double area = double(saved.width()) * saved.height();
            if (c.grey) {
                EXPECT_GT(between / area, 0.5) << "the page is grey";
            } else {
                EXPECT_EQ(between, 0) << "pure black and white";
                EXPECT_GT(black / area, 0.02) << "with the print in black";
            }
        }
        if (c.grey)
            EXPECT_EQ(notices, QStringList{CaptureProcessor::faintPrintNotice()});
        else
            EXPECT_TRUE(notices.isEmpty()) << notices.join("; ").toStdString();
    }
}
