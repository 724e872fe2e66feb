// Fuzz target: the update manifest parser over arbitrary bytes.

#include "services/update/UpdateChecker.h"

#include <QCoreApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "manifest_fuzz";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  static Varnel::UpdateChecker checker;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const Varnel::UpdateInfo info = checker.parseManifest(bytes, QStringLiteral("4.1.0"));
  // A valid manifest is mandatory only with a minimum version above ours.
  if (info.mandatory && checker.compareVersions(QStringLiteral("4.1.0"), info.min_supported_version) >= 0) std::abort();
  return 0;
}
