// The words an alert is shown with: comparison symbols, field and metric names, threshold
// texts, the one-line description, the basis and the book rule's explanation.
#include "alerts/AlertVocabulary.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Checks the wording functions with tables of cases: an entry is built from a symbol, an operator,
// a level and an optional book metric, and the returned text is compared in full. Most tables also
// hold a number outside the known range, which pins the fallback wording. The book metric decides
// which vocabulary applies: 0 means a price alert, 1 to 5 select a dealer-book rule, and other
// numbers mostly read as a price alert.
AlertEntry alertVocabularyEntry(const char* symbol, int op, double threshold, int bookMetric = 0)
{
    AlertEntry entry;
    entry.symbol = QString::fromLatin1(symbol);
    entry.op = op;
    entry.threshold = threshold;
    entry.book_metric = bookMetric;
    return entry;
}

// Operators arrive as plain integers, so both a number that is too large and a negative one must
// give "?" and not reach past the known symbols.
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
    // Two conditions turn the entry into a rule. Its description then gives only their number, so
    // the operator and the level 5000 do not appear.
    rule.conditions.resize(2);
    rule.conditions[0].field = AlertCondition::Rsi14;
    rule.conditions[1].field = AlertCondition::Volume;
    struct Case {
        const char* name;
        AlertEntry entry;
        const char* description;
    };
    // The level is formatted by the symbol's tick. For ZB, 118.5 is 118 and 16/32, shown as
    // 118'16; AAPL falls back to two decimals. For the sign flip the level of 42 is ignored, and
    // metric 9 is described like a price rule.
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
    // The case name is streamed into the failure message, since the loop would otherwise not say
    // which entry went wrong.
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
    // The comparison appears in just one of the two texts. For a wall move it belongs to the
    // threshold (">= 6000.25 pts"), for the 0DTE share to the label ("0DTE ?"), and a sign flip
    // has no threshold, so a dash takes its place.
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

TEST(AlertVocabularyTest, ConditionFieldNames)
{
    // Numbers outside 0 to 4, here 5 and -2, read as "Price", so a condition with an unknown field
    // still has a name.
    const std::pair<int, const char*> cases[] = {
        {0, "Price"}, {1, "RSI(14)"}, {2, "VWAP(5)"}, {3, "Volume"}, {4, "Study"}, {5, "Price"}, {-2, "Price"},
    };
    for (const auto& [field, name] : cases)
        EXPECT_EQ(conditionFieldName(field), QString::fromUtf8(name)) << field;
}

TEST(AlertVocabularyTest, TimeframesAreOneSharedList)
{
    // Compares addresses, not contents: two calls must return a reference to the same list and not
    // a fresh copy.
    EXPECT_EQ(&alertTimeframes(), &alertTimeframes());
    // The order counts as well as the contents, since list equality compares entry by entry.
    EXPECT_EQ(alertTimeframes(), (QStringList{"1m", "5m", "15m", "30m", "1h", "4h", "1D"}));
    EXPECT_EQ(defaultAlertTimeframe(), QStringLiteral("1D"));
}

TEST(AlertVocabularyTest, BookMetricKeysAndDescriptions)
{
    struct Case {
        int metric;
        const char* key;
        const char* description;
    };
    // Metric 0 and the unknown 9 have the same empty key and the description "Price", so a key
    // cannot be turned back into either of them for certain.
    const Case cases[] = {
        {0, "", "Price"},
        {1, "gamma_regime", "Net gamma flips sign"},
        {2, "call_wall_move", "Call wall migrates"},
        {3, "put_wall_move", "Put wall migrates"},
        {4, "zero_gamma_move", "Zero-gamma level migrates"},
        {5, "zero_dte_share", "0DTE share of the book"},
        {9, "", "Price"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bookMetricKey(c.metric), QString::fromLatin1(c.key)) << c.metric;
        EXPECT_EQ(bookMetricDescription(c.metric), QString::fromLatin1(c.description)) << c.metric;
        // The round trip from metric to key and back is checked only for 1 to 5, where each key
        // belongs to one metric.
        if (c.metric >= 1 && c.metric <= 5) {
            EXPECT_EQ(bookMetricFromKey(QString::fromLatin1(c.key)), c.metric);
        }
    }
    // Surrounding spaces are ignored, but letter case is not, and a partial key such as
    // "call_wall" is no match. What is not recognised gives 0, the price metric.
    const std::pair<const char*, int> keys[] = {
        {" gamma_regime ", 1}, {"GAMMA_REGIME", 0}, {"", 0}, {"call_wall", 0},
    };
    for (const auto& [key, metric] : keys)
        EXPECT_EQ(bookMetricFromKey(QString::fromLatin1(key)), metric) << key;
}

TEST(AlertVocabularyTest, BasisNamesWhatTheAlertIsEvaluatedOn)
{
    AlertEntry book = alertVocabularyEntry("SPX", 0, 5, 2);
    AlertEntry priceOnly = alertVocabularyEntry("ES", 0, 5000);
    // The conditions keep their default field, and the expected "last price" shows that conditions
    // on price alone need no bars.
    priceOnly.conditions.resize(2);
    AlertEntry indicator = priceOnly;
    // One indicator among the conditions is enough to move the whole alert from the last price to
    // bars of its timeframe.
    indicator.conditions[1].field = AlertCondition::Rsi14;
    indicator.timeframe = QStringLiteral("5m");
    AlertEntry noTimeframe = indicator;
    // Without a timeframe the label falls back to the default, 1D.
    noTimeframe.timeframe.clear();
    struct Case {
        const char* name;
        AlertEntry entry;
        const char* basis;
    };
    const Case cases[] = {
        {"book", book, "dealer book"},
        {"price alert", alertVocabularyEntry("ES", 0, 5000), "last price"},
        {"price-only rule", priceOnly, "last price"},
        {"indicator rule", indicator, "5m"},
        {"indicator rule without a timeframe", noTimeframe, "1D"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(alertBasisLabel(c.entry), QString::fromUtf8(c.basis)) << c.name;
}

// Each explanation is a first sentence for the metric followed by a common ending, so only that
// first sentence varies in the table.
TEST(AlertVocabularyTest, BookRuleExplanationsStateTheRuleAndTheHolds)
{
    const QString tail = QString::fromUtf8(
        "\n\nI only fire once the new reading has held across 2 consecutive gamma updates — one cycle of movement "
        "is usually the model breathing, not the book moving. The fired row carries the actual before and after "
        "figures.\n\nIf the gamma data is more than 5 minutes old I hold instead of firing: an alert about walls "
        "that are no longer being published is worse than no alert.");
    struct Case {
        const char* name;
        AlertEntry entry;
        const char* first;
    };
    // An operator of 1 gives "downward" and 0 "upward" for the 0DTE share. An entry without a
    // symbol reads "this symbol" in its place, and the unknown metric 8 has an empty first
    // sentence but still gets the common ending.
    const Case cases[] = {
        {"sign flip", alertVocabularyEntry("SPX", 0, 0, 1),
         "Fires when net dealer gamma on SPX changes sign — positive to negative or back."},
        {"call wall", alertVocabularyEntry("ES", 0, 10, 2),
         "Fires when the ES call wall moves at least 10.00 points from where it last was."},
        {"zero gamma without a symbol", alertVocabularyEntry("", 0, 7.5, 4),
         "Fires when the this symbol zero-gamma level moves at least 7.50 points from where it last was."},
        {"0DTE downward", alertVocabularyEntry("SPX", 1, 40, 5),
         "Fires when the 0DTE share of the SPX book crosses 40.0% downward."},
        {"0DTE upward", alertVocabularyEntry("SPX", 0, 40, 5),
         "Fires when the 0DTE share of the SPX book crosses 40.0% upward."},
        {"unknown metric", alertVocabularyEntry("SPX", 0, 40, 8), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bookRuleExplanation(c.entry), QString::fromUtf8(c.first) + tail) << c.name;
    // With metric 0 there is no book rule to explain, so even the common ending is left out.
    EXPECT_TRUE(bookRuleExplanation(alertVocabularyEntry("ES", 0, 5000)).isEmpty());
}

} // namespace
} // namespace veltrane
