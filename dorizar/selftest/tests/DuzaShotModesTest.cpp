/*
 * Runs the commander, contract and codex picture modes against temporary folders and checks both
 * what they report and what they save. Each run gets the shared application, a target path and a
 * captured stream; the PASS lines are counted and the pictures loaded back from disk. Pictures are
 * judged by size, by the share of ink or by differing from one another, not against stored
 * references. One test works on the commander fixture alone, without drawing.
 */
#include "selftest/CodexShotMode.h"

#include "SelftestTestApp.h"
#include "selftest/CommanderShotMode.h"
#include "selftest/ContractTermsShot.h"
#include "selftest/ShotImageCheck.h"

#include "CapturedStream.h"
#include "ModeSandboxGuard.h"

#include "journal/TradeScorecard.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {


TEST(DuzaShotModesTest, CommanderFixtureIsBlindToMoneyAndToTheOrderOfTheList)
{
    QList<JournalTrade> trades = commanderFixtureTrades();
    const TradeScorecard card = buildTradeScorecard(trades, commanderFixtureMarks());
    // Reversing the list and flipping the sign of each result changes just what the card must
    // ignore. The streaks are compared with the first card, while the score and the top setup are
    // pinned to fixed values.
    std::reverse(trades.begin(), trades.end());
    for (JournalTrade& trade : trades)
        trade.netPnl = -trade.netPnl;
    const TradeScorecard reversed = buildTradeScorecard(trades, commanderFixtureMarks());
    EXPECT_EQ(reversed.playbookStreak, card.playbookStreak);
    EXPECT_EQ(reversed.riskStreak, card.riskStreak);
    EXPECT_EQ(reversed.disciplineScore, 2);
    EXPECT_EQ(reversed.topSetup, QStringLiteral("ORB Long"));
}

TEST(DuzaShotModesTest, CommanderShotPassesEveryCheckAndSavesBothCards)
{
    // Declared first, so it is destroyed last, after the stream and the temporary folder.
    const ModeSandboxGuard sandbox;
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("commander.png"));
    CapturedStream out;
    EXPECT_EQ(runCommanderShotMode(&testing_support::selftestTestApp(), path, out.file()), 0) << out.text().constData();
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("commandershot: PASS "), 25) << text.constData();
    // The second picture's name comes from the first, with "_empty" put before the extension; the
    // summary line names both paths in this order.
    const QString empty = temp.filePath(QStringLiteral("commander_empty.png"));
    EXPECT_TRUE(text.endsWith(QStringLiteral("commandershot: 0 failure(s); renders: %1 , %2\n").arg(path, empty).toUtf8()));
    const QImage populated(path);
    const QImage blank(empty);
    ASSERT_EQ(populated.size(), QSize(360, 440));
    ASSERT_EQ(blank.size(), QSize(360, 440));
    // The comparison is relative, so a change of font or theme that affects both cards alike does
    // not break it.
    EXPECT_GT(shotCensus(populated).inkFraction, shotCensus(blank).inkFraction) << "the populated card shows more";
}

TEST(DuzaShotModesTest, ContractCardShotsAFutureAndAnEquity)
{
    QTemporaryDir temp;
    CapturedStream out;
    EXPECT_EQ(runContractTermsShotMode(&testing_support::selftestTestApp(), temp.filePath(QStringLiteral("c.png")), out.file()), 0);
    EXPECT_EQ(out.text().count("contractspecsshot: PASS "), 5) << out.text().toStdString();
    const QImage future(temp.filePath(QStringLiteral("c.png")));
    const QImage equity(temp.filePath(QStringLiteral("c_equity.png")));
    ASSERT_EQ(future.size(), QSize(340, 300));
    ASSERT_EQ(equity.size(), QSize(340, 300));
    // Both pictures have the same size, so the inequality rests on what was drawn: saving one card
    // twice would fail here.
    EXPECT_NE(future, equity);
}

TEST(DuzaShotModesTest, ContractCardThatCannotSaveCountsBothRenders)
{
    CapturedStream out;
    // The folder does not exist, so neither picture can be saved. A result of 2 shows that the
    // first failed save does not stop the second render, and each one writes its own FAIL line.
    EXPECT_EQ(runContractTermsShotMode(&testing_support::selftestTestApp(), QStringLiteral("/nonexistent-folder/c.png"), out.file()), 2);
    EXPECT_EQ(out.text().count("contractspecsshot: FAIL render saved\n"), 2);
}

TEST(DuzaShotModesTest, CodexShotShowsEveryLoadedFact)
{
    QTemporaryDir temp;
    CapturedStream out;
    EXPECT_EQ(runCodexShotMode(&testing_support::selftestTestApp(), temp.filePath(QStringLiteral("codex.png")), out.file()), 0)
        << out.text().constData();
    EXPECT_EQ(out.text().count("codexshot: PASS "), 5);
    // At least two percent of ink is required, which a blank picture would miss even if the file
    // itself were saved.
    EXPECT_GE(shotCensus(QImage(temp.filePath(QStringLiteral("codex.png")))).inkFraction, 0.02);
}

} // namespace
} // namespace veltrane
