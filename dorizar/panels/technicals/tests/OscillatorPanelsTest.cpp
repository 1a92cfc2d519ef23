// The one-period oscillators under the closes as one family: each one's size, PERIOD box,
// bars needed, status words and what its page draws.
#include "panels/technicals/ChoppinessWindow.h"
#include "panels/technicals/WilliamsRWindow.h"

#include "panels/statistics/tests/StatisticsTestSupport.h"

#include "IndicatorPanelFixture.h"

#include <QSpinBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace veltrane {
namespace {

using testing_support::PaintProbe;

// Builds the panel inside a PaintProbe, so that the texts it paints can be read back, and returns
// it as the common base so that both oscillators fit one table.
template <class Panel>
std::unique_ptr<PeriodOscillatorPanel> probe(EngineHandle* engine, SymbolBus* bus)
{
    return std::make_unique<PaintProbe<Panel>>(engine, bus);
}

// Valid only for a panel made by probe with the same Panel, because the cast is not checked. The
// texts are joined with a bar, the character on which the test splits them again.
template <class Panel>
QString paintedTextOf(PeriodOscillatorPanel& panel)
{
    return static_cast<PaintProbe<Panel>&>(panel).paintedTexts().join(QLatin1Char('|'));
}

using OscillatorPanelsTest = testing_support::IndicatorPanelFixture;

// The expected status is composed from the panel's own last value and the verdict function. The
// test thus proves that word, number and template agree, without fixing the value itself.
TEST_F(OscillatorPanelsTest, EachOscillatorNeedsItsBarsAndSaysAndDrawsItsOwnWords)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<PeriodOscillatorPanel>(EngineHandle*, SymbolBus*)> make;
        std::function<QString(PeriodOscillatorPanel&)> painted;
        QSize minimumSize;
        int lowestPeriod;
        std::function<ColouredWord(double)> verdict;
        const char* status;  // symbol, verdict, last value
        QStringList drawn;
    };
    const Case cases[] = {
        {"choppiness", &probe<ChoppinessWindow>, &paintedTextOf<ChoppinessWindow>, {640, 460}, 5, &choppinessVerdict,
         "%1 · %2 · CI(14) = %3",
         {"CHOPPINESS", "CLOSE", "CI · trend band < 38.2 blue · chop band > 61.8 red", "61.8", "38.2"}},
        {"williams %r", &probe<WilliamsRWindow>, &paintedTextOf<WilliamsRWindow>, {640, 440}, 3, &williamsVerdict,
         "%1 · %R(14) · %2 · %3", {"WILLIAMS %R", "CLOSE", "%R white · OB/OS zones -20/-80 red/blue", "-20", "-80"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<PeriodOscillatorPanel> panel = c.make(&engine, &bus);
        EXPECT_EQ(panel->minimumSize(), c.minimumSize);
        const QSpinBox* period = panel->findChild<QSpinBox*>();
        ASSERT_NE(period, nullptr);
        EXPECT_EQ(period->minimum(), c.lowestPeriod);
        EXPECT_EQ(period->maximum(), 100);
        EXPECT_EQ(period->value(), 14);
        panel->resize(c.minimumSize);

        // The box starts at 14, so 18 bars fall one short of the 19 needed.
        bus.setSymbol(feed(std::vector<double>(18, 50.0)));
        EXPECT_TRUE(panel->closes().empty()) << "the period and five more bars are needed";
        std::vector<double> closes;
        // The closes cycle through 50, 51 and 52, which gives the window some range to measure.
        for (int i = 0; i < 19; ++i)
            closes.push_back(50 + (i % 3));
        bus.setSymbol(feed(closes));
        ASSERT_EQ(panel->series().size(), 19u);
        const double last = panel->series().back();
        // The three texts go in with one call, so a percent sign inside one of them is not taken
        // for a placeholder. The %R of the template is left alone, as only a percent sign followed
        // by a digit counts.
        const QString status =
            QString::fromUtf8(c.status).arg(panel->symbol(), c.verdict(last).word, QString::number(last, 'f', 1));
        EXPECT_EQ(panel->statusText().toStdString(), status.toStdString());
        const QString painted = c.painted(*panel);
        // The list is searched for a whole entry. A plain substring search would find "61.8" or
        // "-20" inside the legend even if the axis label were missing.
        for (const QString& text : c.drawn)
            EXPECT_TRUE(painted.split(QLatin1Char('|')).contains(text))
                << text.toStdString() << " in " << painted.toStdString();
    }
}

} // namespace
} // namespace veltrane
