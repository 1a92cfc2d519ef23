/*
 * Checks the text and number helpers behind the header: dollar amounts with and without a sign, a
 * position's gain in points, and the key that tells one set of values from another. Points are
 * computed first and then formatted with the same tick, so both steps are tested together. The
 * tests share no state.
 */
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
    // Zero takes neither sign, and the plain text drops the minus of a loss: -12.345 reads $12.35
    // there.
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

TEST(DomPositionTagTest, PointsCarryTheTicksDecimalsAndThePnlsSign)
{
    // Points are the price move times the signed quantity: 2 * (5001 - 5000.25) gives +1.50, and a
    // short of one from 3.201 to 3.2 gives +0.001. A last price of 0 counts as no price, not as a
    // fall of 5000.25.
    const struct {
        const char* name;
        double qty;
        double avg;
        double last;
        double tick;
        const char* text;
        bool loss;
    } cases[] = {
        {"index future gain", 2, 5000.25, 5001.0, 0.25, "+1.50pt", false},
        {"one-tick loss on the euro", 1, 1.08455, 1.08450, 0.00005, "-0.00005pt", true},
        {"one-tick loss on the yen", 1, 0.0066005, 0.0066, 0.0000005, "-0.0000005pt", true},
        {"one-tick loss on copper", 3, 4.3, 4.2995, 0.0005, "-0.0015pt", true},
        {"short gains as the price falls", -1, 3.201, 3.2, 0.001, "+0.001pt", false},
        {"a half-tick fill shows its half", 1, 5000.125, 5000.25, 0.25, "+0.125pt", false},
        {"a hair under the average is flat", 1, 5000.25, 5000.25 - 1e-12, 0.25, "+0.00pt", false},
        {"no print yet", 1, 5000.25, 0, 0.25, "+0.00pt", false},
    };
    for (const auto& c : cases) {
        const double points = positionPoints(c.qty, c.avg, c.last, c.tick);
        EXPECT_EQ(positionPointsText(points, c.tick), QLatin1String(c.text)) << c.name;
        // The number's own sign is checked beside its text, since a leftover of -1e-12 could read
        // as +0.00pt and still count as a loss.
        EXPECT_EQ(points < 0, c.loss) << c.name;
    }
}

TEST(DomFingerprintMixTest, AnyChangedValueOrOrderChangesTheKey)
{
    // Each value is mixed into the key of those before it, which is why order counts.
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
