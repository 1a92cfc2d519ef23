#include "selftest/CheckReporter.h"
#include "selftest/CollectedReport.h"
#include "selftest/HarnessSandbox.h"

#include "CapturedStream.h"

#include "voice/SquawkEngine.h"

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

namespace veltrane {
namespace {

TEST(CheckReporterTest, PrintsOneLinePerCheckAndCountsFailures)
{
    CapturedStream out;
    CheckReporter report(QStringLiteral("chartpoll"), out.file());
    EXPECT_TRUE(report.check(true, QStringLiteral("bars arrive")));
    EXPECT_FALSE(report.check(false, QStringLiteral("gap refilled")));
    EXPECT_FALSE(report.check(false, QStringLiteral("ticks — in order")));
    EXPECT_EQ(report.failures(), 2);
    EXPECT_EQ(out.text(), QByteArray("chartpoll: PASS bars arrive\nchartpoll: FAIL gap refilled\n"
                                     "chartpoll: FAIL ticks \xE2\x80\x94 in order\n"));
}

// Passes and failures go to two streams; only failures count.
TEST(CheckReporterTest, TheSplitFormSendsPassesAndFailuresApart)
{
    CapturedStream passes;
    CapturedStream failures;
    SplitCheckReporter report(QStringLiteral("WORKSPACETEST"), passes.file(), failures.file());
    EXPECT_TRUE(report.check(QStringLiteral("snapshot restores"), true));
    EXPECT_FALSE(report.check(QStringLiteral("preset opens"), false));
    EXPECT_TRUE(report.check(QStringLiteral("blob round-trips"), true));
    EXPECT_EQ(report.failures(), 1);
    EXPECT_EQ(passes.text(), QByteArray("WORKSPACETEST ok:   snapshot restores\nWORKSPACETEST ok:   blob round-trips\n"));
    EXPECT_EQ(failures.text(), QByteArray("WORKSPACETEST FAIL: preset opens\n"));
}

TEST(CollectedReportTest, GoesToStandardErrorAndToTheFileTheSelectorNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        QString value;
        bool fileWritten;
        bool finishOk;
    };
    const QString reportPath = dir.filePath(QStringLiteral("report.txt"));
    const Case cases[] = {
        {"selector 1: standard error only", QStringLiteral("1"), false, true},
        {"empty selector: standard error only", QString(), false, true},
        {"a path: also the file", reportPath, true, true},
        {"a path in a missing folder", dir.filePath(QStringLiteral("missing/report.txt")), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(reportPath);
        CapturedStream out;
        CollectedReport report(c.value, out.file());
        report.check(true, QStringLiteral("store opens"));
        report.addLine(QStringLiteral("-- fixtures --"));
        report.check(false, QStringLiteral("trip closes"));
        EXPECT_EQ(report.failures(), 1);
        EXPECT_EQ(report.finish(QStringLiteral("JOURNALTEST fails=1")), c.finishOk);

        const QByteArray expected = "PASS store opens\n-- fixtures --\nFAIL trip closes\nJOURNALTEST fails=1\n";
        EXPECT_TRUE(out.text().startsWith(expected)) << out.text().toStdString();
        EXPECT_EQ(out.text().contains("could not be written"), !c.finishOk);
        QFile file(reportPath);
        EXPECT_EQ(file.exists(), c.fileWritten);
        if (c.fileWritten) {
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), expected);
        }
    }
}

TEST(CollectedReportTest, ReplacesAnEarlierReportFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and much longer report that must not survive\n");
    old.close();
    CapturedStream out;
    CollectedReport report(path, out.file());
    report.check(true, QStringLiteral("x"));
    ASSERT_TRUE(report.finish(QStringLiteral("done")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("PASS x\ndone\n"));
}

// A mode's voice choice is made behind a change of the terminal's still on its way: it
// lands after that one, never overtaken by it.
TEST(HarnessSettingsTest, AModesSettingLandsAfterAChangeAlreadyOnItsWay)
{
    const TemporarySettingsSandbox sandbox;
    ASSERT_TRUE(sandbox.isActive());
    const QString voiceKey = QLatin1String(SquawkEngine::kVoiceKey);
    // The writer is held in a first batch's report; the terminal's change waits behind it.
    QSemaphore gate;
    writeSettingsBehind({{QStringLiteral("harness/hold"), 1}}, [&gate](bool) { gate.acquire(); });
    writeSettingBehind(voiceKey, QStringLiteral("system"));

    QSemaphore stored;
    std::thread mode([&] {
        storeHarnessSetting(voiceKey, QStringLiteral("espeak"));
        stored.release();
    });
    // Until the mode has written its value, or handed it to the writer.
    const QDeadlineTimer deadline(10000);
    while (!stored.tryAcquire(1, 5) && settingValue(voiceKey).toString() != QLatin1String("espeak")
           && !deadline.hasExpired()) {
    }
    gate.release();
    mode.join();
    waitForSettingsBehind();
    EXPECT_EQ(testing_support::TestSettings().value(voiceKey).toString(), QStringLiteral("espeak"));
}

TEST(HarnessSandboxTest, StoresLiveUnderTheHarnessNameApartFromTheUsersOwn)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    const QString users = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    const QString folder = enterHarnessSandbox(nullptr, QStringLiteral("JOURNALTEST"));
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QStandardPaths::isTestModeEnabled());
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Veltrane Dorizar/harness/JOURNALTEST"));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("Veltrane Dorizar/harness/JOURNALTEST"))) << folder.toStdString();
    EXPECT_NE(folder, users);

    struct Case {
        QString path;
        bool inside;
    };
    const Case cases[] = {{folder + QStringLiteral("/journal.db"), true},
                          {folder + QStringLiteral("/sub/levels.db"), true},
                          {folder, false},
                          {folder + QStringLiteral("/../journal.db"), false},
                          {users + QStringLiteral("/journal.db"), false},
                          {folder + QStringLiteral("-other/journal.db"), false}};
    for (const Case& c : cases)
        EXPECT_EQ(isInsideHarnessSandbox(c.path), c.inside) << c.path.toStdString();

    QStandardPaths::setTestModeEnabled(false);
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar"));
    EXPECT_FALSE(isInsideHarnessSandbox(folder + QStringLiteral("/journal.db")));
    qunsetenv("XDG_DATA_HOME");
}

TEST(HarnessSandboxTest, TemporarySettingsAreThrownAwayWithTheSandbox)
{
    QString folder;
    {
        TemporarySettingsSandbox sandbox;
        ASSERT_TRUE(sandbox.isActive());
        folder = sandbox.path();
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("boot/dirty_streak"), 2);
        settings.sync();
        EXPECT_TRUE(settings.fileName().startsWith(folder)) << settings.fileName().toStdString();
        EXPECT_TRUE(QFile::exists(settings.fileName()));
    }
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(QSettings::defaultFormat(), QSettings::NativeFormat);
}

// Every shell-building mode enters the harness first: the settings must still be thrown away.
TEST(HarnessSandboxTest, TemporarySettingsWorkUnderTheHarnessName)
{
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar/harness/presetws"));
    {
        TemporarySettingsSandbox sandbox;
        EXPECT_TRUE(sandbox.isActive());
        EXPECT_TRUE(testing_support::TestSettings().fileName().startsWith(sandbox.path())) << testing_support::TestSettings().fileName().toStdString();
    }
    QCoreApplication::setApplicationName(name);
}

} // namespace
} // namespace veltrane
