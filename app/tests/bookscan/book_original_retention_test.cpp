/*
 * Checks when BookOriginalRetention may delete a captured original, using real files in a
 * temporary folder. An entry is registered by trackGenerated, becomes deletable through saved or
 * once its cached items have all been exported, and is removed by the next cleanup that does not
 * spare it. Entries are keyed by canonical path, so the helper returns paths in that form.
 */
#include <gtest/gtest.h>

#include "utils/BookOriginalRetention.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

struct Originals {
    // Declared before dir, whose initialiser uses the path of this folder.
    QTemporaryDir root;
    QDir dir{root.path() + "/Originals"};
    Originals() { QDir(root.path()).mkdir("Originals"); }
    QString write(const QString& name, const QByteArray& bytes = "png bytes")
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        // Resolves symbolic links, which a system's temporary folder may contain; otherwise the
        // path would not match the keys in entries.
        return QFileInfo(f.fileName()).canonicalFilePath();
    }
    QString fresh() { return write(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png"); }
};

} // namespace

TEST(BookOriginalRetention, SavedOriginalIsDeletedWithItsRecordsAndKnownArtifacts)
{
    Originals o;
    BookOriginalRetention r;
    const QString path = o.fresh();
    QFile(path + ".bookscan.json").open(QIODevice::WriteOnly);
    QDir().mkdir(path + ".bookscan-artifacts");
    QFile(path + ".bookscan-artifacts/page-1-grid.yml").open(QIODevice::WriteOnly);
    r.trackGenerated(path);
    ASSERT_TRUE(r.entries.contains(path));
    r.cleanup(QString());
    EXPECT_TRUE(QFile::exists(path)) << "state 0 is never deleted";
    r.saved(path);
    r.cleanup(path);
    EXPECT_TRUE(QFile::exists(path)) << "the given original is spared";
    r.cleanup(QString());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + ".bookscan.json"));
    EXPECT_FALSE(QFileInfo::exists(path + ".bookscan-artifacts"));
    EXPECT_TRUE(r.entries.isEmpty());
}

TEST(BookOriginalRetention, NeverDeletesWhatItDidNotRegisterOrWhatChanged)
{
    Originals o;
    BookOriginalRetention r;
    // Three candidates that must not be registered: a name that is no UUID, a file outside the
    // folder, and a link inside the folder whose target lies outside.
    r.trackGenerated(o.write("not-a-uuid.png"));
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png");
    QFile(outside).open(QIODevice::WriteOnly);
    r.trackGenerated(outside);
    const QString link = o.dir.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".png");
    QFile::link(outside, link);
    r.trackGenerated(link);
    EXPECT_TRUE(r.entries.isEmpty());

    const QString changed = o.fresh();
    r.trackGenerated(changed);
    r.saved(changed);
    // Same name, but 11 bytes where there were 9. The entry no longer describes this file, so it
    // is dropped and the file stays.
    o.write(QFileInfo(changed).fileName(), "other bytes");
    r.cleanup(QString());
    EXPECT_TRUE(QFile::exists(changed));
    EXPECT_TRUE(r.entries.isEmpty());

    // A record that is a symbolic link is not followed.
    const QString original = o.fresh();
    QFile victim(elsewhere.filePath("victim.json"));
    victim.open(QIODevice::WriteOnly);
    victim.close();
    QFile::link(victim.fileName(), original + ".bookscan.json");
    r.trackGenerated(original);
    r.saved(original);
    r.cleanup(QString());
    EXPECT_FALSE(QFile::exists(original));
    EXPECT_TRUE(QFile::exists(victim.fileName()));
}

TEST(BookOriginalRetention, CacheExportMovesEntriesToSavedOnlyWhenAllItemsLeft)
{
    Originals o;
    BookOriginalRetention r;
    const QString a = o.fresh();
    r.trackGenerated(a);
    // An empty item list does not count as cached, so the state stays 0.
    r.cached(a, {});
    EXPECT_EQ(r.entries[a].state, 0);
    r.cached(a, {"x", "y"});
    auto snapshot = r.cacheSnapshot();
    r.cacheSaved(snapshot, {"x"});
    EXPECT_EQ(r.entries[a].state, 1);
    EXPECT_EQ(r.entries[a].cacheItems, QList<QString>{"y"});
    snapshot = r.cacheSnapshot();
    r.cached(a, {"z"}); // re-cached after the snapshot
    // The old snapshot held y, but the entry now holds z. Exporting y must not release an original
    // that z still needs.
    r.cacheSaved(snapshot, {"y"});
    EXPECT_EQ(r.entries[a].state, 1);
    r.cacheSaved(r.cacheSnapshot(), {"z"});
    EXPECT_EQ(r.entries[a].state, 2);
    EXPECT_EQ(BookOriginalRetention::normalized(o.dir.filePath("../Originals/" + QFileInfo(a).fileName())), a);
}
