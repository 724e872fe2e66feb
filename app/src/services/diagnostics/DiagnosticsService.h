/*
 * Declares the data and the service behind a diagnostics report on cameras and the system around
 * them. A base snapshot holds system facts and permissions, and the derived one adds the probed
 * devices, the outcome of the probe and the state of the preview. The report is built from a
 * snapshot passed in by the caller, so the values shown and the values written can be the same
 * ones.
 */
#pragma once

#include "platform/SystemPermissionPlatform.h"
#include "services/diagnostics/DiagnosticProbeReader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class CameraService;
class SystemPermissionService;

enum class DeviceDiagnosticTransport { Usb, Other, Unknown };
enum class DeviceDiagnosticStatus { Supported, DetectedWithoutValidVidPid, OtherVideoDevice };

// One video device as the library's probe sees it.
struct DeviceDiagnosticCandidate {
    QString name;
    QString deviceId;
    QString vidPid;
    DeviceDiagnosticTransport transport = DeviceDiagnosticTransport::Unknown;
    DeviceDiagnosticStatus status = DeviceDiagnosticStatus::OtherVideoDevice;
    bool usbConfirmed = false;
    bool vidPidValid = false;
    bool deviceIdTruncated = false;

    // Compares every field of the struct. A new field has to be added here too, or two candidates
    // that differ in it alone would count as equal.
    bool operator==(const DeviceDiagnosticCandidate& o) const
    {
        return name == o.name && deviceId == o.deviceId && vidPid == o.vidPid && transport == o.transport
            && status == o.status && usbConfirmed == o.usbConfirmed && vidPidValid == o.vidPidValid
            && deviceIdTruncated == o.deviceIdTruncated;
    }
    bool operator!=(const DeviceDiagnosticCandidate& o) const { return !(*this == o); }
};

struct SystemDiagnosticSnapshot {
    QString application;
    QString operatingSystem;
    QString kernel;
    QString architecture;
    QString sdkVersion;
    QString logPath;
    QList<SystemPermissionInfo> permissions;
};

// Everything support needs to judge a camera installation, taken at once.
struct DeviceDiagnosticsSnapshot : SystemDiagnosticSnapshot {
    QList<DeviceDiagnosticCandidate> candidates;
    int candidateCount = 0;
    bool probeAvailable = true;
    bool candidatesTruncated = false;
    int probeError = 0;
    bool previewRunning = false;
    QString currentDevice;
    QString currentTransport;
    QString previewResolution;
    QString lastDeviceError;
    int lastSdkErrorCode = 0;
};

// Gathers diagnostics snapshots on demand, writes their report and builds
// the diagnostics package.
class DiagnosticsService : public QObject {
    Q_OBJECT
public:
    DiagnosticsService(CameraService* camera, SystemPermissionService* permissions, QObject* parent = nullptr);

    DeviceDiagnosticsSnapshot snapshot() const;
    QList<DeviceDiagnosticCandidate> probeDevices(int* count, bool* available, int* error, bool* truncated) const;
    void updateProbeError(int code, const QString& context) const;
    QString reportText(const DeviceDiagnosticsSnapshot& snapshot) const;

    // Static, so it works from its arguments and needs neither a camera service nor a permission
    // service.
    static QString exportPackage(const QString& destinationPath, const QString& summaryText,
                                 const QString& logDirectory, const QString& crashDirectory);

    // The library's probe; tests hand in their own.
    void setProbe(DiagnosticProbeReader::Probe probe) { m_probe = std::move(probe); }
    static QList<DeviceDiagnosticCandidate> candidatesFrom(const DiagnosticProbeResult& result);

signals:
    void snapshotChanged();

private:
    // QPointer turns null when the object it watches is destroyed, so a pointer that was set at
    // construction can still be null at a later call.
    QPointer<CameraService> m_camera;
    QPointer<SystemPermissionService> m_permissions;
    // Mutable so that const methods such as updateProbeError are able to change it.
    mutable int m_lastProbeError = 0;
    DiagnosticProbeReader::Probe m_probe;
};
