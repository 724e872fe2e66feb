#include "utils/SystemInfo.h"

#include "utils/AppPaths.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QSysInfo>

namespace {
void logLine(const char* label, const QString& value)
{
    qInfo().noquote() << label << value;
}
} // namespace

QString SystemInfo::operatingSystemName() { return QSysInfo::prettyProductName(); }

void SystemInfo::logRuntimeEnvironment()
{
    qInfo().noquote() << "=== Runtime environment ===";
    logLine("App:", QString("%1 %2").arg(QCoreApplication::applicationName(),
                                         QCoreApplication::applicationVersion()));
    logLine("OS:", QString("Linux | %1 %2").arg(QSysInfo::prettyProductName(),
                                                QSysInfo::productVersion()));
    logLine("Kernel:", QString("%1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion()));
    logLine("Arch:", QString("%1 (build: %2)").arg(QSysInfo::currentCpuArchitecture(),
                                                   QSysInfo::buildCpuArchitecture()));
    logLine("Qt:", QString("%1 | QPA: %2").arg(QStringLiteral(QT_VERSION_STR),
                                               QGuiApplication::platformName()));
    logLine("Data:", AppPaths::rootPath());
    logLine("Log:", AppPaths::logPath());
    qInfo().noquote() << "===========================";
}
