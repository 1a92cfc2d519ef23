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
