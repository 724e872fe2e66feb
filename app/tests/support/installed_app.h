#pragma once

// The real Leafwright as a user gets it: installed from the build tree into
// a temporary prefix and started in a fresh home on the X display that wraps
// the test run, with its log read back and its window driven by xdotool.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace installedapp {

inline QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class InstalledApp : public ::testing::Test {
protected:
    static bool displayAvailable()
    {
        return !qEnvironmentVariableIsEmpty("DISPLAY") && !QStandardPaths::findExecutable("xdotool").isEmpty();
    }
    // Installs into the prefix and prepares the home; false (with a failure
    // recorded) when the test cannot go on.
    bool install()
    {
        EXPECT_TRUE(folder.isValid());
        int code = -1;
        run("cmake", {"--install", LEAFWRIGHT_BINARY_DIR, "--prefix", prefix()}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(QFile::exists(prefix() + "/bin/Leafwright"));
        if (code != 0 || !QFile::exists(prefix() + "/bin/Leafwright"))
            return false;

        const QString home = folder.filePath("home");
        QDir().mkpath(home + "/run");
        QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("XDG_RUNTIME_DIR", home + "/run");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.remove("XDG_DOCUMENTS_DIR");
        env.insert("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
    QString prefix() const { return folder.filePath("Leafwright"); }
    QString dataFolder() const { return env.value("HOME") + "/.local/share/Varnel/Leafwright"; }
    void start(QProcess& process)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(prefix() + "/bin/Leafwright", {});
    }
    QString log() const
    {
        QString text;
        QDirIterator it(dataFolder() + "/log", {"*.log"}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    // Waits until the log holds `text` at least `times` times.
    bool waitForLog(const QString& text, int ms = 20000, int times = 1)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (log().count(text) >= times)
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QString xdotool(const QStringList& arguments) { return run("xdotool", arguments).trimmed(); }

    // The main window's id and its geometry fields (X, Y, WIDTH, HEIGHT).
    struct Window {
        QString id;
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The program's main window, once it is on the display: the first
    // preview frame can be logged before the window is mapped, and on a busy
    // machine that gap is long, so the search is repeated until a deadline.
    Window mainWindow(int ms = 30000)
    {
        Window w;
        QElapsedTimer timer;
        timer.start();
        while (true) {
            windowsSeen.clear();
            for (const QString& id : xdotool({"search", "--class", "Leafwright"}).split('\n', Qt::SkipEmptyParts)) {
                const QString name = xdotool({"getwindowname", id});
                windowsSeen += id + " \"" + name + "\"\n";
                if (name == "Leafwright")
                    w.id = id;
            }
            if (!w.id.isEmpty() || timer.elapsed() >= ms)
                break;
            QThread::msleep(200);
        }
        if (w.id.isEmpty())
            return w;
        const QString shell = xdotool({"getwindowgeometry", "--shell", w.id});
        auto field = [&shell](const char* name) {
            return QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(name))).match(shell).captured(1).toInt();
        };
        w.x = field("X");
        w.y = field("Y");
        w.width = field("WIDTH");
        w.height = field("HEIGHT");
        return w;
    }

    // The windows of the program's class that the last search found, with
    // their names, for the failure message.
    QString windowsSeen;
    QTemporaryDir folder;
    QProcessEnvironment env;
    QProcess app;
};

} // namespace installedapp
