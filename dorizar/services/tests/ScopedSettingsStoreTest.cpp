// A test's settings store ends with the test: a settings write after it lands in the store
// around it, never in the folder the test removed, which would be made again to hold it.

#include "AuthTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"
#include "ScopedSettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::ScopedSettingsStore;

// The user-scope file of the terminal's settings in `folder`.
QString settingsFileIn(const QString& folder)
{
    return folder + QStringLiteral("/Veltrane Zorevav/Veltrane Dorizar.conf");
}

void writeProbe(int value)
{
    QSettings settings;
    settings.setValue(QStringLiteral("probe/value"), value);
    settings.sync();
}

// One whole test's life of the fixture, a settings write inside it; its home folder.
class FinishedIsolatedHome : public testing_support::IsolatedHomeFixture {
public:
    static QString runOnce()
    {
        QString home;
        {
            FinishedIsolatedHome fixture;
            fixture.SetUp();
            writeProbe(1);
            home = fixture.temp_.path();
            fixture.TearDown();
        }
        return home;
    }

    // The file calls this thread made on the home's settings file while the fixture set up;
    // then whether the store read a value written to the file behind its back.
    static int settingsFileCallsOfSetUp(bool* readTheFileAgain)
    {
        FinishedIsolatedHome fixture;
        int calls = 0;
        {
            const testing_support::FileCallRecorder recorder;
            fixture.SetUp();
            calls = recorder.callsOn(settingsFileIn(fixture.temp_.filePath(QStringLiteral("config"))).toUtf8());
        }
        writeProbe(4);
        *readTheFileAgain = settingValue(QStringLiteral("probe/value")).isValid();
        fixture.TearDown();
        return calls;
    }

private:
    void TestBody() override {}
};

TEST(ScopedSettingsStoreTest, AWriteAfterAnIsolatedHomeTestLeavesItsFolderGone)
{
    const QString home = FinishedIsolatedHome::runOnce();
    ASSERT_FALSE(home.isEmpty());
    ASSERT_FALSE(QFileInfo::exists(home)) << "the fixture removes its folder";
    writeProbe(2);
    EXPECT_FALSE(QFileInfo::exists(home)) << "made again for a later write: " << home.toStdString();
}

// The fixture empties the store through the writer: no QSettings of the file's name writes it
// on the test's thread, and the store is read at the start of the test, as at the start of a
// run, never again from a file written behind it.
TEST(ScopedSettingsStoreTest, AnIsolatedHomeStartsItsStoreEmptyAndNeverReadsTheFileAgain)
{
    auth_test::coreApp();
    bool readTheFileAgain = true;
    EXPECT_EQ(FinishedIsolatedHome::settingsFileCallsOfSetUp(&readTheFileAgain), 0);
    EXPECT_FALSE(readTheFileAgain);
}

TEST(ScopedSettingsStoreTest, AnEndingScopeHandsTheStoreBackToTheOneAroundIt)
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    QString outerPath;
    QString innerPath;
    {
        QTemporaryDir outerFolder(QDir::tempPath() + QStringLiteral("/scoped-outer-XXXXXX"));
        ASSERT_TRUE(outerFolder.isValid());
        outerPath = outerFolder.path();
        const ScopedSettingsStore outer(outerPath);
        {
            QTemporaryDir innerFolder(QDir::tempPath() + QStringLiteral("/scoped-inner-XXXXXX"));
            ASSERT_TRUE(innerFolder.isValid());
            innerPath = innerFolder.path();
            const ScopedSettingsStore inner(innerPath);
            writeProbe(1);
            EXPECT_TRUE(QFileInfo::exists(settingsFileIn(innerPath))) << "written in the innermost store";
            EXPECT_FALSE(QFileInfo::exists(settingsFileIn(outerPath)));
        }
        writeProbe(2);
        EXPECT_FALSE(QFileInfo::exists(innerPath));
        EXPECT_EQ(QSettings(settingsFileIn(outerPath), QSettings::IniFormat).value(QStringLiteral("probe/value")).toInt(),
                  2)
            << "back in the store around it";
    }
    writeProbe(3);
    EXPECT_FALSE(QFileInfo::exists(innerPath));
    EXPECT_FALSE(QFileInfo::exists(outerPath));
    EXPECT_EQ(QSettings().value(QStringLiteral("probe/value")).toInt(), 3) << "the program's own store takes it";
}

} // namespace
} // namespace veltrane
