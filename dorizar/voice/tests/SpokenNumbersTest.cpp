// Prices and counts in words, as the duza and the squawk say them.
#include "voice/SpokenNumbers.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(SpokenNumbersTest, PricesAreSaidInHandles)
{
    const struct {
        double price;
        double tick;
        const char* spoken;
    } cases[] = {{7248.25, 0.25, "seventy-two forty-eight point two five"},
                 {7200, 0.25, "seventy-two hundred"},
                 {7205.5, 0.25, "seventy-two oh-five point five zero"},
                 {105, 0.01, "one oh-five"},
                 {5000, 0.25, "five thousand"},
                 {100000, 0.25, "one hundred thousand"},
                 {70005, 1, "seven oh-zero oh-five"},
                 {0.75, 0.25, "zero point seven five"},
                 {1.0825, 0.00005, "one point zero eight two five"},
                 {-3.5, 0.25, "minus three point five zero"},
                 {7248.3, 0.25, "seventy-two forty-eight point three"},
                 {12.5, 0, "twelve point five zero"},
                 {1234000, 0.25, "1234 thousand"},
                 {6507, 0.25, "sixty-five oh-seven"}};
    for (const auto& c : cases)
        EXPECT_EQ(spokenPrice(c.price, c.tick).toStdString(), c.spoken) << c.price << " @ " << c.tick;
}

TEST(SpokenNumbersTest, CountsAndNumberWords)
{
    EXPECT_EQ(numberWords(-3).toStdString(), "zero");
    EXPECT_EQ(numberWords(250).toStdString(), "ninety-nine");
    EXPECT_EQ(numberWords(48).toStdString(), "forty-eight");
    EXPECT_EQ(spokenCount(0).toStdString(), "zero");
    EXPECT_EQ(spokenCount(-12).toStdString(), "minus twelve");
    EXPECT_EQ(spokenCount(300).toStdString(), "three hundred");
    EXPECT_EQ(spokenCount(345).toStdString(), "three forty-five");
    EXPECT_EQ(spokenCount(305).toStdString(), "three oh-five");
    EXPECT_EQ(spokenCount(1500).toStdString(), "1500");
    EXPECT_EQ(digitsSpelled(QStringLiteral("0a7")).toStdString(), "zero seven");
}

} // namespace
} // namespace veltrane
