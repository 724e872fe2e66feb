#pragma once

// The system archive tool that lists, reads and unpacks the ZIP packages of
// DOCX and XLSX files. Started by name from the search path with an argument
// list, never through a shell.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ArchiveTool {

// GNU tar cannot read ZIP packages; libarchive's tar can.
inline constexpr char kProgram[] = "bsdtar";
inline constexpr int kStartTimeoutMs = 5000;
inline constexpr int kFinishTimeoutMs = 30000;

// Runs the tool; true when it exited normally with code 0. Its standard
// output goes to `output`, the reason of a failure to `error` (both optional).
// A run that does not finish in time is killed and fails.
bool run(const QStringList& arguments, QByteArray* output = nullptr, QString* error = nullptr,
         int finishTimeoutMs = kFinishTimeoutMs);

} // namespace ArchiveTool
