// The journal, playbook, report-card and fill-board modes seed a journal of their own: run
// as the terminal runs them, with a home that already holds the user's journal and session
// film, they leave both and the user's settings untouched and put their pictures where the
// value says.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

struct SeededShotMode {
    const char* variable;
    const char* picture;     // the value's file name; the mode writes it
    const char* closingLine; // printed by a passing run
    const char* written = nullptr; // the file to look for when it is not the picture
};

class SeededShotModeChild : public ::testing::TestWithParam<SeededShotMode> {};

TEST_P(SeededShotModeChild, TheUsersJournalIsUntouchedAndThePictureIsSaved)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.filePath(QStringLiteral("data"));
    const QString appData = dataHome + QStringLiteral("/Veltrane Zorevav/Veltrane Dorizar");
    const QByteArray journal("the user's own journal, not a database the mode may open");
    ASSERT_TRUE(QDir().mkpath(appData));
    {
        QFile file(appData + QStringLiteral("/journal.db"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(journal);
    }
    const QByteArray film("{\"t\":1,\"type\":\"fill\",\"sym\":\"ES\",\"detail\":\"BUY 1 @ 5000\"}\n");
    ASSERT_TRUE(QDir().mkpath(appData + QStringLiteral("/sessions")));
    {
        QFile file(appData + QStringLiteral("/sessions/session-1.jsonl"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(film);
    }
    const QString picture = home.filePath(QString::fromLatin1(GetParam().picture));

    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QString::fromLatin1(GetParam().variable), picture);
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QStringLiteral(VELTRANE_TERMINAL_EXE), {});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QByteArray output = terminal.readAll();
    EXPECT_EQ(terminal.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains(GetParam().closingLine)) << output.constData();
    const QString written = GetParam().written ? home.filePath(QString::fromLatin1(GetParam().written)) : picture;
    EXPECT_TRUE(QFileInfo(written).size() > 0) << output.constData();

    EXPECT_EQ(fileBytes(appData + QStringLiteral("/journal.db")), journal);
    EXPECT_EQ(fileBytes(appData + QStringLiteral("/sessions/session-1.jsonl")), film);
    // Not even the start-up's log or crash folders: a harness run keeps them apart too.
    EXPECT_FALSE(QFileInfo::exists(appData + QStringLiteral("/logs")));
    EXPECT_FALSE(QFileInfo::exists(appData + QStringLiteral("/crashdumps")));
    QDirIterator files(appData, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_TRUE(path.endsWith(QLatin1String("/journal.db")) || path.endsWith(QLatin1String("/session-1.jsonl")))
            << path.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"))));
}

INSTANTIATE_TEST_SUITE_P(Modes, SeededShotModeChild,
                         ::testing::Values(SeededShotMode{"VELTRANE_JOURNALSHOT", "journal.png",
                                                          "journalshot[exits]: saved -> "},
                                           SeededShotMode{"VELTRANE_PLAYBOOKEDGESHOT", "edge.png",
                                                          "(0 assert failure(s))\n"},
                                           SeededShotMode{"VELTRANE_PLAYBOOKSHOT", "playbook.png",
                                                          "playbookshot: saved -> "},
                                           SeededShotMode{"VELTRANE_REPORTCARDSHOT", "card.png",
                                                          "reportcardshot: 0 assert failure(s)\n", "card_setup.png"},
                                           SeededShotMode{"VELTRANE_FILLBOARDTEST", "fillboard.png",
                                                          "fillboard: PASSED (0 failure(s))\n"}));
