// The perpetual funding and open-interest panels: their OKX requests against the stand-in
// over a real socket, how answers and failures build their rows, and what they paint.
#include "panels/publicfeeds/CryptoFundingWindow.h"
#include "panels/publicfeeds/CryptoOiWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"

#include "FaultModes.h"
#include "PublicFeedsTestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

using testing_support::paintOf;
using testing_support::PaintRecord;

const QString kFundingPath = QStringLiteral("/api/v5/public/funding-rate");
// Both panels ask this path, the funding panel for prices and the open-interest panel for the
// day's change as well.
const QString kTickersPath = QStringLiteral("/api/v5/market/tickers");
const QString kOiPath = QStringLiteral("/api/v5/public/open-interest");

// Records a full render of the widget at its present size, with any child widgets it has.
PaintRecord renderOf(QWidget& widget)
{
    testing_support::RecordingDevice device(widget.size());
    widget.render(&device);
    return device.record();
}

// Wraps the rows in OKX's answer form, where the code is a string and "0" means success.
QByteArray okxBody(const QJsonArray& data)
{
    return QJsonDocument(QJsonObject{{"code", "0"}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// The rate is a QJsonValue, so that a test can send it as a plain number instead of the usual
// string. The next funding time goes out as a string of milliseconds.
QByteArray fundingBody(const QString& instId, const QJsonValue& rate, qint64 nextMs)
{
    return okxBody({QJsonObject{{"instId", instId}, {"fundingRate", rate}, {"nextFundingTime", QString::number(nextMs)}}});
}

// The extra half second keeps the countdown from falling to the second below while the test gets
// from building the answer to painting it.
qint64 inHours(double hours)
{
    return QDateTime::currentMSecsSinceEpoch() + qint64(hours * 3600000.0) + 500;
}

class OkxPanelsTest : public testing_support::DirectFeedFixture {};

TEST_F(OkxPanelsTest, FundingPanelReadsTwelveMajorsAndCountsDownToTheNextFunding)
{
    auto panel = std::make_unique<CryptoFundingWindow>(nullptr);
    panel->resize(840, 380);
    // Funding rates and prices come in separate replies, and repliesDone counts only the funding
    // ones, so the prices are awaited as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->repliesDone == 12 && !panel->lastByInst.isEmpty(); }, 8000));
    // Funding takes one request for each instrument, while one tickers request covers all the
    // prices.
    EXPECT_EQ(requestCount(kFundingPath), 12);
    EXPECT_EQ(requestCount(kTickersPath), 1);
    ASSERT_EQ(panel->rows.size(), 12);
    // Rows are ordered by the size of the rate without its sign, so a strongly negative rate can
    // lead.
    for (int i = 1; i < panel->rows.size(); ++i)
        EXPECT_GE(std::abs(panel->rows[i - 1].rate8h), std::abs(panel->rows[i].rate8h));
    for (const FundingRow& row : panel->rows) {
        EXPECT_GT(row.last, 0.0) << row.symbol.toStdString();
        // Three eight-hour periods a day for 365 days: a rate of 0.0001 gives 0.1095 a year.
        EXPECT_DOUBLE_EQ(row.apr, row.rate8h * 3 * 365);
        EXPECT_TRUE(row.hasOkx);
        EXPECT_FALSE(row.hasBinance);
    }
    EXPECT_FALSE(panel->bias.isEmpty());

    const PaintRecord record = renderOf(*panel);
    // The countdown changes every second, so its text is found by how it starts.
    const testing_support::PaintedText* status = nullptr;
    for (const auto& text : record.texts) {
        if (text.text.startsWith(QLatin1String("FUND IN ")))
            status = &text;
    }
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->pen, uiPalette().accent);
    EXPECT_TRUE(record.has(QStringLiteral("BIAS")));
    EXPECT_TRUE(record.has(panel->rows.first().symbol));
    // All twelve rows fit at the minimum size.
    EXPECT_TRUE(record.has(panel->rows.last().symbol));
    // Two cells in each of the twelve rows.
    EXPECT_EQ(record.count(QStringLiteral("-")), 24); // the Binance and Bybit cells
}

TEST_F(OkxPanelsTest, FundingPanelIsUnreachableOnlyAfterEveryFundingReplyFailed)
{
    backend->setFault(kFundingPath, standin::Fault{standin::Fault::Kind::Status, 502});
    auto panel = std::make_unique<CryptoFundingWindow>(nullptr);
    panel->resize(840, 380);
    // Several replies may be handled before the condition is looked at again, so the count can
    // already stand at twelve here. The waiting text is therefore checked only when exactly eleven
    // are in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->repliesDone >= 11; }, 8000));
    if (panel->repliesDone == 11) {
        EXPECT_TRUE(renderOf(*panel).has(QStringLiteral("Awaiting OKX funding...")));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->repliesDone == 12; }, 8000));
    const PaintRecord record = renderOf(*panel);
    EXPECT_TRUE(record.has(QStringLiteral("OKX unreachable from this machine")));
    const auto* status = record.find(QStringLiteral("OFFLINE"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->pen, uiPalette().negative);
    EXPECT_FALSE(record.has(QStringLiteral("BIAS")));
}

// The countdown to the next funding reads in the language shown, the clock figures kept.
TEST_F(OkxPanelsTest, TheFundingCountdownReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    // Texts are painted in runs of one script or one word each, so the runs are read joined.
    const struct {
        const char* code;
        const char* pattern;
    } cases[] = {
        {"de", "FUNDING IN \\d\\d:\\d\\d:\\d\\d"},
        {"ja", "次回ファンディングまで \\d\\d:\\d\\d:\\d\\d"},
        {"ar", "التمويل ?بعد"},
    };
    // One panel serves all the languages: each render after a switch has to pick up the new texts
    // without the panel being built again.
    auto panel = std::make_unique<CryptoFundingWindow>(nullptr);
    panel->resize(840, 380);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->repliesDone == 12 && !panel->lastByInst.isEmpty(); }, 8000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        QString painted;
        for (const auto& text : renderOf(*panel).texts)
            painted += text.text;
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.pattern)).match(painted).hasMatch()) << painted.toStdString();
        // The German "FUNDING IN" does not contain this English wording, so the check holds for
        // all three languages.
        EXPECT_FALSE(painted.contains(QLatin1String("FUND IN")));
    }
}

TEST_F(OkxPanelsTest, FundingRowsSortBiasAndFlashAsTheRatesSay)
{
    auto panel = std::make_unique<CryptoFundingWindow>(nullptr);
    panel->resize(840, 380);
    // Answers are handed straight to the panel under the tags its own requests use, before its
    // real ones are waited for.
    panel->onFetched("FUND:BTC-USDT-SWAP", fundingBody("BTC-USDT-SWAP", "0.0008", inHours(26)));
    panel->onFetched("FUND:ETH-USDT-SWAP", fundingBody("ETH-USDT-SWAP", "-0.0009", inHours(2)));
    ASSERT_EQ(panel->rows.size(), 2);
    // The size 0.0009 is larger than 0.0008, so ETH leads despite its sign.
    EXPECT_EQ(panel->rows[0].symbol, "ETH");
    EXPECT_EQ(panel->bias, "NEUTRAL"); // mean -0.00005

    // A mean at 0.0005 or below is neutral; above it the longs are crowded.
    panel->onFetched("FUND:ETH-USDT-SWAP", fundingBody("ETH-USDT-SWAP", "0.00019", inHours(2)));
    // The mean of 0.0008 and 0.00019 is 0.000495, just under the bound.
    EXPECT_EQ(panel->bias, "NEUTRAL");
    // The rate rose from −0.0009, so the flash points up.
    EXPECT_EQ(panel->flashDir.value("ETH"), 1);
    panel->onFetched("FUND:ETH-USDT-SWAP", fundingBody("ETH-USDT-SWAP", "0.00022", inHours(2)));
    // The mean is now 0.00051.
    EXPECT_EQ(panel->bias, "LONGS CROWDED");
    // A change of 1e-9 or less does not flash again.
    const qint64 flashEnd = panel->flashUntil.value("ETH");
    // Set to 0 so that a new flash would show as a changed value. The next rate differs by only
    // 5e-10.
    panel->flashUntil.insert("ETH", 0);
    panel->onFetched("FUND:ETH-USDT-SWAP", fundingBody("ETH-USDT-SWAP", "0.0002200005", inHours(2)));
    EXPECT_EQ(panel->flashUntil.value("ETH"), 0);
    EXPECT_GT(flashEnd, 0);
    panel->onFetched("FUND:ETH-USDT-SWAP", fundingBody("ETH-USDT-SWAP", "0.0001", inHours(2)));
    EXPECT_EQ(panel->flashDir.value("ETH"), -1);

    // A rate sent as a JSON number reads as 0; an empty "data" counts as a reply only.
    const int replies = panel->repliesDone;
    panel->onFetched("FUND:SOL-USDT-SWAP", fundingBody("SOL-USDT-SWAP", 0.003, inHours(3)));
    panel->onFetched("FUND:XRP-USDT-SWAP", okxBody({}));
    panel->onFetched("FUND:DOGE-USDT-SWAP", fundingBody("", "0.01", inHours(3)));
    // All three answers count as replies, but only SOL makes a row: XRP's data is empty, and the
    // DOGE answer names no instrument in its body, where the tag alone is not enough.
    EXPECT_EQ(panel->repliesDone, replies + 3);
    ASSERT_EQ(panel->rows.size(), 3);
    // A rate of 0 has the smallest size and sorts to the end.
    EXPECT_EQ(panel->rows.last().symbol, "SOL");
    EXPECT_EQ(panel->rows.last().rate8h, 0.0);

    // Prices: 4 decimals below 10; a tickers answer that is not JSON empties them all.
    panel->onFetched("TICK", okxBody({QJsonObject{{"instId", "BTC-USDT-SWAP"}, {"last", "65000"}},
                                      QJsonObject{{"instId", "ETH-USDT-SWAP"}, {"last", "3.5"}}}));
    PaintRecord record = renderOf(*panel);
    EXPECT_TRUE(record.has(QStringLiteral("65000.00")));
    EXPECT_TRUE(record.has(QStringLiteral("3.5000")));
    // If more than the spare half second has passed, the countdown already shows one second less.
    EXPECT_TRUE(record.has(QStringLiteral("26:00:00")) || record.has(QStringLiteral("25:59:59")));
    panel->onFetched("TICK", "not json");
    // The old prices are not kept beside an unreadable answer.
    EXPECT_TRUE(panel->lastByInst.isEmpty());
    record = renderOf(*panel);
    EXPECT_FALSE(record.has(QStringLiteral("65000.00")));
}

TEST(FundingCountdownTest, HoursAreNotWrapped)
{
    EXPECT_EQ(formatFundingCountdown(26 * 3600000LL), "26:00:00");
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds.
    EXPECT_EQ(formatFundingCountdown(3723000), "01:02:03");
}

TEST_F(OkxPanelsTest, OpenInterestPanelListsUsdtSwapsLargestFirstWithTheirTotal)
{
    auto panel = std::make_unique<CryptoOiWindow>(nullptr);
    panel->resize(480, 520);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->rows.isEmpty() && !panel->tickerByInst.isEmpty(); }, 8000));
    QTest::qWait(50);
    double total = 0.0;
    for (const OiRow& row : panel->rows) {
        // The total is added up from the rows and compared with the panel's own figure, so a swap
        // counted there but not listed would show.
        total += row.oiUsd;
        EXPECT_GT(row.last, 0.0) << row.symbol.toStdString();
    }
    for (int i = 1; i < panel->rows.size(); ++i)
        EXPECT_GE(panel->rows[i - 1].oiUsd, panel->rows[i].oiUsd);
    // The USD- and USDC-margined swaps of the answer are left out.
    for (const OiEntry& entry : panel->oiEntries)
        EXPECT_TRUE(entry.instId.endsWith("-USDT-SWAP")) << entry.instId.toStdString();
    EXPECT_DOUBLE_EQ(panel->totalOiUsd, total);
    const PaintRecord record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.has(QStringLiteral("OKX USDT perps · total OI")));
    EXPECT_TRUE(record.has(dense::formatMoney(total)));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("LIVE")));
}

TEST_F(OkxPanelsTest, OpenInterestRowsWaitForTheirAnswerAndColourTheChange)
{
    backend->setFault(kOiPath, standin::Fault{standin::Fault::Kind::Status, 500});
    backend->setFault(kTickersPath, standin::Fault{standin::Fault::Kind::Status, 500});
    auto panel = std::make_unique<CryptoOiWindow>(nullptr);
    panel->resize(380, 280);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->fetcher->tagStatus("OI").lastError.isEmpty(); }, 8000));
    EXPECT_TRUE(paintOf(*panel, panel->size()).has(QStringLiteral("OKX unreachable from this machine")));

    panel->onFetched("TICK", okxBody({QJsonObject{{"instId", "A-USDT-SWAP"}, {"last", "0.5"}, {"open24h", "0"}},
                                      QJsonObject{{"instId", "B-USDT-SWAP"}, {"last", "100.04"}, {"open24h", "100"}},
                                      QJsonObject{{"instId", "C-USDT-SWAP"}, {"last", "100.06"}, {"open24h", "100"}},
                                      QJsonObject{{"instId", "D-USDT-SWAP"}, {"last", "99.94"}, {"open24h", "100"}}}));
    // Tickers alone build no rows; the rows come from the open-interest answer, and the prices
    // kept here are joined to them then.
    EXPECT_TRUE(panel->rows.isEmpty());
    QJsonArray oi;
    // E has open interest but no ticker. F and G are not margined in USDT and have to be left out,
    // although their 5000 and 4000 would rank above the small swaps that follow.
    const char* ids[] = {"A-USDT-SWAP", "B-USDT-SWAP", "C-USDT-SWAP", "D-USDT-SWAP", "E-USDT-SWAP", "F-USD-SWAP", "G-USDC-SWAP"};
    for (int i = 0; i < 7; ++i)
        oi.append(QJsonObject{{"instId", ids[i]}, {"oiUsd", QString::number(1000.0 * (10 - i))}, {"oiCcy", "5"}});
    for (int i = 0; i < 16; ++i)
        oi.append(QJsonObject{{"instId", QStringLiteral("Z%1-USDT-SWAP").arg(i)}, {"oiUsd", "10"}, {"oiCcy", "1"}});
    panel->onFetched("OI", okxBody(oi));
    // Five lettered USDT swaps and the sixteen numbered ones.
    ASSERT_EQ(panel->rows.size(), 21);
    // 40000 for A to E and 160 for the sixteen at 10 each.
    EXPECT_DOUBLE_EQ(panel->totalOiUsd, 1000.0 * (10 + 9 + 8 + 7 + 6) + 160.0);
    // A good answer clears the error left by the failed request.
    EXPECT_TRUE(panel->fetcher->tagStatus("OI").lastError.isEmpty());

    const PaintRecord record = paintOf(*panel, panel->size());
    // A without a 24-hour open and B at +0.04 % stay primary; C and D pass the 0.05 % bounds.
    int primaryFlat = 0;
    for (const auto& text : record.texts)
        primaryFlat += text.text == QLatin1String("+0.0%") && text.pen == uiPalette().textPrimary ? 1 : 0;
    EXPECT_EQ(primaryFlat, 2);
    const auto* up = record.find(QStringLiteral("+0.1%"));
    const auto* down = record.find(QStringLiteral("-0.1%"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(up->pen, uiPalette().positive);
    EXPECT_EQ(down->pen, uiPalette().negative);
    EXPECT_TRUE(record.has(QStringLiteral("0.5000")));
    EXPECT_TRUE(record.has(QStringLiteral("—"))); // E has no ticker
    // At 380 x 280 twelve rows fit, from y 67 to a top of 243.
    int symbols = 0;
    // Symbols such as A or Z15 have at most three characters and are painted in the accent colour,
    // which sets them apart from the longer texts. Of the 21 rows, twelve are drawn, 16 pixels
    // apart.
    for (const auto& text : record.texts)
        symbols += text.pen == uiPalette().accent && text.text.size() <= 3 ? 1 : 0;
    EXPECT_EQ(symbols, 12);

    // An answer without USDT swaps empties the table and says so in the status.
    panel->onFetched("OI", "[]");
    // A bare array is valid JSON but has no "data" to read, so it gives no swaps, and the rows of
    // the previous answer go.
    EXPECT_TRUE(panel->rows.isEmpty());
    EXPECT_EQ(panel->fetcher->tagStatus("OI").lastError, "no swaps in payload");
    EXPECT_TRUE(paintOf(*panel, panel->size()).has(QStringLiteral("OKX unreachable from this machine")));
}

} // namespace
} // namespace veltrane
