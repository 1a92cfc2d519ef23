#include "selftest/EvalWindowMode.h"

#include "CapturedStream.h"
#include "SelftestTestApp.h"
#include "journal/JournalDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(EvalWindowModeTest, TheTapeRisesFourPointsThenFallsAboutNine)
{
    const QJsonArray ticks = QJsonDocument::fromJson(evalWindowTestTape()).object().value(QStringLiteral("ticks")).toArray();
    ASSERT_EQ(ticks.size(), 600);
    const auto price = [&ticks](int i) { return ticks.at(i).toObject().value(QStringLiteral("p")).toDouble(); };
    EXPECT_EQ(price(0), 7000.0);
    EXPECT_EQ(price(199), 7004.0);
    EXPECT_EQ(price(599), 6995.0);
    EXPECT_EQ(ticks.at(200).toObject().value(QStringLiteral("side")).toString(), QStringLiteral("s"));
}

// A journal already open when the mode starts lies outside its sandbox: it is the user's,
// and the mode stops before it deletes anything.
TEST(EvalWindowModeTest, AJournalOpenedBeforeTheSandboxIsNeverDeleted)
{
    QApplication& app = testing_support::selftestTestApp();
    const QString name = QCoreApplication::applicationName();
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("evalwindow-guard-test"));
    QDir().mkpath(QFileInfo(journalDbPath()).absolutePath());
    ASSERT_TRUE(JournalDb::instance().open());
    const QString journal = liveJournalDbPath();
    ASSERT_TRUE(QFile::exists(journal));

    CapturedStream out;
    const int status = runEvalWindowChecks(&app, QStringLiteral("1"), out.file());
    QCoreApplication::setApplicationName(name);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.text(), QByteArray("evalwindow: FAIL journal is not sandboxed\n"));
    EXPECT_TRUE(QFile::exists(journal));
    QFile::remove(journal);
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace
} // namespace veltrane
