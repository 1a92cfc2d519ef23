// Every rates, credit and liquidity panel against the backend stand-in over a real socket:
// built the way the shell builds it, it fetches its own path, goes live and paints its data,
// not a waiting notice.
#include "panels/rates/BankCreditWindow.h"
#include "panels/rates/BankFinancialsWindow.h"
#include "panels/rates/BankStressWindow.h"
#include "panels/rates/CdsWindow.h"
#include "panels/rates/CreditSpreadsWindow.h"
#include "panels/rates/DebtCompositionWindow.h"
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
#include "panels/rates/YieldSpreadWindow.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include "BackendStandin.h"
#include "LogTestSupport.h"
#include "PaintRecording.h"
#include "StandinOnLoopback.h"

#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltrane {
namespace {

using testing_support::RecordingDevice;
using testing_support::ScopedEnv;

// One panel: how to build it, read its status and paint it, and a text only its data draws.
struct StandinCase {
    // Doubles as the test's name suffix, because the generator at the end of the suite returns it
    // as it is. It therefore has to be unique among the cases and hold only letters, digits or
    // underscores, as googletest requires of parameter names.
    const char* name;
    // Passes the new widget to the caller, which owns it. The panel is built with a null engine
    // and no parent, so the unique_ptr alone decides when it dies.
    std::function<std::unique_ptr<QWidget>()> make;
    // Takes a plain QWidget so that unrelated panel types fit in one table. The function casts
    // down without a check, so it may be given only the widget that the same case's make returned;
    // the same holds for paint.
    std::function<QString(QWidget&)> status;
    std::function<void(QWidget&, QPainter&)> paint;
    // UTF-8 text that must appear among the painted texts. The language tests pass an empty string
    // here, since they bring their own expected words and don't read this field.
    const char* dataText;
};

// Builds the case for a panel painted through paintContent. The lambdas capture nothing and carry
// the panel type in their code, so a case can be copied into googletest's parameter list and
// outlive this call.
template <typename Panel>
StandinCase cachedPanel(const char* name, const char* dataText)
{
    return {name, [] { return std::make_unique<Panel>(nullptr); },
            [](QWidget& w) { return static_cast<Panel&>(w).frame().status; },
            [](QWidget& w, QPainter& p) { static_cast<Panel&>(w).paintContent(p, w.rect()); }, dataText};
}

// The same as cachedPanel except that it paints through paintPanel. Choose between the two by
// which of these methods the panel offers; the wrong choice fails to compile or runs a different
// painting entry point.
template <typename Panel>
StandinCase plainPanel(const char* name, const char* dataText)
{
    return {name, [] { return std::make_unique<Panel>(nullptr); },
            [](QWidget& w) { return static_cast<Panel&>(w).frame().status; },
            [](QWidget& w, QPainter& p) { static_cast<Panel&>(w).paintPanel(p, w.rect()); }, dataText};
}

// The constructor runs before SetUp, so the QApplication exists before the backend starts and
// before a widget is built. Qt aborts when a QWidget is created without one.
class RatesPanelStandinTest : public ::testing::TestWithParam<StandinCase>, protected testing_support::StandinOnLoopback {
protected:
    RatesPanelStandinTest() { testing_support::panelTestApp(); }

    // A fatal failure here makes googletest skip the test body but still call TearDown, so
    // stopStandin also runs after a start that failed.
    void SetUp() override { ASSERT_TRUE(startStandin()); }
    void TearDown() override { stopStandin(); }
};

TEST_P(RatesPanelStandinTest, GoesLiveOnTheStandinAndPaintsItsData)
{
    const StandinCase& c = GetParam();
    std::unique_ptr<QWidget> panel = c.make();
    panel->resize(760, 460);
    panel->show();  // the credit-spreads panel fetches only while shown
    // Two kinds of status count as settled: exactly LIVE, or a dated one such as "AS OF
    // 2026-12-24", which a panel may show when its table is older. Loading, stale and offline
    // states keep the wait going.
    const auto settled = [&] {
        const QString status = c.status(*panel);
        return status == QLatin1String("LIVE") || status.startsWith(QLatin1String("AS OF"));
    };
    // qWaitFor runs the event loop while it polls, which lets the socket reply and the panel's
    // slots run on this thread. After 8000 ms it gives up, and the message names the status the
    // panel was stuck in.
    ASSERT_TRUE(QTest::qWaitFor(settled, 8000)) << c.name << " status " << c.status(*panel).toStdString();

    RecordingDevice device(panel->size());
    // Paints directly into the recorder instead of waiting for a paint event, so the record holds
    // one complete picture of the settled state.
    testing_support::recordPaint(device, [&](QPainter& painter) { c.paint(*panel, painter); });
    EXPECT_TRUE(device.has(QString::fromUtf8(c.dataText))) << c.name << " painted: " << device.record().joined().toStdString();
    // A panel can reach a live status and still draw its notice in the body, so the status check
    // above doesn't cover this.
    EXPECT_FALSE(device.record().hasContaining(QStringLiteral("Awaiting"))) << c.name;
    EXPECT_FALSE(device.record().hasContaining(QStringLiteral("OFFLINE"))) << c.name;

    // The real picture: the body under the header is not one flat fill.
    QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without the fill, areas the panel leaves unpainted
    // would differ at random and could pass the count below.
    image.fill(Qt::transparent);
    {
        // The inner scope destroys the painter, which ends painting on the image before its pixels
        // are read.
        QPainter painter(&image);
        c.paint(*panel, painter);
    }
    // One sample in the centre column, 40 px above the bottom, serves as the reference, so no
    // theme colour is assumed. At 760 by 460 it is the pixel at (380, 420).
    const QRgb background = image.pixel(panel->width() / 2, panel->height() - 40);
    int differing = 0;
    // Every third pixel is enough and keeps this quick. Rows 60 to 438 and columns 10 to 748 give
    // 127 times 247, or 31369 samples, and skip the header and the edges.
    for (int y = 60; y < panel->height() - 20; y += 3) {
        for (int x = 10; x < panel->width() - 10; x += 3)
            differing += image.pixel(x, y) != background ? 1 : 0;
    }
    // 200 of the 31369 samples is about 0.6 percent: low enough for a sparse table of thin text,
    // yet more than a stray line or two of noise.
    EXPECT_GT(differing, 200) << c.name << " body is blank";
}

// Each entry becomes a separate test whose name ends in the case's name, so one panel can be run
// or can fail alone. A new panel needs one line here with a text that its waiting notice doesn't
// draw.
INSTANTIATE_TEST_SUITE_P(
    AllPanels, RatesPanelStandinTest,
    ::testing::Values(cachedPanel<NetLiquidityWindow>("NetLiquidity", "FED BALANCE SHEET"),
                      cachedPanel<MoneySupplyWindow>("MoneySupply", "VELOCITY"),
                      cachedPanel<BankCreditWindow>("BankCredit", "Category"),
                      cachedPanel<LoanDelinquencyWindow>("LoanDelinquency", "Loan Type"),
                      cachedPanel<DebtCompositionWindow>("DebtComposition", "NONMKT"),
                      cachedPanel<TreasuryBuybacksWindow>("TreasuryBuybacks", "DATE"),
                      cachedPanel<FedFundingWindow>("FedFunding", "Latest"),
                      cachedPanel<NyFedRrpWindow>("NyFedRrp", "counterparties"),
                      cachedPanel<TreasuryAuctionsWindow>("TreasuryAuctions", "AVG BTC"),
                      cachedPanel<FxSwapLinesWindow>("FxSwapLines", "CB"),
                      cachedPanel<YieldSpreadWindow>("YieldSpread", "10Y-3M"),
                      plainPanel<TreasuryFiscalWindow>("TreasuryFiscal", "TOTAL DEBT"),
                      plainPanel<TipsBreakevenWindow>("TipsBreakeven", "Breakevn"),
                      cachedPanel<CreditSpreadsWindow>("CreditSpreads", "Subindex"),
                      cachedPanel<BankStressWindow>("BankStress", "Failed"),
                      cachedPanel<CdsWindow>("Cds", "Notional"),
                      cachedPanel<FinancialStressWindow>("FinancialStress", "Funding"),
                      cachedPanel<BankFinancialsWindow>("BankFinancials", "UNINS")),
    [](const ::testing::TestParamInfo<StandinCase>& info) { return std::string(info.param.name); });

// The language is set for the whole process, not for a panel, so each test here leaves it changed
// and TearDown has to put English back. TearDown also runs after an ASSERT has left the body
// early.
class RatesPanelLanguageTest : public ::testing::Test, protected testing_support::StandinOnLoopback {
protected:
    RatesPanelLanguageTest() { testing_support::panelTestApp(); }

    void SetUp() override { ASSERT_TRUE(startStandin()); }
    void TearDown() override
    {
        setLanguage(QStringLiteral("en"));
        stopStandin();
    }
};

// The stand-in names the rows as the backend does, in English: the credit categories, the
// loan types, the Treasury's classes ("Notes" as a security, not a note) and the stress
// index's parts read in the language shown.
TEST_F(RatesPanelLanguageTest, TheRowNamesReadInTheLanguageShown)
{
    // The four word columns stand in the order of the panels array below, because shown is built
    // from them and read by the same index.
    struct Case {
        const char* code;
        const char* credit;
        const char* delinquency;
        const char* debt;
        const char* stress;
    };
    const Case cases[] = {
        {"de", "Wertpapiere", "Kreditkarten", "T-Notes", "Refinanzierung"},
        {"ja", "有価証券", "クレジットカード", "中期債", "資金調達"},
        {"ar", "الأوراق", "بطاقات", "متوسطة", "التمويل"},
    };
    // Entry i here belongs to english[i] and shown[i]. A panel added to one array needs an entry
    // in the other two and a higher bound in the inner loop.
    const StandinCase panels[] = {cachedPanel<BankCreditWindow>("BankCredit", ""),
                                  cachedPanel<LoanDelinquencyWindow>("LoanDelinquency", ""),
                                  cachedPanel<DebtCompositionWindow>("DebtComposition", ""),
                                  cachedPanel<FinancialStressWindow>("FinancialStress", "")};
    const char* english[] = {"Securities", "Credit cards", "Notes", "Funding"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Set before the panel is built, so that texts fixed at construction and texts looked up
        // while painting both use this language.
        setLanguage(QString::fromLatin1(c.code));
        const char* shown[] = {c.credit, c.delinquency, c.debt, c.stress};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(panels[i].name);
            std::unique_ptr<QWidget> panel = panels[i].make();
            panel->resize(760, 460);
            // The status is compared with the English LIVE even under another language, since
            // frame().status keeps the untranslated word here.
            ASSERT_TRUE(QTest::qWaitFor([&] { return panels[i].status(*panel) == QLatin1String("LIVE"); }, 8000));
            RecordingDevice device(panel->size());
            testing_support::recordPaint(device, [&](QPainter& painter) { panels[i].paint(*panel, painter); });
            EXPECT_TRUE(device.record().hasContaining(QString::fromUtf8(shown[i])))
                << device.record().joined().toStdString();
            // The English name is looked for as a whole text, not as a part of one: the German
            // "T-Notes" contains "Notes" and would otherwise fail a correct translation.
            EXPECT_FALSE(device.has(QString::fromLatin1(english[i])));
        }
    }
}

// The debt card's "MARKETABLE" is Treasury debt that trades, not an order that fills at once.
TEST_F(RatesPanelLanguageTest, TheDebtAndMoneyCaptionsReadInTheirSense)
{
    // orderSense is the translation of the same English word in its trading meaning. It must be
    // absent, while marketable, the debt meaning, must be present.
    struct Case {
        const char* code;
        const char* marketable;
        const char* orderSense;
        const char* nonMarketable;
        const char* velocity;
    };
    const Case cases[] = {
        {"de", "MARKTFÄHIG", "SOFORT AUSFÜHRBAR", "NICHT MARKTF.", "UMLAUFGESCHW."},
        {"ja", "市場性", "即時約定可能", "非市場性", "流通速度"},
        {"ar", "قابل للتداول", "قابل للتنفيذ فوراً", "غير قابل للتداول", "سرعة التداول"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const StandinCase debt = cachedPanel<DebtCompositionWindow>("DebtComposition", "");
        const StandinCase money = cachedPanel<MoneySupplyWindow>("MoneySupply", "");
        std::unique_ptr<QWidget> debtPanel = debt.make();
        std::unique_ptr<QWidget> moneyPanel = money.make();
        // One wait covers both panels, whose fetches run side by side in the same event loop.
        // Neither is shown, so both have to fetch without being visible.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return debt.status(*debtPanel) == QLatin1String("LIVE") && money.status(*moneyPanel) == QLatin1String("LIVE"); },
            8000));
        debtPanel->resize(760, 460);
        moneyPanel->resize(760, 460);
        RecordingDevice debtDevice(debtPanel->size());
        testing_support::recordPaint(debtDevice, [&](QPainter& painter) { debt.paint(*debtPanel, painter); });
        RecordingDevice moneyDevice(moneyPanel->size());
        testing_support::recordPaint(moneyDevice, [&](QPainter& painter) { money.paint(*moneyPanel, painter); });
        EXPECT_TRUE(debtDevice.has(QString::fromUtf8(c.marketable))) << debtDevice.record().joined().toStdString();
        EXPECT_FALSE(debtDevice.record().hasContaining(QString::fromUtf8(c.orderSense)));
        EXPECT_TRUE(debtDevice.has(QString::fromUtf8(c.nonMarketable)));
        // NONMKT is the English caption that the suite above requires, so its absence shows that
        // the caption was replaced and not merely joined by the translation.
        EXPECT_FALSE(debtDevice.has(QStringLiteral("NONMKT")));
        EXPECT_TRUE(moneyDevice.record().hasContaining(QString::fromUtf8(c.velocity))) << moneyDevice.record().joined().toStdString();
        EXPECT_FALSE(moneyDevice.has(QStringLiteral("VELOCITY")));
    }
}

TEST_F(RatesPanelLanguageTest, TheSpreadSeriesAndTheSwapRegimeReadInTheLanguageShown)
{
    struct Case {
        const char* code;
        const char* series;
        std::vector<const char*> regimes;  // one of them is the stand-in's
    };
    const Case cases[] = {
        {"de", "IG-Unternehmensanleihen OAS", {"STRESS-PHASE", "ERHÖHT", "UNAUFFÄLLIG"}},
        {"ja", "社債", {"ストレス", "高水準", "平常"}},
        {"ar", "سندات الشركات", {"ضغط", "مرتفع", "طبيعي"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        setLanguage(QString::fromLatin1(c.code));
        const StandinCase spreads = cachedPanel<CreditSpreadsWindow>("CreditSpreads", "");
        const StandinCase swaps = cachedPanel<FxSwapLinesWindow>("FxSwapLines", "");
        std::unique_ptr<QWidget> spreadsPanel = spreads.make();
        std::unique_ptr<QWidget> swapsPanel = swaps.make();
        spreadsPanel->resize(760, 460);
        swapsPanel->resize(760, 460);
        spreadsPanel->show();  // the credit-spreads panel fetches only while shown
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                // Both have to be exactly LIVE; a dated status isn't accepted here. The two
                // conditions are polled together, so the panels may settle in either order.
                return spreads.status(*spreadsPanel) == QLatin1String("LIVE") &&
                       swaps.status(*swapsPanel) == QLatin1String("LIVE");
            },
            8000));
        RecordingDevice spreadsDevice(spreadsPanel->size());
        testing_support::recordPaint(spreadsDevice, [&](QPainter& painter) { spreads.paint(*spreadsPanel, painter); });
        RecordingDevice swapsDevice(swapsPanel->size());
        testing_support::recordPaint(swapsDevice, [&](QPainter& painter) { swaps.paint(*swapsPanel, painter); });
        EXPECT_TRUE(spreadsDevice.record().hasContaining(QString::fromUtf8(c.series)))
            << spreadsDevice.record().joined().toStdString();
        EXPECT_FALSE(spreadsDevice.record().hasContaining(QStringLiteral("IG corporate")));
        // Which regime word appears depends on the figures served, so one match among the three
        // translations is enough and the test survives a change of those figures.
        EXPECT_TRUE(std::any_of(c.regimes.begin(), c.regimes.end(), [&](const char* word) {
            return swapsDevice.has(QString::fromUtf8(word));
        })) << swapsDevice.record().joined().toStdString();
        // Whole texts again: the German "STRESS-PHASE" contains the English "STRESS" and must not
        // count as untranslated.
        for (const char* english : {"STRESS", "ELEVATED", "NORMAL"})
            EXPECT_FALSE(swapsDevice.has(QString::fromLatin1(english))) << english;
    }
}

} // namespace
} // namespace veltrane
