#include "support/message_capture.h"
#include "support/qt_test_env.h"

#include "services/update/TarCreator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace Varnel;

namespace {

class Archive : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& rel) const { return dir.path() + "/" + rel; }

    void file(const QString& rel, const QByteArray& content, int mode = 0644)
    {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ::chmod(QFile::encodeName(path(rel)).constData(), mode);
    }
    void link(const QString& rel, const QString& target)
    {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(rel)).constData()), 0);
    }
    // Writes the list and the archive; returns the archive's bytes.
    QByteArray create(const QStringList& entries, const QString& bundleName = "B", bool* ok = nullptr)
    {
        QFile list(path("list.txt"));
        EXPECT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(entries.join("\n").toUtf8() + "\n");
        list.close();
        const bool result = TarCreator::create(path("out.tar"), path("list.txt"), dir.path(), bundleName);
        if (ok)
            *ok = result;
        QFile out(path("out.tar"));
        EXPECT_TRUE(out.open(QIODevice::ReadOnly));
        return out.readAll();
    }
    static QByteArray field(const QByteArray& a, int block, int offset, int width)
    {
        return a.mid(block * 512 + offset, width);
    }

    QTemporaryDir dir;
};

TEST_F(Archive, HeaderChecksumsOfTheFourKinds)
{
    file("a", "");
    QByteArray a = create({"a"}, "a");
    EXPECT_EQ(field(a, 0, 148, 8), QByteArray("006070\0 ", 8));
    EXPECT_EQ(field(a, 0, 100, 8), QByteArray("0000644\0", 8));
    EXPECT_EQ(field(a, 0, 136, 12), QByteArray("07033241600\0", 12));
    EXPECT_EQ(field(a, 0, 257, 8), QByteArray("ustar  \0", 8));
    EXPECT_EQ(a.size(), 10240) << "an empty file has no content block";

    file("a", "abc");
    a = create({"a"}, "a");
    EXPECT_EQ(field(a, 0, 148, 8), QByteArray("006073\0 ", 8));

    QFile::remove(path("a"));
    link("a", "b");
    a = create({"a"}, "a");
    EXPECT_EQ(field(a, 0, 156, 1), "2");
    EXPECT_EQ(field(a, 0, 157, 2), QByteArray("b\0", 2));
    EXPECT_EQ(field(a, 0, 100, 8), QByteArray("0000755\0", 8));
    EXPECT_EQ(field(a, 0, 124, 12), QByteArray("00000000000\0", 12));
    EXPECT_EQ(field(a, 0, 148, 8), QByteArray("006237\0 ", 8));

    const QString name101(101, 'n');
    file(name101, "x");
    a = create({name101}, name101);
    EXPECT_EQ(field(a, 0, 0, 14), QByteArray("././@LongLink\0", 14));
    EXPECT_EQ(field(a, 0, 156, 1), "L");
    EXPECT_EQ(field(a, 0, 124, 12), QByteArray("00000000146\0", 12));
    EXPECT_EQ(field(a, 0, 148, 8), QByteArray("007774\0 ", 8));
    EXPECT_EQ(field(a, 1, 0, 102), name101.toLatin1() + QByteArray(1, '\0'));
    EXPECT_EQ(field(a, 1, 102, 410), QByteArray(410, '\0'));
    EXPECT_EQ(field(a, 2, 0, 101), name101.left(100).toLatin1() + QByteArray(1, '0')) << "cut name, then mode";
}

TEST_F(Archive, SizesAndPadding)
{
    file("B/three", "abc");
    bool ok = false;
    QByteArray a = create({"B/three"}, "B", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(a.size(), 10240);
    EXPECT_EQ(field(a, 1, 0, 512), QByteArray("abc") + QByteArray(509, '\0'));
    EXPECT_EQ(a.mid(1024), QByteArray(10240 - 1024, '\0'));

    // Blank lines only: nothing but the end of archive.
    QFile list(path("blank.txt"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("\n  \r\n\n");
    list.close();
    testsupport::MessageCapture capture;
    ASSERT_TRUE(TarCreator::create(path("out2.tar"), path("blank.txt"), dir.path(), "B"));
    QFile out(path("out2.tar"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray(10240, '\0'));
    EXPECT_FALSE(capture.texts().join("\n").contains("Path remap"));

    file("B/block", QByteArray(512, 'k'));
    a = create({"B/block", "B/three"}, "B");
    EXPECT_EQ(field(a, 1, 0, 512), QByteArray(512, 'k'));
    EXPECT_EQ(field(a, 2, 0, 7), "B/three") << "no padding after exactly one block";
}

TEST_F(Archive, NameLengthsAndModes)
{
    const QString n100 = "B/" + QString(98, 'c');
    const QString n511 = "B/" + QString(200, 'd') + "/" + QString(200, 'e') + "/" + QString(107, 'f');
    ASSERT_EQ(n511.size(), 511);
    file(n100, "x", 0700);
    file(n511, "y", 0664);
    const QByteArray a = create({n100, n511});
    EXPECT_EQ(field(a, 0, 0, 100), n100.toLatin1()) << "a full name field without a terminator";
    EXPECT_EQ(field(a, 0, 100, 8), QByteArray("0000755\0", 8));
    EXPECT_EQ(field(a, 2, 156, 1), "L");
    EXPECT_EQ(field(a, 2, 124, 12), QByteArray("00000001000\0", 12));
    EXPECT_EQ(field(a, 3, 0, 512), n511.toLatin1() + QByteArray(1, '\0')) << "exactly one block of name";
    EXPECT_EQ(field(a, 4, 0, 100), n511.left(100).toLatin1());
    EXPECT_EQ(field(a, 4, 100, 8), QByteArray("0000644\0", 8));
    EXPECT_EQ(field(a, 5, 0, 1), "y");
}

TEST_F(Archive, MissingAndFolderEntriesAreSkipped)
{
    file("B/ok", "fine");
    QDir().mkpath(path("B/folder"));
    testsupport::MessageCapture capture;
    bool ok = false;
    file("secret", "not part of the application");
    const QByteArray a = create({"B/ok", "B/folder", "B/gone", "B/../secret"}, "B", &ok);
    EXPECT_TRUE(ok);
    const QString log = capture.texts().join("\n");
    EXPECT_TRUE(log.contains("Cannot read: " + path("B/folder"))) << log.toStdString();
    EXPECT_TRUE(log.contains("Missing: " + path("B/gone"))) << log.toStdString();
    EXPECT_TRUE(log.contains("Refused path: B/../secret")) << log.toStdString();
    EXPECT_TRUE(log.contains("Skipped 3 missing files")) << log.toStdString();
    EXPECT_TRUE(log.contains("entries: 1")) << log.toStdString();
    EXPECT_EQ(a.size(), 10240);
    EXPECT_FALSE(a.contains("not part of the application"));

    EXPECT_FALSE(TarCreator::create(path("x.tar"), path("no-list.txt"), dir.path(), "B"));
    EXPECT_FALSE(QFile::exists(path("x.tar")));
    EXPECT_FALSE(TarCreator::create(path("no-folder/x.tar"), path("list.txt"), dir.path(), "B"));
}

// The archive must be readable by GNU tar, long names and long link texts
// included, and a renamed installation must give the server's bytes.
TEST_F(Archive, GnuTarRebuildsTheTreeAndRenamedBundlesGiveTheSameBytes)
{
    const QString longName = QString(150, 'l') + ".dat";
    const QString longTarget = QString(140, 't') + ".so";
    QStringList entries;
    auto add = [&](const QString& rel) { entries << "Leafwright.app/" + rel; };
    file("Leafwright.app/bin/Leafwright", "#!/bin/sh\necho hi\n", 0755);
    add("bin/Leafwright");
    file("Leafwright.app/share/" + longName, QByteArray(1500, 'q'));
    add("share/" + longName);
    file("Leafwright.app/lib/" + longTarget, "library");
    add("lib/" + longTarget);
    link("Leafwright.app/lib/libshort.so", longTarget);
    add("lib/libshort.so");
    link("Leafwright.app/lib/Current", "A");
    add("lib/Current");
    link("Leafwright.app/lib/outside", "/usr/share/../share/doc");
    add("lib/outside");
    const QByteArray original = create(entries, "Leafwright.app");

    QDir().mkpath(path("x"));
    QProcess tar;
    tar.start("tar", {"-xf", path("out.tar"), "-C", path("x")});
    ASSERT_TRUE(tar.waitForFinished(30000));
    ASSERT_EQ(tar.exitCode(), 0) << tar.readAllStandardError().toStdString();
    const QString x = path("x/Leafwright.app/");
    EXPECT_TRUE(QFileInfo(x + "bin/Leafwright").isExecutable());
    QFile longFile(x + "share/" + longName);
    ASSERT_TRUE(longFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(longFile.readAll(), QByteArray(1500, 'q'));
    EXPECT_EQ(QFile::symLinkTarget(x + "lib/libshort.so"), QDir::cleanPath(x + "lib/" + longTarget))
        << "a long link text lands on the link, not as the next entry's name";
    EXPECT_TRUE(QFileInfo(x + "lib/" + longTarget).isFile());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(x + "lib/Current").constData(), &st), 0);
    char buf[64] = {};
    ASSERT_EQ(::readlink(QFile::encodeName(x + "lib/Current").constData(), buf, sizeof buf - 1), 1);
    EXPECT_STREQ(buf, "A");
    char abs[64] = {};
    ASSERT_GT(::readlink(QFile::encodeName(x + "lib/outside").constData(), abs, sizeof abs - 1), 0);
    EXPECT_STREQ(abs, "/usr/share/doc");

    // The user renamed the installed folder: same list, same bytes.
    ASSERT_TRUE(QDir(dir.path()).rename("Leafwright.app", "MyCopy.app"));
    testsupport::MessageCapture capture;
    EXPECT_EQ(create(entries, "MyCopy.app"), original);
    EXPECT_TRUE(capture.texts().join("\n").contains("Path remap: Leafwright.app -> MyCopy.app"));
}

} // namespace
