// The trading modes run as the terminal runs them, with a home folder of its own that
// already holds the user's settings and the duza's state file: neither is touched.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct TradingMode {
    const char* variable;
    const char* closingLine;
};

class TradingModeTerminal : public ::testing::TestWithParam<TradingMode> {};

TEST_P(TradingModeTerminal, TheUsersSettingsAndDuzaStateAreUntouched)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString dataHome = home.filePath(QStringLiteral("data"));
    const QString appData = dataHome + QStringLiteral("/Veltrane Zorevav/Veltrane Dorizar");
    const QString settingsPath = home.filePath(QStringLiteral("config/Veltrane Zorevav/Veltrane Dorizar.conf"));
    const QByteArray settings("[dom]\ncolumns=cumDepth:1\n\n[risk]\nlockout_trade_day=2020-01-02\n");
    const QByteArray duzaState("{\"armed\":false,\"trades\":[]}");
    writeFile(settingsPath, settings);
    writeFile(appData + QStringLiteral("/autodesk.json"), duzaState);

    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QString::fromLatin1(GetParam().variable), QStringLiteral("1"));
    QProcess terminal;
    terminal.setProcessEnvironment(env);
    terminal.setProcessChannelMode(QProcess::MergedChannels);
    terminal.start(QStringLiteral(VELTRANE_TERMINAL_EXE), {});
    ASSERT_TRUE(terminal.waitForFinished(120000));
    const QByteArray output = terminal.readAll();
    EXPECT_EQ(terminal.exitCode(), 0) << output.constData();
    EXPECT_TRUE(output.contains(GetParam().closingLine)) << output.constData();

    EXPECT_EQ(readAll(settingsPath), settings);
    EXPECT_EQ(readAll(appData + QStringLiteral("/autodesk.json")), duzaState);
    // Beside the user's files only the log the start-up opened before the mode began.
    QDirIterator files(appData, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.startsWith(appData + QLatin1String("/logs/")))
            continue;
        EXPECT_TRUE(path.endsWith(QLatin1String("/autodesk.json"))) << path.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, TradingModeTerminal,
                         ::testing::Values(TradingMode{"VELTRANE_DOMHONESTYTEST", "domhonesty: ALL PASS (0 failure(s))\n"},
                                           TradingMode{"VELTRANE_AUTODESKTEST", "autodesk: ALL PASS (0 failure(s))\n"},
                                           TradingMode{"VELTRANE_RISKLOCKTEST", "risklock: ALL PASS (0 failure(s))\n"},
                                           TradingMode{"VELTRANE_BROKERGATETEST", "brokergate: ALL PASS (0 failure(s))\n"},
                                           TradingMode{"VELTRANE_TRADEMARKTEST", "trademark: ALL PASS (0 failure(s))\n"},
                                           TradingMode{"VELTRANE_KBTRADETEST", "kbtrade: ALL PASS (0 failure(s))\n"}));

} // namespace
