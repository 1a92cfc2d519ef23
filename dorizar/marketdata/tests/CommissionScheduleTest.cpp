#include "marketdata/CommissionSchedule.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(CommissionScheduleTest, ParsesWellFormedLinesAndDropsTheRest)
{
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

} // namespace
} // namespace veltrane
