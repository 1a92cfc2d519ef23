#include "BoardReplies.h"
#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::kStartMs;
using testing::startStandin;

class BoardTest : public ::testing::Test {
protected:
    BoardTest()
    {
        StandinOptions options;
        options.clockMs = [this] { return nowMs; };
        standin = startStandin(options);
    }

    QJsonObject get(const QString& pathAndQuery, int status = 200)
    {
        const testing::Response response = http.get(endpoint(*standin, pathAndQuery));
        EXPECT_EQ(response.status, status) << pathAndQuery.toStdString();
        return response.json();
    }

    qint64 nowMs = kStartMs;
    std::unique_ptr<BackendStandin> standin;
    HttpClient http;
};

TEST_F(BoardTest, TheCatalogueGroupsPresetsByRegionWithMyListFirst)
{
    const QJsonArray presets = get(QStringLiteral("/api/panels/board?list=1&profile=retail")).value("presets").toArray();
    ASSERT_GE(presets.size(), 2);
    EXPECT_EQ(presets.at(0).toObject().value("id").toString(), QStringLiteral("my-list"));
    for (const QJsonValue& preset : presets) {
        EXPECT_FALSE(preset.toObject().value("id").toString().isEmpty());
        EXPECT_FALSE(preset.toObject().value("region").toString().isEmpty());
    }
}

TEST_F(BoardTest, APresetsRowsCarryPricesChangesAndBreadth)
{
    const QJsonObject board = get(QStringLiteral("/api/panels/board?preset=us-live"));
    const QJsonArray rows = board.value("rows").toArray();
    ASSERT_FALSE(rows.isEmpty());
    int advancing = 0, declining = 0;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        EXPECT_FALSE(row.value("ticker").toString().isEmpty());
        ASSERT_TRUE(row.value("last").isDouble());
        EXPECT_GT(row.value("last").toDouble(), 0);
        ASSERT_TRUE(row.value("chg_pct").isDouble());
        advancing += row.value("chg_pct").toDouble() > 0;
        declining += row.value("chg_pct").toDouble() < 0;
    }
    const QJsonObject breadth = board.value("breadth").toObject();
    EXPECT_EQ(breadth.value("advancing").toInt(), advancing);
    EXPECT_EQ(breadth.value("declining").toInt(), declining);
    EXPECT_EQ(board.value("poll_ms").toInt(), kBoardPollMs);
    EXPECT_EQ(board.value("total").toInt(), rows.size());
    EXPECT_EQ(board.value("label").toString(), QStringLiteral("US"));
}

TEST_F(BoardTest, MyListAnswersEachEncodedCodeAndNamesTheUnreadable)
{
    // The terminal sends the "," between codes literal; an encoded one reads the same.
    for (const char* codes : {"M%26M,AAPL,%3Cb%3E", "M%26M%2CAAPL%2C%3Cb%3E"}) {
        SCOPED_TRACE(codes);
        const QJsonObject board = get(QStringLiteral("/api/panels/board?preset=my-list&codes=") + QLatin1String(codes));
        const QJsonArray rows = board.value("rows").toArray();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.at(0).toObject().value("ticker").toString(), QStringLiteral("M&M"));
        EXPECT_EQ(rows.at(1).toObject().value("ticker").toString(), QStringLiteral("AAPL"));
        EXPECT_EQ(board.value("missing").toArray(), QJsonArray{QStringLiteral("<b>")});
    }

    const QJsonObject empty = get(QStringLiteral("/api/panels/board?preset=my-list"));
    EXPECT_TRUE(empty.value("rows").toArray().isEmpty());
    EXPECT_FALSE(empty.value("empty_hint").toString().isEmpty());
    EXPECT_EQ(get(QStringLiteral("/api/panels/board?preset=nowhere"), 404).value("error").toString(),
              QStringLiteral("unknown preset"));
}

}  // namespace
}  // namespace veltrane::standin
