#include "utils/ArchiveTool.h"

#include <QElapsedTimer>
#include <QProcess>

namespace ArchiveTool {

bool run(const QStringList& arguments, QByteArray* output, QString* error, int finishTimeoutMs)
{
    QProcess process;
    process.setProgram(QString::fromLatin1(kProgram));
    process.setArguments(arguments);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(kStartTimeoutMs)) {
        if (error)
            *error = QStringLiteral("cannot start tar: %1").arg(process.errorString());
        process.kill();
        process.waitForFinished(kFinishTimeoutMs);
        return false;
    }
    // Standard output is drained while waiting so a large part cannot stall
    // the tool on a full pipe.
    QByteArray collected;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning) {
        const qint64 left = finishTimeoutMs - clock.elapsed();
        if (left <= 0) {
            process.kill();
            process.waitForFinished(kFinishTimeoutMs);
            if (error)
                *error = QStringLiteral("tar timed out");
            return false;
        }
        process.waitForFinished(static_cast<int>(qMin<qint64>(left, 200)));
        collected += process.readAllStandardOutput();
    }
    collected += process.readAllStandardOutput();
    if (output)
        *output = collected;
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    if (error) {
        const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        *error = QStringLiteral("tar exit=%1: %2")
                     .arg(code)
                     .arg(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    }
    return false;
}

} // namespace ArchiveTool
