#include "services/SettingsBehind.h"

#include "AuthTestSupport.h"
#include "GuiThreadWorkRecorder.h"
#include "IsolatedHomeFixture.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSettings>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class SettingsBehindTest : public testing_support::IsolatedHomeFixture {
protected:
    QCoreApplication& app_ = auth_test::coreApp();
};

TEST_F(SettingsBehindTest, ChangesLandInTheOrderGivenWithoutAFileCallOnTheGuiThread)
{
    QSettings().setValue(QStringLiteral("kept/gone"), 1);
    QSettings().sync();
    const QByteArray folder = temp_.path().toUtf8();
    testing_support::FileCallRecorder recorder;

    writeSettingBehind(QStringLiteral("order/last"), 1);
    writeSettingsBehind({{QStringLiteral("order/last"), 2}, {QStringLiteral("kept/gone"), QVariant()}});
    writeSettingBehind(QStringLiteral("order/last"), 3);
    waitForSettingsBehind();

    EXPECT_EQ(recorder.callsOn(folder), 0) << "the settings file was written on the GUI thread";
    const QSettings read;
    EXPECT_EQ(read.value(QStringLiteral("order/last")).toInt(), 3);
    EXPECT_FALSE(read.contains(QStringLiteral("kept/gone")));
}

// The writer's changes not yet synced are its own: a QSettings the GUI thread makes meanwhile
// (which reads the file, and would write every change of the process still unsynced) writes
// none of them; once synced, they are in the one file both read.
TEST_F(SettingsBehindTest, TheWritersUnsyncedChangesAreNotWrittenByAQSettingsOfTheGuiThread)
{
    const QString file = QSettings().fileName();
    QSettings().setValue(QStringLiteral("kept/first"), 1);
    QSettings().sync();
    QSettings writer(settingsWriterPath(file), QSettings::IniFormat);
    writer.setValue(QStringLiteral("held/change"), 2);
    {
        testing_support::FileCallRecorder recorder;
        const QSettings reader;
        EXPECT_EQ(reader.value(QStringLiteral("kept/first")).toInt(), 1);
        EXPECT_EQ(recorder.callsOn(temp_.path().toUtf8()), 0) << "the writer's change was written on the GUI thread";
    }
    writer.sync();
    EXPECT_EQ(QSettings().value(QStringLiteral("held/change")).toInt(), 2) << "the writer writes the store's file";
    EXPECT_EQ(writer.value(QStringLiteral("kept/first")).toInt(), 1);
}

TEST_F(SettingsBehindTest, AChangeOnItsWayIsReadBackBeforeItLands)
{
    QSettings().setValue(QStringLiteral("read/kept"), QStringLiteral("old"));
    QSettings().setValue(QStringLiteral("read/gone"), QStringLiteral("old"));
    QSettings().sync();
    // The writer is held in a first batch's report until the reads are done.
    QSemaphore gate;
    writeSettingsBehind({{QStringLiteral("read/hold"), 1}}, [&gate](bool) { gate.acquire(); });
    writeSettingsBehind({{QStringLiteral("read/kept"), QStringLiteral("new")}, {QStringLiteral("read/gone"), QVariant()}});

    EXPECT_EQ(settingValue(QStringLiteral("read/kept")).toString(), QStringLiteral("new"));
    EXPECT_EQ(settingValue(QStringLiteral("read/gone"), QStringLiteral("fallback")).toString(),
              QStringLiteral("fallback"));
    EXPECT_EQ(settingValue(QStringLiteral("read/never"), 7).toInt(), 7);
    EXPECT_EQ(QSettings().value(QStringLiteral("read/kept")).toString(), QStringLiteral("old")) << "not yet landed";
    gate.release();
    waitForSettingsBehind();
    EXPECT_EQ(settingValue(QStringLiteral("read/kept")).toString(), QStringLiteral("new"));
    EXPECT_EQ(QSettings().value(QStringLiteral("read/kept")).toString(), QStringLiteral("new"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("read/gone")));
}

} // namespace
} // namespace veltrane
