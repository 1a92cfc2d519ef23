// The rates, credit and liquidity panels' own rules: what an answer means, the colour and
// text of each figure, and where the data is missing or odd, what the user sees instead.
#include "panels/rates/CreditSpreadsWindow.h"
#include "panels/rates/DebtCompositionWindow.h"
#include "panels/rates/BankCreditWindow.h"
#include "panels/rates/FedFundingWindow.h"
#include "panels/rates/FinancialStressWindow.h"
#include "panels/rates/FxSwapLinesWindow.h"
#include "panels/rates/LoanDelinquencyWindow.h"
#include "panels/rates/MoneySupplyWindow.h"
#include "panels/rates/NetLiquidityWindow.h"
#include "panels/rates/NyFedRrpWindow.h"
#include "panels/rates/TipsBreakevenWindow.h"
#include "panels/rates/TreasuryAuctionsWindow.h"
#include "panels/rates/TreasuryBuybacksWindow.h"
#include "panels/rates/TreasuryFiscalWindow.h"
#include "panels/rates/YieldCurveWindow.h"
#include "panels/rates/YieldSpreadWindow.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "LogTestSupport.h"
#include "PaintRecording.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QJsonObject>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <cmath>

namespace veltrane {
namespace {

using testing_support::RecordingDevice;
using testing_support::ScopedEnv;

// The panels take an answer as raw bytes, so going through JSON text makes each test run the
// panel's own parsing too, including how it treats null and absent keys.
QByteArray jsonBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The panels here are fed by hand: their own fetches go nowhere.
class RatesPanelRules : public ::testing::Test {
protected:
    // The variable is set in the initialiser list, before the body creates the application and
    // before a test body builds a panel, so a panel finds it in place from its first moment.
    RatesPanelRules() : noNet_("VELTRANE_SHOT_NO_NET", std::string("1")) { testing_support::panelTestApp(); }

    // Calls paintContent at the panel's current size, so a test must resize the panel first. Each
    // call records into a fresh device, which keeps texts of an earlier state out of later checks.
    // Panels painted through paintPanel can't use it and record by hand. The device is returned by
    // pointer because a QPaintDevice can't be copied.
    template <typename Panel>
    static std::unique_ptr<RecordingDevice> paint(Panel& panel)
    {
        auto device = std::make_unique<RecordingDevice>(panel.size());
        testing_support::recordPaint(*device, [&](QPainter& painter) { panel.paintContent(painter, panel.rect()); });
        return device;
    }

    // Belongs to the fixture, which googletest builds anew for each test. Panels are locals of the
    // test body and so are gone before this is destroyed.
    ScopedEnv noNet_;
};

QJsonArray numbers(std::initializer_list<double> values)
{
    QJsonArray array;
    for (const double v : values)
        array.append(v);
    return array;
}

// The figures agree with each other: 6712 less 750 less 162 is the net 5800. The balance sheet and
// the TGA share the same change of 12.3, so their texts are equal and only the colour can tell
// them apart. The caller varies just the spark, whose length decides whether a chart is drawn.
QJsonObject netLiquidityAnswer(const QJsonArray& spark)
{
    return {{"net_liquidity_b", 5800.0},
            {"net_liquidity_wow_b", 12.3},
            {"balance_sheet", QJsonObject{{"value", 6712.0}, {"wow", 12.3}}},
            {"tga", QJsonObject{{"value", 750.0}, {"wow", 12.3}}},
            {"rrp", QJsonObject{{"value", 162.0}, {"wow", 0.0}}},
            {"spark", spark},
            {"as_of", "2026-12-23"},
            {"data_state", "live"}};
}

TEST_F(RatesPanelRules, NetLiquidityColoursEachComponentByWhetherItsRiseAddsOrDrains)
{
    NetLiquidityWindow panel(nullptr);
    panel.resize(400, 360);
    panel.onFetched(jsonBody(netLiquidityAnswer(numbers({5700, 5750, 5800}))));
    ASSERT_TRUE(panel.live());
    const auto device = paint(panel);
    const UiPalette& palette = uiPalette();
    // Balance sheet +12.3 adds, TGA +12.3 drains, RRP 0 is muted: drawn in that order.
    std::vector<QColor> changes;
    // Collects the pens in painting order, as equal texts can't be told apart by a search. The net
    // figure's own weekly change is also 12.3, so the count of three also requires that it isn't
    // drawn as a bare "+12.3B".
    for (const auto& text : device->texts()) {
        if (text.text == QStringLiteral("+12.3B") || text.text == QStringLiteral("+0.0B"))
            changes.push_back(text.pen);
    }
    // Fatal, because the indexing below would read past the end of a shorter vector.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], palette.positive);
    EXPECT_EQ(changes[1], palette.negative);
    EXPECT_EQ(changes[2], palette.textMuted);
    // 5800 billion is shown in trillions with two decimals, which gives 5.80.
    EXPECT_TRUE(device->has(QStringLiteral("$5.80T")));
}

TEST_F(RatesPanelRules, NetLiquidityDropsTheChartRectWhenNoChartIsDrawnSoHoverFindsNothing)
{
    NetLiquidityWindow panel(nullptr);
    panel.resize(400, 360);
    panel.onFetched(jsonBody(netLiquidityAnswer(numbers({5700, 5750, 5800}))));
    // The chart's rect is a result of painting, so it is checked only after a paint, here and
    // again after the second answer.
    paint(panel);
    ASSERT_TRUE(panel.chartRect().isValid());
    // Kept now, since the rect is expected to be invalid later. The point lies in the middle of
    // the old chart, where a rect left over from this picture would surely give a hit.
    const QPoint inside = panel.chartRect().center();

    // One point can't make a line, so this answer leaves the panel without a chart although its
    // figures are still good.
    panel.onFetched(jsonBody(netLiquidityAnswer(numbers({5800}))));
    paint(panel);
    EXPECT_FALSE(panel.chartRect().isValid());
    QMouseEvent move(QEvent::MouseMove, QPointF(inside), QPointF(inside), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once instead of queueing, so the hover index can be read on the next
    // line. An index of -1 means that no point is under the pointer.
    QCoreApplication::sendEvent(&panel, &move);
    EXPECT_EQ(panel.hoverIndex(), -1);
}

TEST_F(RatesPanelRules, NetLiquidityPartialWithoutABalanceSheetShowsTheAwaitingNotice)
{
    NetLiquidityWindow panel(nullptr);
    panel.resize(400, 360);
    // The value is present but null, which a plain conversion to double turns into 0. The panel
    // has to tell this from a real zero, or it would claim a balance sheet of "$0.00T".
    panel.onFetched(jsonBody({{"data_state", "partial"}, {"balance_sheet", QJsonObject{{"value", QJsonValue()}}}}));
    EXPECT_EQ(panel.frame().status, QStringLiteral("PARTIAL"));
    const QString painted = paint(panel)->record().joined();
    EXPECT_FALSE(painted.contains(QStringLiteral("$0.00T"))) << painted.toStdString();
    EXPECT_TRUE(painted.contains(QStringLiteral("Awaiting"))) << painted.toStdString();

    // The state is still partial and the other components are still absent, but the balance sheet
    // now has a number. That alone is enough to replace the notice with figures: 6712 billion
    // reads as 6.71 trillion.
    panel.onFetched(jsonBody({{"data_state", "partial"}, {"balance_sheet", QJsonObject{{"value", 6712.0}}}}));
    EXPECT_TRUE(paint(panel)->record().joined().contains(QStringLiteral("$6.71T")));
}

TEST(RatesChartHover, MapsThePointerOntoTheChartsPlotAndClampsAtBothEnds)
{
    ChartHover hover;
    hover.chartRect = QRect(10, 100, 300, 120);
    struct Case {
        QPoint pos;
        int expected;
    };
    // With ten points, x 11 and 13 at the left clamp to index 0 and x 305 at the right reaches the
    // last index, 9. Vertically the rect starts at 100: y 98 still hits and 97 misses, so two
    // pixels of slack lie above it. Its last row is 219, and 223 is outside.
    const Case cases[] = {
        {{11, 150}, 0}, {{13, 150}, 0}, {{305, 150}, 9}, {{152, 150}, 5}, {{137, 150}, 4}, {{50, 98}, 1}, {{50, 97}, -1}, {{50, 223}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hover.indexAt(c.pos, 10), c.expected) << c.pos.x() << "," << c.pos.y();
    // move returns whether the hovered index changed. Going from nothing to index 0 is a change; x
    // 14 still maps to 0, so the second call returns false. leave works the same way: true while
    // there is an index to clear, then false.
    EXPECT_TRUE(hover.move({13, 150}, 10));
    EXPECT_FALSE(hover.move({14, 150}, 10));
    EXPECT_TRUE(hover.leave());
    EXPECT_FALSE(hover.leave());
}

TEST(RatesMoney, BillionsSwitchToTrillionsByMagnitudeBeforeRounding)
{
    // The unit is chosen from the raw magnitude and rounding comes after, so 999.6 stays in
    // billions and reads "$1000B", not "$1.00T". The size is taken without its sign: -1500 goes to
    // trillions, with the minus after the dollar sign.
    const std::pair<double, const char*> cases[] = {
        {999.4, "$999B"}, {999.6, "$1000B"}, {6712, "$6.71T"}, {-1500, "$-1.50T"}, {17452.3, "$17.45T"}, {812.4, "$812B"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatBillionsMoney(value), QString::fromUtf8(text)) << value;
}

TEST_F(RatesPanelRules, DelinquencyHeatLeansDownForARiseAndScalesSmallChangesAgainstOne)
{
    LoanDelinquencyWindow panel(nullptr);
    panel.resize(400, 420);
    // The two yearly changes are equal and opposite, so each end of the heat scale has a value
    // that can reach it. The rows carry no other difference that matters to the colours of the
    // texts: a rise in late payments is bad and a fall is good.
    const QJsonArray rows{QJsonObject{{"label", "Cards"}, {"rate_pct", 3.1}, {"qoq_bps", 4.0}, {"yoy_bps", 20.0}},
                          QJsonObject{{"label", "CRE"}, {"rate_pct", 1.4}, {"qoq_bps", -3.0}, {"yoy_bps", -20.0}}};
    panel.onFetched(jsonBody({{"headline", QJsonObject{{"rate_pct", 1.5}, {"yoy_bps", 12.0}}},
                              {"rows", rows},
                              {"spark", numbers({1.2, 1.6})},
                              {"data_state", "live"}}));
    const auto device = paint(panel);
    const UiPalette& palette = uiPalette();
    ASSERT_NE(device->find(QStringLiteral("+12 bps YoY")), nullptr);
    EXPECT_EQ(device->find(QStringLiteral("+12 bps YoY"))->pen, palette.negative);
    EXPECT_EQ(device->find(QStringLiteral("+4"))->pen, palette.negative);
    EXPECT_EQ(device->find(QStringLiteral("-3"))->pen, palette.positive);
    // The count in the caption follows the spark, which has two values here.
    EXPECT_TRUE(device->has(QStringLiteral("ALL-LOANS DELINQUENCY · LAST 2 QTRS")));
    // The largest rise fills the low end of the heat scale, the largest fall the high end.
    const auto heatFilled = [&](const QColor& colour) {
        // Compares colours by rgb, which leaves alpha out. The width of 68 narrows the search to
        // the heat cells, so another shape in the same colour doesn't count.
        for (const auto& shape : device->record().rects) {
            if (shape.brush.rgb() == colour.rgb() && shape.rect.width() == 68)
                return true;
        }
        return false;
    };
    // The two fills below are the ends of the dark theme's scale, so under a light theme they
    // would fail without saying why.
    ASSERT_FALSE(isLightTheme());
    EXPECT_TRUE(heatFilled(QColor(90, 24, 26)));
    EXPECT_TRUE(heatFilled(QColor(22, 50, 94)));
}

// One answer per credit card, read through that card's own row keys and painted in its own
// formats: a card whose keys, formats or colour sense went wrong loses its texts here.
struct CreditCardCase {
    const char* name;
    std::function<std::unique_ptr<CreditTablePanel>()> make;
    QJsonObject headline;
    QJsonObject row;
    std::vector<QString> texts;
    // A text from the row with a rising value. It has to differ from the other texts of the card,
    // since its pen is looked up by the text alone.
    QString change;
    // Picks the pen expected for a rise: positive where growth is welcome, as for bank credit, and
    // negative where it means trouble, as for delinquencies.
    bool riseIsGood;
};

TEST_F(RatesPanelRules, EachCreditCardReadsAndPaintsItsOwnRow)
{
    // The numbers within a case all differ, so a column that reads its neighbour's key prints a
    // text that isn't expected. 3.125 is exact in binary and so a true tie: it has to go up to
    // "3.13%", where rounding ties to even would give 3.12.
    const std::vector<CreditCardCase> cases{
        {"bank credit",
         [] { return std::make_unique<BankCreditWindow>(nullptr); },
         QJsonObject{{"value_b", 17450.0}, {"yoy_pct", 3.2}},
         QJsonObject{{"label", "C&I loans"}, {"value_b", 2810.0}, {"chg3m_pct", 1.3}, {"yoy_pct", -0.4}},
         {"BANK CREDIT — LENDING", "$17.45T", "+3.2% YoY", "total commercial-bank credit · weekly", "Category", "3M",
          "C&I loans", "$2.81T", "-0.4%", "TOTAL BANK CREDIT · LAST 2 WEEKS", "expanding"},
         "+1.3%",
         true},
        {"loan delinquency",
         [] { return std::make_unique<LoanDelinquencyWindow>(nullptr); },
         QJsonObject{{"rate_pct", 1.5}, {"yoy_bps", 12.0}},
         QJsonObject{{"label", "Credit cards"}, {"rate_pct", 3.125}, {"qoq_bps", 7.0}, {"yoy_bps", -9.0}},
         {"LOAN DELINQUENCY", "1.50%", "+12 bps YoY", "all commercial-bank loans · quarterly", "Loan Type", "QoQ",
          "Credit cards", "3.13%", "-9", "ALL-LOANS DELINQUENCY · LAST 2 QTRS", "rising/stress"},
         "+7",
         false},
    };
    const UiPalette& palette = uiPalette();
    for (const CreditCardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cards are driven through their common type, so the only differences between the two
        // runs are the case's keys, texts and colour sense.
        const std::unique_ptr<CreditTablePanel> panel = c.make();
        panel->resize(400, 420);
        panel->onFetched(jsonBody({{"headline", c.headline},
                                   {"rows", QJsonArray{c.row}},
                                   {"spark", numbers({1.0, 2.0})},
                                   {"data_state", "live"}}));
        ASSERT_TRUE(panel->live());
        const auto device = paint(*panel);
        for (const QString& text : c.texts)
            EXPECT_TRUE(device->has(text)) << text.toStdString();
        // Fatal, because the next line reads the pen through this pointer and a null would crash
        // the whole test program.
        ASSERT_NE(device->find(c.change), nullptr);
        EXPECT_EQ(device->find(c.change)->pen, c.riseIsGood ? palette.positive : palette.negative);
    }
}

// A credit card's yearly headline change reads, with its period, in the language shown.
TEST_F(RatesPanelRules, TheCreditHeadlinesYearlyChangeReadsInTheLanguageShown)
{
    // Puts English back however the body ends. The language belongs to the process and this
    // fixture doesn't reset it, so without the guard later tests would look for English texts in a
    // translated picture.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* credit;
        const char* delinquency;
    } cases[] = {
        {"de", "+3.2% ggü. Vorjahr", "+12 bps ggü. Vorjahr"},
        {"ja", "前年比 +3.2%", "前年比 +12 bps"},
        {"ar", "3.2% سنويًا", "12 bps سنويًا"}, // the sign runs apart, after the figure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        BankCreditWindow credit(nullptr);
        credit.resize(400, 420);
        // Neither rows nor a spark are sent: the headline has to be painted from its own values,
        // even when the table and the chart have nothing to show.
        credit.onFetched(jsonBody({{"headline", QJsonObject{{"value_b", 17450.0}, {"yoy_pct", 3.2}}}, {"data_state", "live"}}));
        LoanDelinquencyWindow delinquency(nullptr);
        delinquency.resize(400, 420);
        delinquency.onFetched(
            jsonBody({{"headline", QJsonObject{{"rate_pct", 1.5}, {"yoy_bps", 12.0}}}, {"data_state", "live"}}));
        // The list holds the recorders by unique_ptr, which can't be copied, so the loop must bind
        // each pair by reference. The list lives until the loop ends, so the recorders stay valid
        // throughout.
        for (const auto& [device, figure] :
             {std::pair{paint(credit), c.credit}, std::pair{paint(delinquency), c.delinquency}}) {
            // The runs are joined without spaces, so only the presence of each word can be
            // checked, not the order. "+3.2% ggü. Vorjahr" becomes three searches: "+3.2%", "ggü."
            // and "Vorjahr".
            QString all;
            for (const auto& item : device->record().texts)
                all += item.text;
            // Texts are painted in runs of one script or one word each: each word is painted.
            for (const QString& word : QString::fromUtf8(figure).split(u' '))
                EXPECT_TRUE(all.contains(word)) << figure;
            // The unit is part of the search, so a bare "YoY" elsewhere on the card, such as a
            // column heading, isn't mistaken for an untranslated headline.
            EXPECT_FALSE(all.contains(QStringLiteral("% YoY")) || all.contains(QStringLiteral("bps YoY"))) << figure;
        }
    }
}

TEST(DebtCompositionBar, SharesAreClampedAndScaledSoSegmentsNeverRunPastTheBar)
{
    // Gives each class the same label and a total of 0, so that the widths can depend only on the
    // shares and on the bar's 340 pixels.
    const auto widthsFor = [](std::vector<double> shares) {
        std::vector<DebtClass> classes;
        for (const double share : shares)
            classes.push_back({QStringLiteral("Bills"), 0, share});
        return debtSegmentWidths(classes, 340);
    };
    const auto total = [](const std::vector<int>& widths) {
        int sum = 0;
        for (const int w : widths)
            sum += w;
        return sum;
    };
    // One percent of 340 is 3.4 and becomes 3. A share of zero or less still gets one pixel, so a
    // class in the list doesn't vanish from the bar.
    EXPECT_EQ(widthsFor({1.0}), std::vector<int>{3});
    EXPECT_EQ(widthsFor({0.0}), std::vector<int>{1});
    EXPECT_EQ(widthsFor({-20.0}), std::vector<int>{1});
    // These shares add up to 180 percent. Unscaled they would need 612 pixels, so all three have
    // to shrink to fit the bar.
    EXPECT_LE(total(widthsFor({80.0, 60.0, 40.0})), 340);
    // A share is capped at 100 percent, giving the full 340. The cap has to come before the
    // conversion to int, because converting a double that is out of range is undefined in C++.
    EXPECT_EQ(widthsFor({1e300}), std::vector<int>{340});
    EXPECT_LE(total(widthsFor({1e300, 1e300})), 340);
    // Shares that add up to less than 100 aren't stretched: 20 and 30 percent take 68 and 102
    // pixels and leave the other half of the bar empty.
    EXPECT_EQ(widthsFor({20.0, 30.0}), (std::vector<int>{68, 102}));
}

TEST_F(RatesPanelRules, DebtCompositionPaintsNoSegmentOutsideItsBar)
{
    DebtCompositionWindow panel(nullptr);
    panel.resize(360, 300);
    // Even after the second share is capped at 100 the two add up to 190 percent, so this also
    // tests the scaling in the painted picture. The third class has no label and is dropped, which
    // leaves two.
    const QJsonArray classes{QJsonObject{{"label", "Bills"}, {"total_b", 6000.0}, {"share_pct", 90.0}},
                             QJsonObject{{"label", "Notes"}, {"total_b", 14000.0}, {"share_pct", 1e300}},
                             QJsonObject{{"label", ""}, {"total_b", 1.0}, {"share_pct", 5.0}}};
    panel.onFetched(jsonBody({{"total_b", 36000.0}, {"classes", classes}, {"data_state", "live"}, {"bill_share_pct", 25.0}}));
    ASSERT_EQ(panel.classes().size(), 2u);
    const auto device = paint(panel);
    for (const auto& shape : device->record().rects) {
        // The class colour and the height of 20 pick out the bar's segments. The limit of 350
        // keeps ten pixels free at the right of the 360 wide panel.
        if (shape.brush == debtClassColor(QStringLiteral("Notes")) && shape.rect.height() == 20) {
            EXPECT_LE(shape.rect.right(), 350.0) << shape.rect.left() << "+" << shape.rect.width();
        }
    }
    // This figure comes from bill_share_pct in the answer, not from the 90 percent that the Bills
    // class states for itself.
    EXPECT_EQ(device->find(QStringLiteral("25.0%"))->pen, uiPalette().accent);
}

// A card's change figure is filled at run time and reads, with its period, in the language shown.
TEST_F(RatesPanelRules, TheHeadlineChangesReadInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* code;
        const char* monthly;
        const char* yearly;
    } cases[] = {
        {"de", "+120B M/M", "+3.4% ggü. Vorjahr"},
        {"ja", "前月比 +120B", "前年比 +3.4%"},
        {"ar", "120B شهريًا", "3.4% سنويًا"},  // the sign runs apart, after the figure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        DebtCompositionWindow debt(nullptr);
        debt.resize(360, 300);
        debt.onFetched(jsonBody({{"total_b", 36000.0}, {"mom_total_chg_b", 120.0}, {"data_state", "live"}}));
        MoneySupplyWindow money(nullptr);
        money.resize(360, 300);
        money.onFetched(jsonBody({{"m2", QJsonObject{{"value_b", 21000.0}, {"yoy_pct", 3.4}}}, {"data_state", "live"}}));
        // Each card sends just one change figure, so an English "MoM" or "YoY" can be looked for
        // without its unit here.
        for (const auto& [device, figure] : {std::pair{paint(debt), c.monthly}, std::pair{paint(money), c.yearly}}) {
            QString all;
            for (const auto& item : device->record().texts)
                all += item.text;
            // Texts are painted in runs of one script or one word each: each word is painted.
            for (const QString& word : QString::fromUtf8(figure).split(u' '))
                EXPECT_TRUE(all.contains(word)) << figure;
            EXPECT_FALSE(all.contains(QStringLiteral("MoM")) || all.contains(QStringLiteral("YoY"))) << figure;
        }
    }
}

TEST(FundingDate, AnUndatedTableIsNeverReportedFresh)
{
    // The day is handed in, so the result doesn't depend on when the test runs. It is a Monday:
    // the table of Friday the 25th, three days back, is still LIVE, while that of the 24th, four
    // days back, is dated. A date after today isn't fresh either, and one that isn't in ISO form
    // counts as no date.
    const QDate today(2026, 12, 28);
    const std::pair<const char*, const char*> cases[] = {
        {"2026-12-25", "LIVE"},           {"2026-12-28", "LIVE"},          {"2026-12-24", "AS OF 2026-12-24"},
        {"2026-12-29", "AS OF 2026-12-29"}, {"", "AS OF —"},               {"12/25/2026", "AS OF —"},
    };
    for (const auto& [date, status] : cases)
        EXPECT_EQ(fundingDateStatus(QString::fromUtf8(date), today), QString::fromUtf8(status)) << date;
}

// An older table's date reads in the language shown, the date filled into the template.
TEST(FundingDate, AnOlderDateReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const std::pair<const char*, const char*> cases[] = {
        {"de", "STAND 2026-12-24"}, {"ja", "2026-12-24 時点"}, {"ar", "حتى 2026-12-24"}};
    for (const auto& [code, status] : cases) {
        SCOPED_TRACE(code);
        setLanguage(QString::fromLatin1(code));
        // The function returns text that is already translated, unlike the LIVE that the panels
        // keep in their frame status. The date is four days old, so it takes the dated branch.
        EXPECT_EQ(fundingDateStatus(QStringLiteral("2026-12-24"), QDate(2026, 12, 28)), QString::fromUtf8(status));
    }
}

TEST_F(RatesPanelRules, FedFundingShowsAnUndatedTableMutedAndItsBandPosition)
{
    FedFundingWindow panel(nullptr);
    panel.resize(620, 380);
    // The second row has no label and is dropped as a whole, so its far-off date must not become
    // the table's latest. The first row has no date, which leaves the table undated.
    const QJsonArray rates{QJsonObject{{"label", "SOFR"}, {"rate", 4.5}, {"p1", 4.0}, {"p99", 5.0}, {"volume_billions", 2300.0}},
                           QJsonObject{{"label", ""}, {"effective_date", "2099-01-01"}}};
    panel.onFetched(jsonBody({{"rates", rates}}));
    EXPECT_EQ(panel.frame().status, QStringLiteral("AS OF —"));
    EXPECT_TRUE(panel.latestEffectiveDate().isEmpty());
    const auto device = paint(panel);
    ASSERT_NE(device->find(QStringLiteral("AS OF —")), nullptr);
    EXPECT_EQ(device->find(QStringLiteral("AS OF —"))->pen, uiPalette().textMuted);
    // The position in the band is where the rate lies between p1 and p99: 4.5 less 4.0, over 5.0
    // less 4.0, is 50 percent.
    EXPECT_EQ(device->find(QStringLiteral("50"))->pen, uiPalette().positive);
    // The volume follows the switch to trillions: 2300 billion reads 2.30T.
    EXPECT_TRUE(device->has(QStringLiteral("2.30T")));

    // A failure after an answer makes the panel stale instead of offline, since it still has
    // figures to show. The reason is joined by a plain hyphen here, while a panel's own stale
    // reasons in the tests below use a long dash.
    panel.onFetchFailed(QStringLiteral("timeout"));
    EXPECT_EQ(panel.frame().status, QStringLiteral("STALE - timeout"));
}

TEST_F(RatesPanelRules, ReverseRepoKeepsItsFiguresWhenAnAnswerHasNoOperations)
{
    NyFedRrpWindow panel(nullptr);
    panel.resize(320, 220);
    // The answer lists the newest operation first, while the history is kept oldest first for
    // drawing from left to right, so the order is reversed. Operations without a date or a count
    // still add their amount.
    const QJsonArray ops{QJsonObject{{"accepted_usd_billions", 500.0}, {"op_date", "2026-12-24"}, {"counterparty_count", 40}},
                         QJsonObject{{"accepted_usd_billions", 400.0}}, QJsonObject{{"accepted_usd_billions", 300.0}}};
    panel.onFetched(jsonBody({{"operations", ops}}));
    EXPECT_EQ(panel.history(), (std::vector<double>{300, 400, 500}));
    // An empty list is a valid answer with nothing to show. It must mark the panel stale and leave
    // the last figures alone, or a gap at the source would read as a balance of zero.
    panel.onFetched(jsonBody({{"operations", QJsonArray()}}));
    EXPECT_EQ(panel.frame().status, QStringLiteral("STALE — no operations"));
    EXPECT_EQ(panel.latest().acceptedB, 500.0);
    const auto device = paint(panel);
    EXPECT_TRUE(device->has(QStringLiteral("$500.0B")));
    EXPECT_EQ(device->find(QStringLiteral("STALE"))->pen, uiPalette().statusWarn);
}

TEST_F(RatesPanelRules, AuctionsWithoutAnAverageShowADashNotFailedDemand)
{
    TreasuryAuctionsWindow panel(nullptr);
    panel.resize(400, 300);
    // The second auction has no date and is dropped, so its cover of 9.0 can't show. The answer
    // also carries no average, and the panel isn't to work one out from the rows: the caption is
    // followed by a dash although a row with 2.6 is there.
    const QJsonArray auctions{QJsonObject{{"auction_date", "2024-05-14"}, {"type", "Note"}, {"term", "10-Year"},
                                          {"bid_to_cover", 2.6}, {"high_yield_pct", 4.5}, {"indirect_pct", 70.0}},
                              QJsonObject{{"auction_date", ""}, {"bid_to_cover", 9.0}}};
    panel.onFetched(jsonBody({{"auctions", auctions}, {"total_issued_b", 500.0}}));
    ASSERT_EQ(panel.rows().size(), 1u);
    const auto device = paint(panel);
    // Found by its place after the caption, since a dash may also stand for other absent values in
    // the panel.
    const auto avg = device->record().after(QStringLiteral("AVG BTC"));
    ASSERT_TRUE(avg.has_value());
    EXPECT_EQ(avg->text, QStringLiteral("—"));
    EXPECT_EQ(avg->pen, uiPalette().textMuted);
    // An absent average read as 0 would print this, and a cover of zero would look like an auction
    // without bids.
    EXPECT_FALSE(device->has(QStringLiteral("0.00")));
    EXPECT_TRUE(device->has(QStringLiteral("05-14")));
    // 2.6 lies exactly on the threshold for strong demand, which belongs to the strong side.
    EXPECT_EQ(device->find(QStringLiteral("2.60"))->pen, uiPalette().positive);
    EXPECT_EQ(device->find(QStringLiteral("2.60"))->font.weight(), QFont::Bold);
}

TEST(TreasuryAuctionColours, BidToCoverThresholdsAreInclusiveAtTheStrongEnd)
{
    const UiPalette& palette = uiPalette();
    // Each limit belongs to the better band: from 2.60 a cover is good, from 2.20 it is neutral
    // and below that it is weak. Buybacks have their own limits, 2.0 and 1.0, with the same rule.
    EXPECT_EQ(bidToCoverColor(2.60), palette.positive);
    EXPECT_EQ(bidToCoverColor(2.59), palette.textPrimary);
    EXPECT_EQ(bidToCoverColor(2.20), palette.textPrimary);
    EXPECT_EQ(bidToCoverColor(2.19), palette.negative);
    EXPECT_EQ(buybackDemandColor(2.0), palette.positive);
    EXPECT_EQ(buybackDemandColor(1.0), palette.textPrimary);
    EXPECT_EQ(buybackDemandColor(0.99), palette.negative);
}

TEST(TreasuryBuybackNames, LongSecurityTypesBecomeShortNamesCaseSensitively)
{
    // A type that isn't recognised is passed through unchanged, as the lower-case one shows, so a
    // new name from the source still appears in the table. A name that is already short maps to
    // itself.
    const std::pair<const char*, const char*> cases[] = {
        {"Nominal Coupons", "Coupons"}, {"Inflation-Protected", "TIPS"}, {"TIPS", "TIPS"},
        {"Floating Rate", "FRN"},       {"nominal coupons", "nominal coupons"},
    };
    for (const auto& [type, shortName] : cases)
        EXPECT_EQ(buybackSecurityShortName(QString::fromUtf8(type)), QString::fromUtf8(shortName));
}

TEST_F(RatesPanelRules, YieldSpreadsReadAMissingSpreadAsAGapAndShowADash)
{
    YieldSpreadWindow panel(nullptr);
    panel.resize(720, 380);
    // The second point lacks s10y3m but has the other two. The series must still have two entries,
    // with NaN in the gap, because the three lines share their positions along the time axis.
    const QJsonArray points{QJsonObject{{"s10y2y", -20.0}, {"s10y3m", 15.0}, {"s30y10y", 30.0}},
                            QJsonObject{{"s10y2y", 25.0}, {"s30y10y", 31.0}}};
    panel.onFetched(jsonBody({{"points", points}, {"as_of", "2026-12-24"}}));
    ASSERT_EQ(panel.s10y3m().size(), 2u);
    // NaN isn't equal to anything, itself included, so only isnan can test for it.
    EXPECT_TRUE(std::isnan(panel.s10y3m().back()));
    const auto device = paint(panel);
    // The chip shows the latest point. It must not fall back to the earlier 15, which would pass
    // an old value off as the current one.
    const auto chip = device->record().after(QStringLiteral("10Y-3M"));
    ASSERT_TRUE(chip.has_value());
    EXPECT_EQ(chip->text, QStringLiteral("—"));
    EXPECT_EQ(chip->pen, uiPalette().textMuted);
    EXPECT_EQ(device->record().after(QStringLiteral("10Y-2Y"))->text, QStringLiteral("+25"));
    // A false 0 would be the lowest point; the scale comes from the finite values only.
    const auto [lo, hi] = yieldSpreadScale(panel.s10y2y(), panel.s10y3m(), panel.s30y10y());
    // The largest finite size is 31, and ten percent on top makes 34.1. As one value is below
    // zero, the scale runs equally far to both sides, which puts zero in the middle.
    EXPECT_DOUBLE_EQ(lo, -34.1);
    EXPECT_DOUBLE_EQ(hi, 34.1);
}

TEST(YieldSpreadScale, ZerosGiveZeroToOneAndPositivesLeaveTenPercentHeadroom)
{
    // With all values at zero both ends would meet and mapping a value to a height would divide by
    // zero, so the top is set to 1.
    EXPECT_EQ(yieldSpreadScale({0, 0}, {0, 0}, {0, 0}), std::make_pair(0.0, 1.0));
    // Without a negative value the scale starts at zero: the top is 50 plus ten percent, or 55.
    // The empty series add nothing and do no harm.
    const auto [lo, hi] = yieldSpreadScale({10, 50}, {}, {});
    EXPECT_DOUBLE_EQ(lo, 0);
    EXPECT_DOUBLE_EQ(hi, 55);
}

TEST(TipsChange, AFractionalChangeRoundsAndAHugeOneSaturates)
{
    // Halves go away from zero, so 2.5 gives 3 and -2.5 gives -3. Values beyond the range of int
    // stop at its ends, because the plain conversion would be undefined. A string isn't parsed
    // even if it holds a number: like null, it counts as no change.
    const std::pair<QJsonValue, int> cases[] = {
        {QJsonValue(2.5), 3}, {QJsonValue(-2.5), -3}, {QJsonValue(2.4), 2},    {QJsonValue(7), 7},
        {QJsonValue(1e20), INT_MAX}, {QJsonValue(-1e20), INT_MIN}, {QJsonValue("5"), 0}, {QJsonValue(), 0},
    };
    for (const auto& [value, bps] : cases)
        EXPECT_EQ(readChangeBps(value), bps) << value.toVariant().toString().toStdString();
}

TEST_F(RatesPanelRules, TipsFlashesAMovedTenorForFourHundredMillisecondsAndShowsItsRoundedChange)
{
    TipsBreakevenWindow panel(nullptr);
    panel.resize(360, 240);
    // The clock reads this variable by reference, so a test can place itself at a given moment
    // without waiting.
    qint64 now = 1000000;
    panel.setClock([&] { return now; });
    // Only the breakeven varies. The stated change stays at 2.5 in both answers, so a flash can
    // come only from comparing the breakeven with its former value.
    const auto answer = [](double breakeven) {
        return jsonBody({{"rows", QJsonArray{QJsonObject{{"tenor", "10Y"}, {"nominal", 4.2}, {"real", -0.1},
                                                         {"breakeven", breakeven}, {"change_bps", 2.5}}}}});
    };
    panel.onFetched(answer(2.31));
    // The first answer has nothing to be compared with, so it sets no deadline. Otherwise the
    // whole table would flash when the panel opens.
    EXPECT_EQ(panel.flashDeadline(QStringLiteral("10Y")), 0);
    panel.onFetched(answer(2.35));
    // The rise from 2.31 to 2.35 starts a flash that ends at 1000400, with direction 1 for
    // upwards. The timer has to run as well, since without new data nothing else would repaint the
    // panel once the flash is over.
    EXPECT_EQ(panel.flashDeadline(QStringLiteral("10Y")), now + 400);
    EXPECT_EQ(panel.flashDirection(QStringLiteral("10Y")), 1);
    EXPECT_TRUE(panel.flashTimerActive());

    // Recorded by hand, because this panel is painted through paintPanel and the fixture's helper
    // calls paintContent.
    auto device = std::make_unique<RecordingDevice>(panel.size());
    testing_support::recordPaint(*device, [&](QPainter& painter) { panel.paintPanel(painter, panel.rect()); });
    EXPECT_TRUE(device->has(QStringLiteral("+3")));
    EXPECT_EQ(device->find(QStringLiteral("-0.10"))->pen, uiPalette().negative);
}

TEST_F(RatesPanelRules, FiscalFlashesOnlyAfterTheFirstAnswerAndCapsItsHistories)
{
    TreasuryFiscalWindow panel(nullptr);
    panel.resize(520, 320);
    qint64 now = 5000000;
    panel.setClock([&] { return now; });
    const auto answer = [](double debt) {
        return jsonBody({{"total_debt_usd", debt}, {"tga_balance_b", 750.0}, {"tga_prev_b", 740.0}});
    };
    panel.onFetched(answer(36e12));
    EXPECT_FALSE(panel.flashing(TreasuryFiscalWindow::TotalDebt, now));
    // The answer also brings the previous TGA balance, so this history starts with two values, 740
    // and then 750, from a single fetch.
    EXPECT_EQ(panel.history(TreasuryFiscalWindow::TgaBalance), (std::vector<double>{740, 750}));
    panel.onFetched(answer(36.1e12));
    // The flash lasts 120 ms with its end excluded: at 119 it is still on and at 120 it is off.
    // The TGA balance was the same in both answers, so it doesn't flash although the answer was
    // new.
    EXPECT_TRUE(panel.flashing(TreasuryFiscalWindow::TotalDebt, now + 119));
    EXPECT_FALSE(panel.flashing(TreasuryFiscalWindow::TotalDebt, now + 120));
    EXPECT_FALSE(panel.flashing(TreasuryFiscalWindow::TgaBalance, now));
    // Together with the two above this makes 72 answers, enough to pass the limit. The debts
    // differ by a single dollar, which a double still holds exactly at this size, so the last
    // value shows that the oldest entries are dropped and the newest are kept.
    for (int i = 0; i < 70; ++i)
        panel.onFetched(answer(36e12 + i));
    EXPECT_EQ(panel.history(TreasuryFiscalWindow::TotalDebt).size(), TreasuryFiscalWindow::kHistoryLimit);
    EXPECT_EQ(panel.history(TreasuryFiscalWindow::TotalDebt).back(), 36e12 + 69);
}

// The panel shot feeds a panel by its slots and its census reads the panel's word on its data
// off the widget whenever the picture is drawn anew: waiting, live on an answer, stale once
// a fetch fails after it.
TEST_F(RatesPanelRules, TheCurveBreakevenAndFiscalPanelsReportTheirDataStateWithEachPicture)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        QJsonObject answer;
    };
    const Case cases[] = {
        {"yield curve", [] { return std::make_unique<YieldCurveWindow>(nullptr); },
         {{"points", QJsonArray{QJsonObject{{"tenor", "Y10"}, {"yield_pct", 4.2}}}}}},
        {"tips breakeven", [] { return std::make_unique<TipsBreakevenWindow>(nullptr); },
         {{"rows", QJsonArray{QJsonObject{{"tenor", "10Y"}, {"nominal", 4.2}, {"real", 1.9}, {"breakeven", 2.3}}}}}},
        {"treasury fiscal", [] { return std::make_unique<TreasuryFiscalWindow>(nullptr); },
         {{"total_debt_usd", 36e12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QWidget> panel = c.make();
        panel->resize(560, 380);
        // grab renders the widget at once, and the state is read after that because the panel
        // reports it while painting. Without the grab the state of the previous picture would be
        // read.
        const auto reported = [&] {
            panel->grab();
            return std::string(panelDataStateName(reportedPanelDataState(panel.get())));
        };
        EXPECT_EQ(reported(), "loading");
        // The panels are held as plain widgets, so the slots are called by name. A misspelt name
        // or a changed signature isn't caught by the compiler but makes invokeMethod return false,
        // hence the assertion. Panel and test share a thread, so the call has finished when it
        // returns.
        ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "onFetched", Q_ARG(QByteArray, jsonBody(c.answer))));
        EXPECT_EQ(reported(), "live");
        ASSERT_TRUE(QMetaObject::invokeMethod(panel.get(), "onFetchFailed", Q_ARG(QString, QStringLiteral("timeout"))));
        EXPECT_EQ(reported(), "stale");
    }
}

TEST_F(RatesPanelRules, CreditSpreadsHeadEachChangeColumnWithItsOwnPeriod)
{
    CreditSpreadsWindow panel(nullptr);
    panel.resize(620, 240);
    // The three changes differ, so a value under the wrong heading would show. 0.06 and 0.05 lie
    // on the two sides of the limit for colour: the first is coloured as a widening spread, which
    // is bad, and the second is muted as too small to matter.
    const QJsonArray rows{QJsonObject{{"series", "HY OAS"}, {"level_bps", 0.4}, {"change_1d_bps", 0.06},
                                      {"change_1w_bps", 0.05}, {"change_1m_bps", -0.5}, {"pct_5y", 100.0}}};
    panel.onFetched(jsonBody({{"rows", rows}}));
    const auto device = paint(panel);
    const testing_support::PaintRecord& record = device->record();
    // The test font draws the Greek letter apart from the rest of each heading.
    const QString painted = record.joined().remove(QLatin1Char(' '));
    EXPECT_TRUE(painted.contains(QStringLiteral("LevelΔ1DΔ1WΔ1M5Y%ile"))) << painted.toStdString();
    EXPECT_FALSE(painted.contains(QStringLiteral("Δ3M")));
    // The 1-day value sits under the 1-day heading.
    const auto heading = record.after(QStringLiteral("Δ1"));
    const auto* oneDay = record.find(QStringLiteral("+0.06"));
    ASSERT_TRUE(heading.has_value());
    ASSERT_NE(oneDay, nullptr);
    // Compares right edges, since headings and values have different widths and line up on the
    // right. Four pixels allow for padding and are far less than a column.
    EXPECT_NEAR(heading->right, oneDay->right, 4.0);
    EXPECT_EQ(oneDay->pen, uiPalette().negative);
    EXPECT_EQ(record.find(QStringLiteral("+0.05"))->pen, uiPalette().textMuted);
    EXPECT_TRUE(record.has(QStringLiteral("100%")));
}

TEST(FinancialStressRegime, WordsAndColoursFollowTheThresholds)
{
    // The words change just past each limit. Exactly 1.0 is still ELEVATED and exactly 0.5 still
    // NORMAL, and NORMAL also includes -0.5 at its lower end, so CALM begins below that.
    const UiPalette& palette = uiPalette();
    EXPECT_EQ(stressRegimeWord(1.0), QStringLiteral("ELEVATED"));
    EXPECT_EQ(stressValueColor(1.0), palette.negative);
    EXPECT_EQ(stressRegimeWord(1.01), QStringLiteral("HIGH STRESS"));
    EXPECT_EQ(stressRegimeWord(0.5), QStringLiteral("NORMAL"));
    EXPECT_EQ(stressValueColor(0.5), palette.textPrimary);
    EXPECT_EQ(stressRegimeWord(-0.5), QStringLiteral("NORMAL"));
    EXPECT_EQ(stressRegimeWord(-0.51), QStringLiteral("CALM"));
    EXPECT_EQ(stressValueColor(-0.51), palette.positive);
}

// A fetch refused for its size tells its reason, the size filled in, in the language shown.
TEST_F(RatesPanelRules, AFailedFetchsReasonReadsInTheLanguageShown)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    const struct {
        const char* language;
        const char* painted;
    } cases[] = {
        {"de", "OFFLINE — Antwort größer als 64 MiB"},
        {"ja", "オフライン — 応答が 64 MiB を超過"},
        {"ar", "غير متصل — الرد أكبر من 64 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));
        FinancialStressWindow panel(nullptr);
        panel.resize(340, 260);
        // No answer came before the failure, so the status is OFFLINE and not STALE. The reason is
        // handed over in English with its number inside, and the translation has to recognise the
        // phrase and carry the 64 across.
        panel.onFetchFailed(QStringLiteral("reply larger than 64 MiB"));
        // The band and the body draw the status as translateDashPair reads it (the painter
        // records the shaped runs of these scripts apart).
        EXPECT_EQ(translateDashPair(panel.frame().status), QString::fromUtf8(c.painted));
    }
}

TEST_F(RatesPanelRules, FinancialStressKeepsItsIndexWhenAnAnswerHasNoEntries)
{
    FinancialStressWindow panel(nullptr);
    panel.resize(340, 260);
    // The newest entry comes first and supplies the current value, while the history is turned to
    // run oldest first. The second entry has no parts, yet its composite still counts.
    const QJsonArray entries{QJsonObject{{"date", "2026-12-24"}, {"composite", 0.8}, {"funding", 3.0}, {"credit", -1.5}},
                             QJsonObject{{"composite", 0.2}}};
    panel.onFetched(jsonBody({{"entries", entries}}));
    EXPECT_EQ(panel.history(), (std::vector<double>{0.2, 0.8}));
    // An answer without entries must leave the value, the history and the parts alone and only
    // change the status, so the last known reading stays in view.
    panel.onFetched(jsonBody({{"entries", QJsonArray()}}));
    EXPECT_EQ(panel.frame().status, QStringLiteral("STALE — no entries"));
    EXPECT_DOUBLE_EQ(panel.value(), 0.8);
    // The answer named only two of the parts, but all five are kept, so the rows stay in their
    // places whichever parts arrive. The size is asserted first because the next line reads the
    // third.
    ASSERT_EQ(panel.subIndices().size(), 5u);
    EXPECT_EQ(panel.subIndices()[2].label, QStringLiteral("Funding"));
    // The kept value of 0.8 lies above 0.5 and not above 1.0, which is the ELEVATED band.
    EXPECT_TRUE(paint(panel)->has(QStringLiteral("ELEVATED")));
}

TEST(SwapLines, TermAndRateTextsAndTheChartUnit)
{
    // Term and rate each have a flag beside the value. Below, only the flags are switched while 7
    // and 4.83 stay in place, so the text has to go by the flags. The dot between the two appears
    // only when both are present.
    SwapLineRow row;
    row.termDays = 7;
    row.hasTerm = true;
    row.rate = 4.83;
    row.hasRate = true;
    EXPECT_EQ(swapTermRateText(row), QStringLiteral("7d · 4.83%"));
    row.hasTerm = false;
    EXPECT_EQ(swapTermRateText(row), QStringLiteral("4.83%"));
    row.hasTerm = true;
    row.hasRate = false;
    EXPECT_EQ(swapTermRateText(row), QStringLiteral("7d"));
    // The amount is given in plain dollars and its size picks the unit: 25 billion is charted in
    // billions and 999 without scaling. The label is a C string, so it is compared by content and
    // not by address.
    EXPECT_STREQ(swapChartUnit(2.5e10).label, "$B");
    EXPECT_STREQ(swapChartUnit(999).label, "$");
}

} // namespace
} // namespace veltrane
