/*
 * Runs the price box through a shared table of instruments to check that showing and confirming a
 * price leave it alone, while stepping and typing land it on the instrument's tick. The box gets
 * its tick from the process-wide InstrumentCatalogue, so the fixture notes the table's records
 * before each test and forgets them afterwards. The snapping and the 32nds parser are then tested
 * on their own, with price, tick or text passed straight in.
 */
#include "marketdata/InstrumentPriceBox.h"

#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/PriceFormat.h"
#include "marketdata/tests/TypedPriceCases.h"

#include "CoreApp.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class InstrumentPriceBoxTest : public test::QtFixture {
protected:
    void SetUp() override
    {
        // Forgetting comes first: done after the records were noted it would drop them, and a
        // record left by another test would win, as the first answer is kept.
        InstrumentCatalogue::instance().forget();
        test::noteTypedPriceRecords();
    }
    void TearDown() override { InstrumentCatalogue::instance().forget(); }
};

using PriceCase = test::TypedPriceCase;
constexpr const auto& kCases = test::kTypedPriceCases;

TEST_F(InstrumentPriceBoxTest, AnUnchangedPriceReadsBackAsItWasInItsInstrumentsFormat)
{
    for (const PriceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        InstrumentPriceBox box(QString::fromLatin1(c.symbol), c.price, 0.0, 1e9);
        EXPECT_EQ(box.text().toStdString(), c.shown);
        box.interpretText();
        // Compared with == and not within a tolerance, since merely confirming the text must not
        // change the price by even the last bit.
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
        // Two steps down from one tick above end one tick below the start. The expected values are
        // snapped as well, because adding a tick in floating point can leave a residue that the
        // exact comparison would see.
        box.stepBy(-2);
        EXPECT_EQ(box.value(), snapToTick(c.price - c.tick, c.tick));
    }
}

TEST_F(InstrumentPriceBoxTest, ATypedPriceBetweenTicksLandsOnTheNearest)
{
    for (const PriceCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts at 1.0, away from the case's own price, so that the value read back comes from
        // the typed text.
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
    // 7500.1 is 0.10 above 7500.00 and 0.15 below 7500.25, so it goes down.
    box.setValue(7500.1);
    EXPECT_EQ(box.value(), 7500.0);
    EXPECT_EQ(box.text(), QStringLiteral("7500.00"));
}

TEST_F(InstrumentPriceBoxTest, ABoxTakesTheRecordsTickWhenItComes)
{
    InstrumentPriceBox box(QStringLiteral("SOL-PERP"), 142.37, 0.0, 1e9);
    ASSERT_DOUBLE_EQ(box.singleStep(), 0.01) << "its kind's default before the record";
    // Nothing is called on the box here: it has to pick up the new tick by itself. Its 142.37 is
    // 2847.4 ticks of 0.05, which rounds to 2847 and gives 142.35.
    InstrumentCatalogue::instance().noteMasterRecord(QStringLiteral("SOL-PERP"), 0.05);
    EXPECT_DOUBLE_EQ(box.singleStep(), 0.05);
    EXPECT_EQ(box.value(), 142.35) << "the price held lands on the new tick";
}

TEST(PriceFormatSnapTest, ASnappedPriceCarriesNoResidue)
{
    const struct {
        const char* name;
        double price;
        // A tick of 0 means no grid and returns the price unchanged, which also avoids dividing by
        // zero. For ZN, 110.5156 times 64 is 7072.998, so the price becomes 7073/64 = 110.515625.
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
        // The digits after the mark are 32nds from 0 to 31, so 16 adds 0.5 and 32 is refused. A
        // plus adds half a 32nd (0.015625) and a quarter sign a fourth of one (0.0078125). In
        // -0'08 the sign has to come from the text, as the whole number is zero.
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
    // The texts go through fromUtf8 because the quarter signs are not ASCII; read as Latin-1 each
    // would turn into two characters.
    for (const auto& c : cases)
        EXPECT_EQ(parsePrice32nds(QString::fromUtf8(c.text)), c.value) << c.text;
}

} // namespace
} // namespace veltrane
