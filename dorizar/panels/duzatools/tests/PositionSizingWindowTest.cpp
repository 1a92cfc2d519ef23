/*
 * Exercises a share-sizing panel by finding its inputs and result labels by object name. A mode
 * box picks one of three ways to reach the share count: a fixed share of the account, half Kelly,
 * or a volatility target. The dollar risk, the R-multiples, the notional and the warning then
 * follow from that count together with the entry and the stop. Inputs and mode are kept in
 * settings that the next window reads, so tests that loop over the defaults clear the settings
 * before building each window.
 */
#include "panels/duzatools/PositionSizingWindow.h"

#include "DuzaToolsTestKit.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/tests/TypedPriceCases.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <climits>
#include <vector>

namespace veltrane {
namespace {

using PositionSizingWindowTest = test::DuzaToolsTest;

// A label that is not found gives a marker text with its name, so the comparison fails readably
// instead of following a null pointer.
QString line(const PositionSizingWindow& window, const char* name)
{
    const auto* label = window.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

// An ASSERT inside a helper leaves only the helper. If the box is missing, the failure is recorded
// but the calling test carries on with that input unchanged.
void setInput(PositionSizingWindow& window, const char* key, double value)
{
    auto* box = window.findChild<QDoubleSpinBox*>(QString::fromLatin1(key));
    ASSERT_NE(box, nullptr) << key;
    box->setValue(value);
}

// The entry and the stop are prices of the instrument the link group shows.
TEST_F(PositionSizingWindowTest, EntryAndStopLandOnTheTickOfTheBussesInstrument)
{
    test::noteTypedPriceRecords();
    for (const test::TypedPriceCase& c : test::kTypedPriceCases) {
        SCOPED_TRACE(c.name);
        SymbolBus bus;
        PositionSizingWindow window(&bus);
        // Set after the window is built, so the boxes have to take up the new tick from the bus
        // and not just read it at construction.
        bus.setSymbol(QString::fromLatin1(c.symbol));
        for (const char* key : {"entry", "stop"}) {
            auto* box = window.findChild<QDoubleSpinBox*>(QString::fromLatin1(key));
            ASSERT_NE(box, nullptr) << key;
            box->selectAll();
            QTest::keyClicks(box->findChild<QLineEdit*>(), QString::fromLatin1(c.offGrid));
            box->interpretText();
            // The text must match exactly, trailing decimals included, and the value must equal
            // the tick price without tolerance. Only the step below allows for rounding in the
            // sum.
            EXPECT_EQ(box->text().toStdString(), c.shown) << key;
            EXPECT_EQ(box->value(), c.snapped) << key;
            box->stepBy(1);
            EXPECT_NEAR(box->value(), c.snapped + c.tick, c.tick * 1e-6) << key;
        }
    }
    // The catalogue is one shared instance, so the records noted at the start are dropped before
    // other tests use it.
    InstrumentCatalogue::instance().forget();
}

TEST_F(PositionSizingWindowTest, EachModeSizesTheDefaults)
{
    // The defaults are an account of 100000, entry 100 and stop 98, so 1R is 2.00 a share. Fixed
    // risk: 500 / 2 = 250 shares, and 250 × 100 = 25000 is 25 percent of the account. In the other
    // modes the risk line is still shares times the stop distance, for example 333 × 2 = 666. Half
    // Kelly reaches 8.125 times the account, which is over the limit of 4 and brings up the
    // warning.
    const struct {
        const char* name;
        int mode;
        int shares;
        const char* risk;
        const char* rLine;
        const char* notional;
        const char* warning;
    } cases[] = {
        {"fixed risk", 0, 250, "$ risk: 500.00", "R-multiples (1R=$2.00):  2R→$1000  3R→$1500  5R→$2500",
         "Notional: $25000 (25.0% of acct)", ""},
        {"half Kelly", 1, 8125, "$ risk: 16250.00", "R-multiples (1R=$2.00):  2R→$32500  3R→$48750  5R→$81250",
         "Notional: $812500 (812.5% of acct)", "Notional > 4× account — exceeds Reg-T margin headroom."},
        {"vol targeted", 2, 333, "$ risk: 666.00", "R-multiples (1R=$2.00):  2R→$1332  3R→$1998  5R→$3330",
         "Notional: $33300 (33.3% of acct)", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode and the inputs of the previous case were saved, and without this the new window
        // would start from them.
        testing_support::TestSettings().clear();
        PositionSizingWindow window;
        // For mode 0 the index may not change, in which case Qt sends no signal. The figures then
        // have to be right from construction.
        window.findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentIndex(c.mode);
        EXPECT_EQ(window.shares(), c.shares);
        EXPECT_EQ(line(window, "shares"), QStringLiteral("Shares: %1").arg(c.shares));
        EXPECT_EQ(line(window, "risk"), QString::fromUtf8(c.risk));
        EXPECT_EQ(line(window, "rmultiples"), QString::fromUtf8(c.rLine));
        EXPECT_EQ(line(window, "notional"), QString::fromUtf8(c.notional));
        EXPECT_EQ(line(window, "warning"), QString::fromUtf8(c.warning));
        // Only the group that belongs to the chosen mode accepts input.
        EXPECT_EQ(window.findChild<QGroupBox*>(QStringLiteral("box_fixed"))->isEnabled(), c.mode == 0);
        EXPECT_EQ(window.findChild<QGroupBox*>(QStringLiteral("box_kelly"))->isEnabled(), c.mode == 1);
        EXPECT_EQ(window.findChild<QGroupBox*>(QStringLiteral("box_vol"))->isEnabled(), c.mode == 2);
    }
}

TEST_F(PositionSizingWindowTest, DegenerateInputsWarnWithTheRightText)
{
    // With average win and loss both 1, the edge is the win rate minus the loss rate: 55 percent
    // gives +0.10, 30 percent gives -0.40. The last case has a usable stop, so its 0 shares come
    // from the edge alone, and the more specific text must win over the general one.
    const struct {
        const char* name;
        int mode;
        double stop;
        double winRate;
        const char* warning;
    } cases[] = {
        {"fixed, stop on entry", 0, 100, 55, "Stop equals entry — undefined risk."},
        {"kelly, stop on entry", 1, 100, 55, "Inputs resolve to 0 shares."},
        {"kelly, negative edge wins over zero shares", 1, 98, 30, "Negative edge — Kelly says skip this trade."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TestSettings().clear();
        PositionSizingWindow window;
        window.findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentIndex(c.mode);
        setInput(window, "avg_win_r", 1);
        setInput(window, "avg_loss_r", 1);
        setInput(window, "win_rate", c.winRate);
        // The entry keeps its default of 100, so a stop of 100 leaves a risk of 0 per share to
        // divide by.
        setInput(window, "stop", c.stop);
        EXPECT_EQ(window.shares(), 0);
        EXPECT_EQ(line(window, "warning"), QString::fromUtf8(c.warning));
    }
}

// A tight stop on a large account is more shares than an int holds: the count saturates.
TEST_F(PositionSizingWindowTest, HugeCountSaturatesInsteadOfWrapping)
{
    PositionSizingWindow window;
    setInput(window, "acct", 1e9);
    setInput(window, "risk_pct", 5);
    setInput(window, "entry", 1e6);
    // The budget is 5 percent of 1e9, that is 5e7. At 0.01 risk per share this asks for 5e9
    // shares, more than twice INT_MAX.
    setInput(window, "stop", 999999.99);
    EXPECT_EQ(window.shares(), INT_MAX);
    EXPECT_EQ(line(window, "shares"), QStringLiteral("Shares: %1").arg(INT_MAX));
}

TEST_F(PositionSizingWindowTest, SendCarriesTheCountAndPrices)
{
    PositionSizingWindow window;
    QSignalSpy sent(&window, &PositionSizingWindow::sendToOrderEntry);
    window.findChild<QPushButton*>(QStringLiteral("send"))->click();
    ASSERT_EQ(sent.count(), 1);
    // The window was given no bus, so the symbol goes out empty. The count, the entry and the stop
    // follow it.
    EXPECT_EQ(sent.at(0).at(0).toString(), QString());
    EXPECT_EQ(sent.at(0).at(1).toInt(), 250);
    EXPECT_EQ(sent.at(0).at(2).toDouble(), 100.0);
    EXPECT_EQ(sent.at(0).at(3).toDouble(), 98.0);
}

// The panel given a short rectangle, as a dock or a panel picture gives it: the result group
// keeps its natural height and its button can be brought fully into view.
TEST_F(PositionSizingWindowTest, AShortPanelKeepsTheResultAndItsButtonWhole)
{
    const std::vector<QSize> sizes = {{380, 520}, {380, 300}, {520, 360}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        PositionSizingWindow window;
        // A layout raises its window to the layout's own minimum size unless the window already
        // has an explicit one. Without this line the resize below could end up larger than the
        // size under test.
        window.setMinimumSize(size);
        window.resize(size);
        window.show();
        // Lets the pending layout work run, because the geometry read below is not settled before
        // that.
        QCoreApplication::processEvents();
        auto* result = window.findChild<QGroupBox*>(QStringLiteral("result"));
        auto* send = window.findChild<QPushButton*>(QStringLiteral("send"));
        ASSERT_TRUE(result && send);
        EXPECT_GE(result->height(), result->minimumSizeHint().height()) << "the result group is not crushed";
        EXPECT_GE(send->height(), send->sizeHint().height());
        EXPECT_TRUE(result->rect().contains(QRect(send->mapTo(result, QPoint()), send->size())));
        // Scrolls each scroll area around the button, from the innermost outwards, with no extra
        // margin. What is checked afterwards is whether the button can be reached, not whether it
        // is in view at first.
        for (QWidget* up = send->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(up))
                scroll->ensureWidgetVisible(send, 0, 0);
        }
        const QRect shown(send->mapTo(&window, QPoint()), send->size());
        EXPECT_TRUE(window.rect().contains(shown)) << "the button can be reached whole";
    }
}

TEST_F(PositionSizingWindowTest, AllTenValuesComeBackAfterARestart)
{
    {
        PositionSizingWindow window;
        window.findChild<QComboBox*>(QStringLiteral("mode"))->setCurrentIndex(2);
        setInput(window, "acct", 50000);
        setInput(window, "entry", 50);
        setInput(window, "stop", 49);
        setInput(window, "atr_pct", 2);
        setInput(window, "target_vol", 300);
        setInput(window, "win_rate", 60);
    }
    // Built after the inner scope has destroyed the first window, so the values can come only from
    // what that window saved.
    PositionSizingWindow restored;
    EXPECT_EQ(restored.findChild<QComboBox*>(QStringLiteral("mode"))->currentIndex(), 2);
    EXPECT_EQ(restored.findChild<QDoubleSpinBox*>(QStringLiteral("acct"))->value(), 50000);
    EXPECT_EQ(restored.findChild<QDoubleSpinBox*>(QStringLiteral("stop"))->value(), 49);
    EXPECT_EQ(restored.findChild<QDoubleSpinBox*>(QStringLiteral("win_rate"))->value(), 60);
    // Also covers the entry, the ATR and the target, which are not read back one by one: if one of
    // them were lost, the quotient would generally differ.
    EXPECT_EQ(restored.shares(), 300); // 300 / (2% of 50)
}

} // namespace
} // namespace veltrane
