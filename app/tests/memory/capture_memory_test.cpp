#include "modules/module_rig.h"

#include "support/process_memory.h"
#include "viewmodels/modules/DocumentViewModel.h"

#include <QFile>
#include <QThreadPool>

using namespace moduletest;

namespace {

using processmemory::residentMb;

struct DocumentSession : Rig {
    DocumentViewModel vm;

    DocumentSession()
    {
        vm.setCacheListViewModel(&multiCache);
        vm.setCacheListViewModelMerge(&mergeCache);
        vm.setImageListViewModel(&list);
        vm.setImageProcessingService(&processing);
        vm.setOutputService(&output);
        vm.setDocumentDetector(&detector);
        vm.setSelectionViewModel(&selection);
        vm.setCaptureProcessor(&processor);
        vm.setSavePath(savePath());
        vm.setSharedCameraViewModel(camera);
        vm.setModuleActive(true);
    }
    bool captureOnce()
    {
        const int before = list.count();
        vm.capture();
        return settle([&] {
            return vm.scanProcessingCount() == 0 && QThreadPool::globalInstance()->activeThreadCount() == 0
                   && list.count() == before + 1;
        });
    }
};

} // namespace

// A day of scanning must not fill the machine: once the first captures have
// warmed the caches and pools, each further page costs its list row
// (thumbnail, name), not its picture.
TEST(CaptureMemory, FiftyDocumentCapturesOfASixMegapixelFrameKeepTheProcessSize)
{
    DocumentSession session;
    session.show(onePage(3000, 2000, 23)); // 6 MP, a sheet on the desk
    ASSERT_TRUE(settle([] { return QThreadPool::globalInstance()->activeThreadCount() == 0; }));

    double afterFive = 0;
    for (int i = 1; i <= 50; ++i) {
        ASSERT_TRUE(session.captureOnce()) << "capture " << i;
        if (i == 5)
            afterFive = residentMb();
    }
    const double afterFifty = residentMb();
    ASSERT_GT(afterFive, 0);
    ::testing::Test::RecordProperty("rss_after_5_mb", int(afterFive));
    ::testing::Test::RecordProperty("rss_after_50_mb", int(afterFifty));
    EXPECT_EQ(session.files("*.jpg").size(), 50);
    EXPECT_EQ(session.list.count(), 50);
    EXPECT_LT(afterFifty - afterFive, 150.0) << "after 5: " << afterFive << " MB, after 50: " << afterFifty << " MB";
}
