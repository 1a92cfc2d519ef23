#include "StandinTestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>

namespace veltrane::standin {
namespace {

using testing::getJson;
using testing::kStartMs;
using testing::startStandinAt;

const QString kPath = QStringLiteral("/api/panels/correlation-matrix");

QJsonObject cellOf(const QJsonObject& answer, int i, int j)
{
    const int n = answer.value(QStringLiteral("symbols")).toArray().size();
    return answer.value(QStringLiteral("cells")).toArray().at(i * n + j).toObject();
}

TEST(CorrelationTest, MatrixIsSquareSymmetricAndBounded)
{
    const auto standin = startStandinAt(kStartMs);
    const QJsonObject answer = getJson(*standin, kPath);
    const QJsonArray symbols = answer.value(QStringLiteral("symbols")).toArray();
    const int n = symbols.size();
    ASSERT_GE(n, 10);
    ASSERT_EQ(answer.value(QStringLiteral("cells")).toArray().size(), n * n);
    for (const QJsonValue& value : symbols) {
        const QJsonObject symbol = value.toObject();
        EXPECT_FALSE(symbol.value(QStringLiteral("symbol")).toString().isEmpty());
        EXPECT_FALSE(symbol.value(QStringLiteral("display_name")).toString().isEmpty());
        EXPECT_FALSE(symbol.value(QStringLiteral("group")).toString().isEmpty());
    }
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(cellOf(answer, i, i).value(QStringLiteral("rho")).toDouble(), 1.0);
        for (int j = 0; j < n; ++j) {
            const QJsonObject cell = cellOf(answer, i, j);
            const double rho = cell.value(QStringLiteral("rho")).toDouble();
            EXPECT_GE(rho, -1.0);
            EXPECT_LE(rho, 1.0);
            EXPECT_EQ(rho, cellOf(answer, j, i).value(QStringLiteral("rho")).toDouble());
            EXPECT_TRUE(cell.value(QStringLiteral("n_obs")).isDouble());
            EXPECT_TRUE(cell.value(QStringLiteral("beta")).isDouble() || cell.value(QStringLiteral("beta")).isNull());
        }
    }
}

// The volatility future moves against the index, the index futures with each other; a
// recently listed coin has too few sessions for a beta and no four-month history.
TEST(CorrelationTest, CarriesCrossAssetStructureAndShortHistories)
{
    const auto standin = startStandinAt(kStartMs);
    const QJsonObject answer = getJson(*standin, kPath);
    const QJsonArray symbols = answer.value(QStringLiteral("symbols")).toArray();
    const int n = symbols.size();
    const auto indexOf = [&](const char* symbol) {
        for (int k = 0; k < n; ++k)
            if (symbols.at(k).toObject().value(QStringLiteral("symbol")).toString() == QLatin1String(symbol))
                return k;
        return -1;
    };
    const int es = indexOf("ES"), nq = indexOf("NQ"), vx = indexOf("VX"), sol = indexOf("SOL");
    ASSERT_TRUE(es >= 0 && nq >= 0 && vx >= 0 && sol >= 0);
    EXPECT_GT(cellOf(answer, es, nq).value(QStringLiteral("rho")).toDouble(), 0.7);
    EXPECT_LT(cellOf(answer, es, vx).value(QStringLiteral("rho")).toDouble(), -0.6);
    EXPECT_GT(cellOf(answer, es, nq).value(QStringLiteral("beta")).toDouble(), 0.5);
    EXPECT_TRUE(cellOf(answer, es, sol).value(QStringLiteral("beta")).isNull());
    EXPECT_LT(cellOf(answer, es, sol).value(QStringLiteral("n_obs")).toInt(),
              cellOf(answer, es, nq).value(QStringLiteral("n_obs")).toInt());

    const QJsonArray rolling = answer.value(QStringLiteral("rolling")).toArray();
    ASSERT_EQ(rolling.size(), n * (n - 1) / 2);
    const auto pairIndex = [n](int i, int j) { return i * (2 * n - i - 1) / 2 + (j - i - 1); };
    const QJsonArray esNq = rolling.at(pairIndex(es, nq)).toArray();
    ASSERT_GE(esNq.size(), 60);
    // Oldest first: the newest point is the current window's coefficient.
    EXPECT_EQ(esNq.last().toDouble(), cellOf(answer, es, nq).value(QStringLiteral("rho")).toDouble());
    EXPECT_TRUE(rolling.at(pairIndex(std::min(es, sol), std::max(es, sol))).toArray().isEmpty());

    const QJsonArray coupling = answer.value(QStringLiteral("coupling")).toArray();
    EXPECT_EQ(coupling.size(), esNq.size());
    for (const QJsonValue& value : coupling) {
        EXPECT_GT(value.toDouble(), 0.0);
        EXPECT_LT(value.toDouble(), 1.0);
    }
    EXPECT_FALSE(answer.value(QStringLiteral("window_label")).toString().isEmpty());
}

TEST(CorrelationTest, SummaryNamesTheExtremePairsOfTheCells)
{
    const auto standin = startStandinAt(kStartMs);
    const QJsonObject answer = getJson(*standin, kPath);
    const QJsonArray symbols = answer.value(QStringLiteral("symbols")).toArray();
    const int n = symbols.size();
    double sum = 0, highest = -2, lowest = 2;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double rho = cellOf(answer, i, j).value(QStringLiteral("rho")).toDouble();
            sum += std::abs(rho);
            highest = std::max(highest, rho);
            lowest = std::min(lowest, rho);
        }
    }
    const QJsonObject summary = answer.value(QStringLiteral("summary")).toObject();
    EXPECT_NEAR(summary.value(QStringLiteral("avg_abs_rho")).toDouble(), sum / (n * (n - 1) / 2), 1e-3);
    EXPECT_EQ(summary.value(QStringLiteral("strongest_pos_rho")).toDouble(), highest);
    EXPECT_EQ(summary.value(QStringLiteral("strongest_neg_rho")).toDouble(), lowest);
    EXPECT_NE(summary.value(QStringLiteral("strongest_pos_a")).toString(),
              summary.value(QStringLiteral("strongest_pos_b")).toString());
    EXPECT_FALSE(summary.value(QStringLiteral("strongest_neg_a")).toString().isEmpty());
}

TEST(CorrelationTest, OneDayGivesOneAnswerAndTheNextDayMoves)
{
    const auto today = startStandinAt(kStartMs);
    const auto laterToday = startStandinAt(kStartMs + 3'600'000);
    const auto tomorrow = startStandinAt(kStartMs + 86'400'000);
    const QJsonObject first = getJson(*today, kPath);
    EXPECT_EQ(first, getJson(*laterToday, kPath));
    EXPECT_NE(first.value(QStringLiteral("cells")), getJson(*tomorrow, kPath).value(QStringLiteral("cells")));
}

} // namespace
} // namespace veltrane::standin
