/*
 * Checks the pattern memory mode from two sides: the canned JSON answer is parsed and compared
 * with known figures, and then the mode's checks run and their output is counted.
 */
#include "selftest/PatternMemoryMode.h"

#include "CapturedStream.h"
#include "SelftestTestApp.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(PatternMemoryModeTest, TheAnswerFixtureHoldsThreeMatchesAndAnHourOfPath)
{
    const QJsonObject answer = QJsonDocument::fromJson(patternMemoryAnswerFixture()).object();
    const QJsonArray matches = answer.value(QStringLiteral("matches")).toArray();
    ASSERT_EQ(matches.size(), 3);
    // 2026-04-21 14:32 UTC, then six days apart.
    EXPECT_EQ(matches.at(0).toObject().value(QStringLiteral("t")).toDouble(), 1776781920.0);
    // 518400 seconds are six days of 86400, so the third match lies twelve days after the first.
    EXPECT_EQ(matches.at(2).toObject().value(QStringLiteral("t")).toDouble(), 1776781920.0 + 2 * 518400.0);
    const QJsonArray path = answer.value(QStringLiteral("path")).toArray();
    ASSERT_EQ(path.size(), 60);
    // Index 59 is the last of the sixty points, so the path is read to its end.
    EXPECT_DOUBLE_EQ(path.at(59).toObject().value(QStringLiteral("p25")).toDouble(), -12.0);
    EXPECT_EQ(answer.value(QStringLiteral("baseline")).toObject().value(QStringLiteral("fwd60")).toObject().value(QStringLiteral("n")).toInt(),
              104);
}

TEST(PatternMemoryModeTest, TheRealCardPassesEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runPatternMemoryChecks(&testing_support::selftestTestApp(), QStringLiteral("1"), out.file()),
              0);
    const QByteArray text = out.text();
    // The exact count catches a check that silently no longer runs, which the summary's zero
    // failures would not show.
    EXPECT_EQ(text.count("patternmemory: PASS "), 12) << text.constData();
    EXPECT_TRUE(text.endsWith("patternmemory: PASSED (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
