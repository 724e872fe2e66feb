#include "services/diagnostics/DiagnosticProbeReader.h"

#include <algorithm>

DiagnosticProbeResult DiagnosticProbeReader::read(const Probe& probe, int attempts)
{
    DiagnosticProbeResult result;
    if (attempts <= 0 || !probe) {
        result.error = -1;
        return result;
    }
    const int count = probe(nullptr, 0);
    if (count < 0) {
        result.error = count;
        return result;
    }
    result.ok = true;
    result.totalCount = count;
    if (count == 0)
        return result;

    int batch = std::min(count, kMaxRecords);
    for (int attempt = 0; attempt < attempts; ++attempt) {
        std::vector<folica_probe_device_info> buffer(size_t(batch), folica_probe_device_info{});
        for (folica_probe_device_info& r : buffer)
            r.transport = 1;
        const int n = probe(buffer.data(), batch);
        if (n < 0) {
            result.records.clear();
            result.totalCount = 0;
            result.error = n;
            result.ok = false;
            result.truncated = false;
            return result;
        }
        buffer.resize(size_t(std::min(batch, n)));
        result.records = std::move(buffer);
        result.totalCount = n;
        result.error = 0;
        result.truncated = batch < n;
        if (batch == kMaxRecords || batch >= n)
            break;
        batch = std::min(n, kMaxRecords);
    }
    return result;
}
