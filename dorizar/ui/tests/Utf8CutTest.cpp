/*
 * Runs a table of texts and byte budgets through cutToWholeUtf8 and wholeUtf8Length, which must
 * agree on how much is kept.
 */
#include "ui/Utf8Cut.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(Utf8CutTest, ACharacterTheBudgetWouldSplitIsLeftOutWhole)
{
    // Budgets count bytes: "ab" and a two-byte character take 4, so a budget of 3 would end inside
    // it and keeps 2. The literal is split before "c" because "c" would otherwise be read as
    // another hex digit.
    const struct {
        const char* name;
        QByteArray text;
        qsizetype budget;
        QByteArray kept;
    } cases[] = {
        {"fits", "ES", 5, "ES"},
        {"exactly fits", "ESZ5", 4, "ESZ5"},
        {"plain cut", "NQH6 1m", 4, "NQH6"},
        {"two-byte character split", "ab\xc2\xb7" "c", 3, "ab"},
        {"two-byte character kept", "ab\xc2\xb7" "c", 4, "ab\xc2\xb7"},
        {"three-byte character split after its first byte", "a\xe2\x80\xa6", 2, "a"},
        {"three-byte character split after its second byte", "a\xe2\x80\xa6", 3, "a"},
        {"four-byte character split", "\xf0\x9f\x93\x88x", 3, ""},
        {"four-byte character kept", "\xf0\x9f\x93\x88x", 4, "\xf0\x9f\x93\x88"},
        {"empty", "", 3, ""},
        {"no budget", "abc", 0, ""},
        {"a negative budget keeps nothing", "abc", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutToWholeUtf8(c.text, c.budget), c.kept);
        EXPECT_EQ(wholeUtf8Length(c.text, c.budget), c.kept.size());
    }
}

} // namespace
} // namespace veltrane
