#include "support/message_capture.h"
#include "support/qt_test_env.h"

#include "fake_probe.h"
#include "services/diagnostics/DiagnosticReportFormatter.h"
#include "services/diagnostics/DiagnosticsService.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace diagtest;

TEST(DiagnosticProbeReaderTest, CountThenFetchAsTheLibraryAnswers)
{
    struct Case {
        const char* what;
        int devices;
        std::vector<int> counts; // reported total per call
        int expectTotal;
        size_t expectRecords;
        bool expectTruncated;
        std::vector<int> expectCapacities; // of the fetches after the count call
    };
    const Case cases[] = {
        {"no device", 0, {0}, 0, 0, false, {}},
        {"3 then 5, then 5", 5, {3, 5, 5}, 5, 5, false, {3, 5}},
        {"6000: one fetch of 4096", 6000, {6000, 6000}, 6000, 4096, true, {4096}},
        {"fewer returned than asked", 2, {4, 2}, 2, 2, false, {4}},
        {"3 then 5 then 7: out of attempts", 7, {3, 5, 7, 7}, 7, 7, false, {3, 5, 7}},
        {"still growing after 3 fetches", 9, {3, 5, 7, 9}, 9, 7, true, {3, 5, 7}},
    };
    for (const Case& c : cases) {
        FakeProbe fake;
        fake.makeDevices(c.devices);
        fake.countsPerCall = c.counts;
        const DiagnosticProbeResult r = DiagnosticProbeReader::read(fake.probe(), 3);
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.error, 0);
        EXPECT_EQ(r.totalCount, c.expectTotal);
        EXPECT_EQ(r.records.size(), c.expectRecords);
        EXPECT_EQ(r.truncated, c.expectTruncated);
        ASSERT_GE(fake.calls.size(), 1u);
        EXPECT_EQ(fake.calls.front(), std::make_pair(false, 0));
        std::vector<int> capacities;
        for (size_t i = 1; i < fake.calls.size(); ++i)
            capacities.push_back(fake.calls[i].second);
        EXPECT_EQ(capacities, c.expectCapacities);
    }
}

TEST(DiagnosticProbeReaderTest, FailuresLeaveNoRecords)
{
    FakeProbe failing;
    failing.failWith = -11;
    DiagnosticProbeResult r = DiagnosticProbeReader::read(failing.probe(), 3);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, -11);
    EXPECT_EQ(failing.calls.size(), 1u);

    // The count answers, the fetch fails.
    FakeProbe late;
    late.makeDevices(2);
    late.countsPerCall = {2, -12};
    r = DiagnosticProbeReader::read(late.probe(), 3);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, -12);
    EXPECT_EQ(r.totalCount, 0);
    EXPECT_TRUE(r.records.empty());

    EXPECT_EQ(DiagnosticProbeReader::read(late.probe(), 0).error, -1);
    EXPECT_EQ(DiagnosticProbeReader::read({}, 3).error, -1);
}

TEST(DiagnosticsServiceTest, CandidatesFromRecordFlags)
{
    FakeProbe fake;
    fake.devices = {
        {"Doc Cam", "usb-1", 1 | 2, 0x1a2b, 0x00c3, 1},
        {"No ids", "usb-2", 1, 0, 0, 1},
        {"Virtual", "v4l-3", 2, 0xabcd, 0x0001, 2}, // bit 0 clear, bit 1 set
        {"", std::string(511, 'x'), 1 | 2 | 8, 0x0bda, 0x5830, 0},
    };
    DiagnosticsService service(nullptr, nullptr);
    service.setProbe(fake.probe());
    int count = -1;
    bool available = false;
    int error = 7;
    bool truncated = true;
    const QList<DeviceDiagnosticCandidate> list = service.probeDevices(&count, &available, &error, &truncated);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(count, 4);
    EXPECT_TRUE(available);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(truncated);

    EXPECT_EQ(list[0].vidPid, "1A2B:00C3");
    EXPECT_EQ(list[0].status, DeviceDiagnosticStatus::Supported);
    EXPECT_EQ(list[0].transport, DeviceDiagnosticTransport::Usb);
    EXPECT_EQ(list[1].status, DeviceDiagnosticStatus::DetectedWithoutValidVidPid);
    EXPECT_TRUE(list[1].vidPid.isEmpty());
    EXPECT_EQ(list[2].status, DeviceDiagnosticStatus::OtherVideoDevice);
    EXPECT_EQ(list[2].vidPid, "ABCD:0001");
    EXPECT_EQ(list[2].transport, DeviceDiagnosticTransport::Other);
    EXPECT_TRUE(list[3].name.isEmpty());
    EXPECT_EQ(list[3].deviceId.size(), 511);
    EXPECT_TRUE(list[3].deviceIdTruncated);
    EXPECT_EQ(list[3].transport, DeviceDiagnosticTransport::Unknown);
}

TEST(DiagnosticsServiceTest, ProbeFailureIsLoggedOnceThenRecovery)
{
    FakeProbe fake;
    fake.failWith = -11;
    DiagnosticsService service(nullptr, nullptr);
    service.setProbe(fake.probe());
    testsupport::MessageCapture capture;
    for (int i = 0; i < 3; ++i) {
        const DeviceDiagnosticsSnapshot s = service.snapshot();
        EXPECT_FALSE(s.probeAvailable);
        EXPECT_EQ(s.probeError, -11);
        EXPECT_EQ(s.candidateCount, 0);
    }
    fake.failWith = 0;
    fake.makeDevices(1);
    EXPECT_TRUE(service.snapshot().probeAvailable);
    (void)service.snapshot();
    const QStringList texts = capture.texts();
    EXPECT_EQ(texts.filter("FOLICA device diagnostics snapshot failed: -11").size(), 1);
    EXPECT_EQ(texts.filter("FOLICA device diagnostics recovered").size(), 1);
}

TEST(DiagnosticsServiceTest, SnapshotWithoutServices)
{
    FakeProbe fake;
    DiagnosticsService service(nullptr, nullptr);
    service.setProbe(fake.probe());
    const DeviceDiagnosticsSnapshot s = service.snapshot();
    EXPECT_EQ(s.application, "Leafwright 2.0.0");
    EXPECT_TRUE(s.architecture.endsWith(" (build: x86_64)"));
    EXPECT_TRUE(s.sdkVersion.startsWith("FOLICA Version: ")) << s.sdkVersion.toStdString();
    EXPECT_FALSE(s.previewRunning);
    EXPECT_TRUE(s.currentDevice.isEmpty());
    EXPECT_TRUE(s.previewResolution.isEmpty());
    EXPECT_TRUE(s.permissions.isEmpty());
    EXPECT_TRUE(s.probeAvailable);
    EXPECT_EQ(s.candidateCount, 0);
}

TEST(DiagnosticReportTest, FreshSnapshotGolden)
{
    const QDateTime at(QDate(2024, 5, 6), QTime(15, 8, 9), QTimeZone(8 * 3600));
    const QString expected = QStringLiteral(
        "Diagnostic format: 4\n"
        "Generated: 2024-05-06T07:08:09Z UTC\n"
        "Application: \n"
        "OS: \n"
        "Kernel: \n"
        "Architecture: \n"
        "FOLICA: \n"
        "Log: \n"
        "Current device: \n"
        "Current transport: \n"
        "Preview resolution: \n"
        "Last device error: \n"
        "Last SDK error code: 0\n"
        "Preview running: no\n"
        "Device probe available: yes\n"
        "Device probe error: 0\n"
        "Candidate device count: 0\n"
        "Candidate entries included: 0\n"
        "Candidate list truncated: no\n"
        "\n"
        "System permissions:\n"
        "- not-applicable-or-unavailable\n"
        "\n");
    EXPECT_EQ(formatDiagnosticReport(DeviceDiagnosticsSnapshot(), at), expected);
}

TEST(DiagnosticReportTest, FailureTruncationPermissionsAndCandidates)
{
    const QDateTime at(QDate(2024, 5, 6), QTime(7, 8, 9), QTimeZone::utc());
    DeviceDiagnosticsSnapshot failed;
    failed.probeAvailable = false;
    failed.probeError = -11;
    const QString a = formatDiagnosticReport(failed, at);
    EXPECT_TRUE(a.contains("\nDevice probe available: no\nDevice probe error: -11\n"));
    EXPECT_FALSE(a.contains("[Candidate"));

    DeviceDiagnosticsSnapshot big;
    big.candidateCount = 6000;
    big.candidatesTruncated = true;
    for (int i = 0; i < 4096; ++i) {
        DeviceDiagnosticCandidate c;
        c.name = QStringLiteral("Cam %1").arg(i);
        big.candidates << c;
    }
    big.permissions = {{SystemPermissionCamera, SystemPermissionAllowed, 0, false},
                       {SystemPermissionMicrophone, SystemPermissionNotRequested, 1, true},
                       {SystemPermissionInputMonitoring, SystemPermissionDenied, 0, false}};
    const QString b = formatDiagnosticReport(big, at);
    EXPECT_TRUE(b.contains("Candidate device count: 6000\nCandidate entries included: 4096\nCandidate list truncated: yes\n"));
    EXPECT_TRUE(b.contains("System permissions:\n- camera: allowed\n- microphone: not-requested\n"
                           "- input-monitoring: denied\n\n[Candidate 1]\n"));
    EXPECT_EQ(b.count("[Candidate "), 4096);
    EXPECT_TRUE(b.contains("[Candidate 4096]\nName: Cam 4095\nStatus: other-video-device\nTransport: Unknown\n"
                           "USB confirmed: no\nVID/PID valid: no\nVID:PID: unavailable\nDevice ID: \n"
                           "Device ID truncated: no\n\n"));
    EXPECT_TRUE(b.endsWith("Device ID truncated: no\n\n"));
}
