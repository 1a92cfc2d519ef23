// The screenshot modes that open the journal, the paper book or the log run as the
// terminal runs them, with a home folder of its own that already holds a "real" journal.

#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bare environment for a terminal run of its own: HOME and the XDG folders under `home`
// (the data folder `dataHome`), the offscreen platform, UTC and a closed backend port.
QProcessEnvironment shotModeEnvironment(const QString& home, const QString& dataHome)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("VELTRANE_BACKEND_URL"), QStringLiteral("http://127.0.0.1:1"));
    return env;
}

// The terminal run in `folder` with `env` to its end: its exit status (-1 when it did not
// end in time) and everything it printed.
std::pair<int, QByteArray> runShotTerminal(const QProcessEnvironment& env, const QString& folder, int timeoutMs)
{
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setWorkingDirectory(folder);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(veltrane::testing_support::besideTestProgram(VELTRANE_TERMINAL_EXE), {});
    const bool ended = terminal.waitForFinished(timeoutMs);
    return {ended ? terminal.exitCode() : -1, terminal.readAll()};
}

struct SandboxedShot {
    const char* variable;
    const char* extraName;  // a second variable, or nullptr
    const char* extraValue;
    const char* line; // the start of the mode's line
};

class SandboxedShotModeTerminal : public ::testing::TestWithParam<SandboxedShot> {};

TEST_P(SandboxedShotModeTerminal, SavesItsPictureAndLeavesTheUsersJournalAlone)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.filePath(QStringLiteral("data"));
    const QString appData = dataHome + QStringLiteral("/Veltrane Zorevav/Veltrane Dorizar");
    ASSERT_TRUE(QDir().mkpath(appData));
    const QByteArray journal("the user's own journal, not a database the mode may open");
    {
        QFile file(appData + QStringLiteral("/journal.db"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(journal);
    }
    const QString picture = home.filePath(QStringLiteral("shot.png"));

    QProcessEnvironment env = shotModeEnvironment(home.path(), dataHome);
    env.insert(QString::fromLatin1(GetParam().variable), picture);
    if (GetParam().extraName)
        env.insert(QString::fromLatin1(GetParam().extraName), QString::fromLatin1(GetParam().extraValue));
    const auto [status, output] = runShotTerminal(env, home.path(), 120000);
    EXPECT_EQ(status, 0) << output.constData();
    EXPECT_TRUE(output.contains(QByteArray(GetParam().line))) << output.constData();
    EXPECT_TRUE(output.contains(picture.toUtf8())) << output.constData();
    const QImage image(picture);
    EXPECT_FALSE(image.isNull());

    EXPECT_EQ(readAll(appData + QStringLiteral("/journal.db")), journal);
    EXPECT_FALSE(QFileInfo::exists(appData + QStringLiteral("/journal.db-wal")));
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"))));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SandboxedShotModeTerminal,
    ::testing::Values(SandboxedShot{"VELTRANE_LEVELSCORECARDSHOT", nullptr, nullptr, "levelscorecardshot: saved -> "},
                      SandboxedShot{"VELTRANE_PNLSHOT", nullptr, nullptr, "pnlshot -> "},
                      SandboxedShot{"VELTRANE_COMMANDERSHOT", nullptr, nullptr, "commandershot: 0 failure(s); renders: "},
                      SandboxedShot{"VELTRANE_DIALOGSHOT", "VELTRANE_DIALOGSHOT_NAME", "positions",
                                    "dialogshot[positions]: PASS "},
                      SandboxedShot{"VELTRANE_GEXPROFILESHOT", nullptr, nullptr, "gexprofileshot: saved -> "},
                      SandboxedShot{"VELTRANE_SOUNDLABSHOT", nullptr, nullptr, "soundlabshot: 0 failure(s); renders: "}));

// Each dialog is pictured at its own size with the terminal's own fonts: a layout wider
// than that size widens the window, and the picture with it.
TEST(DialogShotTerminal, EachDialogIsPicturedAtItsOwnSize)
{
    struct Dialog {
        const char* name;
        QSize size;
        // The log viewer is never narrower than its top row needs, which the fonts decide.
        bool widensToFit = false;
    };
    const Dialog dialogs[] = {
        {"conditional_alert", QSize(560, 640)}, {"log_viewer", QSize(760, 520), true}, {"news_feed", QSize(760, 520)},
        {"strategy_builder", QSize(980, 640)},  {"twap_slicer", QSize(760, 520)},      {"walkforward", QSize(980, 640)},
        {"positions", QSize(980, 420)},         {"data_sources", QSize(600, 640)},
    };
    for (const auto& [name, size, widensToFit] : dialogs) {
        SCOPED_TRACE(name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString picture = home.filePath(QStringLiteral("dialog.png"));
        QProcessEnvironment env = shotModeEnvironment(home.path(), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("VELTRANE_LOCALE"), QStringLiteral("en"));
        env.insert(QStringLiteral("VELTRANE_DIALOGSHOT"), picture);
        env.insert(QStringLiteral("VELTRANE_DIALOGSHOT_NAME"), QString::fromLatin1(name));
        const auto [status, output] = runShotTerminal(env, home.path(), 60000);
        EXPECT_EQ(status, 0) << output.constData();
        const QSize pictured = QImage(picture).size();
        EXPECT_EQ(pictured.height(), size.height()) << output.constData();
        if (widensToFit)
            EXPECT_GE(pictured.width(), size.width()) << output.constData();
        else
            EXPECT_EQ(pictured.width(), size.width()) << output.constData();
    }
}

} // namespace

namespace {

// The sign-in token a panel shot is handed is used for its requests only: it never lands
// in the trace the shot writes, nor in any file the run leaves behind.
TEST(PanelShotTokenTerminal, TheTokenReachesNoFile)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray token("tok-9f3c1a-never-on-disk");
    const QString trace = home.filePath(QStringLiteral("shot.trace"));
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    QDir().mkpath(home.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELTRANE_BACKEND_URL"), QStringLiteral("http://127.0.0.1:1"));
    env.insert(QStringLiteral("VELTRANE_PANELSHOT"), home.filePath(QStringLiteral("shot.png")));
    env.insert(QStringLiteral("VELTRANE_PANELSHOT_ADD"), QStringLiteral("onAddOrderEntryPanel"));
    env.insert(QStringLiteral("VELTRANE_PANELSHOT_TOKEN"), QString::fromLatin1(token));
    env.insert(QStringLiteral("VELTRANE_PANELSHOT_TRACE"), trace);
    env.insert(QStringLiteral("VELTRANE_PANELSHOT_SETTLE_MS"), QStringLiteral("300"));
    env.insert(QStringLiteral("VELTRANE_PANELSHOT_FETCH_WAIT_MS"), QStringLiteral("0"));
    const auto [status, output] = runShotTerminal(env, home.path(), 120000);
    EXPECT_EQ(status, 0) << output.constData();
    EXPECT_FALSE(output.contains(token));
    EXPECT_TRUE(readAll(trace).contains(" token-injected\n")) << "the token was handed over";
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(readAll(path).contains(token)) << path.toStdString();
    }
}

} // namespace
