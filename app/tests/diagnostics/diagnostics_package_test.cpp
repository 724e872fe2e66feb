#include "support/qt_test_env.h"

#include "services/diagnostics/DiagnosticsService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The archive as Python's zipfile reads it: entry name -> content.
QMap<QString, QByteArray> readZip(const QString& path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys,json,zipfile,base64\n"
                             "z=zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "print(json.dumps({i.filename:[base64.b64encode(z.read(i)).decode(),i.compress_type]"
                             " for i in z.infolist()}))"),
              path});
    py.waitForFinished(30000);
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QMap<QString, QByteArray> out;
    const QJsonObject o = QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonArray a = it.value().toArray();
        EXPECT_EQ(a.at(1).toInt(), 0) << "stored entries only";
        out.insert(it.key(), QByteArray::fromBase64(a.at(0).toString().toLatin1()));
    }
    return out;
}

const QByteArray kRedacted("[redacted credential-bearing log line]\n");

class PackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        logs = dir.filePath("log");
        crashes = dir.filePath("crashes");
        QDir().mkpath(logs);
        QDir().mkpath(crashes);
        destination = dir.filePath("out/diag.zip");
        QDir().mkpath(dir.filePath("out"));
    }
    QTemporaryDir dir;
    QString logs;
    QString crashes;
    QString destination;
};

} // namespace

TEST_F(PackageTest, RedactsCredentialLinesAndPacksTheRightFiles)
{
    struct Line {
        const char* text;
        bool redacted;
    };
    const Line lines[] = {
        {"10:00 [INF] login PASSWORD accepted\n", true},
        {"10:01 [INF] token = abc123\n", true},
        {"10:02 [INF] tokens are refreshed\n", false},
        {"10:03 [INF] PWD: hunter2\n", true},
        {"10:04 [INF] pwd changed folder\n", false},
        {"10:05 [INF] call the secretary\n", true},
        {"10:06 [INF] 用户密码已更新\n", true},
        {"10:07 [INF] passwd file read\n", true},
        {"10:08 [INF] Credentials loaded\n", true},
        {"10:09 [INF] token:xyz\n", true},
        {"10:10 [INF] camera opened 1920x1080\n", false},
    };
    QByteArray source;
    QByteArray expected;
    for (const Line& l : lines) {
        source += l.text;
        expected += l.redacted ? kRedacted : QByteArray(l.text);
    }
    writeFile(logs + "/2024-05-06.log", source + "last line secret"); // matching, no line feed
    writeFile(logs + "/OLD.LOG", "plain last line");                   // not matching, no line feed
    writeFile(logs + "/notes.txt", "password in a text file\n");
    writeFile(logs + "/.hidden.log", "x\n");
    writeFile(logs + "/sub/inner.log", "inner\n");
    writeFile(crashes + "/crash-1.txt", QByteArray("\x00\x01password\xff", 12));

    const QString summary = QStringLiteral("Diagnostic format: 4\n设备\n");
    ASSERT_EQ(DiagnosticsService::exportPackage(destination, summary, logs, crashes), QString());
    const QMap<QString, QByteArray> zip = readZip(destination);
    EXPECT_EQ(zip.keys(), QStringList({"crashes/crash-1.txt", "diagnostic-summary.txt", "logs/2024-05-06.log",
                                       "logs/OLD.LOG"}));
    EXPECT_EQ(zip.value("diagnostic-summary.txt"), summary.toUtf8());
    EXPECT_EQ(zip.value("logs/2024-05-06.log"), expected + kRedacted);
    EXPECT_EQ(zip.value("logs/OLD.LOG"), QByteArray("plain last line"));
    EXPECT_EQ(zip.value("crashes/crash-1.txt"), QByteArray("\x00\x01password\xff", 12));
}

TEST_F(PackageTest, EmptyOrMissingFoldersGiveOnlyTheSummary)
{
    ASSERT_EQ(DiagnosticsService::exportPackage(destination, "s", logs, crashes), QString());
    EXPECT_EQ(readZip(destination).keys(), QStringList({"diagnostic-summary.txt"}));
    ASSERT_EQ(DiagnosticsService::exportPackage(destination, "t", dir.filePath("none"), QString()), QString());
    EXPECT_EQ(readZip(destination).value("diagnostic-summary.txt"), QByteArray("t"));
}

TEST_F(PackageTest, FailingStepKeepsTheExistingDestination)
{
    writeFile(destination, "previous package");
    writeFile(logs + "/big.log", QByteArray(256 * 1024, 'a') + "\n");

    // A file-size limit makes every write past 64 KiB fail, as a full disk would.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    limited.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &limited);
    const QString error = DiagnosticsService::exportPackage(destination, "s", logs, crashes);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(error, "无法复制诊断日志");
    EXPECT_EQ(readFile(destination), QByteArray("previous package"));

    // A destination folder that does not exist.
    EXPECT_EQ(DiagnosticsService::exportPackage(dir.filePath("missing/x.zip"), "s", QString(), QString()),
              "无法写入目标文件");
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/x.zip")));
}
