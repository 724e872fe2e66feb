#include "support/qt_test_env.h"
#include "support/tool_run.h"
#include "utils/ZipCreator.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct EntryInfo {
    QString name;
    quint32 crc;
    quint64 size;
    quint16 method;
};

QList<EntryInfo> listArchive(const QString& path)
{
    QList<EntryInfo> entries;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive)
        return entries;
    const zip_int64_t n = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st);
        entries.append({QString::fromUtf8(st.name), st.crc, st.size, st.comp_method});
    }
    zip_discard(archive);
    return entries;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint16 le16(const QByteArray& b, int at)
{
    return static_cast<quint16>(static_cast<uchar>(b[at]) | (static_cast<uchar>(b[at + 1]) << 8));
}

} // namespace

TEST(ZipCreator, PacksAFolderStoredWithRelativeNamesAndCrc)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("package");
    writeFile(src + "/a.txt", "123456789");
    writeFile(src + "/sub/b.txt", QByteArray(3 * 1024 * 1024 + 17, 'x')); // crosses the 1 MiB blocks
    writeFile(src + "/_rels/.rels", "<Relationships/>");
    writeFile(src + "/[Content_Types].xml", "<Types/>");
    writeFile(src + "/empty.bin", "");
    writeFile(src + QString::fromUtf8("/页面.txt"), "page");
    QDir().mkpath(src + "/only-folder/deeper");

    const QString zipPath = dir.filePath("out.zip");
    ASSERT_TRUE(ZipCreator::createFromDirectory(zipPath, src + "/"));

    QMap<QString, EntryInfo> byName;
    for (const EntryInfo& e : listArchive(zipPath))
        byName.insert(e.name, e);
    EXPECT_EQ(byName.keys(), (QStringList{"[Content_Types].xml", "_rels/.rels", "a.txt", "empty.bin", "sub/b.txt",
                                          QString::fromUtf8("页面.txt")}));
    EXPECT_EQ(byName["a.txt"].crc, 0xCBF43926u);
    EXPECT_EQ(byName["empty.bin"].crc, 0u);
    EXPECT_EQ(byName["empty.bin"].size, 0u);
    EXPECT_EQ(byName["sub/b.txt"].size, 3u * 1024 * 1024 + 17);
    for (const EntryInfo& e : byName)
        EXPECT_EQ(e.method, ZIP_CM_STORE) << e.name.toStdString();

    // Every local header: stored, the fixed time 1980-01-01 00:00 (a date of
    // 0 would be month 0, day 0); the non-ASCII name is flagged UTF-8.
    const QByteArray bytes = fileBytes(zipPath);
    int at = 0;
    int headers = 0;
    while ((at = bytes.indexOf(QByteArray("PK\x03\x04", 4), at)) >= 0) {
        EXPECT_EQ(le16(bytes, at + 8), 0);
        EXPECT_EQ(le16(bytes, at + 10), 0);
        EXPECT_EQ(le16(bytes, at + 12), 0x21);
        const QByteArray name = bytes.mid(at + 30, le16(bytes, at + 26));
        if (name == QString::fromUtf8("页面.txt").toUtf8()) {
            EXPECT_TRUE(le16(bytes, at + 6) & 0x0800);
        }
        ++headers;
        at += 4;
    }
    EXPECT_GE(headers, 6);

    const auto check = testsupport::runTool("unzip", {"-t", zipPath});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    // A listing shows a real date, the same in the central directory.
    const auto listing = testsupport::runTool("unzip", {"-l", zipPath});
    EXPECT_TRUE(listing.out.contains("1980-01-01")) << listing.out.toStdString();
    EXPECT_FALSE(listing.out.contains("1980-00-00")) << listing.out.toStdString();

    // Same files, same order: the same bytes.
    const QString again = dir.filePath("again.zip");
    QStringList files;
    for (const QString& name : byName.keys())
        files << src + "/" + name;
    ASSERT_TRUE(ZipCreator::createFromFiles(zipPath, files, src));
    ASSERT_TRUE(ZipCreator::createFromFiles(again, files, src));
    EXPECT_EQ(fileBytes(zipPath), fileBytes(again));
}

TEST(ZipCreator, NamesOutsideTheBaseKeepTheFileName)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("base/in.txt"), "in");
    writeFile(dir.filePath("elsewhere/out.txt"), "out");
    EXPECT_EQ(ZipCreator::entryName(dir.filePath("base/in.txt"), dir.filePath("base")), QByteArray("in.txt"));
    EXPECT_EQ(ZipCreator::entryName(dir.filePath("elsewhere/out.txt"), dir.filePath("base")), QByteArray("out.txt"));
    EXPECT_EQ(ZipCreator::entryName("C:\\docs\\x\\y.xml", "C:\\docs"), QByteArray("x/y.xml"));
    const QString zipPath = dir.filePath("mixed.zip");
    ASSERT_TRUE(ZipCreator::createFromFiles(zipPath, {dir.filePath("base/in.txt"), dir.filePath("elsewhere/out.txt")},
                                            dir.filePath("base")));
    const QList<EntryInfo> entries = listArchive(zipPath);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].name, "in.txt");
    EXPECT_EQ(entries[1].name, "out.txt");
}

TEST(ZipCreator, RefusalsCreateNothingAndKeepAnExistingArchive)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("empty/sub"));
    const QString zipPath = dir.filePath("refused.zip");
    EXPECT_FALSE(ZipCreator::createFromDirectory(zipPath, dir.filePath("empty")));
    EXPECT_FALSE(QFileInfo::exists(zipPath));
    EXPECT_FALSE(ZipCreator::createFromFiles(zipPath, {}, QString()));
    EXPECT_FALSE(QFileInfo::exists(zipPath));

    writeFile(dir.filePath("one.txt"), "1");
    const QStringList tooMany(65536, dir.filePath("one.txt"));
    EXPECT_FALSE(ZipCreator::createFromFiles(zipPath, tooMany, dir.path()));
    EXPECT_FALSE(QFileInfo::exists(zipPath));
    EXPECT_FALSE(ZipCreator::createFromFiles(zipPath, {dir.filePath("missing.txt")}, dir.path()));
    EXPECT_FALSE(QFileInfo::exists(zipPath));

    // A file whose content differs from the size seen when it was added (the
    // kernel reports 0 bytes for it, then delivers text) fails the archive and
    // leaves the old one as it was.
    writeFile(zipPath, "previous archive");
    const QByteArray before = fileBytes(zipPath);
    EXPECT_FALSE(ZipCreator::createFromFiles(zipPath, {dir.filePath("one.txt"), "/proc/self/status"}, QString()));
    EXPECT_EQ(fileBytes(zipPath), before);
    QDir folder(dir.path());
    const QStringList leftovers = folder.entryList({"refused.zip.*"}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(',').toStdString();
}
