#include "services/diagnostics/DiagnosticReportFormatter.h"

#include "services/diagnostics/DiagnosticsService.h"

#include <QTextStream>

namespace {

const char* yesNo(bool v) { return v ? "yes" : "no"; }

const char* statusWord(DeviceDiagnosticStatus s)
{
    switch (s) {
    case DeviceDiagnosticStatus::Supported: return "supported";
    case DeviceDiagnosticStatus::DetectedWithoutValidVidPid: return "detected-without-valid-vid-pid";
    default: return "other-video-device";
    }
}

const char* transportWord(DeviceDiagnosticTransport t)
{
    switch (t) {
    case DeviceDiagnosticTransport::Usb: return "USB";
    case DeviceDiagnosticTransport::Other: return "Other";
    default: return "Unknown";
    }
}

} // namespace

QString formatDiagnosticReport(const DeviceDiagnosticsSnapshot& s, const QDateTime& generatedAt)
{
    QString text;
    QTextStream out(&text);
    const QString when = generatedAt.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
    out << "Diagnostic format: 4\n";
    out << "Generated: " << when << " UTC\n";
    out << "Application: " << s.application << '\n';
    out << "OS: " << s.operatingSystem << '\n';
    out << "Kernel: " << s.kernel << '\n';
    out << "Architecture: " << s.architecture << '\n';
    out << "FOLICA: " << s.sdkVersion << '\n';
    out << "Log: " << s.logPath << '\n';
    out << "Current device: " << s.currentDevice << '\n';
    out << "Current transport: " << s.currentTransport << '\n';
    out << "Preview resolution: " << s.previewResolution << '\n';
    out << "Last device error: " << s.lastDeviceError << '\n';
    out << "Last SDK error code: " << s.lastSdkErrorCode << '\n';
    out << "Preview running: " << yesNo(s.previewRunning) << '\n';
    out << "Device probe available: " << yesNo(s.probeAvailable) << '\n';
    out << "Device probe error: " << s.probeError << '\n';
    out << "Candidate device count: " << s.candidateCount << '\n';
    out << "Candidate entries included: " << s.candidates.size() << '\n';
    out << "Candidate list truncated: " << yesNo(s.candidatesTruncated) << '\n';
    out << '\n';

    out << "System permissions:\n";
    if (s.permissions.isEmpty()) {
        out << "- not-applicable-or-unavailable\n";
    } else {
        for (const SystemPermissionInfo& p : s.permissions)
            out << "- " << systemPermissionKindName(p.kind) << ": " << systemPermissionStateName(p.state) << '\n';
    }
    out << '\n';

    int i = 0;
    for (const DeviceDiagnosticCandidate& c : s.candidates) {
        out << "[Candidate " << ++i << "]\n";
        out << "Name: " << c.name << '\n';
        out << "Status: " << statusWord(c.status) << '\n';
        out << "Transport: " << transportWord(c.transport) << '\n';
        out << "USB confirmed: " << yesNo(c.usbConfirmed) << '\n';
        out << "VID/PID valid: " << yesNo(c.vidPidValid) << '\n';
        out << "VID:PID: " << (c.vidPid.isEmpty() ? QStringLiteral("unavailable") : c.vidPid) << '\n';
        out << "Device ID: " << c.deviceId << '\n';
        out << "Device ID truncated: " << yesNo(c.deviceIdTruncated) << '\n';
        out << '\n';
    }
    out.flush();
    return text;
}
