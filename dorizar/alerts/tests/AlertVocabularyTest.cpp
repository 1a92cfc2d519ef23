// The words an alert is shown with: comparison symbols, book metric labels, threshold
// texts and the one-line description every surface shares.
#include "alerts/AlertVocabulary.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

AlertEntry alertVocabularyEntry(const char* symbol, int op, double threshold, int bookMetric = 0)
{
    AlertEntry entry;
    entry.symbol = QString::fromLatin1(symbol);
    entry.op = op;
    entry.threshold = threshold;
    entry.book_metric = bookMetric;
    return entry;
}

TEST(AlertVocabularyTest, ComparisonSymbolsAndTheUnknownOne)
{
    const std::pair<int, const char*> cases[] = {
        {0, ">="}, {1, "<="}, {2, "crosses ↑"}, {3, "crosses ↓"}, {7, "?"}, {-1, "?"},
    };
    for (const auto& [op, symbol] : cases)
        EXPECT_EQ(alertOpSymbol(op), QString::fromUtf8(symbol)) << op;
}

TEST(AlertVocabularyTest, DescriptionsFollowTheRuleKind)
{
    AlertEntry rule = alertVocabularyEntry("ES", 0, 5000.0);
    rule.conditions.resize(2);
    rule.conditions[0].field = AlertCondition::Rsi14;
    rule.conditions[1].field = AlertCondition::Volume;
    struct Case {
        const char* name;
        AlertEntry entry;
        const char* description;
    };
    const Case cases[] = {
        {"price rule on ES ticks", alertVocabularyEntry("ES", 0, 5012.25), "ES >= 5012.25"},
        {"price rule in 32nds", alertVocabularyEntry("ZB", 2, 118.5), "ZB crosses ↑ 118'16"},
        {"price rule without a known tick", alertVocabularyEntry("AAPL", 1, 190.5), "AAPL <= 190.50"},
        {"conditions count before op and level", rule, "ES rule (2 cond)"},
        {"sign flip never shows its threshold", alertVocabularyEntry("SPX", 0, 42.0, 1), "SPX net γ flips"},
        {"wall move in points", alertVocabularyEntry("SPX", 0, 5.0, 2), "SPX call wall moves >= 5.00 pts"},
        {"zero gamma move", alertVocabularyEntry("SPX", 0, 7.5, 4), "SPX zero γ moves >= 7.50 pts"},
        {"0DTE share upward", alertVocabularyEntry("SPX", 0, 35.0, 5), "SPX 0DTE >= 35.0%"},
        {"0DTE share downward", alertVocabularyEntry("SPX", 1, 35.0, 5), "SPX 0DTE <= 35.0%"},
        {"unknown metric reads as a price rule", alertVocabularyEntry("ES", 1, 4990.5, 9), "ES <= 4990.50"},
        {"unknown op", alertVocabularyEntry("ES", 7, 4990.5), "ES ? 4990.50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describeAlert(c.entry), QString::fromUtf8(c.description)) << c.name;
}

TEST(AlertVocabularyTest, BookLabelsAndThresholdTexts)
{
    struct Case {
        int metric;
        int op;
        double threshold;
        const char* label;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 6000.25, "<=", "6000.25"},
        {1, 0, 6000.25, "net γ flips", "—"},
        {3, 0, 6000.25, "put wall moves", ">= 6000.25 pts"},
        {5, 7, 40.0, "0DTE ?", "40.0%"},
    };
    for (const Case& c : cases) {
        const AlertEntry entry = alertVocabularyEntry("ES", c.op, c.threshold, c.metric);
        EXPECT_EQ(bookMetricLabel(entry), QString::fromUtf8(c.label)) << c.metric;
        EXPECT_EQ(bookThresholdLabel(entry), QString::fromUtf8(c.text)) << c.metric;
    }
}

} // namespace
} // namespace veltrane
