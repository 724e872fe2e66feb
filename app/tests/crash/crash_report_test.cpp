/*
 * Starts a separate program that crashes on purpose and checks the report it leaves behind, since
 * a crash in the test process would end the test run. The child gets an environment that points
 * into a temporary folder, and the fixture builds its lookup paths from the same folder. The
 * child's pid and the way it ended are then matched against the report's file name and text.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace {

// If signal is still 0 and exitCode still -1, no ending was recorded, as when the child could not
// be started.
struct ChildRun {
    pid_t pid = -1;
    int signal = 0; // the signal that ended the child, 0 if it exited
    int exitCode = -1;
};

// Runs the crash child with HOME and XDG_DATA_HOME pointing into a temporary
// folder; stderr goes to a file for the fatal-message case.
ChildRun runChild(const char* mode, const QString& home, const QString& dataHome, const QString& errFile)
{
    QList<QByteArray> env;
    // The old entries are dropped rather than followed by new ones, because a lookup usually stops
    // at the first match. XDG_DOCUMENTS_DIR gets no replacement, so the caller's value does not
    // reach the child.
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("HOME=") && !entry.startsWith("XDG_DATA_HOME=") && !entry.startsWith("XDG_DOCUMENTS_DIR="))
            env.append(entry);
    }
    env.append("HOME=" + home.toUtf8());
    env.append("XDG_DATA_HOME=" + dataHome.toUtf8());
    std::vector<char*> envp;
    // These pointers lead into the byte arrays of env, so env must stay unchanged until the child
    // has been spawned.
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray err = errFile.toUtf8();
    // The file is opened in the child only, so the test's own standard error is untouched. O_TRUNC
    // drops the text of an earlier run.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char path[] = CRASH_CHILD_PATH;
    // argv takes writable strings, hence a copy with its closing zero: "segv" becomes five
    // characters.
    std::vector<char> modeArg(mode, mode + std::strlen(mode) + 1);
    char* argv[] = {path, modeArg.data(), nullptr};
    ChildRun run;
    if (posix_spawn(&run.pid, path, &actions, nullptr, argv, envp.data()) != 0)
        return run;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // Waits for the child to end, so its report is complete before a test reads it, and leaves no
    // zombie.
    waitpid(run.pid, &status, 0);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

// A file that cannot be opened reads as empty text, so it shows up as a failed comparison.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each test gets a fresh fixture and so an empty home, deleted with the fixture. Cases looped
// within one test share it.
class CrashReportTest : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString dataHome() const { return home.path() + "/data"; }
    // Must equal the path the child derives from XDG_DATA_HOME; otherwise reports would seem to be
    // missing.
    QString crashFolder() const { return dataHome() + "/Varnel/Leafwright/crashes"; }
    QString errFile() const { return home.path() + "/stderr.txt"; }
    QStringList reports() const
    {
        return QDir(crashFolder()).entryList({"crash_*.log"}, QDir::Files, QDir::Name);
    }
};

TEST_F(CrashReportTest, ReportForEachFatalSignal)
{
    struct Case {
        const char* mode;
        int signal;
        const char* thread;
    };
    const Case cases[] = {
        {"segv", SIGSEGV, "main"},
        {"abort", SIGABRT, "main"},
        {"fpe", SIGFPE, "main"},
        {"thread", SIGSEGV, "scan-worker"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Clears the report of the previous case, so that exactly one file is expected below.
        QDir(crashFolder()).removeRecursively();
        const ChildRun run = runChild(c.mode, home.path(), dataHome(), errFile());
        ASSERT_GT(run.pid, 0);
        EXPECT_EQ(run.signal, c.signal) << "the process still ends by its own signal";

        const QStringList files = reports();
        ASSERT_EQ(files.size(), 1);
        // The pid in the name ties the report to this run, and the captured eight digits are
        // compared with the time line later.
        const QRegularExpression name(QString(R"(^crash_(\d{8})_\d{6}_%1\.log$)").arg(run.pid));
        const auto nameMatch = name.match(files[0]);
        ASSERT_TRUE(nameMatch.hasMatch()) << files[0].toStdString();
        const QString report = readAll(crashFolder() + "/" + files[0]);
        const QStringList lines = report.split('\n');
        ASSERT_GT(lines.size(), 12);

        EXPECT_EQ(lines[0], QString("Signal:  %1 (%2)").arg(c.signal).arg(QString::fromUtf8(strsignal(c.signal))));
        EXPECT_TRUE(lines[1].startsWith("Code:    ")) << lines[1].toStdString();
        EXPECT_TRUE(lines[2].startsWith("Address: ")) << lines[2].toStdString();
        EXPECT_EQ(lines[3], QString("PID:     %1").arg(run.pid));
        EXPECT_TRUE(lines[4].startsWith("PC:      0x")) << lines[4].toStdString();
        EXPECT_TRUE(lines[5].startsWith("FP:      ")) << lines[5].toStdString();
        EXPECT_TRUE(lines[6].startsWith("SP:      0x")) << lines[6].toStdString();
        EXPECT_EQ(lines[7], "LR:      (nil)");
        EXPECT_TRUE(QRegularExpression(R"(^Time:    \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)").match(lines[8]).hasMatch());
        // The label and its padding take 9 characters and the date the next 10; without dashes
        // that leaves the eight digits of the file name.
        EXPECT_EQ(lines[8].mid(9, 10).remove('-'), nameMatch.captured(1)) << "file name and time line agree";
        EXPECT_EQ(lines[9], "");
        EXPECT_EQ(lines[10], "Backtrace:");
        EXPECT_TRUE(QRegularExpression(R"(^0   \S+\s+0x[0-9a-f]+ \[\+0x[0-9a-f]+\])").match(lines[11]).hasMatch())
            << lines[11].toStdString();

        if (c.signal == SIGSEGV) {
            // The main thread writes to 0x10, while the worker writes through a null pointer,
            // which is printed as (nil).
            EXPECT_TRUE(lines[2] == "Address: 0x10" || lines[2] == "Address: (nil)") << lines[2].toStdString();
        }

        // The expected path has its symbolic links resolved, so a linked build folder still
        // matches.
        EXPECT_TRUE(report.contains(QString("\nExecutable: %1\n").arg(QFileInfo(CRASH_CHILD_PATH).canonicalFilePath())));
        EXPECT_TRUE(QRegularExpression(QString(R"(\nThread:     %1 \(id=0x[0-9a-f]+\)\n)").arg(c.thread)).match(report).hasMatch())
            << report.toStdString();
        EXPECT_TRUE(QRegularExpression(R"(\nRegisters \(x86_64\):\n rax=0x[0-9a-f]{16}  rbx=)").match(report).hasMatch());
        EXPECT_TRUE(report.contains(" rip=0x"));
        EXPECT_TRUE(report.contains("\nLoaded modules:\n"));
        const QRegularExpression withId(R"(  base=0x[0-9a-f]+ slide=0x[0-9a-f]+ uuid=[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}  \S*crash_child\n)");
        EXPECT_TRUE(withId.match(report).hasMatch()) << "the program itself with its build-id";
        EXPECT_TRUE(report.contains("uuid=\?\?\?\?\?\?\?\?-\?\?\?\?-\?\?\?\?-\?\?\?\?-\?\?\?\?\?\?\?\?\?\?\?\?  ")
                    && report.contains("libcrash_nobuildid.so\n"))
            << "a module without a build-id";
        const QRegularExpression libc(R"(  base=0x[0-9a-f]+ slide=0x[0-9a-f]+ uuid=\S+  \S*libc\.so\.6\n)");
        EXPECT_TRUE(libc.match(report).hasMatch());
        // Matching at the very end also shows that the report was written to its last line.
        EXPECT_TRUE(report.endsWith("\n--\nSymbolicate with addr2line (the [+0x...] offset of a frame within its module):\n"
                                    "  addr2line -f -C -e <module path> <module offset>\n"
                                    "Example: addr2line -f -C -e /usr/bin/Leafwright 0x1a2b3c\n"));
    }
}

TEST_F(CrashReportTest, FatalMessageIsLoggedThenReportedAsAbort)
{
    const ChildRun run = runChild("fatal", home.path(), dataHome(), errFile());
    EXPECT_EQ(run.signal, SIGABRT);
    const QString logFile = dataHome() + "/Varnel/Leafwright/log/" + QDate::currentDate().toString("yyyy-MM-dd") + ".log";
    const QString log = readAll(logFile);
    // Anchored at both ends, so the log may hold no other message.
    const QRegularExpression line(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[FTL\] crash_child\.cpp:\d+ fatal message 7\n$)");
    EXPECT_TRUE(line.match(log).hasMatch()) << log.toStdString();
    EXPECT_EQ(readAll(errFile()), log) << "the fatal line also reaches standard error";
    const QStringList files = reports();
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(readAll(crashFolder() + "/" + files[0]).startsWith("Signal:  6 ("));
}

TEST_F(CrashReportTest, TooLongCrashFolderInstallsNoHandler)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's own SIGSEGV handler answers when ours is not installed";
#endif
    // Folder names of 200 characters until the crash folder path passes 1024 bytes.
    QString longData = home.path() + "/data";
    // Each pass adds 201 bytes, so the path ends up between 1024 and 1224 bytes. Single names stay
    // at 200, below the usual limit of 255.
    while ((longData + "/Varnel/Leafwright/crashes").toUtf8().size() < 1024)
        longData += "/" + QString(200, QChar('d'));
    const ChildRun run = runChild("segv", home.path(), longData, errFile());
    // Without the handler the default action still ends the child by the same signal, but no
    // report appears.
    EXPECT_EQ(run.signal, SIGSEGV);
    EXPECT_TRUE(QDir(longData + "/Varnel/Leafwright/crashes").entryList(QDir::Files).isEmpty());
}

} // namespace
