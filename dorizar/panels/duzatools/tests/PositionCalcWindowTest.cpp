/*
 * Drives the position calculator through its input boxes and reads the results from its labels,
 * its contract count and its send signal. The figures form one chain: the gap between entry and
 * stop, in ticks, times the tick value is the risk of one contract; the risk budget divided by
 * that, rounded down, is the count; the count scales the profit at three targets. Inputs are saved
 * and read again when a window is built, so what one window leaves behind can be the start of the
 * next.
 */
#include "panels/duzatools/PositionCalcWindow.h"

#include "DuzaToolsTestKit.h"
#include "marketdata/tests/TypedPriceCases.h"
#include "services/SettingsBehind.h"
#include "ui/Translate.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <ostream>

// Googletest finds PrintTo through the namespace of the argument's type. QString lives in the
// global namespace, so this has to stay outside veltrane for a failed comparison to print readable
// text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace veltrane {
namespace {

using PositionCalcWindowTest = test::DuzaToolsTest;

// A pure calculator: its prices show and step on the tick the trader typed, whatever the
// instrument, and a price typed between two ticks lands on one.
TEST_F(PositionCalcWindowTest, EntryAndStopStepAndShowOnTheTypedTick)
{
    for (const test::TypedPriceCase& c : test::kTypedPriceCases) {
        SCOPED_TRACE(c.name);
        PositionCalcWindow window;
        window.tickSizeBox()->setValue(c.tick);
        // Compared exactly: the tolerances below are fractions of c.tick, so a tick rounded by its
        // own box would make them meaningless.
        ASSERT_EQ(window.tickSizeBox()->value(), c.tick);
        for (QDoubleSpinBox* box : {window.entryBox(), window.stopBox()}) {
            box->selectAll();
            QTest::keyClicks(box->findChild<QLineEdit*>(), QString::fromLatin1(c.offGrid));
            box->interpretText();
            // Typing through QTest never takes the focus away, so the signal that ends an edit is
            // raised by hand.
            QMetaObject::invokeMethod(box, "editingFinished");
            EXPECT_NEAR(box->value(), c.snapped, c.tick * 1e-6);
            // Parsing the shown text again catches a display with too few decimals, which would
            // read back as a different price.
            EXPECT_NEAR(box->valueFromText(box->text()), c.snapped, c.tick * 1e-6) << box->text().toStdString();
            box->stepBy(1);
            EXPECT_NEAR(box->value(), c.snapped + c.tick, c.tick * 1e-6);
        }
    }
}

TEST_F(PositionCalcWindowTest, DefaultsFitNoContract)
{
    PositionCalcWindow window;
    // The default gap of 7.25 points is 29 ticks of 0.25, so one contract risks 29 × 12.50 =
    // 362.50. The default budget is smaller than that, hence no contract and no money at risk,
    // while the distance and the target prices are still worked out.
    EXPECT_EQ(window.sizeLabel()->text(), QStringLiteral("0 ctr"));
    EXPECT_EQ(window.riskLabel()->text(), QStringLiteral("$0.00 (29.0 ticks × $12.50)"));
    EXPECT_EQ(window.distanceLabel()->text(), QStringLiteral("7.25 pts (29.0 ticks)"));
    EXPECT_EQ(window.targetLabel(1)->text(), QStringLiteral("5834.50  ($0.00 profit)"));
    EXPECT_EQ(window.targetLabel(2)->text(), QStringLiteral("5841.75  ($0.00 profit)"));
    EXPECT_EQ(window.targetLabel(3)->text(), QStringLiteral("5849.00  ($0.00 profit)"));
    EXPECT_FALSE(window.sendButton()->isEnabled());
    QSignalSpy sent(&window, &PositionCalcWindow::sendToOrderEntry);
    // Called directly because a disabled button ignores clicks: the slot itself must also refuse
    // to send a count of 0.
    window.onSendToOrderEntry();
    EXPECT_EQ(sent.count(), 0) << "nothing to send";
}

// The three targets read in the language shown, price and profit filled in.
TEST_F(PositionCalcWindowTest, TheTargetsReadInTheLanguageShown)
{
    // The language is shared by the whole process, so the guard puts English back however the test
    // ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* first;
        const char* third;
    } cases[] = {
        {"de", "5834.50  ($362.50 Gewinn)", "5849.00  ($1087.50 Gewinn)"},
        {"ja", "5834.50  （利益 $362.50）", "5849.00  （利益 $1087.50）"},
        {"ar", "5834.50  (ربح $362.50)", "5849.00  (ربح $1087.50)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Set before the window is built, so that its labels are made in this language from the
        // start.
        setLanguage(QString::fromLatin1(c.code));
        PositionCalcWindow window;
        window.riskBox()->setValue(2);
        window.entryBox()->setValue(5827.25);
        window.stopBox()->setValue(5820);
        // The place of the amount differs by language: Japanese puts it after the word for profit,
        // German before it. The expected text is therefore compared whole.
        EXPECT_EQ(window.targetLabel(1)->text(), QString::fromUtf8(c.first));
        EXPECT_EQ(window.targetLabel(3)->text(), QString::fromUtf8(c.third));
    }
}

TEST_F(PositionCalcWindowTest, SizesTargetsAndTheSendFollowTheInputs)
{
    struct Case {
        const char* name;
        double risk, entry, stop;
        const char *size, *risked, *target1, *target2, *target3;
        bool enabled;
    };
    // The side follows from the order of the two prices. With the stop above the entry the targets
    // run downwards: 5820 - 7.25 = 5812.75, then 5805.50 and 5798.25. Equal prices leave no risk
    // to divide by, which counts as 0 contracts and not as an unlimited number.
    const Case cases[] = {
        {"two percent", 2, 5827.25, 5820, "1 ctr", "$362.50 (29.0 ticks × $12.50)", "5834.50  ($362.50 profit)",
         "5841.75  ($725.00 profit)", "5849.00  ($1087.50 profit)", true},
        {"stop above entry", 2, 5820, 5827.25, "1 ctr", "$362.50 (29.0 ticks × $12.50)", "5812.75  ($362.50 profit)",
         "5805.50  ($725.00 profit)", "5798.25  ($1087.50 profit)", true},
        {"entry at the stop", 2, 5820, 5820, "0 ctr", "$0.00 (0.0 ticks × $12.50)", "5820.00  ($0.00 profit)",
         "5820.00  ($0.00 profit)", "5820.00  ($0.00 profit)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PositionCalcWindow window;
        window.riskBox()->setValue(c.risk);
        window.entryBox()->setValue(c.entry);
        window.stopBox()->setValue(c.stop);
        EXPECT_EQ(window.sizeLabel()->text(), QString::fromUtf8(c.size));
        EXPECT_EQ(window.riskLabel()->text(), QString::fromUtf8(c.risked));
        EXPECT_EQ(window.targetLabel(1)->text(), QString::fromUtf8(c.target1));
        EXPECT_EQ(window.targetLabel(2)->text(), QString::fromUtf8(c.target2));
        EXPECT_EQ(window.targetLabel(3)->text(), QString::fromUtf8(c.target3));
        EXPECT_EQ(window.sendButton()->isEnabled(), c.enabled);
        QSignalSpy sent(&window, &PositionCalcWindow::sendToOrderEntry);
        window.sendButton()->click();
        // An assertion that ends the test, because at(0) below needs a recorded signal.
        ASSERT_EQ(sent.count(), c.enabled ? 1 : 0);
        if (c.enabled) {
            // Both enabled cases size to one contract. The signal carries the count, the entry and
            // the stop, in that order.
            EXPECT_EQ(sent.at(0).at(0).toInt(), 1);
            EXPECT_DOUBLE_EQ(sent.at(0).at(1).toDouble(), c.entry);
            EXPECT_DOUBLE_EQ(sent.at(0).at(2).toDouble(), c.stop);
        }
    }
}

TEST_F(PositionCalcWindowTest, CountsBeyondTheIntRangeAreHeldAtItsTop)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double budget, perContract;
        int expected;
    };
    // 500 / 362.5 is 1.38 and rounds down to 1. 1e9 / 1e-300 overflows even a double and becomes
    // infinity; converting such a value to int is undefined in C++, so the limit has to be applied
    // before the conversion. The last case, one below the limit, must pass unchanged. A risk per
    // contract of 0 or less gives 0.
    const Case cases[] = {
        {500, 362.5, 1}, {250, 362.5, 0}, {1e12, 1e-4, INT_MAX}, {1e9, 1e-300, INT_MAX},
        {500, 0, 0},     {500, -1, 0},    {inf, 1, INT_MAX},     {2147483646.0, 1.0, 2147483646},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.budget << " / " << c.perContract);
        EXPECT_EQ(PositionCalcWindow::contractsFor(c.budget, c.perContract), c.expected);
    }
    PositionCalcWindow window;
    window.accountBox()->setValue(1e9);
    window.riskBox()->setValue(100);
    window.tickSizeBox()->setValue(100);
    window.tickValueBox()->setValue(0.0001);
    // The stop lies one tick of 100 away, so a contract risks 0.0001. The budget is 100 percent of
    // 1e9, and 1e9 / 0.0001 = 1e13 contracts, far beyond an int.
    window.stopBox()->setValue(window.entryBox()->value() - 100);
    EXPECT_EQ(window.contracts(), INT_MAX);
    EXPECT_EQ(window.sizeLabel()->text(), QStringLiteral("2147483647 ctr"));
}

TEST_F(PositionCalcWindowTest, InputsOutliveTheWindow)
{
    {
        PositionCalcWindow window;
        window.accountBox()->setValue(50000);
        window.riskBox()->setValue(0.5);
        // Both prices are entered before the tick size changes. They are multiples of the default
        // 0.25 as well as of 0.01, so neither tick moves them.
        window.entryBox()->setValue(100.5);
        window.stopBox()->setValue(99.25);
        window.tickSizeBox()->setValue(0.01);
        window.tickValueBox()->setValue(1);
    }
    // The store is read directly below, so the pending writes have to be finished first.
    waitForSettingsBehind();
    testing_support::TestSettings settings;
    struct Case {
        const char* key;
        double value;
    };
    const Case cases[] = {{"poscalc/account", 50000},  {"poscalc/risk_pct", 0.5},  {"poscalc/entry", 100.5},
                          {"poscalc/stop", 99.25},     {"poscalc/tick_size", 0.01}, {"poscalc/tick_value", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // A missing key would convert to 0 and look like a wrong value, so its presence is checked
        // on its own.
        ASSERT_TRUE(settings.contains(QString::fromLatin1(c.key)));
        EXPECT_DOUBLE_EQ(settings.value(QString::fromLatin1(c.key)).toDouble(), c.value);
    }
    PositionCalcWindow again;
    EXPECT_DOUBLE_EQ(again.accountBox()->value(), 50000);
    EXPECT_DOUBLE_EQ(again.stopBox()->value(), 99.25);
}

TEST_F(PositionCalcWindowTest, StoredTextsThatAreNoNumbersReadAsTheMinimum)
{
    {
        testing_support::TestSettings settings;
        // Written before the window exists, since it takes its inputs from the settings when
        // built. A text that is no number converts to 0, which the box then raises to its minimum.
        settings.setValue(QStringLiteral("poscalc/risk_pct"), QStringLiteral("abc"));
        settings.setValue(QStringLiteral("poscalc/tick_size"), QStringLiteral("abc"));
        settings.setValue(QStringLiteral("poscalc/account"), QStringLiteral("1e99"));
    }
    PositionCalcWindow window;
    EXPECT_DOUBLE_EQ(window.riskBox()->value(), 0.01);
    // The minimum matters most here: the distance in ticks is a division by the tick size, which
    // must not become 0.
    EXPECT_DOUBLE_EQ(window.tickSizeBox()->value(), 1e-8);
    // 1e99 is a valid number, so it is held at the other end of the range, the maximum.
    EXPECT_DOUBLE_EQ(window.accountBox()->value(), 1000000000);
}

} // namespace
} // namespace veltrane
