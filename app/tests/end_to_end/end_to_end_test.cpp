// The real Leafwright, installed as a user gets it, in a fresh home with the
// simulated camera, driven through the X display like a user would.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class InstalledLeafwright : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable("xdotool").isEmpty())
            GTEST_SKIP() << "needs an X display and xdotool";
        ASSERT_TRUE(folder.isValid());
        int code = -1;
        run("cmake", {"--install", LEAFWRIGHT_BINARY_DIR, "--prefix", prefix()}, &code);
        ASSERT_EQ(code, 0);
        ASSERT_TRUE(QFile::exists(prefix() + "/bin/Leafwright"));
        ASSERT_TRUE(QFile::exists(prefix() + "/lib/libfolica.so"));
        ASSERT_TRUE(QFile::exists(prefix() + "/libexec/VarnelUpdateHelper"));
        ASSERT_TRUE(QFile::exists(prefix() + "/share/applications/leafwright.desktop"));
        ASSERT_TRUE(QFile::exists(prefix() + "/share/leafwright/translations/en.qm"));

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
        env.insert("FOLICA_SIMULATED_CAMERA", LEAFWRIGHT_SAMPLE_PAGE);
    }
    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }
    QString prefix() const { return folder.filePath("Leafwright"); }
    void start(QProcess& process)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(prefix() + "/bin/Leafwright", {});
    }
    QString log() const
    {
        QString text;
        QDirIterator it(env.value("HOME") + "/.local/share/Varnel/Leafwright/log", {"*.log"}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }
    bool waitForLog(const QString& text, int ms = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (log().contains(text))
                return true;
            QThread::msleep(100);
        }
        return false;
    }
    QString xdotool(const QStringList& arguments) { return run("xdotool", arguments).trimmed(); }

    QTemporaryDir folder;
    QProcessEnvironment env;
    QProcess app;
};

TEST_F(InstalledLeafwright, StartsOnTheCameraSwitchesModulesAndClosesCleanly)
{
    start(app);
    ASSERT_TRUE(waitForLog("First preview frame painted")) << log().toStdString();
    ASSERT_TRUE(waitForLog("Switched to module: 0"));

    QString window;
    for (const QString& id : xdotool({"search", "--sync", "--class", "Leafwright"}).split('\n'))
        if (xdotool({"getwindowname", id}) == "Leafwright")
            window = id;
    ASSERT_FALSE(window.isEmpty());
    const QString shell = xdotool({"getwindowgeometry", "--shell", window});
    auto field = [&shell](const char* name) {
        return QRegularExpression(QStringLiteral("%1=(\\d+)").arg(QLatin1String(name))).match(shell).captured(1).toInt();
    };
    const int x = field("X"), y = field("Y"), width = field("WIDTH");
    ASSERT_GE(width, 800);

    // The module bar sits under the title strip; its five buttons share the
    // window's width from the left edge.
    const int buttonWidth = width * 174 / 1280;
    const int barY = y + 29 + 20;
    for (int module : {1, 2, 3, 0}) {
        const int cx = x + buttonWidth * module + buttonWidth / 2;
        xdotool({"mousemove", "--sync", QString::number(cx), QString::number(barY)});
        xdotool({"click", "1"});
        EXPECT_TRUE(waitForLog(QStringLiteral("Switched to module: %1").arg(module), 5000)) << module;
        // Back to Photo is seen only after the other switches.
        QThread::msleep(300);
    }

    // Capture in Photo (current again) and in Document with the settings
    // panel's capture button at the foot of the right panel; a fresh install
    // crops the page out of the desk.
    const int height = field("HEIGHT");
    const QString captureFolder = env.value("HOME") + "/Documents/Leafwright/Capture/";
    auto capture = [&](int module, const QString& folder) {
        if (module != 0) {
            xdotool({"mousemove", "--sync", QString::number(x + buttonWidth * module + buttonWidth / 2),
                     QString::number(barY)});
            xdotool({"click", "1"});
            QThread::msleep(500);
        }
        xdotool({"mousemove", "--sync", QString::number(x + width - 137), QString::number(y + height - 52)});
        xdotool({"click", "1"});
        QElapsedTimer timer;
        timer.start();
        QStringList files;
        while (files.isEmpty() && timer.elapsed() < 30000) {
            QThread::msleep(200);
            files = QDir(captureFolder + folder).entryList({"*.jpg", "*.png", "*.pdf", "*.tif"}, QDir::Files);
        }
        return files.isEmpty() ? QString() : captureFolder + folder + "/" + files.first();
    };
    for (const auto& [module, folder] : {std::pair{0, QStringLiteral("Photograph")}, std::pair{1, QStringLiteral("Document")}}) {
        const QString file = capture(module, folder);
        ASSERT_FALSE(file.isEmpty()) << folder.toStdString() << "\n" << log().toStdString();
        const QSize size = QImageReader(file).size();
        EXPECT_NEAR(size.width(), 1200, 80) << file.toStdString();
        EXPECT_NEAR(size.height(), 800, 80) << file.toStdString();
    }

    // A second start hands over to the first and leaves with 0.
    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(second.readAll()).contains("Another instance is already running"));

    // Closing through the session's termination request exits with 0.
    ::kill(app.processId(), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(20000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(log().contains("ModuleManager destroyed"));
    // The settings file holds what the modules stored on the way out.
    EXPECT_TRUE(QFile::exists(env.value("HOME") + "/.local/share/Varnel/Leafwright/config/settings.json"));
}

} // namespace
