// The volatility term structure: Cboe's history files from the stand-in over a real
// socket, the CSV reader, the curve's state word and anchor, the entry motion's restarts
// and what the panel paints.
#include "panels/publicfeeds/VolTermWindow.h"

#include "ui/UiPalette.h"

#include "FaultModes.h"
#include "PublicFeedsTestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::paintOf;
using testing_support::PaintRecord;

const char* const kCurveSymbols[] = {"VIX9D", "VIX", "VIX3M", "VIX6M", "VIX1Y"};

QByteArray closeFile(double close, const char* date = "12/14/2026")
{
    return QStringLiteral("DATE,OPEN,HIGH,LOW,CLOSE\n%1,1,1,1,%2\n").arg(date).arg(close).toUtf8();
}

class VolTermWindowTest : public testing_support::DirectFeedFixture {
protected:
    void SetUp() override
    {
        DirectFeedFixture::SetUp();
        panel = std::make_unique<VolTermWindow>(nullptr);
        panel->resize(480, 360);
    }

    // One whole cycle answered by hand: the five curve closes (0 leaves a point out), then the tiles.
    void answerCycle(const std::vector<double>& closes)
    {
        panel->refresh();
        for (size_t i = 0; i < 5; ++i) {
            if (closes[i] > 0)
                panel->onFetched(kCurveSymbols[i], closeFile(closes[i]));
            else
                panel->onFailed(kCurveSymbols[i], QStringLiteral("HTTP 404"));
        }
        panel->onFetched("VVIX", "DATE,VVIX\n12/14/2026,91.2\n");
        panel->onFetched("SKEW", "DATE,SKEW\n12/14/2026,140.55\n");
        panel->onFailed("DSPX", QStringLiteral("HTTP 500"));
    }

    testing_support::ScopedEnv panelshot{"VELTRANE_PANELSHOT", std::nullopt};
    testing_support::ScopedEnv presetws{"VELTRANE_PRESETWS", std::nullopt};
    std::unique_ptr<VolTermWindow> panel;
};

TEST_F(VolTermWindowTest, ReadsTheEightIndexFilesFromTheStandin)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->curvePointCount() == 5 && panel->pending == 0; }, 8000));
    EXPECT_EQ(requestCount(indexHistoryPath("VIX9D")), 1);
    EXPECT_EQ(requestCount(indexHistoryPath("DSPX")), 1);
    EXPECT_TRUE(panel->extraOk[0] && panel->extraOk[1] && panel->extraOk[2]);
    // The stand-in's curve rises from nine days to a year; how steeply is its market's.
    EXPECT_NE(panel->stateWord, "backwardation");
    ASSERT_FALSE(panel->stateWord.isEmpty());
    EXPECT_FALSE(panel->asOfDate.isEmpty());
    panel->setAnimT(1.0);
    const PaintRecord record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.has(panel->stateWord.toUpper()));
    EXPECT_TRUE(record.has(QStringLiteral("9D")));
    EXPECT_TRUE(record.has(QStringLiteral("VVIX")));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("LIVE")));
    EXPECT_TRUE(record.has(QStringLiteral("CBOE volatility indices · %1").arg(panel->asOfDate)));
}

TEST(IndexHistoryCsvTest, TheNewestPositiveCloseWins)
{
    struct Case {
        const char* name;
        QByteArray body;
        bool ok;
        double value;
        const char* date;
    } cases[] = {
        {"ohlc", "DATE,OPEN,HIGH,LOW,CLOSE\n12/12/2026,1,2,0.5,18.23\n12/13/2026,1,2,0.5,18.5\r\n", true, 18.5, "12/13/2026"},
        {"empty newest close", "DATE,VVIX\n12/12/2026,90.1\n12/13/2026,\n12/14/2026,0\n", true, 90.1, "12/12/2026"},
        {"header only", "DATE,CLOSE\n", false, 0.0, ""},
        {"one field", "DATE,CLOSE\n18.2\n", false, 0.0, ""},
        {"header is never read", "DATE,5\n", false, 0.0, ""},
    };
    for (const Case& c : cases) {
        const IndexReading reading = parseIndexHistoryCsv(c.body);
        EXPECT_EQ(reading.ok, c.ok) << c.name;
        EXPECT_DOUBLE_EQ(reading.value, c.value) << c.name;
        EXPECT_EQ(reading.date, QString::fromLatin1(c.date)) << c.name;
    }
}

TEST_F(VolTermWindowTest, StateWordAnchorAndTiles)
{
    struct Case {
        const char* name;
        std::vector<double> closes;
        const char* state;
        const char* vix;
    } cases[] = {
        {"contango", {16.1, 15.2, 17.0, 18.4, 19.0}, "contango", "VIX 15.20"},
        {"half a point is flat", {16.0, 15.2, 16.5, 18.4, 19.0}, "flat", "VIX 15.20"},
        {"backwardation", {24.0, 22.0, 20.0, 19.0, 18.0}, "backwardation", "VIX 22.00"},
        {"without 3M the last point", {16.0, 15.0, 0, 0, 16.4}, "flat", "VIX 15.00"},
        {"without 9D the anchor is 3M", {0, 15.0, 17.0, 18.0, 19.0}, "contango", "VIX 17.00"},
        {"one point", {0, 15.0, 0, 0, 0}, "", "VIX 15.00"},
    };
    for (const Case& c : cases) {
        answerCycle(c.closes);
        panel->setAnimT(1.0);
        EXPECT_EQ(panel->stateWord, QString::fromLatin1(c.state)) << c.name;
        const PaintRecord record = paintOf(*panel, panel->size());
        EXPECT_TRUE(record.has(QString::fromLatin1(c.vix))) << c.name;
    }
    answerCycle({16.1, 15.2, 17.0, 18.4, 19.0});
    panel->setAnimT(1.0);
    const PaintRecord record = paintOf(*panel, panel->size());
    const auto* word = record.find(QStringLiteral("CONTANGO"));
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->pen, uiPalette().positive);
    EXPECT_TRUE(record.has(QStringLiteral("91.2")));
    EXPECT_TRUE(record.has(QStringLiteral("140.6")));
    EXPECT_TRUE(record.has(QStringLiteral("—"))); // DSPX failed
    EXPECT_EQ(panel->asOfDate, "12/14/2026");
}

TEST_F(VolTermWindowTest, EveryRequestFailingSaysUnreachableWithTheFirstReason)
{
    backend->setFault(QStringLiteral("/api/global/us_indices/daily_prices/VIX9D_History.csv"),
                      standin::Fault{standin::Fault::Kind::Status, 503});
    panel->refresh();
    for (const char* symbol : {"VIX9D", "VIX", "VIX3M", "VIX6M", "VIX1Y", "VVIX", "SKEW", "DSPX"})
        panel->onFailed(symbol, QStringLiteral("HTTP %1").arg(symbol[0] == 'V' ? 503 : 500));
    EXPECT_EQ(panel->fetcher->tagStatus("CURVE").lastError, "HTTP 503");
    const PaintRecord record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.has(QStringLiteral("CBOE indices unreachable from this machine")));
    const auto* status = record.find(QStringLiteral("OFFLINE"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->pen, uiPalette().negative);
    // Files without a positive close: no reason kept, so the error says nothing parsed.
    panel->refresh();
    for (const char* symbol : {"VIX9D", "VIX", "VIX3M", "VIX6M", "VIX1Y", "VVIX", "SKEW", "DSPX"})
        panel->onFetched(symbol, "DATE,CLOSE\n");
    EXPECT_EQ(panel->fetcher->tagStatus("CURVE").lastError, "no index parsed");
}

TEST_F(VolTermWindowTest, OnlyARoundedChangeOfTheCurveRestartsTheEntryMotion)
{
    answerCycle({16.1, 15.2, 17.0, 18.4, 19.0});
    EXPECT_DOUBLE_EQ(panel->animDurationMs, 2110.0);
    ASSERT_NE(panel->animTimer, nullptr);
    EXPECT_TRUE(panel->animTimer->isActive());
    panel->setAnimT(1.0);
    const quint64 hash = panel->curveHash;
    answerCycle({16.1, 15.2, 17.04, 18.4, 19.0});
    EXPECT_EQ(panel->curveHash, hash);
    EXPECT_FALSE(panel->animTimer->isActive());
    EXPECT_DOUBLE_EQ(panel->animT, 1.0);
    answerCycle({16.1, 15.2, 17.1, 18.4, 19.0});
    EXPECT_NE(panel->curveHash, hash);
    EXPECT_TRUE(panel->animTimer->isActive());
    EXPECT_LT(panel->animT, 1.0);

    // A pinned early frame: the anchor's value label is drawn, a later point's not yet.
    panel->setAnimT(0.1);
    const PaintRecord early = paintOf(*panel, panel->size());
    EXPECT_TRUE(early.has(QStringLiteral("15.20")));
    EXPECT_FALSE(early.has(QStringLiteral("19.00")));
    EXPECT_FALSE(early.has(QStringLiteral("VVIX")));
    panel->setAnimT(1.0);
    EXPECT_TRUE(paintOf(*panel, panel->size()).has(QStringLiteral("19.00")));
}

} // namespace
} // namespace veltrane
