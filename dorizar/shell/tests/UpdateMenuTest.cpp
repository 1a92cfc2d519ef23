#include "ShellTestSupport.h"
#include "services/SettingsBehind.h"
#include "shell/ShellPromptState.h"
#include "shell/ShellMenuHelpers.h"
#include "TestHttpServer.h"

#include "services/AppVersion.h"
#include "services/UpdateChecker.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScopeGuard>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ScopedSettingsStore.h"
#include "OwnLoopProbe.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::SkippedStartupShellFixture;

// The Help menu's update entries and the shell's answers, against a manifest served on 127.0.0.1.
class UpdateMenuTest : public SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        ASSERT_TRUE(server.listen());
        ASSERT_TRUE(shell->updateChecker);
        shell->updateChecker->setManifestUrl(QUrl(server.baseUrl() + QLatin1String(kUpdateManifestPath)));
        shell->promptState->infoPrompt = [this](const QString& title, const QString& text) { prompts << title + ": " + text; };
        shell->promptState->updateOfferPrompt = [this](const UpdateInfo& info) {
            offered << info.version;
            return false;
        };
    }

    QAction* helpEntry(const QString& text) const
    {
        return testing_support::menuBarEntry(*shell, QStringLiteral("&Help"), text);
    }

    void serveManifest(const QByteArray& json) { server.script(kUpdateManifestPath, {test::replyWithBody(json)}); }

    bool checkFromMenu()
    {
        QAction* check = helpEntry(QStringLiteral("Check for &Updates..."));
        if (!check)
            return false;
        check->trigger();
        return QTest::qWaitFor([&] { return !shell->updateChecker->isChecking(); }, 5000);
    }

    test::TestHttpServer server;
    QStringList prompts;
    QStringList offered;
};

TEST_F(UpdateMenuTest, CheckFromTheHelpMenuAnswersUpToDateOrFailed)
{
    const QString version = QString::fromLatin1(kAppVersion);
    serveManifest("{\"version\":\"" + version.toLatin1() + "\"}");
    ASSERT_TRUE(checkFromMenu());
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Up to date: You're on the latest version (%1).").arg(version)});

    prompts.clear();
    serveManifest("not json");
    ASSERT_TRUE(checkFromMenu());
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Update check failed: Couldn't check for updates.\n\n"
                                                  "Malformed update manifest.")});
    EXPECT_TRUE(offered.isEmpty());
}

TEST_F(UpdateMenuTest, ASilentCheckIsScheduledEightSecondsInUnlessSelfUpdateIsOff)
{
    auto* automatic = shell->findChild<QTimer*>(QStringLiteral("automaticUpdateCheckTimer"));
    ASSERT_NE(automatic, nullptr);
    EXPECT_TRUE(automatic->isActive());
    EXPECT_TRUE(automatic->isSingleShot());
    EXPECT_EQ(automatic->interval(), 8000);

    // When it fires it asks quietly: being up to date is not announced.
    serveManifest("{\"version\":\"" + QByteArray(kAppVersion) + "\"}");
    automatic->start(0);
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->updateChecker->isChecking(); }, 5000));
    EXPECT_TRUE(prompts.isEmpty());

    const std::size_t logFrom = logText().size();
    testing_support::ScopedEnv off("VELTRANE_NO_SELF_UPDATE", "1");
    MainShellWindow quiet(nullptr, nullptr, nullptr, true);
    EXPECT_EQ(quiet.findChild<QTimer*>(QStringLiteral("automaticUpdateCheckTimer")), nullptr);
    EXPECT_TRUE(logged("update check: automatic checks disabled by VELTRANE_NO_SELF_UPDATE (Help > Check for Updates "
                       "still available)",
                       logFrom));
    EXPECT_NE(quiet.findChild<QAction*>(QStringLiteral("checkForUpdatesAction")), nullptr) << "Help still checks";
}

TEST_F(UpdateMenuTest, NewerVersionIsOfferedOncePerRunUnlessMandatory)
{
    serveManifest(R"({"version":"999.0.0","notes":"Big one"})");
    ASSERT_TRUE(checkFromMenu());
    ASSERT_TRUE(checkFromMenu());
    EXPECT_EQ(offered, QStringList{QStringLiteral("999.0.0")});
    EXPECT_TRUE(logged("update 999.0.0 already offered this session"));

    serveManifest(R"({"version":"999.0.0","mandatory":true})");
    ASSERT_TRUE(checkFromMenu());
    EXPECT_EQ(offered.size(), 2) << "a required update is offered every time";
}

TEST_F(UpdateMenuTest, RollbackAsksFirstAndReportsWhyItCouldNot)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    shell->updateChecker->setExecutablePath(folder.filePath(QStringLiteral("veltrane-dorizar")));
    QStringList asked;
    bool answer = false;
    shell->promptState->confirmPrompt = [&](const QString& title, const QString& text, const QString&) {
        asked << title + ": " + text;
        return answer;
    };

    shell->confirmRollback(QString());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Roll back: Go back to the previous build and restart now?\n\nYour layout and "
                                       "journal are untouched. You can update again whenever you want."));
    EXPECT_TRUE(prompts.isEmpty()) << "declined: nothing happens";

    answer = true;
    shell->confirmRollback(QStringLiteral("1.10.200"));
    EXPECT_TRUE(asked[1].contains(QStringLiteral("Go back to 1.10.200")));
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Roll back failed: No previous build is kept on this machine.")});
}

// Why a check or a roll back failed reads in the language shown.
TEST_F(UpdateMenuTest, AFailedCheckAndRollBackSayWhyInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        const char* malformed;
        const char* noPreviousBuild;
    };
    const Case cases[] = {
        {"de", "Fehlerhaftes Update-Manifest.", "Auf diesem Rechner ist kein vorheriger Build aufbewahrt."},
        {"ja", "アップデートのマニフェストの形式が正しくありません。", "このマシンには以前のビルドが残っていません。"},
        {"ar", "بيان التحديث غير سليم.", "لا يُحتفظ بأي إصدار سابق على هذا الجهاز."},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    shell->updateChecker->setExecutablePath(folder.filePath(QStringLiteral("veltrane-dorizar")));
    shell->promptState->confirmPrompt = [](const QString&, const QString&, const QString&) { return true; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        prompts.clear();
        serveManifest("not json");
        ASSERT_TRUE(checkFromMenu());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_TRUE(prompts[0].endsWith(QString::fromUtf8(c.malformed))) << prompts[0].toStdString();

        prompts.clear();
        shell->confirmRollback(QString());
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_TRUE(prompts[0].endsWith(QString::fromUtf8(c.noPreviousBuild))) << prompts[0].toStdString();
    }
}

// Without a test seam the question leaves the loop running: the call returns with it open,
// and the roll back is tried once, when it is answered.
TEST_F(UpdateMenuTest, TheRollbackIsAskedWithoutHoldingTheLoop)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    shell->updateChecker->setExecutablePath(folder.filePath(QStringLiteral("veltrane-dorizar")));
    const auto openQuestion = [this] {
        EXPECT_FALSE(testing_support::ranItsOwnLoop([this] { shell->confirmRollback(QStringLiteral("1.10.200")); }))
            << "the question ran its own event loop";
        QPointer<QDialog> question;
        for (QDialog* dialog : shell->findChildren<QDialog*>())
            if (dialog->isVisible() && dialog->windowTitle() == QStringLiteral("Roll back"))
                question = dialog;
        return question;
    };

    QPointer<QDialog> question = openQuestion();
    ASSERT_FALSE(question.isNull());
    EXPECT_TRUE(prompts.isEmpty()) << "nothing is tried before the answer";
    question->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(question.isNull());
    EXPECT_TRUE(prompts.isEmpty()) << "declined: nothing happens";

    question = openQuestion();
    ASSERT_FALSE(question.isNull());
    question->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(question.isNull());
    EXPECT_EQ(prompts, QStringList{QStringLiteral("Roll back failed: No previous build is kept on this machine.")});
}

TEST_F(UpdateMenuTest, FirstStartAfterAnUpdateShowsItsNotesOnce)
{
    const QString version = QString::fromLatin1(kAppVersion);
    QStringList toasts;
    ToastManager::instance().setRecorder([&](int, const QString& text) { toasts << text; });
    // The shell's own start handed this version to the settings writer: landed first, so it
    // neither undoes the versions written here nor is read as on its way.
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    settings.setValue(QStringLiteral("app/lastSeenVersion"), QStringLiteral("0.9.0"));
    settings.setValue(QLatin1String(kUpdatePendingNotesKey), QStringLiteral("  Faster charts \n"));
    settings.setValue(QLatin1String(kUpdatePendingNotesVersionKey), version);
    // In the file before the notice's changes go to the settings writer: synced later, this
    // store's own changes would be written over the writer's.
    settings.sync();

    showUpdatedNotice();
    showUpdatedNotice();
    ToastManager::instance().setRecorder({});
    // Written by the settings writer: read back from the file.
    waitForSettingsBehind();
    settings.sync();

    EXPECT_EQ(toasts, QStringList{ToastManager::recordText(QStringLiteral("Updated to %1").arg(version),
                                                           QStringLiteral("Faster charts"))});
    EXPECT_FALSE(settings.contains(QLatin1String(kUpdatePendingNotesKey)));
    EXPECT_FALSE(settings.contains(QLatin1String(kUpdatePendingNotesVersionKey)));
    EXPECT_EQ(settings.value(QStringLiteral("app/lastSeenVersion")).toString(), version);
}

TEST_F(UpdateMenuTest, TheNoticeAppearsOnlyOnAVersionChangeAndClearsNotesOfAnyVersion)
{
    const QString version = QString::fromLatin1(kAppVersion);
    const QString title = QStringLiteral("Updated to %1").arg(version);
    const struct {
        const char* name;
        const char* lastSeen;  // null: never ran before
        const char* notesVersion;
        QStringList toasts;
    } cases[] = {
        {"first start", nullptr, nullptr, {}},
        {"same version", "same", "same", {}},
        {"notes of another version", "0.9.0", "0.9.5",
         {ToastManager::recordText(title, QStringLiteral("See the changelog for what changed."))}},
        {"blank notes of this version", "0.9.0", "same",
         {ToastManager::recordText(title, QStringLiteral("See the changelog for what changed."))}},
    };
    for (const auto& c : cases) {
        // What the shell's start handed to the settings writer lands before the versions here.
        waitForSettingsBehind();
        testing_support::TestSettings settings;
        for (const char* key : {"app/lastSeenVersion", kUpdatePendingNotesKey, kUpdatePendingNotesVersionKey})
            settings.remove(QLatin1String(key));
        const auto versionOf = [&](const char* text) {
            return QString::fromLatin1(text) == QLatin1String("same") ? version : QString::fromLatin1(text);
        };
        if (c.lastSeen)
            settings.setValue(QStringLiteral("app/lastSeenVersion"), versionOf(c.lastSeen));
        if (c.notesVersion) {
            settings.setValue(QLatin1String(kUpdatePendingNotesKey), QStringLiteral("  \n "));
            settings.setValue(QLatin1String(kUpdatePendingNotesVersionKey), versionOf(c.notesVersion));
        }
        // On disk before the notice runs: a removal flushed later would take out what the
        // settings writer wrote behind it.
        settings.sync();
        QStringList toasts;
        ToastManager::instance().setRecorder([&](int, const QString& text) { toasts << text; });
        showUpdatedNotice();
        ToastManager::instance().setRecorder({});
        waitForSettingsBehind();
        settings.sync();
        EXPECT_EQ(toasts, c.toasts) << c.name;
        EXPECT_EQ(settings.value(QStringLiteral("app/lastSeenVersion")).toString(), version) << c.name;
        const bool changed = !c.toasts.isEmpty();
        EXPECT_EQ(settings.contains(QLatin1String(kUpdatePendingNotesKey)), c.notesVersion && !changed) << c.name;
    }
}

TEST_F(UpdateMenuTest, AcceptedOfferShowsProgressUntilTheDownloadFails)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    const testing_support::ScopedEnv tmp("TMPDIR", downloads.path().toStdString());
    server.script("/pkg", {test::replyWithBody("gone", 404)});
    shell->promptState->updateOfferPrompt = [](const UpdateInfo&) { return true; };
    UpdateInfo info;
    info.version = QStringLiteral("999.0.0");
    info.url = server.baseUrl() + QStringLiteral("/pkg");
    info.sha256 = QStringLiteral("00");

    shell->offerUpdate(info);
    auto* progress = shell->findChild<QProgressDialog*>(QStringLiteral("updateProgressDialog"));
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->labelText(), QStringLiteral("Downloading update…"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.isEmpty(); }, 5000));

    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].startsWith(QStringLiteral("Update failed: Download failed: "))) << prompts[0].toStdString();
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(QDir(downloads.path()).entryList(QDir::Files).isEmpty());
}

// The progress of a download moves its bar and nothing else: no event is handled inside it.
TEST_F(UpdateMenuTest, TheDownloadsProgressNeverRunsTheEventLoop)
{
    QTemporaryDir downloads;
    ASSERT_TRUE(downloads.isValid());
    const testing_support::ScopedEnv tmp("TMPDIR", downloads.path().toStdString());
    server.script("/pkg", {test::replyWithBody("gone", 404)});
    shell->promptState->updateOfferPrompt = [](const UpdateInfo&) { return true; };
    UpdateInfo info;
    info.version = QStringLiteral("999.0.1");
    info.url = server.baseUrl() + QStringLiteral("/pkg");
    info.sha256 = QStringLiteral("00");
    shell->show();
    shell->offerUpdate(info);
    auto* progress = shell->findChild<QProgressDialog*>(QStringLiteral("updateProgressDialog"));
    ASSERT_TRUE(progress);

    bool handled = false;
    QMetaObject::invokeMethod(shell.get(), [&handled] { handled = true; }, Qt::QueuedConnection);
    for (const qint64 received : {25, 50})
        emit shell->updateChecker->downloadProgress(received, 100);
    EXPECT_FALSE(handled) << "a posted call ran inside the progress";
    EXPECT_EQ(progress->value(), 50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.isEmpty(); }, 5000));
}

} // namespace
} // namespace veltrane
