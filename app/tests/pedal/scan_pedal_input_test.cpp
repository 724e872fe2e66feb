#include "support/qt_test_env.h"

#include "pedal_fixture.h"

#include <QJsonDocument>
#include <QPushButton>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace pedaltest;
using Binding = ScanPedalInput::Binding;

namespace {

QVariantMap validRecord()
{
    return QVariantMap{{"schema", 1},
                       {"platform", "linux"},
                       {"name", "FootSwitch"},
                       {"path", "LINUX-HID#VID_0c45&PID_7403&IF_0&REPORT_ab&TRANSPORT_usb#LOC_pci-0:1"},
                       {"family", "LINUX-HID#VID_0c45&PID_7403&IF_0&REPORT_ab&TRANSPORT_usb"},
                       {"serial", ""},
                       {"strategy", "path"},
                       {"virtual_key", 66},
                       {"hid_usage", 5},
                       {"extended", false}};
}

} // namespace

TEST(ScanPedalBinding, FromMapKeepsOnlyValidLinuxRecords)
{
    const Binding ok = Binding::fromMap(validRecord());
    ASSERT_TRUE(ok.valid());
    EXPECT_EQ(ok.toMap(), validRecord());

    struct Case {
        const char* field;
        QVariant value;
    };
    const Case refused[] = {{"schema", 2},           {"platform", "windows"}, {"platform", "macos"},
                            {"hid_usage", 3},        {"hid_usage", 232},      {"virtual_key", 16},
                            {"virtual_key", 0},      {"strategy", "serial"},  {"path", ""},
                            {"family", ""},          {"strategy", "usb"}};
    for (const Case& c : refused) {
        QVariantMap m = validRecord();
        m.insert(c.field, c.value);
        EXPECT_FALSE(Binding::fromMap(m).valid()) << c.field << " " << c.value.toString().toStdString();
    }
    EXPECT_TRUE(Binding().toMap().isEmpty());
}

TEST(ScanPedalBinding, KeyNamesAndFamilies)
{
    struct KeyCase {
        quint16 vk;
        quint16 usage;
        bool extended;
        const char* name;
    };
    const KeyCase keys[] = {{65, 4, false, "A"},       {124, 104, false, "F13"}, {13, 88, true, "Num Enter"},
                            {13, 40, false, "Enter"},  {189, 45, false, "VK 0XBD"}, {186, 51, false, "VK 0XBA"},
                            {8, 42, false, "Backspace"}, {32, 44, false, "Space"}, {48, 39, false, "0"}};
    for (const KeyCase& k : keys) {
        Binding b = Binding::fromMap(validRecord());
        b.virtualKey = k.vk;
        b.nativeCode = k.usage;
        b.extended = k.extended;
        EXPECT_EQ(ScanPedalInput::keyName(b), QString::fromUtf8(k.name)) << k.vk;
    }
    EXPECT_TRUE(ScanPedalInput::keyName(Binding()).isNull());

    struct FamilyCase {
        const char* path;
        const char* family;
    };
    const FamilyCase families[] = {
        {"linux-hid#vid_0c45&pid_7403&if_0&report_ab&transport_usb#loc_x", "VID_0C45&PID_7403&IF_0&REPORT_AB&TRANSPORT_USB"},
        {"LINUX-HID#KEYBOARD#SESSION_event3", "KEYBOARD"},
        {"nothing-here", ""},
        {"A#VID_12&PID_0003#B", "VID_12&PID_0003"},
    };
    for (const FamilyCase& f : families)
        EXPECT_EQ(ScanPedalInput::familyFromPath(f.path), QString::fromUtf8(f.family)) << f.path;

    EXPECT_EQ(ScanPedalInput::enabledConfigKey(), "ScanPedal/linux_enabled");
    EXPECT_EQ(ScanPedalInput::bindingConfigKey(), "ScanPedal/linux_binding");
}

TEST(ScanPedalInputTest, SerialFindsThePedalOnAnyPortPathOnlyOnItsOwn)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1", "SN42"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    EXPECT_EQ(f.input->currentBinding().strategy, "serial");
    EXPECT_EQ(f.input->connection(), ScanPedalInput::Connected);

    // The same pedal on another port: found again by its serial number.
    f.backend->unplug("a");
    f.backend->plug(device("a2", "pci-0:7", "SN42"));
    EXPECT_EQ(f.input->connection(), ScanPedalInput::Connected);

    // A second device of the same model and serial: no longer unique.
    f.backend->plug(device("twin", "pci-0:9", "SN42"));
    EXPECT_EQ(f.input->connection(), ScanPedalInput::Ambiguous);
}

TEST(ScanPedalInputTest, WithoutSerialTheBindingFollowsThePort)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    f.backend->plug(device("b", "pci-0:2"));
    ASSERT_TRUE(f.learn("a", kUsageF13));
    const Binding b = f.input->currentBinding();
    EXPECT_EQ(b.strategy, "path");
    EXPECT_EQ(b.virtualKey, 124);
    EXPECT_EQ(f.input->connection(), ScanPedalInput::Connected);

    // Path comparison ignores letter case.
    Binding lower = b;
    lower.path = b.path.toLower();
    EXPECT_EQ(f.input->matchingDevices(lower).size(), 1);

    f.backend->unplug("a");
    EXPECT_EQ(f.input->connection(), ScanPedalInput::Disconnected);
    f.backend->plug(device("a3", "pci-0:5"));
    EXPECT_EQ(f.input->connection(), ScanPedalInput::Disconnected);
}

TEST(ScanPedalInputTest, HeldPedalCapturesOnceAndOnlyWhenAllowed)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    f.backend->plug(device("kbd", "pci-0:3"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    EXPECT_TRUE(f.backend->isOpen("a"));
    EXPECT_FALSE(f.backend->isOpen("kbd"));

    QSignalSpy captures(f.input.get(), &ScanPedalInput::capturePressed);
    f.backend->key("a", kUsageB, false, 5000);
    f.input->keyboardSample(f.input->matchingDevices(f.input->currentBinding()).first(), QString(), 66, kUsageB,
                            false, 5030, false); // a repeat of the held key
    f.backend->key("a", kUsageB, true, 5400);
    EXPECT_EQ(captures.count(), 1);

    f.canScan = false;
    f.backend->key("a", kUsageB, false, 6000);
    f.backend->key("a", kUsageB, true, 6100);
    EXPECT_EQ(captures.count(), 1);

    // Another key of the pedal is not the bound one.
    f.canScan = true;
    f.backend->key("a", kUsageF13, false, 7000);
    f.backend->key("a", kUsageF13, true, 7050);
    EXPECT_EQ(captures.count(), 1);

    // Switched off: the pedal is closed, nothing reaches the input.
    ASSERT_TRUE(f.input->setEnabled(false));
    EXPECT_FALSE(f.backend->isOpen("a"));
    EXPECT_FALSE(f.backend->key("a", kUsageB, false, 8000));
    EXPECT_EQ(captures.count(), 1);
}

TEST(ScanPedalInputTest, InactiveApplicationClosesThePedal)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    ASSERT_TRUE(f.backend->isOpen("a"));
    f.active = false;
    f.input->source()->synchronize();
    EXPECT_FALSE(f.backend->isOpen("a"));
    f.active = true;
    f.input->source()->synchronize();
    EXPECT_TRUE(f.backend->isOpen("a"));
}

TEST(ScanPedalInputTest, PedalHeldWhileOpeningWaitsForRelease)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    ASSERT_TRUE(f.input->setEnabled(false));
    f.backend->setHeld("a", {kUsageB});
    QSignalSpy captures(f.input.get(), &ScanPedalInput::capturePressed);
    ASSERT_TRUE(f.input->setEnabled(true));
    EXPECT_EQ(f.input->connection(), ScanPedalInput::WaitingForRelease);
    f.backend->key("a", kUsageB, true, 9000);
    QTest::qWait(5); // the source re-synchronises on the next turn
    EXPECT_EQ(f.input->connection(), ScanPedalInput::Connected);
    EXPECT_EQ(captures.count(), 0);
    f.backend->key("a", kUsageB, false, 9500);
    EXPECT_EQ(captures.count(), 1);
}

TEST(ScanPedalInputTest, LearningRejectsModifiersAndChords)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    f.backend->plug(device("kbd", "pci-0:3"));
    QSignalSpy errors(f.input.get(), &ScanPedalInput::errorOccurred);
    QSignalSpy ready(f.input.get(), &ScanPedalInput::learningCandidateChanged);
    ASSERT_TRUE(f.input->beginLearning([]() { return true; }));
    f.input->source()->synchronize();
    EXPECT_TRUE(f.backend->isOpen("kbd"));

    // Shift alone.
    f.backend->key("kbd", kUsageLeftShift, false, 100);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toString(), "请只踩踏一个按键，不要同时按其他键。");
    f.backend->key("kbd", kUsageLeftShift, true, 150);
    const int afterShift = int(errors.count());

    // The pedal while a keyboard key is held: no candidate until all are up.
    f.backend->key("kbd", kUsageF13, false, 200);
    f.backend->key("a", kUsageB, false, 220);
    EXPECT_EQ(errors.count(), afterShift + 1);
    f.backend->key("a", kUsageB, true, 260);
    f.backend->key("kbd", kUsageF13, true, 300);
    EXPECT_FALSE(f.input->learningCandidate().valid());
    EXPECT_FALSE(f.input->isCandidateReady());

    // Escape is ignored; a clean press and release makes the candidate ready.
    f.backend->key("a", kUsageEscape, false, 400);
    EXPECT_FALSE(f.input->learningCandidate().valid());
    f.backend->key("a", kUsageEscape, true, 420);
    f.backend->key("a", kUsageB, false, 500);
    EXPECT_TRUE(f.input->learningCandidate().valid());
    EXPECT_FALSE(f.input->isCandidateReady());
    f.backend->key("a", kUsageB, true, 560);
    EXPECT_TRUE(f.input->isCandidateReady());
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(f.input->commitLearning());
    EXPECT_EQ(f.input->currentBinding().nativeCode, kUsageB);
}

TEST(ScanPedalInputTest, LearningCandidateReadyOnlyAfterItsOwnCleanRelease)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    f.backend->plug(device("kbd", "pci-0:3"));
    ASSERT_TRUE(f.input->beginLearning([]() { return true; }));
    f.input->source()->synchronize();
    f.backend->key("a", kUsageKeypadEnter, false, 100);
    // Releasing another key that was never pressed does not make it ready.
    f.backend->key("kbd", kUsageB, true, 120);
    EXPECT_FALSE(f.input->isCandidateReady());
    f.backend->key("a", kUsageKeypadEnter, true, 150);
    ASSERT_TRUE(f.input->isCandidateReady());
    EXPECT_TRUE(f.input->learningCandidate().extended);
    EXPECT_EQ(ScanPedalInput::keyName(f.input->learningCandidate()), "Num Enter");
}

TEST(ScanPedalInputTest, UnpluggingDropsTheCandidateAndRestartsTheTimer)
{
    PedalFixture f;
    constexpr int timeout = 1000;
    f.input->setLearningTimeout(timeout);
    f.backend->plug(device("a", "pci-0:1"));
    QSignalSpy changed(f.input.get(), &ScanPedalInput::learningCandidateChanged);
    QSignalSpy timedOut(f.input.get(), &ScanPedalInput::learningTimedOut);
    ASSERT_TRUE(f.input->beginLearning([]() { return true; }));
    QElapsedTimer sinceBegin;
    sinceBegin.start();
    f.input->source()->synchronize();
    f.backend->key("a", kUsageB, false, 100);
    f.backend->key("a", kUsageB, true, 150);
    ASSERT_TRUE(f.input->isCandidateReady());
    QTest::qWait(timeout / 2);
    if (!f.input->isLearning())
        GTEST_SKIP() << "the machine stalled past the learning deadline before the unplug";
    QElapsedTimer sinceUnplug;
    sinceUnplug.start();
    f.backend->unplug("a");
    EXPECT_FALSE(f.input->isCandidateReady());
    EXPECT_FALSE(f.input->learningCandidate().valid());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(f.input->commitLearning());
    // The timer started again from zero at the unplug: learning ends a whole
    // timeout after the unplug, well past the original deadline. A busy
    // machine only delays the end, so these bounds hold under load.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return timedOut.count() == 1; }, 10 * timeout));
    EXPECT_FALSE(f.input->isLearning());
    EXPECT_GE(sinceUnplug.elapsed(), timeout * 9 / 10); // coarse timers may fire up to 5% early
    EXPECT_GT(sinceBegin.elapsed(), timeout * 13 / 10);
}

TEST(ScanPedalInputTest, TimeOutKeepsTheSavedBinding)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    const QVariantMap saved = f.input->currentBinding().toMap();
    f.input->setLearningTimeout(50);
    QSignalSpy timedOut(f.input.get(), &ScanPedalInput::learningTimedOut);
    ASSERT_TRUE(f.input->beginLearning([]() { return true; }));
    f.input->source()->synchronize();
    f.backend->key("a", kUsageF13, false, 100);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return timedOut.count() == 1; }, 1000));
    EXPECT_FALSE(f.input->isLearning());
    EXPECT_EQ(f.input->currentBinding().toMap(), saved);
    EXPECT_EQ(f.config->value(ScanPedalInput::bindingConfigKey()).toMap(), saved);
}

TEST(ScanPedalInputTest, LearningNeedsReadableInputDevices)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    f.backend->setAccessGranted(false);
    f.input->source()->synchronize();
    EXPECT_EQ(f.input->connection(), ScanPedalInput::AccessRequired);
    EXPECT_FALSE(f.backend->isOpen("a"));
    QSignalSpy errors(f.input.get(), &ScanPedalInput::errorOccurred);
    EXPECT_FALSE(f.input->beginLearning([]() { return true; }));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors.first().first().toString(), "请前往设置→系统权限，允许脚踏板的输入监控权限后返回重试。");
    EXPECT_FALSE(f.input->isLearning());
}

TEST(ScanPedalInputTest, RecentSamplesKeepAQuarterSecondAndAtMost128)
{
    PedalFixture f;
    f.input->rememberLegacy(66, 5, false, 1000, false);
    f.input->rememberLegacy(66, 5, true, 1250, false);
    ASSERT_EQ(f.input->recentPedalSamples().size(), 2); // 250 ms old: kept
    f.input->rememberLegacy(66, 5, false, 1251, false);
    ASSERT_EQ(f.input->recentPedalSamples().size(), 2); // 251 ms old: gone
    EXPECT_EQ(f.input->recentPedalSamples().first().time, 1250u);
    // An entry stamped later than the new sample goes too (wrap-around age).
    f.input->rememberLegacy(66, 5, true, 1200, false);
    ASSERT_EQ(f.input->recentPedalSamples().size(), 1);

    for (quint32 t = 0; t < 200; ++t)
        f.input->rememberLegacy(66, 5, t % 2 == 1, 2000 + t, false);
    ASSERT_EQ(f.input->recentPedalSamples().size(), 128);
    EXPECT_EQ(f.input->recentPedalSamples().first().time, 2072u);
    EXPECT_EQ(f.input->recentPedalSamples().last().time, 2199u);
}

TEST(ScanPedalInputTest, FailedSaveRestoresTheStoredValues)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    const QVariantMap saved = f.config->value(ScanPedalInput::bindingConfigKey()).toMap();

    // The settings folder becomes a file: the next save cannot write.
    ASSERT_TRUE(QDir(AppPaths::configPath()).removeRecursively());
    QFile blocker(AppPaths::configPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QSignalSpy errors(f.input.get(), &ScanPedalInput::errorOccurred);
    EXPECT_FALSE(f.input->setEnabled(false));
    EXPECT_FALSE(f.input->clearBinding());
    EXPECT_EQ(errors.count(), 2);
    EXPECT_EQ(errors.first().first().toString(), "保存失败，请重试。");
    EXPECT_TRUE(f.input->isEnabled());
    EXPECT_TRUE(f.input->currentBinding().valid());
    EXPECT_EQ(f.config->value(ScanPedalInput::enabledConfigKey()).toBool(), true);
    EXPECT_EQ(f.config->value(ScanPedalInput::bindingConfigKey()).toMap(), saved);
}

TEST(ScanPedalInputTest, StoreChangesReloadAndEndLearning)
{
    PedalFixture f;
    f.backend->plug(device("a", "pci-0:1"));
    ASSERT_TRUE(f.learn("a", kUsageB));
    ASSERT_TRUE(f.input->beginLearning([]() { return true; }));
    f.config->setValue(ScanPedalInput::bindingConfigKey(), QVariantMap{{"schema", 2}});
    EXPECT_FALSE(f.input->isLearning());
    EXPECT_EQ(f.input->connection(), ScanPedalInput::Unbound);

    // Clearing writes an empty object and keeps the switch.
    f.config->setValue(ScanPedalInput::enabledConfigKey(), false);
    ASSERT_TRUE(f.learn("a", kUsageB)); // committing switches capture on
    EXPECT_TRUE(f.input->isEnabled());
    ASSERT_TRUE(f.input->clearBinding());
    const QJsonObject root = QJsonDocument::fromJson([] {
        QFile file(AppPaths::configFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }()).object();
    EXPECT_TRUE(root.value("ScanPedal").toObject().value("linux_binding").toObject().isEmpty());
    EXPECT_TRUE(root.value("ScanPedal").toObject().value("linux_binding").isObject());
    EXPECT_TRUE(root.value("ScanPedal").toObject().value("linux_enabled").toBool());
}

TEST(ScanPedalInputTest, QueuedClickHonoursTheLateCheck)
{
    QPushButton button;
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&]() { ++clicks; });
    bool allow = true;
    ScanPedalInput::queueButtonClick(&button, [&]() { return allow; });
    EXPECT_EQ(clicks, 0); // never at once
    QTest::qWait(5);
    EXPECT_EQ(clicks, 1);
    allow = false;
    ScanPedalInput::queueButtonClick(&button, [&]() { return allow; });
    QTest::qWait(5);
    EXPECT_EQ(clicks, 1);
    button.setEnabled(false);
    allow = true;
    ScanPedalInput::queueButtonClick(&button, [&]() { return allow; });
    QTest::qWait(5);
    EXPECT_EQ(clicks, 1);
}

TEST(ScanPedalInputTest, LeavingTheApplicationDropsTheLearningCandidate)
{
    PedalFixture f;
    constexpr int timeout = 1000;
    f.input->setLearningTimeout(timeout);
    f.backend->plug(device("a", "pci-0:1"));
    QSignalSpy changed(f.input.get(), &ScanPedalInput::learningCandidateChanged);
    QSignalSpy timedOut(f.input.get(), &ScanPedalInput::learningTimedOut);
    ASSERT_TRUE(f.input->beginLearning([&f]() { return f.active; }));
    QElapsedTimer sinceBegin;
    sinceBegin.start();
    f.input->source()->synchronize();
    f.backend->key("a", kUsageB, false, 100);
    f.backend->key("a", kUsageB, true, 150);
    ASSERT_TRUE(f.input->isCandidateReady());
    QTest::qWait(timeout / 2);
    if (!f.input->isLearning())
        GTEST_SKIP() << "the machine stalled past the learning deadline before leaving the application";
    QElapsedTimer sinceLeaving;
    sinceLeaving.start();
    f.active = false;
    f.input->source()->synchronize();
    EXPECT_FALSE(f.input->isCandidateReady());
    EXPECT_FALSE(f.input->learningCandidate().valid());
    EXPECT_FALSE(f.backend->isOpen("a"));
    EXPECT_EQ(changed.count(), 2);
    // The timer started again when the candidate was dropped: learning ends a
    // whole timeout later, past the first deadline (lower bounds only, which
    // a busy machine cannot break).
    ASSERT_TRUE(QTest::qWaitFor([&]() { return timedOut.count() == 1; }, 10 * timeout));
    EXPECT_GE(sinceLeaving.elapsed(), timeout * 9 / 10); // coarse timers may fire up to 5% early
    EXPECT_GT(sinceBegin.elapsed(), timeout * 13 / 10);
}
