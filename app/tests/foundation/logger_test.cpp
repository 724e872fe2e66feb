#include "support/message_capture.h"
#include "support/qt_test_env.h"

#include "utils/AppPaths.h"
#include "utils/Logger.h"
#include "utils/SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>
#include <vector>
#include <unistd.h>

namespace {

// Sends standard error into a file while alive.
class StderrCapture {
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        restore();
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

QString todaysLogFile() { return AppPaths::logPath() + "/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log"; }

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(AppPaths::logPath()).removeRecursively();
        m_previous = qInstallMessageHandler(&Logger::handler);
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_previous);
        Logger::setClock({});
    }
    QtMessageHandler m_previous = nullptr;
};

TEST_F(LoggerTest, LineFormatLevelsAndStandardError)
{
    StderrCapture err;
    const int line = __LINE__ + 1;
    qDebug().noquote() << "debug text";
    qInfo().noquote() << "info text";
    qWarning().noquote() << "warning text";
    qCritical().noquote() << "critical text";
    const QString errText = err.text();

    const QStringList lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), 4);
    const char* tags[] = {"DBG", "INF", "WRN", "CRT"};
    const char* texts[] = {"debug text", "info text", "warning text", "critical text"};
    for (int i = 0; i < 4; ++i) {
        const QRegularExpression pattern(QString(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[%1\] logger_test\.cpp:%2 %3$)")
                                             .arg(tags[i])
                                             .arg(line + i)
                                             .arg(texts[i]));
        EXPECT_TRUE(pattern.match(lines[i]).hasMatch()) << lines[i].toStdString();
    }
    EXPECT_EQ(errText, lines[2] + "\n" + lines[3] + "\n") << "warnings and worse, exactly as in the file";
}

TEST_F(LoggerTest, KnownMissingBookIconWarningsAreDropped)
{
    const auto missing = [](const QString& name) {
        return QString("Cannot open file ':/icons/%1', because: No such file or directory").arg(name);
    };
    struct Case {
        QtMsgType type;
        QString text;
        bool logged;
    };
    const Case cases[] = {
        {QtWarningMsg, missing("two_pages.svg"), false},
        {QtWarningMsg, missing("stock-gravity-south-east.svg"), false},
        {QtWarningMsg, missing("object-rotate-left.svg"), false},
        {QtWarningMsg, missing("two_page.svg"), true},
        {QtWarningMsg, missing("sub/two_pages.svg"), true},
        {QtWarningMsg, missing("TWO_PAGES.svg"), true},
        {QtWarningMsg, missing("two_pages.svg") + ".", true},
        {QtInfoMsg, missing("two_pages.svg"), true},
        {QtCriticalMsg, missing("two_pages.svg"), true},
    };
    for (const Case& c : cases) {
        QDir(AppPaths::logPath()).removeRecursively();
        StderrCapture err;
        Logger::handler(c.type, QMessageLogContext("x.cpp", 3, "f", "default"), c.text);
        const QString errText = err.text();
        const QStringList lines = readLines(todaysLogFile());
        EXPECT_EQ(lines.size(), c.logged ? 1 : 0) << c.text.toStdString();
        const bool toStderr = c.type != QtInfoMsg && c.logged;
        EXPECT_EQ(!errText.isEmpty(), toStderr) << c.text.toStdString();
    }
}

TEST_F(LoggerTest, MissingContextAndPercentSigns)
{
    Logger::handler(QtInfoMsg, QMessageLogContext(), "no context %1 and %5 stay");
    Logger::handler(QtInfoMsg, QMessageLogContext("/deep/folder/source.cpp", 77, nullptr, nullptr), "100% %2%3");
    const QStringList lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(" [INF] ?:0 no context %1 and %5 stay")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" [INF] source.cpp:77 100% %2%3")) << lines[1].toStdString();
}

TEST_F(LoggerTest, OneFilePerDayAndTheFolderComesBack)
{
    QDateTime clock(QDate(2026, 3, 31), QTime(23, 59, 59, 998));
    Logger::setClock([&clock]() { return clock; });
    qInfo("late");
    clock = QDateTime(QDate(2026, 4, 1), QTime(0, 0, 0, 5));
    qInfo("early");
    const QStringList day1 = readLines(AppPaths::logPath() + "/2026-03-31.log");
    const QStringList day2 = readLines(AppPaths::logPath() + "/2026-04-01.log");
    ASSERT_EQ(day1.size(), 1);
    ASSERT_EQ(day2.size(), 1);
    EXPECT_TRUE(day1[0].startsWith("2026-03-31 23:59:59.998 [INF]"));
    EXPECT_TRUE(day2[0].startsWith("2026-04-01 00:00:00.005 [INF]"));

    ASSERT_TRUE(QDir(AppPaths::logPath()).removeRecursively());
    qInfo("after removal");
    const QStringList again = readLines(AppPaths::logPath() + "/2026-04-01.log");
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(again[0].endsWith("after removal"));

    // Appends across runs: a second message lands in the same file.
    qInfo("second");
    EXPECT_EQ(readLines(AppPaths::logPath() + "/2026-04-01.log").size(), 2);
}

TEST_F(LoggerTest, LinesFromManyThreadsNeverInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kMessages = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t]() {
            for (int i = 0; i < kMessages; ++i)
                qInfo().noquote() << QString("thread %1 message %2 %3").arg(t).arg(i).arg(QString(200, QChar('x')));
        });
    for (std::thread& thread : threads)
        thread.join();
    const QStringList lines = readLines(todaysLogFile());
    ASSERT_EQ(lines.size(), kThreads * kMessages);
    const QRegularExpression whole(R"(^\S+ \S+ \[INF\] logger_test\.cpp:\d+ thread \d message \d+ x{200}$)");
    for (const QString& line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

TEST(SystemInfo, RuntimeEnvironmentBlock)
{
    testsupport::MessageCapture capture;
    SystemInfo::logRuntimeEnvironment();
    const QStringList texts = capture.texts();
    ASSERT_EQ(texts.size(), 9);
    for (const auto& m : capture.messages())
        EXPECT_EQ(m.type, QtInfoMsg);
    EXPECT_EQ(texts[0], "=== Runtime environment ===");
    EXPECT_EQ(texts[1], "App: Leafwright 2.0.0");
    EXPECT_EQ(texts[2], "OS: Linux | " + SystemInfo::operatingSystemName() + " " + QSysInfo::productVersion());
    EXPECT_EQ(SystemInfo::operatingSystemName(), QSysInfo::prettyProductName());
    EXPECT_EQ(texts[3], "Kernel: " + QSysInfo::kernelType() + " " + QSysInfo::kernelVersion());
    EXPECT_EQ(texts[4], "Arch: " + QSysInfo::currentCpuArchitecture() + " (build: " + QSysInfo::buildCpuArchitecture() + ")");
    EXPECT_EQ(texts[5], QString("Qt: %1 | QPA: %2").arg(QT_VERSION_STR, QGuiApplication::platformName()));
    EXPECT_EQ(texts[6], "Data: " + AppPaths::rootPath());
    EXPECT_EQ(texts[7], "Log: " + AppPaths::logPath());
    EXPECT_EQ(texts[8], QString(27, '='));
}

} // namespace
