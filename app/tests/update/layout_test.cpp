#include "support/qt_test_env.h"

#include "utils/BundleLayout.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(BundleLayout, PathsOfTheInstallFolder)
{
    // The running program sits in <root>/<folder>; the root is the one above.
    const QString running = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    EXPECT_EQ(BundleLayout::root(), running);

    BundleLayout::setRootForTesting("/opt/apps/./Leafwright/");
    EXPECT_EQ(BundleLayout::root(), "/opt/apps/Leafwright");
    EXPECT_EQ(BundleLayout::rootName(), "Leafwright");
    EXPECT_EQ(BundleLayout::parentPath(), "/opt/apps");
    EXPECT_EQ(BundleLayout::executablePath(), "/opt/apps/Leafwright/bin/Leafwright");
    EXPECT_EQ(BundleLayout::helperPath(), "/opt/apps/Leafwright/libexec/VarnelUpdateHelper");
    EXPECT_EQ(BundleLayout::libPath(), "/opt/apps/Leafwright/lib");
    EXPECT_EQ(BundleLayout::dataPath(), "/opt/apps/Leafwright/share/leafwright");
    EXPECT_EQ(BundleLayout::updateBaselineFile(), "/opt/apps/Leafwright/bin/update_baseline.sha256");

    BundleLayout::setRootForTesting(QString());
    EXPECT_EQ(BundleLayout::root(), running);
}

} // namespace
