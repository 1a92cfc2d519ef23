/*
 * Checks how the report card mode finds a tile's value and the provenance line in a flat list of
 * texts.
 */
#include "selftest/ReportCardShotMode.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ReportCardShotModeTest, ATileIsTheTextAfterItsFirstCaption)
{
    // TRADES occurs twice and the first one wins. PROFIT FACTOR comes last, with no text after it,
    // so its value is empty.
    const QStringList texts{"ALL TIME", "TRADES", "12", "WIN %", "75%", "EXPECTANCY", "—", "TRADES", "99", "PROFIT FACTOR"};
    struct Case {
        const char* caption;
        const char* value;
    };
    const Case cases[] = {{"TRADES", "12"}, {"WIN %", "75%"}, {"EXPECTANCY", "—"}, {"PROFIT FACTOR", ""}, {"R", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(reportCardTile(texts, c.caption), QString::fromUtf8(c.value)) << c.caption;
}

TEST(ReportCardShotModeTest, TheProvenanceLineIsTheLastComputedFromText)
{
    EXPECT_EQ(reportCardProvenanceLine({"Computed from 24 journaled fills", "x", "Computed from 8 journaled fills", "y"}),
              QStringLiteral("Computed from 8 journaled fills"));
    // The match is case-sensitive, and without a match the result is empty.
    EXPECT_TRUE(reportCardProvenanceLine({"computed from 8", "Verified"}).isEmpty());
}

} // namespace
} // namespace veltrane
