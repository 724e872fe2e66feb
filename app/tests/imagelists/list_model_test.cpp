#include "support/qt_test_env.h"

#include "fixtures.h"
#include "utils/AppPaths.h"
#include "viewmodels/shared/ImageListViewModel.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using testsupport::SignalLog;

namespace {

QImage photo(int w = 400, int h = 300, int seed = 3)
{
    return testsupport::deskScene(seed, w, h);
}

void fill(ImageListViewModel& model, int n)
{
    for (int i = 0; i < n; ++i)
        model.addImage(photo(80, 60, i));
}

void watchAll(SignalLog& log, ImageListViewModel& m)
{
    log.watch(&m, &ImageListViewModel::countChanged, "count");
    log.watch(&m, &ImageListViewModel::currentIndexChanged, "current");
    log.watch(&m, &ImageListViewModel::selectionChanged, "selection");
    log.watch(&m, &ImageListViewModel::imageAdded, "added");
    log.watch(&m, &ImageListViewModel::imageRemoved, "removed");
    log.watch(&m, &ImageListViewModel::imageUpdated, "updated");
    log.watch(&m, &ImageListViewModel::imagesCleared, "cleared");
    log.watch(&m, &ImageListViewModel::imagesReloaded, "reloaded");
}

} // namespace

TEST(ImageListModel, CurrentIndexAfterRemoval)
{
    struct Case {
        int current;
        int removed;
        int expectedCurrent;
        bool signal;
    };
    const Case cases[] = {{2, 2, 2, true}, {4, 4, 3, true}, {3, 0, 2, true}, {1, 4, 1, false}};
    for (const Case& c : cases) {
        ImageListViewModel model;
        fill(model, 5);
        model.setCurrentIndex(c.current);
        model.setSelectedIndices({c.removed, 0});
        SignalLog log;
        watchAll(log, model);
        model.removeAt(c.removed);
        EXPECT_EQ(model.currentIndex(), c.expectedCurrent) << c.removed;
        const QString removed = QStringLiteral("removed(%1)").arg(c.removed);
        const QStringList expected = c.signal ? QStringList{"current", removed, "count", "selection"}
                                              : QStringList{removed, "count", "selection"};
        EXPECT_EQ(log.entries, expected) << c.removed;
        // The selection follows the rows that stayed.
        const QList<int> kept = c.removed == 0 ? QList<int>{} : QList<int>{0};
        EXPECT_EQ(model.selectedIndices(), kept);
    }
    ImageListViewModel model;
    fill(model, 2);
    SignalLog log;
    watchAll(log, model);
    model.removeAt(2);
    model.removeAt(-1);
    EXPECT_TRUE(log.entries.isEmpty());
}

TEST(ImageListModel, SelectionFiltersRepeatsAndKeepsOrder)
{
    ImageListViewModel model;
    fill(model, 5);
    SignalLog log;
    watchAll(log, model);
    model.setSelectedIndices({3, 1, 3, 9, -1});
    EXPECT_EQ(model.selectedIndices(), (QList<int>{3, 1}));
    EXPECT_TRUE(model.imageAt(3).selected && model.imageAt(1).selected && !model.imageAt(0).selected);
    model.setSelectedIndices({3, 1, 3, 9, -1});
    EXPECT_EQ(log.entries, QStringList{"selection"});
    model.setSelectedIndices({1, 3});
    EXPECT_EQ(log.entries.size(), 2);
    model.toggleSelection(1);
    EXPECT_EQ(model.selectedIndices(), QList<int>{3});
    model.toggleSelection(0);
    EXPECT_EQ(model.selectedIndices(), (QList<int>{3, 0}));
    model.removeSelected();
    EXPECT_EQ(model.count(), 3);
    EXPECT_TRUE(model.selectedIndices().isEmpty());
}

TEST(ImageListModel, MoveMapsSelectionAndCurrent)
{
    ImageListViewModel model;
    fill(model, 5);
    const QString movedId = model.imageAt(0).id;
    model.setSelectedIndices({1, 3});
    model.setCurrentIndex(3);
    SignalLog log;
    watchAll(log, model);
    model.moveImage(0, 3);
    EXPECT_EQ(model.selectedIndices(), (QList<int>{0, 2}));
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_EQ(model.imageAt(3).id, movedId);
    EXPECT_EQ(log.entries, (QStringList{"reloaded", "current", "selection"}));
    log.clear();
    model.moveImage(3, 0);
    EXPECT_EQ(model.imageAt(0).id, movedId);
    EXPECT_EQ(model.selectedIndices(), (QList<int>{1, 3}));
    EXPECT_EQ(model.currentIndex(), 3);
    model.moveImage(2, 2);
    model.moveImage(0, 5);
    EXPECT_EQ(log.entries.size(), 3);
}

TEST(ImageListModel, AddInsertFinishAndClear)
{
    ImageListViewModel model;
    SignalLog log;
    watchAll(log, model);
    const QString path = QDir::tempPath() + "/x.jpg";
    EXPECT_EQ(model.addImage(photo(4000, 3000), path), 0);
    EXPECT_EQ(log.entries, (QStringList{"added(0)", "count", "current"}));
    EXPECT_EQ(model.imageAt(0).thumbnail.size(), QSize(150, 112));
    // The thumbnail cache file is named by the MD5 of the path as given.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Md5).toHex());
    EXPECT_EQ(model.imageAt(0).thumbnailPath, QDir::cleanPath(AppPaths::thumbnailCachePath() + "/" + md5 + ".jpg"));
    EXPECT_EQ(QImage(model.imageAt(0).thumbnailPath).size(), QSize(150, 112));
    EXPECT_NE(ImageListViewModel::thumbnailCacheFor(path), ImageListViewModel::thumbnailCacheFor(path + "/"));

    model.addImage(photo(100, 50));
    EXPECT_EQ(model.imageAt(1).thumbnail.size(), QSize(150, 75));
    model.setCurrentIndex(1);
    log.clear();
    model.insertImage(-3, photo());
    EXPECT_EQ(model.currentIndex(), 2);
    EXPECT_EQ(log.entries, (QStringList{"added(0)", "count"}));
    model.insertImage(5, photo());
    EXPECT_EQ(model.count(), 4);
    EXPECT_TRUE(model.imageAt(3).filePath.isEmpty());

    const int placeholder = model.addLoadingPlaceholder(photo(320, 240));
    const QImage raw = model.imageAt(placeholder).thumbnail;
    EXPECT_TRUE(model.imageAt(placeholder).loading);
    log.clear();
    model.finishLoadingItem(7, photo());
    EXPECT_TRUE(log.entries.isEmpty());
    model.finishLoadingItem(placeholder, QImage(), "/tmp/none.jpg");
    EXPECT_FALSE(model.imageAt(placeholder).loading);
    EXPECT_EQ(model.imageAt(placeholder).filePath, "/tmp/none.jpg");
    EXPECT_EQ(model.imageAt(placeholder).thumbnail.cacheKey(), raw.cacheKey());
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("updated(%1)").arg(placeholder)});

    log.clear();
    model.clear();
    EXPECT_EQ(log.entries, (QStringList{"cleared", "count", "current", "selection"}));
    log.clear();
    model.clear();
    EXPECT_TRUE(log.entries.isEmpty());
    ImageListViewModel empty;
    empty.insertImage(0, photo());
    EXPECT_EQ(empty.currentIndex(), -1);
}

TEST(ImageListModel, FolderListingAndReload)
{
    QTemporaryDir dir;
    const QDateTime base = QDateTime::currentDateTime().addDays(-2);
    testsupport::writePhoto(dir.filePath("A.JPG"), 64, 48, 1, base.addSecs(60));
    testsupport::writeBytes(dir.filePath("b.Pdf"), "%PDF-1.4\n", base);
    testsupport::writeBytes(dir.filePath("c.heic"), "heic", base);
    testsupport::writeBytes(dir.filePath(".hidden.jpg"), "x", base);
    QDir(dir.path()).mkdir("d.jpg");
    const QList<ImageListViewModel::FileEntry> entries = ImageListViewModel::scanDirectoryEntries(dir.path());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(QFileInfo(entries[0].filePath).fileName(), "b.Pdf");
    EXPECT_EQ(QFileInfo(entries[1].filePath).fileName(), "A.JPG");
    EXPECT_EQ(entries[1].thumbnailPath, ImageListViewModel::thumbnailCacheFor(entries[1].filePath));
    EXPECT_TRUE(ImageListViewModel::scanDirectoryEntries(dir.filePath("missing")).isEmpty());

    ImageListViewModel model;
    model.addImage(photo());
    model.setSelectedIndices({0});
    SignalLog log;
    watchAll(log, model);
    model.loadFromDirectory(dir.path());
    EXPECT_EQ(log.entries, (QStringList{"reloaded", "count", "current", "selection"}));
    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(model.currentIndex(), 1);
    EXPECT_TRUE(model.selectedIndices().isEmpty());
    EXPECT_TRUE(model.imageAt(1).thumbnail.isNull());
    EXPECT_EQ(model.imageAt(1).timestamp, QFileInfo(dir.filePath("A.JPG")).lastModified());
    EXPECT_EQ(model.fileList().size(), 2);

    // The eager form makes the thumbnails at once and writes their cache files.
    QDir().mkpath(AppPaths::thumbnailCachePath());
    ImageListViewModel eager;
    eager.loadFileList(entries);
    EXPECT_EQ(eager.imageAt(1).thumbnail.size(), QSize(200, 150));
    EXPECT_TRUE(QFileInfo::exists(entries[1].thumbnailPath));
    EXPECT_TRUE(eager.imageAt(0).thumbnail.isNull());
}
