/*
 * Runs the shell window's workspace commands from start to finish: JSON export and import, reset,
 * restoring the backup, and the refusal of a reserved layout name. Function hooks stand in for
 * file pickers, questions and messages, so a test gives the answers and collects the texts.
 * Settings are written on the shell's commit thread, so a test first waits for that thread and
 * then delivers the queued calls before it looks at results. Recorders count file calls to show
 * that the GUI thread stays off the settings file. Two tests leave the real question open to show
 * that nothing is written before the answer.
 */
#include "shell/ShellInvoke.h"
#include "shell/ShellWorkspaceState.h"
#include "shell/WorkspaceBackup.h"
#include "shell/WorkspaceCommit.h"
#include "shell/WorkspaceJson.h"
#include "shell/ShellPromptState.h"
#include "ui/Prompt.h"
#include "ui/ToastManager.h"
#include "ui/Translate.h"

#include "GuiThreadWorkRecorder.h"
#include "ShellTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class WorkspaceFileCommandsTest : public testing_support::ShellFixture {
protected:
    QTemporaryDir dir;
    // Texts handed to the infoPrompt hook, in order. The tests that loop over cases clear it for
    // each case, since it lives as long as the fixture.
    QStringList told;

    struct GuiThreadCalls {
        int onSettings = 0;
        int onExport = 0;
    };

    // The export's commit and file are the commit thread's; the window hears once both landed.
    static GuiThreadCalls exportAndLand(MainShellWindow& shell, const QString& path)
    {
        // Made before the command starts, so file calls made directly by the command are counted
        // as well as those during the wait.
        const testing_support::FileCallRecorder recorder;
        shell.onExportWorkspaceJson();
        shell.workspaceState->commitThread.waitForDone();
        // By folder: a save file's bytes go to an unnamed file there before it is linked in.
        const GuiThreadCalls calls{recorder.callsOn(QFileInfo(testing_support::TestSettings().fileName()).absolutePath().toUtf8()),
                                   recorder.callsOn(QFileInfo(path).absolutePath().toUtf8())};
        // The counts are already taken, so file calls made by the completion handlers are not part
        // of them. Without this step the status message or the error text would still be waiting
        // in the queue when the caller checks it.
        testing_support::deliverQueuedCalls();
        return calls;
    }

    std::unique_ptr<MainShellWindow> makeShell()
    {
        auto shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // The lambda holds the fixture's this pointer, so a shell made here must not outlive the
        // fixture. The tests keep theirs in local variables.
        shell->promptState->infoPrompt = [this](const QString&, const QString& text) { told << text; };
        return shell;
    }

    // The bytes are flushed when the QFile is destroyed on return, so the import sees the whole
    // file. Callers use case names as file names, so a case name must not contain a slash.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

TEST_F(WorkspaceFileCommandsTest, ExportWritesTheDocumentAndImportBringsItBack)
{
    const auto shell = makeShell();
    testing_support::TestSettings().setValue(QStringLiteral("workspace/open_panels"), QStringList{QStringLiteral("timeSales")});
    // Stands for a setting that does not belong to a workspace. It has to stay out of the exported
    // file, and it has to keep its value when the file is imported.
    testing_support::TestSettings().setValue(QStringLiteral("authfallback/token"), QStringLiteral("secret"));
    const QString path = dir.filePath(QStringLiteral("workspace.json"));
    shell->workspaceState->saveFilePrompt = [&](const QString& caption) {
        EXPECT_EQ(caption, QStringLiteral("Export Workspace"));
        return path;
    };
    const GuiThreadCalls calls = exportAndLand(*shell, path);
    EXPECT_EQ(calls.onSettings, 0) << "the export's commit wrote the settings file on the GUI thread";
    EXPECT_EQ(calls.onExport, 0) << "the export file was written on the GUI thread";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("authfallback"));
    const QJsonObject document = QJsonDocument::fromJson(text).object();
    const int count = int(document.value(QStringLiteral("keys")).toObject().size());
    // Without this an export with no keys would pass, because the count in the status text is
    // taken from the same document and 0 would match 0.
    EXPECT_GT(count, 0);
    EXPECT_EQ(shell->statusBar()->currentMessage(),
              QStringLiteral("Workspace exported to %1 (%2 settings)").arg(path).arg(count));

    // Moves the stored value away from the exported one. If it still read timeSales, the check
    // after the import would pass even if nothing had been imported.
    testing_support::TestSettings().setValue(QStringLiteral("workspace/open_panels"), QStringList{QStringLiteral("alerts")});
    shell->workspaceState->openFilePrompt = [&](const QString&) { return path; };
    // The wait sits inside the measured call, so the recorder is still counting while the commit
    // thread writes. The queued calls are delivered after the measurement, as in the export.
    EXPECT_EQ(testing_support::settingsFileCallsDuring([&] {
                  shell->onImportWorkspaceJson();
                  shell->workspaceState->commitThread.waitForDone();
              }),
              0)
        << "the import wrote the settings file on the GUI thread";
    testing_support::deliverQueuedCalls();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("workspace/open_panels")).toStringList(),
              QStringList{QStringLiteral("timeSales")});
    // The file does not hold this key, so the import must merge into the store rather than replace
    // it.
    EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("authfallback/token")).toString(), QStringLiteral("secret"));
    EXPECT_TRUE(shell->statusBar()->currentMessage().startsWith(QStringLiteral("Workspace imported from ")));
}

TEST_F(WorkspaceFileCommandsTest, ImportToastNamesEachRefusedKey)
{
    QStringList manyRefused;
    // Two-digit padding gives voice/setting_00 to voice/setting_13, so text order and number order
    // agree; unpadded, 10 would sort before 2. The toast names the first 12 of the 14 keys and
    // sums up the rest as "and 2 more".
    for (int i = 0; i < 14; ++i)
        manyRefused << QStringLiteral("voice/setting_%1").arg(i, 2, 10, QLatin1Char('0'));
    struct Case {
        const char* name;
        QStringList refused;  // in key order
        bool unreadable;
        QString named;
    };
    const Case cases[] = {
        {"two refused, one unreadable",
         {QStringLiteral("localfeed/webhook_url"), QStringLiteral("risk/lockout_enabled")},
         true,
         QStringLiteral("localfeed/webhook_url, risk/lockout_enabled")},
        {"more than the toast names", manyRefused, false,
         QStringList(manyRefused.first(12)).join(QStringLiteral(", ")) + QStringLiteral(" and 2 more")},
    };
    QStringList toasts;
    // The recorder belongs to the shared ToastManager but writes to a local list. The guard is
    // declared after that list, so it unhooks the recorder before the list is destroyed, on an
    // early return too.
    const auto unhook = qScopeGuard([] { ToastManager::instance().setRecorder({}); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        // Stored as true while the file offers false, so a refused key that was taken after all
        // would show as a changed value.
        testing_support::storeSetting(QStringLiteral("risk/lockout_enabled"), true);
        // One key the import accepts. With nothing usable in the file the whole import would be
        // refused with a message, and this toast would not be reached.
        QJsonObject keys{{QStringLiteral("workspace/open_panels"),
                          encodeWorkspaceValue(QStringList{QStringLiteral("timeSales")})}};
        for (const QString& key : c.refused)
            keys.insert(key, encodeWorkspaceValue(false));
        // This value cannot be decoded, while its key is not among the refused ones. It must
        // therefore be counted in the second line of the toast and not be named in the first.
        if (c.unreadable)
            keys.insert(QStringLiteral("chartV3/timeframe"), QStringLiteral("qv:%%%"));
        const QString path = writeFile(
            QStringLiteral("%1.json").arg(c.name),
            QJsonDocument(QJsonObject{{QStringLiteral("_format"), QLatin1String(kWorkspaceFormatTag)},
                                      {QStringLiteral("keys"), keys}})
                .toJson());
        const auto shell = makeShell();
        shell->workspaceState->openFilePrompt = [&path](const QString&) { return path; };
        // After the shell, which installs its own recorder.
        ToastManager::instance().setRecorder([&toasts](int, const QString& text) {
            // Other toasts are left out, since the comparison below is against the complete list.
            if (text.startsWith(QLatin1String("Workspace import")))
                toasts << text;
        });

        shell->onImportWorkspaceJson();
        testing_support::landWorkspaceStore(*shell);

        QString expected = QStringLiteral("Workspace import — Only layout and panel settings are taken from a file; "
                                          "these keep their values here: ")
                           + c.named;
        if (c.unreadable)
            expected += QStringLiteral("\n1 setting(s) in the file could not be read and were skipped.");
        // Comparing whole lists also proves that there is a single toast for the import, not one
        // for each key.
        EXPECT_EQ(toasts, QStringList{expected});
        testing_support::TestSettings settings;
        EXPECT_TRUE(settings.value(QStringLiteral("risk/lockout_enabled")).toBool()) << "the lockout stays on";
        EXPECT_FALSE(settings.contains(QStringLiteral("localfeed/webhook_url")));
        EXPECT_EQ(settings.value(QStringLiteral("workspace/open_panels")).toStringList(),
                  QStringList{QStringLiteral("timeSales")});
    }
}

// The skipped-settings toast is composed at run time; its body reads in the language shown.
TEST_F(WorkspaceFileCommandsTest, ImportToastReadsInTheLanguageShown)
{
    // The language is shared by the whole process, so it is put back however the test ends. Tests
    // that run later compare English texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* refused; // %1 the key
        const char* unreadable;
    } cases[] = {
        {"de", "Aus einer Datei werden nur Layout- und Panel-Einstellungen übernommen; diese behalten hier ihre Werte: %1",
         "1 Einstellung in der Datei konnte nicht gelesen werden und wurde übersprungen."},
        {"ja", "ファイルから取り込むのはレイアウトとパネルの設定だけです。次の設定はここでの値のままです: %1",
         "ファイル内の 1 件の設定を読み取れず、スキップしました。"},
        {"ar", "لا يُؤخذ من الملف إلا إعدادات التخطيط واللوحات؛ وتحتفظ هذه بقيمها هنا: %1",
         "تعذّرت قراءة إعداد واحد في الملف فتُخطّي."},
    };
    QStringList toasts;
    const auto unhook = qScopeGuard([] { ToastManager::instance().setRecorder({}); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        toasts.clear();
        // One accepted, one refused and one unreadable value, so the toast carries both sentences.
        // Exactly one unreadable value also calls for the singular wording in each language; the
        // Arabic sentence contains no digit.
        const QJsonObject keys{
            {QStringLiteral("workspace/open_panels"), encodeWorkspaceValue(QStringList{QStringLiteral("timeSales")})},
            {QStringLiteral("risk/lockout_enabled"), encodeWorkspaceValue(false)},
            {QStringLiteral("chartV3/timeframe"), QStringLiteral("qv:%%%")}};
        const QString path = writeFile(
            QStringLiteral("%1.json").arg(QLatin1String(c.language)),
            QJsonDocument(QJsonObject{{QStringLiteral("_format"), QLatin1String(kWorkspaceFormatTag)},
                                      {QStringLiteral("keys"), keys}})
                .toJson());
        const auto shell = makeShell();
        shell->workspaceState->openFilePrompt = [&path](const QString&) { return path; };
        // Translated after setLanguage, because the recorder's filter and the expected text both
        // depend on the title in the current language.
        const QString title = translate(QStringLiteral("Workspace import"));
        ToastManager::instance().setRecorder([&toasts, &title](int, const QString& text) {
            if (text.startsWith(title))
                toasts << text;
        });

        shell->onImportWorkspaceJson();
        testing_support::landWorkspaceStore(*shell);

        // The key itself is not translated. It goes into the %1 of the first sentence, and the
        // second sentence follows on its own line.
        const QString body = QString::fromUtf8(c.refused).arg(QStringLiteral("risk/lockout_enabled")) + QLatin1Char('\n')
                             + QString::fromUtf8(c.unreadable);
        // recordText builds the expected entry from title and body, so the test does not have to
        // know how the two are joined.
        EXPECT_EQ(toasts, QStringList{ToastManager::recordText(title, body)});
    }
}

TEST_F(WorkspaceFileCommandsTest, UnwritableTargetIsReported)
{
    const auto shell = makeShell();
    // The parent folders do not exist, so opening the file fails whatever rights the test runs
    // with.
    const QString path = dir.filePath(QStringLiteral("no/such/folder/workspace.json"));
    shell->workspaceState->saveFilePrompt = [&](const QString&) { return path; };
    // The returned counts do not matter here. The helper is used to wait for the commit thread and
    // to deliver the queued failure message.
    exportAndLand(*shell, path);
    EXPECT_EQ(told, QStringList{QStringLiteral("Cannot write %1").arg(path)});
}

TEST_F(WorkspaceFileCommandsTest, BadFilesAreRefusedAndNothingChanges)
{
    // Well-formed JSON, so it can be refused for its size alone. The filler already has the
    // maximum length, and the 8 characters before it and 2 after it bring the file to 10 bytes
    // over the limit.
    const QByteArray oversized = QByteArray("{\"a/b\":\"") + QByteArray(kWorkspaceFileMaxBytes, 'x') + "\"}";
    // Valid JSON with the expected format tag, but its single key is not one an import may take.
    // This reaches the refusal that comes after parsing.
    const QByteArray onlyMachineKeys =
        QJsonDocument(QJsonObject{{QStringLiteral("_format"), QStringLiteral("veltrane-workspace-v2")},
                                  {QStringLiteral("keys"),
                                   QJsonObject{{QStringLiteral("eula/accepted"), encodeWorkspaceValue(true)}}}})
            .toJson();
    struct Case {
        const char* name;
        QByteArray bytes;  // empty: the file is not there
        const char* message;
    };
    // The "empty file" case holds one space because an empty byte array marks the missing file in
    // this table. Whitespace alone is not a JSON document, so the parser still has nothing to
    // accept.
    const Case cases[] = {
        {"missing file", QByteArray(), "Cannot read %1"},
        {"not JSON", "this is not json", "File is not a valid Veltrane workspace JSON."},
        {"an array", "[1,2,3]", "File is not a valid Veltrane workspace JSON."},
        {"empty file", " ", "File is not a valid Veltrane workspace JSON."},
        {"over 16 MiB", oversized, "%1 is larger than 16 MiB and was not imported — nothing was changed."},
        {"only machine-bound keys", onlyMachineKeys, "%1 holds no workspace settings I can use — nothing was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shell = makeShell();
        // Cleared after the shell is built, so a message told during construction would not count
        // for the case.
        told.clear();
        testing_support::storeSetting(QStringLiteral("workspace/open_panels"), QStringList{QStringLiteral("timeSales")});
        const QString path = c.bytes.isEmpty() ? dir.filePath(QStringLiteral("absent.json"))
                                               : writeFile(QStringLiteral("%1.json").arg(c.name), c.bytes);
        shell->workspaceState->openFilePrompt = [&](const QString&) { return path; };
        shell->onImportWorkspaceJson();
        testing_support::landWorkspaceStore(*shell);
        const QString message = QString::fromUtf8(c.message);
        // The path is filled in just for messages that have a place for it. Calling arg() on a
        // text without %1 makes Qt print a warning. The list comparison also requires that the
        // user is told exactly once.
        EXPECT_EQ(told, QStringList{message.contains(QLatin1String("%1")) ? message.arg(path) : message});
        EXPECT_EQ(testing_support::TestSettings().value(QStringLiteral("workspace/open_panels")).toStringList(),
                  QStringList{QStringLiteral("timeSales")});
    }
}

// A refused file is named in the message at run time; the message reads in the language
// shown.
TEST_F(WorkspaceFileCommandsTest, ARefusedFileIsToldInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const QByteArray onlyMachineKeys =
        QJsonDocument(QJsonObject{{QStringLiteral("_format"), QStringLiteral("veltrane-workspace-v2")},
                                  {QStringLiteral("keys"),
                                   QJsonObject{{QStringLiteral("eula/accepted"), encodeWorkspaceValue(true)}}}})
            .toJson();
    const struct {
        const char* language;
        const char* cannotRead; // %1 the path
        const char* notWorkspace;
        const char* nothingUsable;
        const char* reservedName;
    } cases[] = {
        {"de", "%1 kann nicht gelesen werden", "Die Datei ist kein gültiges Veltrane-Workspace-JSON.",
         "%1 enthält keine Arbeitsbereich-Einstellungen, die ich verwenden kann — nichts wurde geändert.",
         "„Research“ ist eine eingebaute Vorlage. Wähle einen anderen Namen."},
        {"ja", "%1 を読み取れません", "ファイルは有効な Veltrane ワークスペース JSON ではありません。",
         "%1 には使えるワークスペースの設定がありません — 何も変更していません。",
         "「Research」は組み込みのプリセットです。別の名前を選んでください。"},
        {"ar", "تتعذّر قراءة %1", "الملف ليس JSON صالحًا لمساحة عمل Veltrane.",
         "لا يحتوي %1 على إعدادات مساحة عمل يمكن استخدامها — لم يتغير شيء.", "\"Research\" إعداد مسبق مدمج. اختر اسمًا آخر."},
    };
    const QString absent = dir.filePath(QStringLiteral("absent.json"));
    const QString notJson = writeFile(QStringLiteral("not-json.json"), "this is not json");
    const QString machineOnly = writeFile(QStringLiteral("machine-only.json"), onlyMachineKeys);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        // Cleared once per language and not per file, because the messages of the three imports
        // and the layout save are checked together as one list.
        told.clear();
        for (const QString& path : {absent, notJson, machineOnly}) {
            // A new shell for each file, so no import starts from what an earlier one left in the
            // window. The texts still gather in the fixture's list.
            const auto shell = makeShell();
            shell->workspaceState->openFilePrompt = [&path](const QString&) { return path; };
            shell->onImportWorkspaceJson();
            testing_support::landWorkspaceStore(*shell);
        }
        // A layout saved under a built-in desk's name is refused with the name inside.
        const auto shell = makeShell();
        // Gives the same name in each language. The desk's name is not translated, and the three
        // expected texts quote it in Latin letters.
        shell->workspaceState->textPrompt = [](const QString&, const QString&, const QString&) {
            return std::optional<QString>(QStringLiteral("Research"));
        };
        shell->onSaveLayoutAs();
        // The order follows the calls: absent file, broken JSON, no usable keys, reserved name.
        // The first and third texts name a path. The last message is expected without waiting for
        // the commit thread, so the refusal must come directly from the command.
        EXPECT_EQ(told, (QStringList{QString::fromUtf8(c.cannotRead).arg(absent), QString::fromUtf8(c.notWorkspace),
                                     QString::fromUtf8(c.nothingUsable).arg(machineOnly), QString::fromUtf8(c.reservedName)}));
    }
}

TEST_F(WorkspaceFileCommandsTest, ResetRemovesOnlyTheLayoutKeysAndOnlyWhenConfirmed)
{
    // The two generations and the snapshot go along with the layout. If they stayed, a later
    // recovery could write the discarded layout back from the snapshot.
    const QStringList resetKeys{QStringLiteral("shell/mainGeometry"), QStringLiteral("shell/mainState"),
                                QStringLiteral("shell/dockState"), QStringLiteral("shell/workspaceVersion"),
                                QStringLiteral("shell/wsWriteGen"), QStringLiteral("shell/wsCommitGen"),
                                QStringLiteral("shell/wsCommittedSnapshot")};
    // Two of these end in dockState like a key that is removed, so the reset has to match complete
    // key names. The backup stays as well, which leaves the previous workspace available to
    // restore.
    const QStringList keptKeys{QStringLiteral("workspace/open_panels"), QStringLiteral("workspacebak/blob"),
                               QStringLiteral("layouts/Scalp/dockState"), QStringLiteral("desks/1/dockState")};
    struct Case {
        const char* name;
        bool pressed;
    };
    for (const Case& c : {Case{"RESET pressed", true}, Case{"cancelled", false}}) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        const auto shell = makeShell();
        // Any value that is not empty will do. It lets the last check tell a reset, which clears
        // it, from a cancelled one, which must leave it.
        shell->lastWorkspaceHash = QByteArray("committed");
        // Stored after the shell is built, so nothing done during construction can change the
        // values before the reset sees them.
        for (const QString& key : resetKeys + keptKeys)
            testing_support::storeSetting(key, QByteArray("x"));
        QStringList asked;
        shell->promptState->confirmPrompt = [&](const QString& title, const QString& text, const QString& ok) {
            asked << title << text << ok;
            return c.pressed;
        };
        // The cancelled case expects an empty status bar, which a message left from construction
        // would spoil.
        shell->statusBar()->clearMessage();

        EXPECT_EQ(testing_support::settingsFileCallsDuring([&] {
                      // A failing ASSERT inside the lambda leaves just the lambda, not the test,
                      // so the checks below still run.
                      ASSERT_TRUE(invokeShellMethod(shell.get(), "onResetWorkspace()"));
                      shell->workspaceState->commitThread.waitForDone();
                  }),
                  0)
            << "the reset wrote the settings file on the GUI thread";
        testing_support::deliverQueuedCalls();

        EXPECT_EQ(asked, (QStringList{QStringLiteral("Reset Workspace"),
                                      QStringLiteral("Discard current panel layout and restore defaults?"),
                                      QStringLiteral("RESET")}));
        testing_support::TestSettings settings;
        // A layout key must be present exactly when the question was cancelled.
        for (const QString& key : resetKeys)
            EXPECT_EQ(settings.contains(key), !c.pressed) << key.toStdString();
        for (const QString& key : keptKeys)
            EXPECT_TRUE(settings.contains(key)) << key.toStdString();
        EXPECT_EQ(shell->statusBar()->currentMessage(),
                  c.pressed ? QStringLiteral("Workspace reset — restart app to see defaults") : QString());
        // A reset forgets what was committed, so the next ordinary save writes in full.
        EXPECT_EQ(shell->lastWorkspaceHash.isEmpty(), c.pressed);
    }
}

TEST_F(WorkspaceFileCommandsTest, WindowMenuEntryAsksToReset)
{
    const auto shell = makeShell();
    QAction* reset = nullptr;
    // Finds the entry by its visible text, including the & that marks the shortcut letter. A
    // renamed entry or menu leaves reset null, and the assertion stops the test before it is used.
    for (QAction* menu : shell->menuBar()->actions()) {
        // menu() is null for an action that opens no submenu, so it is tested before the inner
        // loop uses it.
        if (menu->text() == QLatin1String("&Window") && menu->menu())
            for (QAction* entry : menu->menu()->actions())
                if (entry->text() == QLatin1String("&Reset to defaults"))
                    reset = entry;
    }
    ASSERT_NE(reset, nullptr);
    QString askedTitle;
    shell->promptState->confirmPrompt = [&](const QString& title, const QString&, const QString&) {
        askedTitle = title;
        // Declining is enough, since the test checks the path from menu entry to question and not
        // the reset itself.
        return false;
    };
    reset->trigger();
    EXPECT_EQ(askedTitle, QStringLiteral("Reset Workspace"));
}

// The command as the menu runs it, with the real confirmation prompt answered by its hook.
TEST_F(WorkspaceFileCommandsTest, RestorePreviousWorkspaceAsksThenWritesTheBackupBackAndOpensOnIt)
{
    const QString restoredText = QString::fromUtf8(
        "Your previous workspace was restored, and the terminal will open on it from now on instead of the fixed "
        "opening duza. Please restart Veltrane Dorizar to see it.");
    const QString confirmText = QString::fromUtf8(
        "Restore the workspace layout saved the last time something replaced it — a version change, or the fixed "
        "opening duza taking over? Restart the terminal afterwards to land on it.");
    // Unreadable means that a backup is there but cannot be decoded. The user is then still asked,
    // and the failure is told after the answer; with Absent the message comes without a question.
    enum class Backup { Absent, Unreadable, Good };
    struct Case {
        const char* name;
        Backup backup;
        bool pressed;
        std::optional<QString> storedOpening;  // nullopt: not stored, the default opening layout
        const char* told;                      // null: nothing told
        bool asked;
        bool restored;
        bool switchedToRestoreLast;
    };
    // The cases follow the command's course: no backup ends it before the question, a refusal ends
    // it silently, and a bad backup ends it before anything is written. The last two both restore,
    // but where the opening key is already stored there is no switch and no log line about one.
    const Case cases[] = {
        {"no backup", Backup::Absent, true, std::nullopt, "There is no previous workspace backup to restore.", false,
         false, false},
        {"declined", Backup::Good, false, std::nullopt, nullptr, true, false, false},
        {"unreadable backup", Backup::Unreadable, true, std::nullopt,
         "The backup could not be read — nothing was changed.", true, false, false},
        {"restored over the opening layout", Backup::Good, true, std::nullopt, nullptr, true, true, true},
        {"restored, already restore-last", Backup::Good, true, QString(), nullptr, true, true, false},
    };
    // Offscreen runs apply no opening layout unless it is forced.
    testing_support::ScopedEnv opening("VELTRANE_OPENING_LAYOUT", "1");
    // The confirm hook is shared by the process and refers to variables of the loop, so it must be
    // removed before other tests run, whichever way this one ends.
    const auto unhook = qScopeGuard([] { prompt::setConfirmHookForTests({}); });
    const QString group = QString::fromLatin1(kWorkspaceBackupGroup);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        told.clear();
        {
            // The settings object lives in its own block and is gone before the shell is built on
            // the same store.
            testing_support::TestSettings settings;
            const QVariantMap previous{{QStringLiteral("shell/dockState"), QByteArray("dock-before")},
                                       {QStringLiteral("shell/workspaceVersion"), 3}};
            commitWorkspaceSettings(settings, previous, serializeWorkspaceSnapshot(previous));
            if (c.backup == Backup::Good) {
                // The same number is passed twice and a backup is still expected. It captures
                // dock-before, which is what the restored cases must bring back.
                ASSERT_TRUE(backupWorkspaceBeforeVersionChange(settings, group, 3, 3));
            }
            if (c.backup == Backup::Unreadable)
                settings.setValue(group + QStringLiteral("/blob"), QByteArray("garbage"));
            // Written past the commit, so both generations stay equal and a recovery run would
            // call the store clean and leave dock-now alone. A dock-before seen at the end can
            // therefore come from the restore.
            settings.setValue(QStringLiteral("shell/dockState"), QByteArray("dock-now"));
            if (c.storedOpening)
                settings.setValue(QStringLiteral("shell/opening_preset"), *c.storedOpening);
        }
        const auto shell = makeShell();
        shell->lastWorkspaceHash = QByteArray("committed");
        QStringList asked;
        // Set again for each case, because it refers to that case's answer and its list of
        // questions.
        prompt::setConfirmHookForTests([&](const QString& title, const QString& text) {
            asked << title << text;
            return c.pressed;
        });
        // Remembers where the log ends now, so a line written by an earlier case is not taken for
        // one from this run.
        const std::size_t logFrom = logText().size();

        shell->restorePreviousWorkspace();
        testing_support::landWorkspaceStore(*shell);

        const QStringList expectAsked =
            c.asked ? QStringList{QStringLiteral("Restore Previous Workspace"), confirmText} : QStringList();
        // A text given in the table comes first, then the restart notice for a restored case, and
        // otherwise silence. The declined case takes the last branch.
        const QStringList expectTold = c.told       ? QStringList{QString::fromUtf8(c.told)}
                                       : c.restored ? QStringList{restoredText}
                                                    : QStringList();
        EXPECT_EQ(asked, expectAsked);
        EXPECT_EQ(told, expectTold);
        testing_support::TestSettings settings;
        EXPECT_EQ(settings.value(QStringLiteral("shell/dockState")).toByteArray(),
                  c.restored ? QByteArray("dock-before") : QByteArray("dock-now"));
        // A restore must forget the committed hash, as a reset does. Otherwise a later save could
        // compare equal to the old commit and be skipped.
        EXPECT_EQ(shell->lastWorkspaceHash.isEmpty(), c.restored);
        // The key is there afterwards if the restore switched the opening layout or if the case
        // had stored it beforehand. In the other cases its absence shows that nothing was written.
        EXPECT_EQ(settings.contains(QStringLiteral("shell/opening_preset")),
                  c.switchedToRestoreLast || c.storedOpening.has_value());
        EXPECT_EQ(settings.value(QStringLiteral("shell/opening_preset")).toString(), QString());
        EXPECT_EQ(logged("workspace: opening layout switched to restore-last (the customer restored their previous "
                         "workspace)",
                         logFrom),
                  c.switchedToRestoreLast);
        EXPECT_EQ(logged("workspace: restored previous workspace backup (", logFrom), c.restored);
        EXPECT_EQ(hasWorkspaceBackup(settings, group), c.backup != Backup::Absent) << "the backup stays";
    }
}

// Without a test seam the question leaves the loop running: nothing is written while it is
// open, and the backup goes back once, when it is answered.
TEST_F(WorkspaceFileCommandsTest, RestorePreviousWorkspaceAsksWithoutHoldingTheLoop)
{
    const QString group = QString::fromLatin1(kWorkspaceBackupGroup);
    testing_support::TestSettings().clear();
    {
        testing_support::TestSettings settings;
        const QVariantMap previous{{QStringLiteral("shell/dockState"), QByteArray("dock-before")},
                                   {QStringLiteral("shell/workspaceVersion"), 3}};
        commitWorkspaceSettings(settings, previous, serializeWorkspaceSnapshot(previous));
        ASSERT_TRUE(backupWorkspaceBeforeVersionChange(settings, group, 3, 3));
        settings.setValue(QStringLiteral("shell/dockState"), QByteArray("dock-now"));
    }
    const auto shell = makeShell();
    const auto dockState = [] {
        return testing_support::TestSettings().value(QStringLiteral("shell/dockState")).toByteArray();
    };
    // No confirm hook is set in this test, so the command puts up its real dialog. The helper
    // returns that dialog while it is still open.
    const auto openQuestion = [&shell] {
        return testing_support::questionLeftOpen(*shell, QStringLiteral("Restore Previous Workspace"),
                                                 [&shell] { shell->restorePreviousWorkspace(); });
    };

    // A QPointer turns null when its dialog is deleted, which lets the end of the test check that
    // the dialog is really gone.
    QPointer<QDialog> question = openQuestion();
    ASSERT_FALSE(question.isNull());
    question->reject();
    testing_support::landWorkspaceStore(*shell);
    EXPECT_EQ(dockState(), QByteArray("dock-now")) << "declined: nothing is written";
    EXPECT_TRUE(told.isEmpty());

    // Asks a second time in the same window, so declining once must not block a later restore.
    question = openQuestion();
    ASSERT_FALSE(question.isNull());
    // Lets any write that had already been started finish while the dialog is open. The value is
    // still dock-now afterwards, so none was started.
    testing_support::landWorkspaceStore(*shell);
    EXPECT_EQ(dockState(), QByteArray("dock-now")) << "nothing is written while it asks";
    question->accept();
    testing_support::landWorkspaceStore(*shell);
    EXPECT_EQ(dockState(), QByteArray("dock-before"));
    // A single message over both rounds: the declined one stayed silent and the accepted one gave
    // the restart notice.
    EXPECT_EQ(told.size(), 1);
    // Deletion requested with deleteLater waits for an event loop, which the test does not return
    // to. Sending the DeferredDelete events by hand carries it out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(question.isNull()) << "an answered question goes";
}

// Without a test seam the reset's question leaves the loop running: the layout keys stay
// while it is open, and go once it is answered.
TEST_F(WorkspaceFileCommandsTest, ResetAsksWithoutHoldingTheLoop)
{
    testing_support::TestSettings().clear();
    const auto shell = makeShell();
    // Stored after the shell is built, so the key is certain to be there when the first question
    // opens.
    testing_support::storeSetting(QStringLiteral("shell/dockState"), QByteArray("x"));
    const auto stored = [] { return testing_support::TestSettings().contains(QStringLiteral("shell/dockState")); };
    // Calls the reset directly with no confirmPrompt set, so the real dialog is used. The test
    // above answers through the hook instead.
    const auto openQuestion = [&shell] {
        return testing_support::questionLeftOpen(*shell, QStringLiteral("Reset Workspace"),
                                                 [&shell] { shell->onResetWorkspace(); });
    };

    QPointer<QDialog> question = openQuestion();
    ASSERT_FALSE(question.isNull());
    question->reject();
    testing_support::landWorkspaceStore(*shell);
    EXPECT_TRUE(stored()) << "cancelled: nothing goes";

    question = openQuestion();
    ASSERT_FALSE(question.isNull());
    // Finishes any pending store work with the question still open, so a removal started too early
    // would show in the next check.
    testing_support::landWorkspaceStore(*shell);
    EXPECT_TRUE(stored()) << "nothing goes while it asks";
    question->accept();
    // Accepting the dialog just starts the removal. The key is gone and the status text set after
    // the commit thread is done and its queued calls have arrived.
    testing_support::landWorkspaceStore(*shell);
    EXPECT_FALSE(stored());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Workspace reset — restart app to see defaults"));
}

} // namespace
} // namespace veltrane
