/*
 * Tests the order ticket window by driving its widgets and slots directly and reading back the
 * emitted signal, the log lines and the labels. Two plain tests check the price, size and median
 * functions on their own; the rest share a fixture that builds a ticket, empties the trade journal
 * and answers confirmation questions through a hook. Each placed order is followed from the form
 * through the guards to either an orderSubmitted signal with a log line or a held or refused line.
 * The journal, the levels store, the hook and the language are shared by the whole process, so a
 * test that changes them has to put them back. Table tests call freshTicket() first in each row,
 * because it also resets the recorded questions and the answer.
 */
#include "zorevav/OrderEntryWindow.h"
#include "settings/DisplayZone.h"

#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "journal/tests/JournalTestSupport.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "OwnLoopProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTimer>
#include <QPointer>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {
namespace {

// Widgets cannot be built without a QApplication, so this runs before the first ticket. An
// application that already exists is reused, since Qt allows one per process; every test after the
// first takes that early return.
void ensureApp()
{
    if (QCoreApplication::instance())
        return;
    // QApplication holds argc by reference and keeps using argv for as long as it lives, so all
    // three must outlast this function; as plain locals they would dangle once it returned.
    static int argc = 1;
    static char name[] = "dorizar_zorevav_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
    new QApplication(argc, argv);
}

// The values double as rows of the order type combo and as indexes into orderTypeChoices(), so
// their order has to match both.
enum TypeIndex { Market = 0, Limit = 1, Stop = 2, StopLimit = 3 };

// One confirmation question as the hook received it; its title tells the price guard from the size
// guard.
struct Asked {
    QString title;
    QString text;
};

// A fresh ticket per test, an empty journal, and dialogs answered by the test.
class OrderEntryWindowTest : public ::testing::Test {
protected:
    // The hook reads `answer` when a question is asked, not when it is installed, so a test can
    // set `answer` at any point before it places the order.
    void SetUp() override
    {
        ensureApp();
        testing_support::journalTestDb();
        prompt::setConfirmHookForTests([this](const QString& title, const QString& text) {
            asked.push_back({title, text});
            return answer;
        });
        freshTicket();
    }

    // Each row of a table starts from a new ticket and an empty journal.
    void freshTicket()
    {
        // The journal is emptied before the ticket is built, so the new window cannot pick up
        // trades from the previous row. Anything a row stores must therefore come after this call,
        // and so must a change to `answer`, which goes back to true below.
        TradeStore::instance().clearTradesForTests();
        // The old spy goes while the ticket it watches still exists; the new one can only be
        // attached after the new ticket has been built.
        spy.reset();
        ticket = std::make_unique<OrderEntryWindow>();
        spy = std::make_unique<QSignalSpy>(ticket.get(), &OrderEntryWindow::orderSubmitted);
        asked.clear();
        answer = true;
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it has to be gone before the fixture is destroyed; a
        // later question would otherwise write into freed memory.
        prompt::setConfirmHookForTests({});
        TradeStore::instance().clearTradesForTests();
    }

    // Both prices are written whatever the type, because setValue also works on a disabled box.
    // Leaving `stop` out sets that box to 0, so a call such as setOrder(Limit, 5251) also wipes an
    // earlier stop price.
    void setOrder(int type, double limit, double stop = 0)
    {
        ticket->orderTypeBox()->setCurrentIndex(type);
        ticket->limitBox()->setValue(limit);
        ticket->stopBox()->setValue(stop);
    }

    // One closed ES trade per clip, each entered by one fill without an order id.
    static void storeClips(const std::vector<int>& clips, const QString& account = QStringLiteral("PAPER"))
    {
        // The counter lives as long as the process, so ids do not repeat between calls or tests.
        // storeNets counts from 100000 to keep its trades apart from these in the same store.
        static int64_t nextId = 1;
        for (const int clip : clips) {
            JournalTrade trade;
            trade.id = nextId++;
            trade.account = account;
            trade.symbol = QStringLiteral("ES");
            trade.direction = 1;
            // Derived from the id, so each trade has its own close time and later trades close
            // later.
            trade.closeMs = 1000 + trade.id;
            JournalFill fill;
            fill.qty = clip;
            trade.entryFills.append(fill);
            TradeStore::instance().storeTrade(trade);
        }
    }

    // Closed ES trips with these net results, each entered by one fill at `entry`.
    static void storeNets(const std::vector<double>& nets, int direction = 1, double entry = 5000,
                          double r = std::numeric_limits<double>::quiet_NaN(), int feeSource = 1)
    {
        // Passing NaN for `r` leaves a trade without an R figure, and a `feeSource` of 0 produces
        // a trade that the edge lines report as having no fee data.
        static int64_t nextId = 100000;
        for (const double net : nets) {
            JournalTrade trade;
            trade.id = nextId++;
            trade.account = QStringLiteral("PAPER");
            trade.symbol = QStringLiteral("ES");
            trade.direction = direction;
            trade.closeMs = 1000 + trade.id;
            trade.netPnl = net;
            trade.rMultiple = r;
            JournalFill fill;
            // Fill quantities are signed: a long trip is entered by +1 and a short one by -1, in
            // step with the trade's direction.
            fill.qty = direction;
            fill.price = entry;
            fill.feeSource = feeSource;
            trade.entryFills.append(fill);
            // Called once the fill and its fee source are in the trade and before the trade is
            // stored, so the stored copy carries the result.
            trade.refreshFeeProvenance();
            TradeStore::instance().storeTrade(trade);
        }
    }
    QString edgeDetail() const { return ticket->edgeDetailLabel()->text(); }
    // The colour is read from the label's palette, so these checks hold only while the ticket
    // colours the line through WindowText and not through a style sheet.
    QColor edgeDetailColour() const { return ticket->edgeDetailLabel()->palette().color(QPalette::WindowText); }

    // On an empty log the index is -1, and value() then returns an empty string where operator[]
    // would be out of range.
    QString lastLog() const { return ticket->logLines().value(ticket->logLines().size() - 1); }

    // Declared before the spy, so at destruction the spy goes first and its ticket after it.
    std::unique_ptr<OrderEntryWindow> ticket;
    std::unique_ptr<QSignalSpy> spy;
    // Filled by the hook in the order the questions came; tests check its size before they index
    // it.
    std::vector<Asked> asked;
    // What the hook returns: true sends the order, false holds it.
    bool answer = true;
};

TEST(OrderEntryGuardsTest, FarPriceAndOutsizedClipNeedBothInputsForAVerdict)
{
    // The distance is measured against the reference and must be strictly more than the limit:
    // 5250 is 250/5000 = 5 % and passes, 5251 is 5.02 % and trips. Dividing by the price instead
    // would give 251/5251 = 4.78 % and miss it. A reference or price that is zero or negative
    // yields no verdict.
    const struct {
        const char* name;
        double price;
        double reference;
        bool far;
    } prices[] = {
        {"at the market", 5000, 5000, false},      {"4 % under", 4800, 5000, false},
        {"exactly 5 % is not far", 5250, 5000, false}, {"just past 5 %", 5251, 5000, true},
        {"a dropped digit", 500, 5000, true},       {"an extra digit", 50000, 5000, true},
        {"no reference", 9000, 0, false},           {"unset price box", 0, 5000, false},
        {"negative price", -5000, 5000, false},
    };
    for (const auto& c : prices)
        EXPECT_EQ(isFatFingerPrice(c.price, c.reference, 5), c.far) << c.name;

    // Unlike the price limit, this one is inclusive: 9/2 = 4.5 passes and 10/2 = 5.0 already
    // trips. A median of 0 stands for no verdict, so it must not be read as a tiny clip that
    // everything exceeds.
    const struct {
        const char* name;
        int quantity;
        double median;
        bool outsized;
    } clips[] = {
        {"no median", 10, 0, false}, {"4.5x is fine", 9, 2, false}, {"5x trips", 10, 2, true},
        {"empty quantity", 0, 2, false},
    };
    for (const auto& c : clips)
        EXPECT_EQ(isOutsizedClip(c.quantity, c.median, 5), c.outsized) << c.name;
}

TEST(OrderEntryGuardsTest, MedianClipNeedsFiveClipsAndAveragesTheMiddlesOfAnEvenCount)
{
    // Fewer than five clips return 0, which the size guard reads as no verdict. Sorted, {2, 2, 3,
    // 2, 50} is 2, 2, 2, 3, 50 with 2 in the middle, so the 50 has no pull; six clips average the
    // third and fourth, (3 + 4) / 2 = 3.5.
    const struct {
        const char* name;
        QList<int> clips;
        double median;
    } cases[] = {
        {"empty journal", {}, 0},
        {"four clips are too thin", {2, 2, 3, 2}, 0},
        {"one outlier does not move it", {2, 2, 3, 2, 50}, 2},
        {"even count averages the middles", {1, 2, 3, 4, 5, 6}, 3.5},
    };
    for (const auto& c : cases) {
        // The ticket's static function and the free one are held to the same table, so a change to
        // the minimum count or the averaging in one has to be made in the other.
        EXPECT_DOUBLE_EQ(OrderEntryWindow::medianClip(c.clips), c.median) << c.name;
        EXPECT_DOUBLE_EQ(medianClipSize(c.clips), c.median) << c.name;
    }
}

TEST_F(OrderEntryWindowTest, ANewTicketOffersABlueBuyWithBracketsAndNoPriceBoxes)
{
    EXPECT_EQ(ticket->windowTitle(), QStringLiteral("Order Entry"));
    EXPECT_EQ(ticket->currentSymbol(), QStringLiteral("ES"));
    EXPECT_TRUE(ticket->buyButton()->isChecked());
    EXPECT_EQ(ticket->placeButton()->text(), QStringLiteral("PLACE BUY ORDER"));
    EXPECT_TRUE(ticket->placeButton()->styleSheet().contains(QLatin1String("background:#3b82f6")));
    EXPECT_TRUE(ticket->bracketFieldsEnabled());
    EXPECT_FALSE(ticket->limitBox()->isEnabled());
    EXPECT_FALSE(ticket->stopBox()->isEnabled());
    EXPECT_EQ(ticket->takeProfitBox()->text(), QStringLiteral("(none)"));
    EXPECT_EQ(ticket->quantityBox()->minimum(), 1);
    EXPECT_EQ(ticket->quantityBox()->maximum(), 9999);
    EXPECT_DOUBLE_EQ(ticket->limitBox()->maximum(), 999999.99);
    EXPECT_EQ(ticket->orderSeq(), 0);
    EXPECT_TRUE(ticket->logLines().isEmpty());
    // The refresh timer is running, but no event loop turns in this test, so nothing has computed
    // the edge yet and its two labels are still hidden.
    EXPECT_TRUE(ticket->edgeRefreshTimer()->isActive());
    // isHidden() reports the label's own hide flag, so it works on a ticket that was never shown;
    // isVisible() would be false for every child of an unshown window and prove nothing.
    EXPECT_TRUE(ticket->edgeHeadlineLabel()->isHidden());
    EXPECT_TRUE(ticket->edgeDetailLabel()->isHidden());
    EXPECT_TRUE(ticket->routeHintLabel()->isHidden());
    // Orders placed here are routed by the shell, so the hint must not say otherwise.
    const QString placeholder = ticket->logView()->placeholderText();
    EXPECT_TRUE(placeholder.contains(QLatin1String("attached route")));
    EXPECT_FALSE(placeholder.contains(QLatin1String("not wired")));

    ticket->sellButton()->setChecked(true);
    EXPECT_EQ(ticket->placeButton()->text(), QStringLiteral("PLACE SELL ORDER"));
    EXPECT_TRUE(ticket->placeButton()->styleSheet().contains(QLatin1String("background:#ef4444")));
    // The side change recomputes the edge at once: a market order before any print.
    EXPECT_FALSE(ticket->edgeHeadlineLabel()->isHidden());
    EXPECT_EQ(ticket->edgeHeadlineLabel()->text(), QStringLiteral("EDGE · ES SHORT · ALL MY CLOSED FILLS"));
    // A market order takes its edge price from the last trade. With none noted the price is 0,
    // there is nothing to follow, and the headline falls back to all closed fills.
    EXPECT_DOUBLE_EQ(ticket->edgePrice(), 0);
    EXPECT_FALSE(ticket->edgeFollowsMarket());
}

TEST_F(OrderEntryWindowTest, OrderTypeEnablesThePricesItUsesAndKeepsTheValues)
{
    const struct {
        const char* name;
        int type;
        bool limit;
        bool stop;
    } cases[] = {
        {"limit", Limit, true, false},
        {"stop", Stop, false, true},
        {"stop limit", StopLimit, true, true},
        {"back to market", Market, false, false},
    };
    // Both prices are entered while both boxes are enabled. The rows then run in sequence on the
    // same ticket, so each one also proves that the switches before it left 5010 and 5005 alone.
    ticket->orderTypeBox()->setCurrentIndex(StopLimit);
    ticket->limitBox()->setValue(5010);
    ticket->stopBox()->setValue(5005);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ticket->orderTypeBox()->setCurrentIndex(c.type);
        EXPECT_EQ(ticket->limitBox()->isEnabled(), c.limit);
        EXPECT_EQ(ticket->stopBox()->isEnabled(), c.stop);
        EXPECT_DOUBLE_EQ(ticket->limitBox()->value(), 5010);
        EXPECT_DOUBLE_EQ(ticket->stopBox()->value(), 5005);
    }
}

TEST_F(OrderEntryWindowTest, PriceBoxesStepByTheSymbolsTick)
{
    // The ZN row shows why decimals and text format are separate: a step of 1/64 is 0.015625 and
    // needs six decimals, while 110.515625 is 110 and 16.5/32 and reads 110'16+. An unknown symbol
    // falls back to two decimals and a step of 0.01.
    const struct {
        const char* symbol;
        int decimals;
        double step;
        double price;
        const char* shown;
    } cases[] = {
        {"NQ", 2, 0.25, 21000.25, "21000.25"},
        {"ZN", 6, 1.0 / 64, 110.515625, "110'16+"},
        {"6E", 5, 0.00005, 1.08525, "1.08525"},
        {"6J", 7, 0.0000005, 0.0066655, "0.0066655"},
        {"NOSUCH", 2, 0.01, 12.34, "12.34"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        // Editing the symbol has to update all four price boxes at once, without a separate commit
        // of the field.
        ticket->symbolBox()->setEditText(QString::fromLatin1(c.symbol));
        for (QDoubleSpinBox* box :
             {ticket->limitBox(), ticket->stopBox(), ticket->takeProfitBox(), ticket->stopLossBox()}) {
            EXPECT_EQ(box->decimals(), c.decimals);
            EXPECT_DOUBLE_EQ(box->singleStep(), c.step);
            // A spin box rounds a value to its decimals as it is set, so this has to follow the
            // symbol change: with two decimals 0.0066655 would be stored as 0.01.
            box->setValue(c.price);
            EXPECT_EQ(box->text().toStdString(), c.shown) << "the ticket shows the instrument's own format";
        }
    }
}

TEST_F(OrderEntryWindowTest, PriceGuardAsksOnlyBeyondFivePercentAndHoldsWhenDeclined)
{
    struct Case {
        const char* name;
        const char* symbol;
        double lastTrade;
        int type;
        double limit;
        double stop;
        bool answer;
        bool asks;
        const char* heldLine; // empty: the order goes out
    };
    // Distances are rounded only for display: 251/5000 is 5.02 %, which trips the guard but prints
    // as 5.0%. Likewise 600/5000 gives 12.0%, and for 6E 0.12/1.08 gives 11.1% while 0.005/1.08 is
    // under half a percent and stays silent. The journal is empty in each row, so the size guard
    // adds no question.
    const Case cases[] = {
        {"exactly 5 % passes silently", "ES", 5000, Limit, 5250, 0, true, false, ""},
        {"past 5 % asks and goes when confirmed", "ES", 5000, Limit, 5251, 0, true, true, ""},
        {"declined is held", "ES", 5000, Limit, 5251, 0, false, true,
         "[HELD] BUY ES — 5251.00 is 5.0% from the market; not sent."},
        {"below the market asks too", "ES", 5000, Limit, 4749, 0, false, true,
         "[HELD] BUY ES — 4749.00 is 5.0% from the market; not sent."},
        {"a far stop asks", "ES", 5000, Stop, 0, 5600, false, true,
         "[HELD] BUY ES — 5600.00 is 12.0% from the market; not sent."},
        {"currency handle far", "6E", 1.08, Limit, 1.2, 0, false, true,
         "[HELD] BUY 6E — 1.20000 is 11.1% from the market; not sent."},
        {"currency handle near", "6E", 1.08, Limit, 1.085, 0, true, false, ""},
        {"no last trade never asks", "ES", 0, Limit, 9000, 0, false, false, ""},
        {"a market order never asks", "ES", 5000, Market, 9000, 9000, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshTicket();
        // Set after freshTicket(), which puts the answer back to true.
        answer = c.answer;
        // The symbol comes before the prices because it sets their decimals; 1.085 typed under two
        // decimals would be rounded before the guard saw it.
        ticket->symbolBox()->setEditText(QString::fromLatin1(c.symbol));
        ticket->noteLastTrade(c.lastTrade);
        // Values typed while the box was enabled stay when the type no longer uses them.
        setOrder(StopLimit, c.limit, c.stop);
        // For the market row this leaves 9000 in both boxes under a type that uses neither, so a
        // guard that read the boxes without looking at the type would ask here.
        ticket->orderTypeBox()->setCurrentIndex(c.type);
        ticket->onPlaceOrder();
        EXPECT_EQ(asked.size(), c.asks ? 1u : 0u);
        EXPECT_EQ(ticket->orderSeq(), 1) << "every attempt with a symbol takes a number";
        // An empty heldLine means the order goes out, so this one flag decides both the expected
        // signal count and whether a held line is looked for.
        const bool held = *c.heldLine != '\0';
        EXPECT_EQ(spy->count(), held ? 0 : 1);
        if (held) {
            EXPECT_EQ(lastLog(), QString::fromUtf8(c.heldLine));
        }
    }
}

TEST_F(OrderEntryWindowTest, PriceDialogNamesSideSymbolPriceDistanceAndLastTrade)
{
    // Declining keeps the order from going out; only the wording of the question matters in this
    // test.
    answer = false;
    ticket->noteLastTrade(5000);
    ticket->sellButton()->setChecked(true);
    setOrder(Limit, 5251);
    ticket->onPlaceOrder();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Price is far from the market"));
    // Prices appear in the instrument's own format, and the distance is 251/5000 = 5.02 %, shown
    // with one decimal.
    EXPECT_EQ(asked[0].text,
              QStringLiteral("SELL ES at 5251.00 is 5.0% away from the last trade (5000.00).\n\nSend it anyway?"));
}

// The far-price question opens and Place returns: the order goes once OK is pressed, with the
// fields as they were; a ticket closed while it asks sends nothing and deletes nothing twice.
TEST_F(OrderEntryWindowTest, TheFarPriceQuestionWaitsWithoutANestedLoop)
{
    // With no hook the real dialog opens. freshTicket() does not install the hook again, so
    // removing it once covers both cases.
    prompt::setConfirmHookForTests({});
    struct Case {
        const char* name;
        bool closeTheTicket;  // else OK is pressed
        int sent;
    };
    const Case cases[] = {{"answered OK", false, 1}, {"the ticket closed meanwhile", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshTicket();
        ticket->show();
        ticket->noteLastTrade(5000);
        setOrder(Limit, 5251);
        // The probe reports whether the call ran an event loop of its own. It must not: inside a
        // nested loop the ticket could be destroyed while onPlaceOrder() was still on the stack.
        EXPECT_FALSE(testing_support::ranItsOwnLoop([this] { ticket->onPlaceOrder(); })) << "the question held the loop";
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(spy->count(), 0) << "nothing goes before the answer";
        // The price is changed while the question is open. The order must still carry 5251, so its
        // values have to be taken when the question is asked and not read from the form again on
        // OK.
        ticket->limitBox()->setValue(5100);
        if (c.closeTheTicket) {
            // QPointer turns null when the dialog is destroyed, which shows that the ticket took
            // its open question with it.
            const QPointer<QDialog> asking(dialog);
            ticket.reset();
            EXPECT_TRUE(asking.isNull()) << "the question goes with its ticket";
            // The spy is an object of its own and keeps its recorded list after the ticket is
            // gone, so it can still show that closing sent nothing.
            EXPECT_EQ(spy ? spy->count() : 0, 0);
            continue;
        }
        // The signal count is checked on the next line with no events processed in between, so the
        // order has to be emitted within accept().
        dialog->accept();
        ASSERT_EQ(spy->count(), c.sent);
        EXPECT_DOUBLE_EQ(spy->at(0)[3].toDouble(), 5251) << "the price the trader was asked about";
    }
    // The last case destroyed the ticket, so one is put back and the fixture ends with a window
    // again.
    ticket = std::make_unique<OrderEntryWindow>();
}

TEST_F(OrderEntryWindowTest, SizeGuardComparesWithTheMedianEntryClip)
{
    struct Case {
        const char* name;
        std::vector<int> clips;
        int quantity;
        const char* question; // empty: no dialog
    };
    // The median of {2, 2, 3, 2, 50} is 2, so 9 is 4.5x and 10 is exactly 5x, where the question
    // starts. For {1, 2, 2, 3, 3, 4} it is (2 + 3) / 2 = 2.5 and 13/2.5 = 5.2x. The median is
    // printed without a decimal when whole. Too few clips ask nothing, even for 100 or 9999.
    const Case cases[] = {
        {"four clips give no verdict", {2, 2, 3, 2}, 100, ""},
        {"4.5x the median passes", {2, 2, 3, 2, 50}, 9, ""},
        {"5x the median asks", {2, 2, 3, 2, 50}, 10,
         "BUY ES for 10 is 5.0x your median entry clip on this symbol (2).\n\nSend it anyway?"},
        {"a half median shows one decimal", {1, 2, 2, 3, 3, 4}, 13,
         "BUY ES for 13 is 5.2x your median entry clip on this symbol (2.5).\n\nSend it anyway?"},
        {"an empty journal never asks", {}, 9999, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshTicket();
        answer = false;
        // Stored after the ticket was built, so the guard has to see trades that arrive during the
        // window's life and not only those present when it opened.
        storeClips(c.clips);
        ticket->quantityBox()->setValue(c.quantity);
        // The ticket still holds its default market order and no last trade was noted, so the
        // price guard stays out and any question comes from the size guard.
        ticket->onPlaceOrder();
        if (*c.question == '\0') {
            EXPECT_TRUE(asked.empty());
            EXPECT_EQ(spy->count(), 1);
        } else {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].title, QStringLiteral("Size is far from your normal clip"));
            EXPECT_EQ(asked[0].text, QString::fromUtf8(c.question));
            EXPECT_EQ(spy->count(), 0);
        }
    }
}

TEST_F(OrderEntryWindowTest, DeclinedSizeIsHeldWithTheRatioAndMedian)
{
    answer = false;
    storeClips({2, 2, 3, 2, 50});
    ticket->quantityBox()->setValue(10);
    ticket->onPlaceOrder();
    // The held line gives the ratio and the median it was judged by, 10/2 = 5.0x, so the log alone
    // explains why the order did not go.
    EXPECT_EQ(lastLog(), QStringLiteral("[HELD] BUY ES — qty 10 is 5.0x the median clip (2); not sent."));
    EXPECT_EQ(spy->count(), 0);
}

TEST_F(OrderEntryWindowTest, EntryClipsLeaveOutDrillAndSyntheticTradesAndSumPartialFills)
{
    // Three clips of 7 that must not show up in the result, although the account name is in lower
    // case.
    storeClips({7, 7, 7}, QStringLiteral("sim")); // the drill account, any case
    JournalTrade theo;
    theo.id = 900;
    theo.symbol = QStringLiteral("es");
    theo.closeMs = 5;
    JournalFill leg;
    leg.qty = 9;
    // The marker sits on an exit fill only, while the entry fill of 9 below is plain. The whole
    // trade has to be left out, so a check of the entry fills alone would let the 9 through.
    leg.source = QStringLiteral("sim_theo");
    theo.exitFills.append(leg);
    JournalFill entry;
    entry.qty = 9;
    theo.entryFills.append(entry);
    TradeStore::instance().storeTrade(theo);

    JournalTrade partials;
    partials.id = -3; // an open trip
    partials.symbol = QStringLiteral("es");
    // Fills that share an order id are one clip, A being 1 + 2 = 3. Fills without an id stand
    // alone, giving 5 and 6. Signs are dropped, so -4 counts as 4 and -6 as 6, and a zero quantity
    // is skipped.
    for (const auto& [orderId, qty] : std::vector<std::pair<const char*, int>>{
             {"A", 1}, {"A", 2}, {"B", -4}, {"", 5}, {"", 0}, {"", -6}}) {
        JournalFill fill;
        fill.orderId = QString::fromLatin1(orderId);
        fill.qty = qty;
        partials.entryFills.append(fill);
    }
    TradeStore::instance().storeTrade(partials);

    // Asked for in upper case while the trades were stored as "es", so the symbol match ignores
    // case. The open trip counts as well as closed ones.
    QList<int> clips = OrderEntryWindow::entryClipSizes(QStringLiteral("ES"));
    // Sorted here so that the comparison does not depend on the order in which the trades are
    // read.
    std::sort(clips.begin(), clips.end());
    EXPECT_EQ(clips, (QList<int>{3, 4, 5, 6}));
}

TEST_F(OrderEntryWindowTest, AConfirmedFirstAttemptIsEmittedOnceThenLogged)
{
    ticket->noteLastTrade(5000);
    setOrder(Limit, 5251);
    ticket->onPlaceOrder();

    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(spy->count(), 1);
    // The signal's arguments run symbol, side, quantity, limit, stop, type, time in force, take
    // profit, stop loss. Other tests use these positions by number, so a reordered signal breaks
    // them too.
    const QList<QVariant> args = spy->at(0);
    EXPECT_EQ(args[0].toString(), QStringLiteral("ES"));
    EXPECT_EQ(args[1].toString(), QStringLiteral("BUY"));
    EXPECT_EQ(args[2].toInt(), 1);
    EXPECT_DOUBLE_EQ(args[3].toDouble(), 5251);
    EXPECT_DOUBLE_EQ(args[4].toDouble(), 0);
    EXPECT_EQ(args[5].toString(), QStringLiteral("LIMIT"));
    EXPECT_EQ(args[6].toString(), QStringLiteral("DAY"));
    EXPECT_DOUBLE_EQ(args[7].toDouble(), 0);
    EXPECT_DOUBLE_EQ(args[8].toDouble(), 0);

    // No route said it sent anything: no FIX line is made up for it.
    const QStringList lines = ticket->logLines();
    // Exactly one line: the confirmed question leaves none of its own. In the JSON below, the
    // unset stop and brackets are left out, not written as 0, and the keys come in alphabetical
    // order as QJsonObject keeps them.
    ASSERT_EQ(lines.size(), 1);
    // Its time in the display zone (New York until the preferences say otherwise), named.
    static const QRegularExpression sent(QStringLiteral(
        R"(^\[(\d\d):\d\d:\d\d\.\d{3} ET\] #1 SENT TO ROUTING: \{"clientTimestampMs":\d{13},"limitPrice":5251,)"
        R"("orderType":"LIMIT","quantity":1,"side":"BUY","symbol":"ES","timeInForce":"DAY"\}$)"));
    const QRegularExpressionMatch match = sent.match(lines[0]);
    ASSERT_TRUE(match.hasMatch()) << lines[0].toStdString();
    const QDateTime after = QDateTime::currentDateTimeUtc();
    // Two hours are accepted because the clock may pass the full hour between logging and this
    // check: a line written at 09:59:59 and checked at 10:00:00 finds both 09 and 10 in the list.
    const QStringList hours{toDisplayTime(after.addSecs(-60)).toString(QStringLiteral("HH")),
                            toDisplayTime(after).toString(QStringLiteral("HH"))};
    EXPECT_TRUE(hours.contains(match.captured(1))) << lines[0].toStdString() << " is not New York's hour";
}

TEST_F(OrderEntryWindowTest, TheMessageTheRouteSentIsLoggedAfterItsOrderAsUtf8)
{
    // As the route's own encoder wrote it: its order id and comp ids, a symbol in UTF-8.
    const QByteArray sent = QByteArrayLiteral("8=FIX.4.4\x01" "35=D\x01" "49=DESK-7\x01" "56=PRIME\x01"
                                              "11=veltrane-000042\x01" "55=") + QStringLiteral("ÉS").toUtf8() + '\x01';
    // This connection runs inside the emission of orderSubmitted, so the route reports back before
    // onPlaceOrder() has returned. The order's own line must nevertheless come first, which means
    // it cannot wait until after the emit.
    QObject::connect(ticket.get(), &OrderEntryWindow::orderSubmitted, ticket.get(), [&] { ticket->noteOrderSent(sent); });
    ticket->onPlaceOrder();

    const QStringList lines = ticket->logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QLatin1String("] #1 SENT TO ROUTING: "))) << "the order's line comes first";
    // The count is of bytes, not characters: É takes two bytes in UTF-8. In the log the 0x01
    // separators are shown as bars and the text is decoded as UTF-8.
    EXPECT_EQ(lines[1], QStringLiteral("    FIX 4.4 (%1 bytes): 8=FIX.4.4|35=D|49=DESK-7|56=PRIME|"
                                       "11=veltrane-000042|55=ÉS|")
                            .arg(sent.size()));

    // A report that comes later is logged when it comes.
    ticket->noteOrderSent(QByteArrayLiteral("8=FIX.4.4\x01" "11=veltrane-000043\x01"));
    // Worked out: "8=FIX.4.4" is 9 bytes, "11=veltrane-000043" is 18, and the two separators make
    // 29.
    EXPECT_EQ(lastLog(), QStringLiteral("    FIX 4.4 (29 bytes): 8=FIX.4.4|11=veltrane-000043|"));
}

TEST_F(OrderEntryWindowTest, AHeldOrderUsesUpItsNumber)
{
    ticket->noteLastTrade(5000);
    answer = false;
    setOrder(Limit, 5251);
    ticket->onPlaceOrder();
    // 5000 equals the last trade, so the second attempt raises no question and goes out even
    // though `answer` is still false.
    setOrder(Limit, 5000);
    ticket->onPlaceOrder();

    EXPECT_EQ(ticket->orderSeq(), 2);
    ASSERT_EQ(spy->count(), 1);
    const QStringList lines = ticket->logLines();
    ASSERT_EQ(lines.size(), 2);
    // The order that went is number 2. Numbers count attempts that passed the basic checks, not
    // orders sent, so a gap in the SENT lines points to a held order.
    EXPECT_TRUE(lines[1].contains(QLatin1String("] #2 SENT TO ROUTING: "))) << lines[1].toStdString();
}

TEST_F(OrderEntryWindowTest, RefusedAttemptsEmitNothingAndTakeNoNumber)
{
    struct Case {
        const char* name;
        const char* symbol;
        int type;
        double limit;
        double stop;
        const char* line;
    };
    // Only the prices a type uses are checked: a stop order with a limit of 5000 is still refused
    // because its stop is 0, and a stop limit order needs both. The blank symbol has a valid
    // price, which shows that spaces alone do not count as a symbol.
    const Case cases[] = {
        {"blank symbol", "   ", Limit, 5000, 0, "[ERR] Symbol is required"},
        {"limit at 0", "ES", Limit, 0, 0, "[ERR] Limit order needs a price above 0 — nothing was sent."},
        {"stop at 0", "ES", Stop, 5000, 0, "[ERR] Stop order needs a price above 0 — nothing was sent."},
        {"stop limit without a stop", "ES", StopLimit, 5000, 0,
         "[ERR] Stop Limit order needs a price above 0 — nothing was sent."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshTicket();
        ticket->symbolBox()->setEditText(QString::fromLatin1(c.symbol));
        setOrder(c.type, c.limit, c.stop);
        ticket->onPlaceOrder();
        // The whole log is compared, so a refusal writes one line and nothing else. It comes
        // before numbering and before the guards, as the sequence of 0 and the empty question list
        // show.
        EXPECT_EQ(ticket->logLines(), QStringList{QString::fromUtf8(c.line)});
        EXPECT_EQ(ticket->orderSeq(), 0);
        EXPECT_EQ(spy->count(), 0);
        EXPECT_TRUE(asked.empty());
    }
}

TEST_F(OrderEntryWindowTest, StopLimitAndBracketsReachSignalSpecAndPreviewAlike)
{
    // Surrounding spaces and lower case are cleaned up by the ticket, so the spec and the signal
    // both carry NQ.
    ticket->symbolBox()->setEditText(QStringLiteral(" nq "));
    ticket->sellButton()->setChecked(true);
    setOrder(StopLimit, 18000, 18010);
    ticket->quantityBox()->setValue(3);
    ticket->timeInForceBox()->setCurrentIndex(1);
    ticket->takeProfitBox()->setValue(17900);
    ticket->stopLossBox()->setValue(18050);
    // The first field of the spec is clientTimestampMs, which differs on each run; cutting at the
    // first comma drops it and leaves the rest comparable as text. It comes first because the keys
    // are sorted alphabetically.
    EXPECT_EQ(QString::fromUtf8(ticket->buildOrderSpec()).section(QLatin1Char(','), 1),
              QStringLiteral(R"("limitPrice":18000,"orderType":"STOP_LIMIT","quantity":3,"side":"SELL",)"
                             R"("stopLoss":18050,"stopPrice":18010,"symbol":"NQ","takeProfit":17900,)"
                             R"("timeInForce":"GTC"})"));
    ticket->onPlaceOrder();
    ASSERT_EQ(spy->count(), 1);
    EXPECT_EQ(spy->at(0)[0].toString(), QStringLiteral("NQ"));
    EXPECT_EQ(spy->at(0)[5].toString(), QStringLiteral("STOP_LIMIT"));
    EXPECT_DOUBLE_EQ(spy->at(0)[7].toDouble(), 17900);
    EXPECT_DOUBLE_EQ(spy->at(0)[8].toDouble(), 18050);
    EXPECT_DOUBLE_EQ(spy->at(0)[3].toDouble(), 18000);
    EXPECT_DOUBLE_EQ(spy->at(0)[4].toDouble(), 18010);
    EXPECT_EQ(spy->at(0)[6].toString(), QStringLiteral("GTC"));

    // A route without brackets zeroes them: neither the signal nor the order spec carries one.
    ticket->setRoute(false, QStringLiteral("no brackets"));
    // The same form is placed a second time. The route change alone emptied the brackets, which
    // the first order carried as 17900 and 18050.
    ticket->onPlaceOrder();
    ASSERT_EQ(spy->count(), 2);
    EXPECT_DOUBLE_EQ(spy->at(1)[7].toDouble(), 0);
    EXPECT_DOUBLE_EQ(spy->at(1)[8].toDouble(), 0);
    const QString spec = QString::fromUtf8(ticket->buildOrderSpec());
    EXPECT_FALSE(spec.contains(QLatin1String("takeProfit")));
    EXPECT_FALSE(spec.contains(QLatin1String("stopLoss")));
}

// The wrapped lines come and go with every refresh; Place Order and CANCEL stay where they were.
TEST_F(OrderEntryWindowTest, ThePlaceButtonKeepsItsPlaceWhateverTheLinesSay)
{
    // The ticket is shown at a fixed, narrow size so that the layout is really computed and long
    // lines have to wrap.
    ticket->resize(420, 640);
    ticket->show();
    const auto place = [this] {
        // A changed label only posts a layout request. Delivering it here brings the geometry up
        // to date without running an event loop; otherwise the old rectangles would be read and
        // the comparison would always succeed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return QList<QRect>{ticket->placeButton()->geometry(), ticket->cancelButton()->geometry()};
    };
    const QList<QRect> before = place();
    ticket->sellButton()->setChecked(true);
    // Without this check, and the same one on the route hint below, the test would pass even if no
    // line had appeared to push the buttons.
    ASSERT_FALSE(ticket->edgeHeadlineLabel()->isHidden());
    EXPECT_EQ(place(), before) << "the edge lines appeared";
    ticket->setRoute(false, QStringLiteral("This route carries no take-profit or stop-loss legs: place them as "
                                           "orders of their own once the entry has filled at the broker."));
    ASSERT_FALSE(ticket->routeHintLabel()->isHidden());
    EXPECT_EQ(place(), before) << "a route hint of several lines appeared";
}

TEST_F(OrderEntryWindowTest, RouteWithoutBracketsZeroesAndLocksThemOnceAndGivesThemBack)
{
    ticket->takeProfitBox()->setValue(5300);
    ticket->stopLossBox()->setValue(4900);
    ticket->setRoute(false, QStringLiteral("x"));
    EXPECT_FALSE(ticket->bracketFieldsEnabled());
    for (QDoubleSpinBox* box : {ticket->takeProfitBox(), ticket->stopLossBox()}) {
        EXPECT_DOUBLE_EQ(box->value(), 0);
        EXPECT_EQ(box->toolTip(), QStringLiteral("x"));
    }
    EXPECT_FALSE(ticket->routeHintLabel()->isHidden());
    EXPECT_EQ(ticket->routeHintLabel()->text(), QStringLiteral("x"));

    // setValue gets past the locked box, so 5300 serves as a marker: if a repeated setRoute with
    // the same arguments were applied again, the value would drop back to 0.
    ticket->takeProfitBox()->setValue(5300);
    ticket->setRoute(false, QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(ticket->takeProfitBox()->value(), 5300) << "the same route again changes nothing";

    ticket->takeProfitBox()->setValue(0);
    ticket->setRoute(true, QString());
    EXPECT_TRUE(ticket->bracketFieldsEnabled());
    // Regaining brackets unlocks the fields but does not bring back the 5300 typed before the
    // first route change.
    EXPECT_DOUBLE_EQ(ticket->takeProfitBox()->value(), 0);
    EXPECT_TRUE(ticket->takeProfitBox()->toolTip().isEmpty());
    EXPECT_TRUE(ticket->routeHintLabel()->isHidden());
}

TEST_F(OrderEntryWindowTest, ALiveAccountLocksThePlaceButtonAndTheHintShowsTheRightReason)
{
    struct Case {
        const char* name;
        bool live;
        const char* liveNote;
        bool brackets;
        const char* routeNote;
        const char* tooltip;
        const char* hint; // empty: hidden
    };
    // The tooltip takes the live note, or a standard sentence when there is none. The hint shows
    // the live note first and the route note otherwise, but never the standard sentence, so
    // without either note it stays hidden.
    const Case cases[] = {
        {"live without a note", true, "", true, "", "A live account is attached — Order Entry does not route live "
                                                    "entries.", ""},
        {"live with a note", true, "Broker is live", true, "", "Broker is live", "Broker is live"},
        {"live, no note, no brackets", true, "", false, "No OCO here",
         "A live account is attached — Order Entry does not route live entries.", "No OCO here"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshTicket();
        ticket->setLiveAccount(c.live, QString::fromUtf8(c.liveNote));
        ticket->setRoute(c.brackets, QString::fromUtf8(c.routeNote));
        EXPECT_FALSE(ticket->placeButton()->isEnabled());
        EXPECT_EQ(ticket->placeButton()->text(), QStringLiteral("LIVE ROUTING UNAVAILABLE"));
        // The side colour comes from a style sheet, so an empty one means that the locked button
        // no longer looks like a buy or a sell.
        EXPECT_TRUE(ticket->placeButton()->styleSheet().isEmpty());
        EXPECT_EQ(ticket->placeButton()->toolTip(), QString::fromUtf8(c.tooltip));
        EXPECT_EQ(ticket->routeHintLabel()->isHidden(), *c.hint == '\0');
        EXPECT_EQ(ticket->routeHintLabel()->text(), QString::fromUtf8(c.hint));
    }
    // Uses the ticket from the last row. Its route still carries no brackets, yet the button
    // unlocks, so the button depends on the live flag and not on bracket support.
    ticket->setLiveAccount(false, QString());
    EXPECT_TRUE(ticket->placeButton()->isEnabled());
    EXPECT_EQ(ticket->placeButton()->text(), QStringLiteral("PLACE BUY ORDER"));
}

// The order carries the same type and time in force in every language: the combos show
// the choice translated, the order reads the item data.
TEST_F(OrderEntryWindowTest, EveryChoiceSendsTheSameOrderWhateverLanguageIsShown)
{
    const struct {
        int type;
        const char* wireType;
        const char* germanType;
    } types[] = {
        {Market, "MARKET", "Markt"},
        {Limit, "LIMIT", "Limit"},
        {Stop, "STOP", "Stop"},
        {StopLimit, "STOP_LIMIT", "Stop-Limit"},
    };
    const struct {
        const char* wire;
        const char* german;
    } tifs[] = {{"DAY", "DAY"}, {"GTC", "GTC"}, {"IOC", "IOC"}, {"FOK", "FOK"}};  // German keeps the codes
    // The language is shared by the process and an ASSERT in the loop returns from the test at
    // once; the guard puts English back on that path as well.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const char* language : {"en", "de"}) {
        setLanguage(QString::fromLatin1(language));
        const bool german = QLatin1String(language) == QLatin1String("de");
        for (const auto& type : types) {
            for (int tif = 0; tif < int(std::size(tifs)); ++tif) {
                SCOPED_TRACE(testing::Message() << language << " " << type.wireType << " " << tifs[tif].wire);
                // Built after setLanguage(), so the combos are filled in the language under test.
                freshTicket();
                // Both prices are above 0, so each of the four types passes the price check, and
                // with no last trade noted no question gets in the way.
                setOrder(type.type, 5001, 4999);
                ticket->timeInForceBox()->setCurrentIndex(tif);
                // The German texts are spelled out in the table, while the English one is read
                // from orderTypeChoices() by row, which also ties that table's order to the
                // combo's.
                const QString shownType = german ? QString::fromUtf8(type.germanType)
                                                 : QString::fromLatin1(orderTypeChoices()[size_t(type.type)].choiceText);
                EXPECT_EQ(ticket->orderTypeBox()->currentText(), shownType);
                EXPECT_EQ(ticket->timeInForceBox()->currentText(),
                          QString::fromLatin1(german ? tifs[tif].german : tifs[tif].wire));

                const QJsonObject spec = QJsonDocument::fromJson(ticket->buildOrderSpec()).object();
                EXPECT_EQ(spec.value(QStringLiteral("orderType")).toString(), QLatin1String(type.wireType));
                EXPECT_EQ(spec.value(QStringLiteral("timeInForce")).toString(), QLatin1String(tifs[tif].wire));

                ticket->onPlaceOrder();
                ASSERT_EQ(spy->count(), 1);
                const QList<QVariant> sent = spy->at(0);
                EXPECT_EQ(sent.at(5).toString(), QLatin1String(type.wireType));
                EXPECT_EQ(sent.at(6).toString(), QLatin1String(tifs[tif].wire));
            }
        }
    }
}

TEST_F(OrderEntryWindowTest, CancelRestoresTheFormAndLogsOnceKeepingLogAndNumbering)
{
    // A default market order goes out first, so there is a log line and a used number for the
    // reset to preserve.
    ticket->onPlaceOrder();
    ticket->noteLastTrade(5000);
    ticket->symbolBox()->setEditText(QStringLiteral("XYZ"));
    ticket->sellButton()->setChecked(true);
    setOrder(StopLimit, 5010, 5005);
    ticket->quantityBox()->setValue(7);
    ticket->takeProfitBox()->setValue(5100);
    ticket->stopLossBox()->setValue(4900);
    ticket->timeInForceBox()->setCurrentIndex(3);

    ticket->onCancel();

    EXPECT_EQ(ticket->currentSymbol(), QStringLiteral("ES"));
    EXPECT_TRUE(ticket->buyButton()->isChecked());
    EXPECT_EQ(ticket->placeButton()->text(), QStringLiteral("PLACE BUY ORDER"));
    EXPECT_EQ(ticket->orderTypeBox()->currentIndex(), Market);
    EXPECT_EQ(ticket->quantityBox()->value(), 1);
    for (QDoubleSpinBox* box : {ticket->limitBox(), ticket->stopBox(), ticket->takeProfitBox(), ticket->stopLossBox()})
        EXPECT_DOUBLE_EQ(box->value(), 0);
    EXPECT_EQ(ticket->timeInForceBox()->currentText(), QStringLiteral("DAY"));
    const QStringList lines = ticket->logLines();
    // Cancel changes many fields, and several of them trigger updates of their own, yet only one
    // reset line may be written.
    EXPECT_EQ(lines.count(QStringLiteral("[reset] form cleared")), 1);
    EXPECT_EQ(lines.size(), 2) << "the earlier order's line stays";
    EXPECT_EQ(ticket->orderSeq(), 1);
    // The last trade is market data and not part of the form. Losing it here would silence the
    // price guard until the next print.
    EXPECT_DOUBLE_EQ(ticket->lastTradePrice(), 5000);
}

TEST_F(OrderEntryWindowTest, TheLogKeepsItsNewestFiftyLines)
{
    // Each call writes one log line, so 51 calls push out exactly the oldest, the one for quantity
    // 1.
    for (int i = 1; i <= 51; ++i)
        ticket->applySizedQuantity(i, QStringLiteral("t"));
    const QStringList lines = ticket->logLines();
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(lines.first(), QStringLiteral("[SIZED] qty -> 2 (t)"));
    EXPECT_EQ(lines.last(), QStringLiteral("[SIZED] qty -> 51 (t)"));
}

TEST_F(OrderEntryWindowTest, LastTradeTakesPositivePricesAndReadsTheRestAsNone)
{
    // A valid price comes before each bad one, so a 0 afterwards proves that the old value was
    // dropped and not just left alone. Infinity is positive and would pass a plain check for
    // values above 0, so it has a row of its own.
    const struct {
        double price;
        double stored;
    } steps[] = {{5000.25, 5000.25},
                 {-3, 0},
                 {4999.75, 4999.75},
                 {0, 0},
                 {4999.75, 4999.75},
                 {std::numeric_limits<double>::infinity(), 0}};
    for (const auto& s : steps) {
        ticket->noteLastTrade(s.price);
        EXPECT_DOUBLE_EQ(ticket->lastTradePrice(), s.stored) << s.price;
    }
}

TEST_F(OrderEntryWindowTest, EdgeLinesQuoteNetPerTradeWinRateAndSourceFromFiveTrades)
{
    // The nets sum to 50 over five trades, so the mean is +$10.00. The flat trade counts in n but
    // not in the win rate: 3 wins out of 4 decided trades is 75%, where 3 of 5 would give 60%.
    storeNets({10, 20, -5, 0, 25});
    // Called directly because the timer cannot fire in a test that runs no event loop.
    ticket->refreshEdgeHint();
    EXPECT_EQ(ticket->edgeHeadlineLabel()->text(), QStringLiteral("EDGE · ES LONG · ALL MY CLOSED FILLS"));
    EXPECT_EQ(edgeDetail(), QStringLiteral("+$10.00 per trade · 75% won · n=5 · paper only"));
    EXPECT_EQ(edgeDetailColour(), uiPalette().positive);
    EXPECT_FALSE(ticket->edgeDetailLabel()->isHidden());

    // All five trades are long. Switching the side recomputes the lines at once, and the long
    // results must not carry over to the short side.
    ticket->sellButton()->setChecked(true);
    EXPECT_EQ(edgeDetail(), QStringLiteral("nothing closed on ES short yet — no edge to show"));
    EXPECT_EQ(edgeDetailColour(), uiPalette().textDim);
}

// The edge lines are put together at run time: their templates are the phrases, translated
// before they are filled, so the ticket reads in the language in force.
TEST_F(OrderEntryWindowTest, EdgeLinesAreInTheLanguageInForce)
{
    storeNets({10, 20, -5, 0, 25});
    // The ticket already exists when the language changes, so the refresh has to look the phrases
    // up again and not reuse text from construction.
    setLanguage(QStringLiteral("de"));
    ticket->refreshEdgeHint();
    const QString headline = ticket->edgeHeadlineLabel()->text();
    const QString quoted = edgeDetail();
    ticket->sellButton()->setChecked(true);
    const QString nothing = edgeDetail();
    // All three texts are copied first and English is restored before the checks, so the shared
    // language is back whatever they find.
    setLanguage(QStringLiteral("en"));
    EXPECT_EQ(headline, QStringLiteral("EDGE · ES LONG · ALLE MEINE GESCHLOSSENEN FILLS"));
    EXPECT_TRUE(quoted.startsWith(QStringLiteral("+$10.00 pro Trade · 75 % gewonnen · n=5"))) << quoted.toStdString();
    EXPECT_EQ(nothing, QStringLiteral("auf ES Short noch nichts geschlossen — kein Edge anzuzeigen"));
}

TEST_F(OrderEntryWindowTest, EdgeLinesRefuseToQuoteUnderFiveTrades)
{
    // The four nets average -$9.00, yet neither that mean nor a win rate is shown, since the line
    // starts quoting at five trades. They are stored as short trades, so the side has to be
    // switched to sell to find them.
    storeNets({-10, -20, -5, -1}, -1);
    ticket->sellButton()->setChecked(true);
    EXPECT_EQ(edgeDetail(), QStringLiteral("not enough trades — n=4; I don't quote an edge under 5"));
    EXPECT_EQ(edgeDetailColour(), QColor(0x70, 0x77, 0x80));
}

TEST_F(OrderEntryWindowTest, EdgeLinesAddTheGrossFeeNoteAndTheRLine)
{
    // Four trades have fee data and one has none, so the note counts 1 trade and the mean over all
    // five is called gross. Each carries -1.5R, which gives the average over 5; trades with a NaN
    // R would be left out, and without any R figure the line does not appear at all.
    storeNets({-4, -4, -4, -4}, 1, 5000, -1.5);
    storeNets({-4}, 1, 5000, -1.5, 0);
    ticket->refreshEdgeHint();
    EXPECT_EQ(edgeDetail(), QStringLiteral("-$4.00 per trade · 0% won · n=5 · paper only\n"
                                           "Commissions: no fee data on 1 trade — those nets are gross"
                                           " — so the edge above is gross, not net\n"
                                           "-1.50R average over the 5 that carried a stop"));
    EXPECT_EQ(edgeDetailColour(), uiPalette().negative);
}

TEST_F(OrderEntryWindowTest, EdgeScopeFollowsTheOrderPriceAndTheMarketNearScoredLevels)
{
    // The levels store is shared by the process and TearDown() empties only the trades, so this
    // test clears the levels at both ends.
    LevelsStore::instance().clearAll();
    LevelObject level;
    level.symbol = QStringLiteral("ES");
    level.price1 = 5000;
    level.created_ms = 1;
    // The store hands out the id, and the touch below has to be recorded under it, so the level
    // goes in first.
    const int64_t id = LevelsStore::instance().upsert(level);
    LevelTouchRow touch;
    touch.tsMs = 5000;
    touch.price = 5000;
    LevelsStore::instance().recordTouch(id, QStringLiteral("ES"), touch);
    // Five winning entries lie a quarter point from the level at 5000, and the one loser lies 20
    // points away at 5020, so the count and mean show which scope was used: n=5 at +$30.00 near
    // the level, n=6 over all fills.
    storeNets({30, 30, 30, 30, 30}, 1, 5000.25);
    storeNets({-50}, 1, 5020);

    setOrder(Limit, 5000.50);
    ticket->refreshEdgeHint();
    EXPECT_EQ(ticket->edgeHeadlineLabel()->text(), QStringLiteral("EDGE · ES LONG · AT MY SCORED LEVELS"));
    EXPECT_TRUE(edgeDetail().startsWith(QStringLiteral("+$30.00 per trade · 100% won · n=5")));
    EXPECT_DOUBLE_EQ(ticket->edgePrice(), 5000.50);
    EXPECT_FALSE(ticket->edgeFollowsMarket()) << "a limit price does not move with prints";

    // A market order has no price of its own and no trade has been noted yet, so there is no place
    // to compare with the level and the scope widens to all six trades.
    setOrder(Market, 0);
    ticket->refreshEdgeHint();
    EXPECT_EQ(ticket->edgeHeadlineLabel()->text(), QStringLiteral("EDGE · ES LONG · ALL MY CLOSED FILLS"));
    EXPECT_TRUE(edgeDetail().contains(QLatin1String("n=6")));
    EXPECT_FALSE(ticket->edgeFollowsMarket());

    // The first print gives the market order a price close to the level. The scope narrows again,
    // and from now on the edge moves with each print.
    ticket->noteLastTrade(5000.25);
    ticket->refreshEdgeHint();
    EXPECT_EQ(ticket->edgeHeadlineLabel()->text(), QStringLiteral("EDGE · ES LONG · AT MY SCORED LEVELS"));
    EXPECT_TRUE(ticket->edgeFollowsMarket());
    EXPECT_DOUBLE_EQ(ticket->edgePrice(), 5000.25);
    LevelsStore::instance().clearAll();
}

TEST_F(OrderEntryWindowTest, AnEmptySymbolHidesTheEdgeLines)
{
    ticket->refreshEdgeHint();
    ASSERT_FALSE(ticket->edgeHeadlineLabel()->isHidden());
    // Two spaces count as no symbol. The headline is emptied as well as hidden, so the old
    // symbol's text cannot reappear when the label is shown again.
    ticket->symbolBox()->setEditText(QStringLiteral("  "));
    ticket->refreshEdgeHint();
    EXPECT_TRUE(ticket->edgeHeadlineLabel()->isHidden());
    EXPECT_TRUE(ticket->edgeDetailLabel()->isHidden());
    EXPECT_TRUE(ticket->edgeHeadlineLabel()->text().isEmpty());
}

TEST_F(OrderEntryWindowTest, SizedQuantitiesAreCappedByTheBoxAndZeroIsNotApplied)
{
    ticket->quantityBox()->setValue(3);
    ticket->applySizedQuantity(12000, QStringLiteral("Sizing"));
    EXPECT_EQ(ticket->quantityBox()->value(), 9999);
    // The log keeps both numbers, the 12000 that was asked for and the 9999 that was applied, so
    // the cut is not silent.
    EXPECT_EQ(lastLog(), QStringLiteral("[SIZED] qty -> 9999 (Sizing sized 12000; box caps at 9999)"));

    ticket->applySizedQuantity(7, QStringLiteral("Position Calc"));
    EXPECT_EQ(ticket->quantityBox()->value(), 7);
    EXPECT_EQ(lastLog(), QStringLiteral("[SIZED] qty -> 7 (Position Calc)"));

    // Zero and negative sizes have to be turned away before they reach the box: its minimum is 1,
    // so setValue(0) would turn "no position" into an order for one contract. The earlier 7 stays.
    for (const int qty : {0, -4}) {
        ticket->applySizedQuantity(qty, QStringLiteral("Position Calc"));
        EXPECT_EQ(ticket->quantityBox()->value(), 7);
        EXPECT_EQ(lastLog(), QStringLiteral("[SIZED] Position Calc sent %1 — not applied").arg(qty));
    }
}

} // namespace
} // namespace veltrane
