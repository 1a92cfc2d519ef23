/*
 * Pins down how typed commission rates become the cost of a fill. Schedule text is parsed line by
 * line into a rate per upper-case root, and a fill then takes its reported fee or, failing that,
 * quantity times the rate of its root. Unusable lines are dropped without an error, so a negative
 * rate shows up later as an Unknown source with amount 0.
 */
#include "marketdata/CommissionSchedule.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(CommissionScheduleTest, ParsesWellFormedLinesAndDropsTheRest)
{
    // The equals sign takes precedence over the colon, which is why 6E:X=4 gives the root 6E:X.
    // Zero is kept as a real rate, while negative, infinite and NaN rates lose their line.
    const struct {
        const char* name;
        const char* text;
        CommissionSchedule expected;
    } cases[] = {
        {"equals sign", "ES = 2.50", {{"ES", 2.5}}},
        {"colon, lower-case root", "nq:3", {{"NQ", 3.0}}},
        {"zero is a rate", "MES=0", {{"MES", 0.0}}},
        {"comment after the rate", "CL = 1.25 # per side", {{"CL", 1.25}}},
        {"whole-line comment", "# ES = 2", {}},
        {"mixed lines", "ES = 2.50\n# a comment\nNQ:3\nbogus\nCL = -1\n", {{"ES", 2.5}, {"NQ", 3.0}}},
        {"later line replaces earlier", "ES=1\nes = 2", {{"ES", 2.0}}},
        {"CRLF line ends", "ES=1\r\nNQ=2\r\n", {{"ES", 1.0}, {"NQ", 2.0}}},
        {"equals sign before colon", "6E:X=4", {{"6E:X", 4.0}}},
        {"separator first", "=2", {}},
        {"separator first after trimming", "   : 2", {}},
        {"no separator", "ES 2", {}},
        {"negative rate", "ES=-0.5", {}},
        {"not a number", "ES=two", {}},
        {"empty rate", "ES=", {}},
        {"infinite rate", "ES=inf", {}},
        {"NaN rate", "ES=nan", {}},
        {"empty text", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCommissionSchedule(QString::fromLatin1(c.text)), c.expected) << c.name;
}

TEST(CommissionScheduleTest, FillCommissionPrefersTheReportedFeeThenTheSchedule)
{
    const CommissionSchedule schedule =
        parseCommissionSchedule(QStringLiteral("ES = 2.50\n# a comment\nNQ:3\nbogus\nCL = -1\n"));
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // ESZ5 resolves to the root ES, so 3 x 2.50 = 7.5. ESL has no month-and-year tail and does not
    // borrow that rate. A NaN or infinite reported fee counts as not reported, and a quantity of
    // zero or less gives Unknown even with a reported fee of 4.0.
    const struct {
        const char* name;
        const char* symbol;
        int quantity;
        bool reported;
        double fee;
        double amount;
        CommissionSource source;
    } cases[] = {
        {"dated contract uses its root's rate", "ESZ5", 3, false, 0.0, 7.5, CommissionSource::Estimated},
        {"lower-case contract", " nqh26 ", 2, false, 0.0, 6.0, CommissionSource::Estimated},
        {"a ticker that only begins with the root", "ESL", 3, false, 0.0, 0.0, CommissionSource::Unknown},
        {"negative reported fee is its magnitude", "ESZ5", 1, true, -5.1, 5.1, CommissionSource::Reported},
        {"reported zero stays reported", "ESZ5", 1, true, 0.0, 0.0, CommissionSource::Reported},
        {"unreadable reported fee falls back to the schedule", "ES", 2, true, nan, 5.0, CommissionSource::Estimated},
        {"infinite reported fee falls back too", "ZZZ", 2, true, inf, 0.0, CommissionSource::Unknown},
        {"fee not flagged as reported is ignored", "NQ", 1, false, 9.0, 3.0, CommissionSource::Estimated},
        {"unreported fill without a rate", "ZZZ", 1, false, 0.0, 0.0, CommissionSource::Unknown},
        {"dropped negative rate never applies", "CL", 1, false, 0.0, 0.0, CommissionSource::Unknown},
        {"no quantity", "ES", 0, true, 4.0, 0.0, CommissionSource::Unknown},
        {"negative quantity", "ES", -2, false, 0.0, 0.0, CommissionSource::Unknown},
    };
    for (const auto& c : cases) {
        const FillCommission fee =
            commissionForFill(QString::fromLatin1(c.symbol), c.quantity, c.reported, c.fee, schedule);
        EXPECT_DOUBLE_EQ(fee.amount, c.amount) << c.name;
        // Checked apart from the amount, because a reported zero and an unknown cost are both 0.0.
        EXPECT_EQ(fee.source, c.source) << c.name;
    }
}

} // namespace
} // namespace veltrane
