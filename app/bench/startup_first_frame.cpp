// Process start to the first preview frame painted: the real Leafwright with
// the simulated camera at 1920x1080, on two cores, in a fresh home ("cold")
// and in a home that has run once ("warm"). The window logs the milliseconds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace {

QString program()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("../app/Leafwright");
}

// Starts Leafwright in `home`, returns the logged milliseconds (or -1).
double firstFrameMs(const QString& home)
{
    QDir().mkpath(home + "/run");
    QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString logDir = home + "/.local/share/Varnel/Leafwright/log";
    QDir(logDir).removeRecursively();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("FOLICA_SIMULATED_CAMERA", LEAFWRIGHT_SOURCE_DIR "/app/packaging/sample-page.jpg");
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.start("taskset", {"-c", "0,1", program()});
    if (!app.waitForStarted(10000))
        return -1;
    const QRegularExpression pattern("First preview frame painted: (\\d+) ms");
    double ms = -1;
    QElapsedTimer timer;
    timer.start();
    while (ms < 0 && timer.elapsed() < 30000) {
        QThread::msleep(20);
        QDirIterator it(logDir, {"*.log"}, QDir::Files);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                const auto match = pattern.match(QString::fromUtf8(file.readAll()));
                if (match.hasMatch())
                    ms = match.captured(1).toDouble();
            }
        }
    }
    ::kill(app.processId(), SIGTERM);
    if (!app.waitForFinished(20000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    return ms;
}

void report(benchmark::State& state, double ms)
{
    if (ms < 0) {
        state.SkipWithError("no first frame logged");
        return;
    }
    state.SetIterationTime(ms / 1000.0);
}

void BM_StartToFirstFrameCold(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir home;
        report(state, firstFrameMs(home.path()));
    }
}
BENCHMARK(BM_StartToFirstFrameCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartToFirstFrameWarm(benchmark::State& state)
{
    QTemporaryDir home;
    firstFrameMs(home.path());
    for (auto _ : state)
        report(state, firstFrameMs(home.path()));
}
BENCHMARK(BM_StartToFirstFrameWarm)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
