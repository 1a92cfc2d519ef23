#include "marketdata/InstrumentPriceBox.h"

#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PriceFormat.h"

#include "CoreApp.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class InstrumentPriceBoxTest : public test::QtFixture {
protected:
    void SetUp() override
    {
        InstrumentCatalogue::instance().forget();
        InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("BTC-PERP"), 0.5);
        InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("ETH-PERP"), 0.05);
    }
    void TearDown() override { InstrumentCatalogue::instance().forget(); }
};

struct PriceCase {
    const char* name;
    const char* symbol;
    double price;       // on the instrument's tick
    const char* shown;  // as the box shows it
    double tick;
    const char* offGrid;  // typed between two ticks
    double snapped;       // where that lands
};

const PriceCase kCases[] = {
    {"index future", "ES", 7500.25, "7500.25", 0.25, "7500.3", 7500.25},
    {"bond future in 32nds", "ZN", 110.515625, "110'16+", 1.0 / 64, "110.52", 110.515625},
    {"euro future", "6E", 1.08525, "1.08525", 0.00005, "1.08527", 1.08525},
    {"yen future", "6J", 0.0066655, "0.0066655", 0.0000005, "0.0066657", 0.0066655},
    {"crude", "CL", 71.43, "71.43", 0.01, "71.434", 71.43},
    {"bitcoin perpetual", "BTC-PERP", 64847.5, "64847.50", 0.5, "64847.7", 64847.5},
    {"ether perpetual", "ETH-PERP", 2132.45, "2132.45", 0.05, "2132.47", 2132.45},
    {"stock", "AAPL", 187.43, "187.43", 0.01, "187.434", 187.43},
    {"option", "ES_CALL_7450", 12.35, "12.35", 0.05, "12.37", 12.35},
};

TEST_F(InstrumentPriceBoxTest, AnUnchangedPriceReadsBackAsItWasInItsInstrumentsFormat)
{
    for (const PriceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        InstrumentPriceBox box(QString::fromLatin1(c.symbol), c.price, 0.0, 1e9);
        EXPECT_EQ(box.text().toStdString(), c.shown);
        box.interpretText();
        EXPECT_EQ(box.value(), c.price) << "confirming the shown text moves the price";
    }
}

TEST_F(InstrumentPriceBoxTest, AStepMovesOneTick)
{
    for (const PriceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        InstrumentPriceBox box(QString::fromLatin1(c.symbol), c.price, 0.0, 1e9);
        box.stepBy(1);
        EXPECT_EQ(box.value(), snapToTick(c.price + c.tick, c.tick));
        box.stepBy(-2);
        EXPECT_EQ(box.value(), snapToTick(c.price - c.tick, c.tick));
    }
}

TEST_F(InstrumentPriceBoxTest, ATypedPriceBetweenTicksLandsOnTheNearest)
{
    for (const PriceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        InstrumentPriceBox box(QString::fromLatin1(c.symbol), 1.0, 0.0, 1e9);
        box.findChild<QLineEdit*>()->setText(QString::fromLatin1(c.offGrid));
        box.interpretText();
        EXPECT_EQ(box.value(), c.snapped);
        EXPECT_EQ(box.text().toStdString(), c.shown);
    }
}

TEST_F(InstrumentPriceBoxTest, APriceSetFromOutsideLandsOnTheTick)
{
    InstrumentPriceBox box(QStringLiteral("ES"), 7500.0, 0.0, 1e9);
    box.setValue(7500.1);
    EXPECT_EQ(box.value(), 7500.0);
    EXPECT_EQ(box.text(), QStringLiteral("7500.00"));
}

TEST_F(InstrumentPriceBoxTest, ABoxTakesTheRecordsTickWhenItComes)
{
    InstrumentPriceBox box(QStringLiteral("SOL-PERP"), 142.37, 0.0, 1e9);
    ASSERT_DOUBLE_EQ(box.singleStep(), 0.01) << "its kind's default before the record";
    InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("SOL-PERP"), 0.05);
    EXPECT_DOUBLE_EQ(box.singleStep(), 0.05);
    EXPECT_EQ(box.value(), 142.35) << "the price held lands on the new tick";
}

TEST(PriceFormatSnapTest, ASnappedPriceCarriesNoResidue)
{
    const struct {
        const char* name;
        double price;
        double tick;
        double snapped;
    } cases[] = {
        {"a paper fill on tenths", 2008.3999999999999, 0.1, 2008.4},
        {"6J on its half pip", 0.00666549999, 0.0000005, 0.0066655},
        {"ZN on its 64th", 110.5156, 1.0 / 64, 110.515625},
        {"no tick leaves it", 12.345, 0.0, 12.345},
        {"a negative price keeps its sign", -3.014, 0.01, -3.01},
    };
    for (const auto& c : cases)
        EXPECT_EQ(snapToTick(c.price, c.tick), c.snapped) << c.name;
}

TEST(PriceFormatParseTest, A32ndsPriceReadsAsItsValue)
{
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"110'16", 110.5},
        {"110'16+", 110.515625},
        {"110'16\u00BC", 110.5078125},
        {"110'08\u00BE", 110.2734375},
        {"-0'08", -0.25},
        {"110.5", 110.5},
        {"110'32", std::nullopt},
        {"110'", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsePrice32nds(QString::fromUtf8(c.text)), c.value) << c.text;
}

} // namespace
} // namespace veltrane
