#pragma once

#include <folica/folica_device.h>

#include <functional>
#include <vector>

// What the library's device probe answered.
struct DiagnosticProbeResult {
    std::vector<folica_probe_device_info> records;
    int totalCount = 0;
    int error = 0;
    bool ok = false;
    bool truncated = false;
};

// Reads the library's device probe: asks for the count once, then fetches
// the records, again while more devices appeared between the calls.
class DiagnosticProbeReader {
public:
    using Probe = std::function<int(folica_probe_device_info* records, int capacity)>;
    static constexpr int kMaxRecords = 4096;

    static DiagnosticProbeResult read(const Probe& probe, int attempts);
};
