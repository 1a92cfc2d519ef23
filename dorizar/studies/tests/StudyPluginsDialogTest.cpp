#include "studies/StudyPluginsDialog.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"

#include "StudiesWidgetApp.h"
#include "StudyPluginTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QSignalSpy>

namespace veltrane {
namespace {

class StudyPluginsDialogTest : public testing_support::StudyPluginFixture {
protected:
    void SetUp() override
    {
        testing_support::studiesWidgetApp();
        StudyPluginFixture::SetUp();
    }

    studies::StudyRegistry registry;
};

TEST_F(StudyPluginsDialogTest, TrustAndLoadBringsABlockedPluginIntoTheRegistryOnce)
{
    const QString user = folder(QStringLiteral("user"));
    const QString good = placePlugin(testing_support::kGoodPlugin, user, QStringLiteral("good.so"));
    const QList<studies::LoadedPlugin> blocked = studies::loadStudyPlugins(registry, user, true);
    ASSERT_EQ(blocked.size(), 1);
    ASSERT_TRUE(blocked[0].untrusted);

    StudyPluginsDialog dialog(registry, blocked);
    QSignalSpy changed(&dialog, &StudyPluginsDialog::pluginsChanged);
    ASSERT_EQ(dialog.pluginList()->count(), 1);
    EXPECT_TRUE(dialog.pluginList()->item(0)->text().contains(QStringLiteral("blocked")));

    EXPECT_TRUE(dialog.trustAndLoad(0));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(dialog.loadedPaths(), QStringList{good});
    EXPECT_TRUE(dialog.pluginList()->item(0)->text().contains(QStringLiteral("loaded")));
    ASSERT_EQ(registry.entries().size(), 1u);
    EXPECT_EQ(registry.entries()[0].id, "test.good");

    EXPECT_FALSE(dialog.trustAndLoad(0)) << "a loaded row has nothing left to trust";
    EXPECT_FALSE(dialog.trustAndLoad(7));
    EXPECT_EQ(changed.count(), 1);
}

// The folder's libraries that are in already are not mapped again.
TEST_F(StudyPluginsDialogTest, TrustAndLoadLoadsOnlyTheChosenLibrary)
{
    const QString marker = work_.filePath(QStringLiteral("constructor-ran"));
    testing_support::ScopedEnv markerEnv("VELTRANE_TEST_PLUGIN_MARKER", marker.toStdString());
    const QString user = folder(QStringLiteral("user"));
    trust(placePlugin(testing_support::kMarkerPlugin, user, QStringLiteral("a-marker.so")));
    placePlugin(testing_support::kFlowPlugin, user, QStringLiteral("b-flow.so"));
    QList<studies::LoadedPlugin> results = studies::loadStudyPlugins(registry, user, true);
    ASSERT_EQ(results.size(), 2);
    ASSERT_TRUE(results[0].registered);
    ASSERT_TRUE(QFile::remove(marker));
    results.removeFirst();

    StudyPluginsDialog dialog(registry, results);
    const int blockedRow = dialog.pluginList()->count() - 1;
    EXPECT_TRUE(dialog.trustAndLoad(blockedRow));
    EXPECT_EQ(dialog.pluginList()->item(blockedRow)->text(), QStringLiteral("Flow Study — loaded"));
    EXPECT_FALSE(QFile::exists(marker)) << "the trusted neighbour was loaded again";
    EXPECT_EQ(registry.entries().size(), 2u);
}

TEST_F(StudyPluginsDialogTest, ALibraryThatIsNoPluginStaysOutAndSaysWhy)
{
    const QString user = folder(QStringLiteral("user"));
    const QString junk = QDir(user).filePath(QStringLiteral("junk.so"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    const QList<studies::LoadedPlugin> blocked = studies::loadStudyPlugins(registry, user, true);
    ASSERT_EQ(blocked.size(), 1);

    StudyPluginsDialog dialog(registry, blocked);
    QSignalSpy changed(&dialog, &StudyPluginsDialog::pluginsChanged);
    EXPECT_FALSE(dialog.trustAndLoad(0));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(dialog.pluginList()->item(0)->text().contains(QStringLiteral("not loaded")));
    EXPECT_TRUE(registry.entries().empty());
}

} // namespace
} // namespace veltrane
