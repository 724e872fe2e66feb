#pragma once

#include "services/diagnostics/DiagnosticProbeReader.h"

#include <cstring>
#include <string>
#include <vector>

namespace diagtest {

struct FakeDevice {
    std::string name;
    std::string id;
    int flags = 3;
    unsigned vid = 0x1a2b;
    unsigned pid = 0x00c3;
    int kind = 1;
};

// A library probe that answers from a device list which may change between
// the count call and the fetches; every call is recorded.
class FakeProbe {
public:
    std::vector<FakeDevice> devices;
    std::vector<int> countsPerCall; // when set, the reported total per call (else the list size)
    int failWith = 0;                // a negative result for every call
    std::vector<std::pair<bool, int>> calls; // (buffer given, capacity)

    DiagnosticProbeReader::Probe probe()
    {
        return [this](folica_probe_device_info* records, int capacity) { return call(records, capacity); };
    }

    int call(folica_probe_device_info* records, int capacity)
    {
        const size_t index = calls.size();
        calls.emplace_back(records != nullptr, capacity);
        if (failWith < 0)
            return failWith;
        const int total = index < countsPerCall.size() ? countsPerCall[index] : int(devices.size());
        const int written = std::min({capacity, total, int(devices.size())});
        for (int i = 0; i < written && records; ++i) {
            folica_probe_device_info& r = records[i];
            const FakeDevice& d = devices[size_t(i)];
            r.flags = d.flags;
            r.vid = uint16_t(d.vid);
            r.pid = uint16_t(d.pid);
            r.match_kind = d.kind;
            std::strncpy(r.id, d.id.c_str(), sizeof(r.id) - 1);
            std::strncpy(r.name, d.name.c_str(), sizeof(r.name) - 1);
        }
        return total;
    }

    void makeDevices(int n)
    {
        devices.clear();
        for (int i = 0; i < n; ++i)
            devices.push_back({"Camera " + std::to_string(i), "usb-" + std::to_string(i), 3, 0x1a2b, unsigned(i), 1});
    }
};

} // namespace diagtest
