/*
 * Pins down the busy state, scan count, background tasks and shutdown of BaseViewModel, and the
 * timing rules of PreviewDetectionScheduler. Signals are recorded in a log and compared step by
 * step with a table. The scheduler gets its clock as millisecond arguments, so its tests run
 * through seconds of back-off without waiting. A detection there is a tryStart that returns true
 * followed by finish, and the pause counts from finish.
 */
#include "support/desk_scene.h"
#include "support/qt_test_env.h"

#include "viewmodels/shared/BaseViewModel.h"
#include "viewmodels/shared/PreviewDetectionScheduler.h"


#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Every signal of the base, in arrival order.
class SignalLog {
public:
    // The connections have no context object and are not cut when the log dies, so the view model
    // must not emit these signals after that.
    explicit SignalLog(BaseViewModel* vm)
    {
        QObject::connect(vm, &BaseViewModel::busyChanged, [this](bool b) { events << (b ? "busy" : "idle"); });
        QObject::connect(vm, &BaseViewModel::scanProcessingChanged, [this] { events << "processing"; });
        QObject::connect(vm, &BaseViewModel::scanFrameCaptured, [this] { events << "captured"; });
        QObject::connect(vm, &BaseViewModel::errorOccurred, [this](const QString& m) { events << "error:" + m; });
    }
    // Empties the log, so a step is compared with its own signals and not with those of earlier
    // steps.
    QStringList take()
    {
        QStringList out = events;
        events.clear();
        return out;
    }
    QStringList events;
};

// Counts deliveries in a plain int, which is enough because deliver() is reached through a call
// queued to the object's own thread.
class ResultReceiver : public BaseViewModel {
public:
    int handled = 0;
    void deliver() { ++handled; }
};

} // namespace

// The table treats a view model as busy while the flag is set or a scan is counted, and expects
// busyChanged when that combined value turns. In the first rows "idle" clears the flag but one
// scan keeps it busy, so nothing is sent. The second "begin" makes the count 2 and reports the
// capture alone; the ends take it to 1 silently, then to 0 with "processing" and "idle".
TEST(BaseViewModel, SignalTablesOfTheCaptureFlow)
{
    struct Step {
        const char* op;
        QStringList expected;
        bool busyAfter;
    };
    // Two captures back to back, then a capture whose frame is null.
    const std::vector<Step> steps = {
        {"busy", {"busy"}, true},
        {"begin", {"captured", "processing"}, true},
        {"idle", {}, true},
        {"busy", {}, true},
        {"begin", {"captured"}, true},
        {"idle", {}, true},
        {"end", {}, true},
        {"end", {"processing", "idle"}, false},
        {"end", {}, false}, // unmatched: nothing, the count stays at zero
        {"busy", {"busy"}, true},
        {"idle", {"idle"}, false},
        {"error", {"error:no frame"}, false},
        {"error", {"error:no frame"}, false},
        {"begin", {"busy", "captured", "processing"}, true},
        {"end", {"processing", "idle"}, false},
    };
    BaseViewModel vm;
    SignalLog log(&vm);
    int i = 0;
    for (const Step& s : steps) {
        const QString op = s.op;
        if (op == "busy")
            vm.setBusy(true);
        else if (op == "idle")
            vm.setBusy(false);
        else if (op == "begin")
            vm.beginScanProcessing();
        else if (op == "end")
            vm.endScanProcessing();
        else
            vm.setError("no frame");
        EXPECT_EQ(log.take(), s.expected) << "step " << i << " " << s.op;
        EXPECT_EQ(vm.isBusy(), s.busyAfter) << "step " << i;
        ++i;
    }
    EXPECT_EQ(vm.scanProcessingCount(), 0);
    EXPECT_FALSE(vm.isScanProcessing());
    EXPECT_EQ(vm.errorMessage(), "no frame");
    vm.clearError();
    EXPECT_TRUE(vm.errorMessage().isEmpty());
    // Clearing the error must send none of the logged signals, errorOccurred included.
    EXPECT_TRUE(log.take().isEmpty());
}

TEST(BaseViewModel, InFlightAccessorsFollowTheCount)
{
    BaseViewModel vm;
    vm.beginScanProcessing();
    vm.beginScanProcessing();
    EXPECT_EQ(vm.scanProcessingCount(), 2);
    EXPECT_TRUE(vm.isScanProcessing());
    vm.endScanProcessing();
    EXPECT_EQ(vm.scanProcessingCount(), 1);
    EXPECT_TRUE(vm.isScanProcessing());
    // Read by name through the meta-object: if the property were renamed, this would get an
    // invalid value, which converts to false.
    EXPECT_EQ(vm.property("isBusy").toBool(), true);
}

TEST(BaseViewModel, ShutdownRefusesTasksStopsTimersAndDeliversQueuedResults)
{
    ResultReceiver vm;
    auto* timer = new QTimer(&vm);
    // Puts a timer one level deeper, so shutdown must stop timers of nested children and not just
    // direct ones.
    auto* nested = new QObject(&vm);
    auto* inner = new QTimer(nested);
    timer->start(1000);
    inner->start(1000);
    vm.setModuleActive(true);
    EXPECT_TRUE(vm.isModuleActive());

    // Holds the task in the worker until released, so it is certain to be in flight when shutdown
    // begins.
    std::atomic<bool> go{false};
    vm.runBackgroundTask([&vm, &go] {
        while (!go.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        QMetaObject::invokeMethod(&vm, [&vm] { vm.deliver(); }, Qt::QueuedConnection);
    });
    EXPECT_EQ(vm.pendingTaskCount(), 1);

    vm.beginShutdown();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(inner->isActive());
    EXPECT_FALSE(vm.isModuleActive());
    vm.setModuleActive(true);
    EXPECT_FALSE(vm.isModuleActive());

    std::atomic<bool> ran{false};
    vm.runBackgroundTask([&ran] { ran = true; });
    // Still 1: the refused task was not added beside the one that is waiting.
    EXPECT_EQ(vm.pendingTaskCount(), 1);

    // Must come before finishShutdown, which has to see the task through; with the gate closed the
    // worker would loop for ever.
    go = true;
    vm.finishShutdown();
    // The test runs no event loop of its own, so the queued deliver() must have been handled
    // inside finishShutdown.
    EXPECT_EQ(vm.handled, 1);
    EXPECT_EQ(vm.pendingTaskCount(), 0);
    // Gives a task wrongly put in the global pool time to run before the flag is read.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(ran.load());
}

TEST(BaseViewModel, FinishedFuturesAreDroppedWhenANewTaskStarts)
{
    BaseViewModel vm;
    vm.runBackgroundTask([] {});
    vm.runBackgroundTask([] {});
    QThreadPool::globalInstance()->waitForDone();
    vm.runBackgroundTask([] {});
    // The two finished futures go when the third task starts. If they were kept the count would be
    // 3.
    EXPECT_EQ(vm.pendingTaskCount(), 1);
    vm.finishShutdown();
}

// ---- preview detection scheduler ----


TEST(PreviewDetectionScheduler, BackOffFollowsTheDetectionTime)
{
    const QImage frame = testsupport::deskScene(1);
    struct Case {
        qint64 duration;
        qint64 pause;
    };
    // The pauses fit twice the detection time held between 2000 and 10000: 400 gives 2000, 1500
    // gives 3000, 7000 gives 10000. In the first case the detection ends at 500, so 2499 is
    // refused and 2500 accepted.
    for (const Case& c : {Case{400, 2000}, Case{1500, 3000}, Case{7000, 10000}}) {
        PreviewDetectionScheduler s;
        ASSERT_TRUE(s.tryStart(frame, 100)) << c.duration;
        EXPECT_FALSE(s.tryStart(frame, 101)) << "one at a time";
        const qint64 finishAt = 100 + c.duration;
        s.finish(finishAt);
        EXPECT_EQ(s.minIntervalMs(), c.pause);
        // Even a changed picture waits out the pause.
        const QImage other = testsupport::deskScene(2).mirrored(true, false);
        EXPECT_FALSE(s.tryStart(other, finishAt + c.pause - 1)) << c.duration;
        EXPECT_TRUE(s.tryStart(other, finishAt + c.pause)) << c.duration;
    }
}

TEST(PreviewDetectionScheduler, AStillPictureWaitsFiveSecondsWithRetriesEveryQuarterSecond)
{
    const QImage frame = testsupport::deskScene(3);
    const QImage sameSceneOtherNoise = testsupport::deskScene(4);
    PreviewDetectionScheduler s;
    ASSERT_TRUE(s.tryStart(frame, 0));
    s.finish(200);
    qint64 t = 2200;
    // Starts at 2200, when the 2000 ms pause after the finish at 200 is over. Twelve tries from
    // 2200 to 4950 are refused as unchanged; the loop leaves t at 5200, exactly five seconds after
    // the finish.
    while (t <= 200 + 4999) {
        EXPECT_FALSE(s.tryStart(sameSceneOtherNoise, t)) << t;
        // A refusal at 2200 sets the next look to 2450. The try at 2449 must not push that on, or
        // the next round would find a wrong retry time.
        EXPECT_EQ(s.retryAfterMs(), t + 250);
        // Within the retry window the frame is not even looked at.
        EXPECT_FALSE(s.tryStart(frame, t + 249));
        t += 250;
    }
    EXPECT_GT(t, 200 + 4999);
    EXPECT_TRUE(s.tryStart(sameSceneOtherNoise, t));
}

TEST(PreviewDetectionScheduler, ChangesSizesNullFramesAndImmediateRequests)
{
    const QImage frame = testsupport::deskScene(5);
    PreviewDetectionScheduler s;
    EXPECT_FALSE(s.tryStart(QImage(), 0));
    s.requestImmediate();
    EXPECT_FALSE(s.tryStart(QImage(), 0)) << "null refused even when forced";
    ASSERT_TRUE(s.tryStart(frame, 0)) << "first frame always starts";
    s.finish(100);

    // A different size counts as changed; a moved page counts as changed.
    EXPECT_TRUE(s.tryStart(testsupport::deskScene(5, 320, 240), 2100));
    s.finish(2200);
    QImage moved = testsupport::deskScene(5, 320, 240).transformed(QTransform().translate(0, 0).rotate(8));
    // Rotation enlarges the image, so it is scaled back to 320 by 240; the content alone then
    // marks it as changed.
    moved = moved.scaled(320, 240);
    EXPECT_TRUE(s.tryStart(moved, 4200));

    // requestImmediate while running: refused until finish, then at once.
    s.requestImmediate();
    // The request outlives this refusal: after the finish at 4400 the same picture starts at 4401,
    // without the 2000 ms pause.
    EXPECT_FALSE(s.tryStart(moved, 4300));
    s.finish(4400);
    EXPECT_TRUE(s.tryStart(moved, 4401));
    s.finish(4500);

    // finish without a running detection changes nothing.
    const qint64 retry = s.retryAfterMs();
    s.finish(9000);
    EXPECT_EQ(s.retryAfterMs(), retry);
}
