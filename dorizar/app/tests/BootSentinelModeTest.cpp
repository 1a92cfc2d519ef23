#include "app/BootSentinelMode.h"

#include "selftest/tests/CapturedStream.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// A file left by an interrupted earlier run is removed first, so the walk starts from a
// fresh store; nothing is left behind.
TEST(BootSentinelModeTest, TheWalkStartsFreshOverALeftoverFileAndCleansUp)
{
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(kBootSentinelTestFile));
    {
        testing_support::TestSettings leftover(path);
        leftover.setValue("boot/in_progress", true);
        leftover.setValue("boot/dirty_streak", 7);
    }
    const CapturedStream out;
    EXPECT_EQ(runBootSentinelChecks(path, out.file()), 0) << out.text().toStdString();
    EXPECT_EQ(out.text().count("bootsentinel: PASS "), 7);
    EXPECT_TRUE(out.text().endsWith("bootsentinel: ALL PASS (0 failure(s))\n"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

} // namespace
} // namespace veltrane
