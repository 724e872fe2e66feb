// The diagnostics page's costs: the report of a full probe list, and the
// package export, which streams and redacts the logs line by line.

#include "services/diagnostics/DiagnosticReportFormatter.h"
#include "services/diagnostics/DiagnosticsService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_ReportOf4096Candidates(benchmark::State& state)
{
    DeviceDiagnosticsSnapshot s;
    s.candidateCount = 6000;
    s.candidatesTruncated = true;
    for (int i = 0; i < 4096; ++i) {
        DeviceDiagnosticCandidate c;
        c.name = QStringLiteral("USB Document Camera %1").arg(i);
        c.deviceId = QStringLiteral("usb-0000:00:14.0-%1/video0").arg(i);
        c.vidPid = QStringLiteral("1A2B:00C3");
        c.status = DeviceDiagnosticStatus::Supported;
        c.transport = DeviceDiagnosticTransport::Usb;
        c.usbConfirmed = c.vidPidValid = true;
        s.candidates << c;
    }
    const QDateTime at = QDateTime::currentDateTimeUtc();
    for (auto _ : state)
        benchmark::DoNotOptimize(formatDiagnosticReport(s, at));
}
BENCHMARK(BM_ReportOf4096Candidates)->Unit(benchmark::kMillisecond);

void BM_PackageOf8MiBLogs(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath("log"));
    QByteArray day;
    for (int i = 0; day.size() < 2 * 1024 * 1024; ++i)
        day += i % 20 == 0 ? QByteArray("10:00:00 [INF] ConfigService.cpp:88 token = abcdef\n")
                           : QByteArray("10:00:00 [INF] CameraService.cpp:210 preview frame 1920x1080 delivered\n");
    for (int d = 1; d <= 4; ++d) {
        QFile f(dir.filePath(QStringLiteral("log/2024-05-0%1.log").arg(d)));
        f.open(QIODevice::WriteOnly);
        f.write(day);
    }
    const QString destination = dir.filePath("diag.zip");
    for (auto _ : state) {
        const QString error = DiagnosticsService::exportPackage(destination, QStringLiteral("summary"),
                                                                dir.filePath("log"), QString());
        if (!error.isEmpty())
            state.SkipWithError(error.toUtf8().constData());
    }
    state.SetBytesProcessed(state.iterations() * 4 * day.size());
}
BENCHMARK(BM_PackageOf8MiBLogs)->Unit(benchmark::kMillisecond);

} // namespace
