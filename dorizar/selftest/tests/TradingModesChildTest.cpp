// The trading modes run as the terminal runs them, with a home folder of its own that
// already holds the user's settings and the duza's state file: neither is touched.

#include "ChildTerminalHome.h"

#include <QDirIterator>

#include <gtest/gtest.h>

namespace {

using veltrane::testing_support::ChildRun;
using veltrane::testing_support::ChildTerminalHome;

struct TradingMode {
    const char* variable;
    const char* closingLine;
};

class TradingModeTerminal : public ::testing::TestWithParam<TradingMode> {};

TEST_P(TradingModeTerminal, TheUsersSettingsAndDuzaStateAreUntouched)
{
    const ChildTerminalHome home;
    ASSERT_TRUE(home.isValid());
    const QString appData = home.appData();
    const QString settingsPath = home.settingsFile();
    const QByteArray settings("[dom]\ncolumns=cumDepth:1\n\n[risk]\nlockout_trade_day=2020-01-02\n");
    const QByteArray duzaState("{\"armed\":false,\"trades\":[]}");
    ASSERT_TRUE(ChildTerminalHome::writeBytes(settingsPath, settings));
    ASSERT_TRUE(home.writeUserFile(QStringLiteral("autodesk.json"), duzaState));

    QProcessEnvironment mode;
    mode.insert(QString::fromLatin1(GetParam().variable), QStringLiteral("1"));
    const ChildRun run = home.run(mode);
    const QByteArray& output = run.output;
    EXPECT_EQ(run.status, 0) << output.constData();
    EXPECT_TRUE(output.contains(GetParam().closingLine)) << output.constData();

    EXPECT_EQ(ChildTerminalHome::bytesOf(settingsPath), settings);
    EXPECT_EQ(home.userFile(QStringLiteral("autodesk.json")), duzaState);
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
