/*
 * Runs the order-size and position caps on a real shell window and checks both the answer and the
 * exact warning toasts. A table row gets its own shell, then its caps, its paper position and,
 * where it has them, resting paper orders and broker rows, before the order is put to
 * refuseIfOverRiskCaps. The toast recorder appends to one shared list, so a row empties it before
 * that call. The last test goes in through placeMarketOrder, to show which orders by command meet
 * the caps at all.
 */
#include "shell/MainShellWindow.h"
#include "shell/ShellOrderHelpers.h"

#include "paper/PaperZorevavEngine.h"
#include "shell/OrderRegistry.h"
#include "ui/ToastManager.h"

#include "ShellTestSupport.h"

#include <QSettings>

#include <vector>

namespace veltrane {
namespace {

class RiskCapsTest : public testing_support::SkippedStartupShellFixture {
protected:
    void SetUp() override
    {
        SkippedStartupShellFixture::SetUp();
        // Only warnings are kept, so a message of another level raised on the way does not upset
        // the comparison with the whole list.
        ToastManager::instance().setRecorder([this](int level, const QString& text) {
            if (level == ToastManager::Warning)
                toasts.append(text);
        });
    }

    void TearDown() override
    {
        // The recorder captures this fixture while the toast manager is a singleton that outlives
        // it, so it is taken out before the base class tears the shell down.
        ToastManager::instance().setRecorder({});
        SkippedStartupShellFixture::TearDown();
    }

    // One case of a table: a new shell over an empty settings store and empty paper books.
    void freshShell()
    {
        // The old window goes first: the stores are emptied with no shell alive over them, and the
        // new one is built on what is left.
        shell.reset();
        testing_support::forgetSavedPaperBooks();
        testing_support::forgetStoredBrokerOrders();
        testing_support::TestSettings().clear();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        // Set again after the new window is built, since a shell takes the toast host in its
        // construction.
        ToastManager::instance().setRecorder([this](int level, const QString& text) {
            if (level == ToastManager::Warning)
                toasts.append(text);
        });
    }

    // A paper position made the way a trader makes one: a market order filled by the next print.
    void holdPaper(const char* symbol, int qty)
    {
        testing_support::holdPaperPosition(*shell->ensurePaperEngine(), QString::fromLatin1(symbol), qty, 5000.0);
        ASSERT_EQ(shell->netPositionQty(QString::fromLatin1(symbol)), qty);
    }

    QStringList toasts;
};

TEST_F(RiskCapsTest, OrderAndPositionCapsRefuseWithTheirToasts)
{
    struct Case {
        const char* name;
        int maxOrder;
        int maxPosition;
        int held;  // signed ES position before the order
        bool buy;
        int qty;
        const char* toast;  // null: passes
    };
    // The position cap compares the size the order would lead to, on either side: 2 held less 5
    // sold is short 3, which a cap of 3 lets through, and less 6 is short 4, which it refuses. In
    // the last row both caps are broken (5 is over 4, and 2 + 5 is over 3), yet one toast is
    // expected, the order cap's.
    const std::vector<Case> cases = {
        {"order at the cap passes", 5, 0, 0, true, 5, nullptr},
        {"order above the cap", 5, 0, 0, true, 6,
         "RISK CAP — Order of 6 refused — max order size is 5 (Settings → Risk)."},
        {"no caps", 0, 0, 0, true, 1000, nullptr},
        {"a negative cap is no cap", -1, -1, 0, false, 1000, nullptr},
        {"quantity 0 is never refused", 5, 3, 0, true, 0, nullptr},
        {"buy that adds past the position cap", 0, 3, 2, true, 2,
         "RISK CAP — Position would reach 4 ES — max position is 3 (Settings → Risk)."},
        {"sell through to short 3 passes", 0, 3, 2, false, 5, nullptr},
        {"sell through to short 4", 0, 3, 2, false, 6,
         "RISK CAP — Position would reach 4 ES — max position is 3 (Settings → Risk)."},
        {"a reducing sell passes", 0, 3, 2, false, 1, nullptr},
        {"a reducing order passes even above the cap", 0, 1, -3, true, 2, nullptr},
        {"order cap is asked before the position cap", 4, 3, 2, true, 5,
         "RISK CAP — Order of 5 refused — max order size is 4 (Settings → Risk)."},
    };
    for (const Case& c : cases) {
        freshShell();
        toasts.clear();
        testing_support::storeSetting(QStringLiteral("risk/max_order_qty"), c.maxOrder);
        testing_support::storeSetting(QStringLiteral("risk/max_position_qty"), c.maxPosition);
        if (c.held != 0)
            holdPaper("ES", c.held);

        const bool refused = shell->refuseIfOverRiskCaps(QStringLiteral("ES"), c.buy, c.qty);
        EXPECT_EQ(refused, c.toast != nullptr) << c.name;
        // The whole list is compared: a passing order must raise no warning, and a refused one
        // exactly its own.
        EXPECT_EQ(toasts, c.toast ? QStringList{QString::fromUtf8(c.toast)} : QStringList{}) << c.name;
    }
}

TEST_F(RiskCapsTest, PositionCapCountsTheInstrumentAndItsWorkingEntries)
{
    struct Resting {
        const char* symbol;
        bool buy;
        int qty;
        double price;
        uint8_t status = OrdersModel::Working;  // broker rows only
    };
    struct Case {
        const char* name;
        const char* heldSymbol;
        int held;
        std::vector<Resting> paper;   // resting paper limits
        std::vector<Resting> broker;  // working broker rows
        const char* orderSymbol;
        bool buy;
        int qty;
        const char* toast;  // null: passes
    };
    // The cap is 3 throughout. Resting entries count as if filled: 2 held, 1 resting and 1 ordered
    // make 4. The filled broker row must not count, as 1 + 1 passes where 1 + 2 + 1 would not. The
    // last two rows order 3 from flat in ES; were the 2 held elsewhere added, they would reach 5.
    // The toast names the symbol of the order, not of the position.
    const std::vector<Case> cases = {
        {"a resting buy fills past the cap", "ES", 2, {{"ES", true, 1, 4990.0}}, {}, "ES", true, 1,
         "RISK CAP — Position would reach 4 ES — max position is 3 (Settings → Risk)."},
        {"a resting buy of the contract counts for the root", "ES", 2, {{"ESZ5", true, 1, 4990.0}}, {}, "ES", true, 1,
         "RISK CAP — Position would reach 4 ES — max position is 3 (Settings → Risk)."},
        {"a working broker buy counts", "ES", 1, {}, {{"ES", true, 2, 4990.0}}, "ES", true, 1,
         "RISK CAP — Position would reach 4 ES — max position is 3 (Settings → Risk)."},
        {"a working broker buy with a cancel in flight counts", "ES", 1, {},
         {{"ES", true, 2, 4990.0, OrdersModel::PendingCancel}}, "ES", true, 1,
         "RISK CAP — Position would reach 4 ES — max position is 3 (Settings → Risk)."},
        {"a working broker buy with a modify in flight counts", "ES", 1, {},
         {{"ES", true, 2, 4990.0, OrdersModel::PendingModify}}, "ES", true, 1,
         "RISK CAP — Position would reach 4 ES — max position is 3 (Settings → Risk)."},
        {"a broker buy that filled is the position, not a working entry", "ES", 1, {},
         {{"ES", true, 2, 4990.0, OrdersModel::Filled}}, "ES", true, 1, nullptr},
        {"the contract's position is the root's", "ESZ5", 2, {}, {}, "ES", true, 2,
         "RISK CAP — Position would reach 4 ES — max position is 3 (Settings → Risk)."},
        {"two contracts of one root are one instrument", "ESH6", -2, {}, {}, "ESZ5", false, 2,
         "RISK CAP — Position would reach 4 ESZ5 — max position is 3 (Settings → Risk)."},
        {"a resting sell is an exit and does not count for a buy", "ES", 2, {{"ES", false, 2, 5010.0}}, {}, "ES", true, 1,
         nullptr},
        {"a micro is another instrument", "MES", 2, {}, {}, "ES", true, 3, nullptr},
        {"a bare prefix is another instrument", "ESTC", 2, {}, {}, "ES", true, 3, nullptr},
    };
    for (const Case& c : cases) {
        freshShell();
        testing_support::storeSetting(QStringLiteral("risk/max_position_qty"), 3);
        PaperZorevavEngine* book = shell->ensurePaperEngine();
        testing_support::holdPaperPosition(*book, QString::fromLatin1(c.heldSymbol), c.held, 5000.0);
        // Buys at 4990 and sells at 5010 lie away from the 5000 of the position, so they rest
        // instead of filling. An id of 0 fails the row, as nothing would be resting to count.
        for (const Resting& r : c.paper)
            ASSERT_NE(book->placeOrder(QString::fromLatin1(r.symbol), r.buy, r.qty, r.price, false, 0, 0, 0.25, 0), 0u)
                << c.name;
        int rowNumber = 0;
        for (const Resting& r : c.broker) {
            OrderRow row;
            row.orderId = QStringLiteral("B-%1").arg(++rowNumber);
            row.symbol = QString::fromLatin1(r.symbol);
            row.side = r.buy ? 0 : 1;
            row.quantity = r.qty;
            row.limitPrice = r.price;
            row.status = r.status;
            // The row goes straight into the registry, so the cap sees a broker order with no
            // session running.
            orderRegistry(shell.get()).append(row);
        }
        toasts.clear();

        const bool refused = shell->refuseIfOverRiskCaps(QString::fromLatin1(c.orderSymbol), c.buy, c.qty);
        EXPECT_EQ(refused, c.toast != nullptr) << c.name;
        EXPECT_EQ(toasts, c.toast ? QStringList{QString::fromUtf8(c.toast)} : QStringList{}) << c.name;
    }
}

TEST_F(RiskCapsTest, MarketOrderByCommandAsksTheCapsButAnExitDoesNot)
{
    testing_support::TestSettings().setValue(QStringLiteral("risk/max_order_qty"), 5);

    EXPECT_FALSE(shell->placeMarketOrder(QStringLiteral("BUY"), 6, QStringLiteral("ES"), false));
    EXPECT_EQ(toasts.size(), 1);
    // The same 6 lots that were just refused under the cap of 5 pass once the last argument marks
    // an exit, and the toast count stays at 1. Here true means placed, while refuseIfOverRiskCaps
    // answers true for refused.
    EXPECT_TRUE(shell->placeMarketOrder(QStringLiteral("SELL"), 6, QStringLiteral("ES"), true));
    EXPECT_EQ(toasts.size(), 1);
}

} // namespace
} // namespace veltrane
