// The stablecoin peg monitor: CoinGecko's markets answer from the stand-in over a real
// socket, how coins are read and judged, and what the table and summary paint.
#include "panels/publicfeeds/StablecoinPegWindow.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "InventedNames.h"
#include "PublicFeedsTestSupport.h"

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

QByteArray coins(const QJsonArray& list)
{
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QJsonObject coin(const char* symbol, const QJsonValue& price, double capB = 1.0)
{
    return {{"symbol", symbol}, {"name", QString::fromLatin1(symbol).toUpper() + " Coin"}, {"current_price", price},
            {"high_24h", 1.001}, {"low_24h", 0.999}, {"price_change_percentage_24h", 0.01}, {"market_cap", capB * 1e9}};
}

class StablecoinPegWindowTest : public testing_support::DirectFeedFixture {
protected:
    void SetUp() override
    {
        DirectFeedFixture::SetUp();
        panel = std::make_unique<StablecoinPegWindow>(nullptr);
        panel->resize(720, 340);
    }
    std::unique_ptr<StablecoinPegWindow> panel;
};

TEST_F(StablecoinPegWindowTest, ReadsTheTenCoinsFromTheStandinLargestFirst)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->rows.empty(); }, 8000));
    const QList<standin::HttpRequest> requests = backend->recorder().requests(QStringLiteral("/api/v3/coins/markets"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].queryItem("ids").split(',').size(), 10);
    ASSERT_EQ(panel->rows.size(), 10u);
    // Every coin the stand-in answers with, each once, named as its own list names it.
    QStringList names;
    for (const auto& row : panel->rows) {
        names.append(row.name);
        EXPECT_FALSE(row.symbol.isEmpty());
        EXPECT_EQ(row.symbol, row.symbol.toUpper());
    }
    QStringList expected = standin::stablecoinNames();
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    for (size_t i = 1; i < panel->rows.size(); ++i)
        EXPECT_GE(panel->rows[i - 1].marketCapB, panel->rows[i].marketCapB);
    EXPECT_FALSE(panel->stateWord.isEmpty());
    const PaintRecord record = paintOf(*panel, panel->size());
    EXPECT_TRUE(record.has(panel->rows.front().symbol + QStringLiteral("  ") + panel->rows.front().name));
    EXPECT_TRUE(record.hasContaining(QStringLiteral("LIVE")));
    EXPECT_TRUE(record.hasContaining(panel->stateWord + QStringLiteral(" · max ")));
    // At the minimum height rows 0 to 8 are drawn, the tenth is not.
    EXPECT_TRUE(record.hasContaining(panel->rows[8].symbol + QStringLiteral("  ")));
    EXPECT_FALSE(record.hasContaining(panel->rows[9].symbol + QStringLiteral("  ")));
}

TEST_F(StablecoinPegWindowTest, CoinsAreReadAndJudgedByTheirDeviation)
{
    QJsonObject noRange{{"symbol", "aaa"}, {"current_price", 0.999}, {"market_cap", 140.2e9},
                        {"price_change_percentage_24h", QJsonValue::Null}};
    QJsonObject inverted = coin("bbb", 1.0, 60.9);
    inverted["high_24h"] = 0.9;
    inverted["low_24h"] = 1.1;
    panel->onFetched("PEG", coins({noRange, inverted, coin("nul", QJsonValue::Null), coin("neg", -1.0), coin("", 1.0)}));
    ASSERT_EQ(panel->rows.size(), 2u);
    EXPECT_EQ(panel->rows[0].symbol, "AAA");
    EXPECT_DOUBLE_EQ(panel->rows[0].rangeBps, 0.0);
    EXPECT_DOUBLE_EQ(panel->rows[1].rangeBps, 0.0);
    EXPECT_EQ(panel->stateWord, "PEGGED");
    const PaintRecord record = paintOf(*panel, panel->size());
    const auto* amber = record.find(QStringLiteral("-10.0 bps"));
    const auto* blue = record.find(QStringLiteral("+0.0 bps"));
    const auto* flat = record.find(QStringLiteral("+0.00%"));
    ASSERT_NE(amber, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(amber->pen, uiPalette().accent);
    EXPECT_EQ(blue->pen, uiPalette().positive);
    EXPECT_EQ(flat->pen, uiPalette().positive);
    EXPECT_TRUE(record.hasContaining(QStringLiteral("· $201B")));

    struct Case {
        double bps;
        const char* word;
        QColor colour;
    } cases[] = {{9.99, "PEGGED", uiPalette().positive},    {10, "PEGGED", uiPalette().accent},
                 {15, "DRIFTING", uiPalette().accent},       {50, "DE-PEGGED", uiPalette().negative},
                 {199.9, "DE-PEGGED", uiPalette().negative}, {200, "CRISIS", uiPalette().negative}};
    for (const Case& c : cases) {
        EXPECT_EQ(pegStateWord(c.bps), c.word) << c.bps;
        EXPECT_EQ(pegDeviationColor(-c.bps), c.colour) << c.bps;
    }
}

TEST_F(StablecoinPegWindowTest, BadAnswersKeepOrEmptyTheTableAsTheySay)
{
    panel->onFetched("PEG", coins({coin("usdt", 1.0002, 140)}));
    ASSERT_EQ(panel->rows.size(), 1u);
    panel->onFetched("PEG", "{\"error\":\"rate limited\"}");
    EXPECT_EQ(panel->fetcher->tagStatus("PEG").lastError, "bad json");
    EXPECT_EQ(panel->rows.size(), 1u);
    EXPECT_TRUE(paintOf(*panel, panel->size()).hasContaining(QStringLiteral("STALE")));
    panel->onFetched("PEG", "[]");
    EXPECT_TRUE(panel->rows.empty());
    EXPECT_TRUE(panel->stateWord.isEmpty());
    EXPECT_EQ(panel->fetcher->tagStatus("PEG").lastError, "no coins in payload");
    EXPECT_TRUE(paintOf(*panel, panel->size()).has(QStringLiteral("Peg feed unreachable from this machine")));
}

// The summary under the table reads in the language shown: the state word of each band, the
// widest deviation and the coins' total value.
TEST_F(StablecoinPegWindowTest, TheSummaryReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* summary; // at 10 bps off, $201B in all
        std::array<const char*, 4> words; // pegged, drifting, de-pegged, crisis
    } cases[] = {
        {"de", "GEKOPPELT · max. 10.0 bps · $201 Mrd.", {"GEKOPPELT", "DRIFTET", "ENTKOPPELT", "KRISE"}},
        {"ja", "ペッグ維持 · 最大 10.0 bps · $201B", {"ペッグ維持", "乖離中", "ペッグ外れ", "危機"}},
        {"ar", "مربوط · أقصى 10.0 نقطة أساس · $201 مليار", {"مربوط", "ينجرف", "فكّ الربط", "أزمة"}},
    };
    const double prices[] = {0.999, 0.998, 0.99, 0.97};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        for (std::size_t k = 0; k < 4; ++k) {
            panel->onFetched("PEG", coins({coin("aaa", prices[k], 140.2), coin("bbb", 1.0, 60.9)}));
            QString painted;
            for (const auto& text : paintOf(*panel, QSize(1200, 340)).texts)
                painted += text.text;
            EXPECT_TRUE(painted.contains(QString::fromUtf8(c.words[k]))) << k;
            EXPECT_FALSE(painted.contains(QStringLiteral(" · max ")));
            if (k != 0)
                continue;
            // Arabic is painted in runs of one direction each: its own words are looked for one by one.
            QStringList parts{QString::fromUtf8(c.summary)};
            if (QLatin1String(c.code) == QLatin1String("ar")) {
                static const QRegularExpression arabicWord(QStringLiteral("[\\x{0600}-\\x{06FF}]+"));
                parts.clear();
                for (auto match = arabicWord.globalMatch(QString::fromUtf8(c.summary)); match.hasNext();)
                    parts << match.next().captured();
            }
            for (const QString& part : parts)
                EXPECT_TRUE(painted.contains(part)) << part.toStdString();
        }
    }
}

} // namespace
} // namespace veltrane
