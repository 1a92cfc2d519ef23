#include "dom/DomHeaderStrip.h"

#include <QString>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(DomMoneyTextTest, SignedAndPlainDollars)
{
    struct Case {
        double amount;
        const char* signedText;
        const char* plainText;
    };
    const Case cases[] = {
        {0, "$0.00", "$0.00"},
        {-12.345, "-$12.35", "$12.35"},
        {3, "+$3.00", "$3.00"},
        // A loss under half a cent shows no minus.
        {-0.004, "$0.00", "$0.00"},
        {-1e-10, "$0.00", "$0.00"},
        {1234567.891, "+$1234567.89", "$1234567.89"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(signedDollarText(c.amount), QLatin1String(c.signedText)) << c.amount;
        EXPECT_EQ(dollarText(c.amount), QLatin1String(c.plainText)) << c.amount;
    }
}

TEST(DomFingerprintMixTest, AnyChangedValueOrOrderChangesTheKey)
{
    const auto keyOf = [](std::initializer_list<double> values) {
        uint64_t key = 7;
        for (const double v : values)
            key = fingerprintMix(key, v);
        return key;
    };
    const uint64_t base = keyOf({10, 20, 300, 0.25});
    EXPECT_EQ(base, keyOf({10, 20, 300, 0.25}));
    EXPECT_NE(base, keyOf({10, 20, 301, 0.25})) << "a taller panel";
    EXPECT_NE(base, keyOf({10, 20, 300, 0.5})) << "another tick size";
    EXPECT_NE(base, keyOf({20, 10, 300, 0.25})) << "the same values in another order";
    EXPECT_NE(fingerprintMix(0, 0.0), fingerprintMix(0, -0.0)) << "the bit pattern is what counts";
}

} // namespace
} // namespace veltrane
