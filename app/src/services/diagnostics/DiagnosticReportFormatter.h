#pragma once

#include <QDateTime>
#include <QString>

struct DeviceDiagnosticsSnapshot;

// The plain-text diagnostic report, format version 4: fixed English labels,
// one value per line, read by support staff and their tools.
QString formatDiagnosticReport(const DeviceDiagnosticsSnapshot& snapshot, const QDateTime& generatedAt);
