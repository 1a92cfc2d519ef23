/*
 * Fills an order ticket from a comma-separated text and reads the result back through the content
 * line that the shot reports, so parser and report are checked together. A readable text must
 * change the ticket to match, and an unreadable one must return false and leave every reported
 * fact as the ticket opened. A second test covers the search for the ticket in a widget tree.
 */
#include "selftest/OrderTicketShot.h"

#include "SelftestTestApp.h"

#include "CapturedStream.h"
#include "ModeSandboxGuard.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ShotImageCheck.h"
#include "zorevav/OrderEntryWindow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// What the ticket's content line says once it is filled, minus the picture's name.
QString ticketFacts(const OrderEntryWindow& ticket)
{
    CapturedStream out;
    reportOrderTicketContent(ticket, QStringLiteral("/x/order-entry.png"), out.file());
    // The report names the picture by its file name without the folder, so that prefix is cut off
    // and the facts remain. Trimming drops the line end, which lets callers compare whole strings.
    return QString::fromUtf8(out.text()).remove(QStringLiteral("shotcontent: order-entry.png ")).trimmed();
}

TEST(OrderTicketShotTest, ASpecFillsTheTicketAndAnUnreadableOneLeavesItAsItOpened)
{
    const ModeSandboxGuard sandbox;
    testing_support::selftestTestApp();
    const TemporarySettingsSandbox settings;
    const QString opened = QStringLiteral("symbol=ES side=buy type=Market qty=1 limit=none stop=none tif=DAY");
    // The second row shows that letter case does not matter: "cl,buy,2,stop,77.50" becomes CL,
    // buy, Stop. The third fills the ticket with its opening values, so it returns true with
    // unchanged facts. In the refused rows the text is empty, a field has a bad value (HOLD, 0,
    // two, Iceberg) or the order type is absent.
    const struct {
        const char* order;
        bool filled;
        const char* facts; // null: as the ticket opened
    } cases[] = {
        {"NQ,SELL,3,Limit,18640.25", true, "symbol=NQ side=sell type=Limit qty=3 limit=18640.25 stop=none tif=DAY"},
        {"cl,buy,2,stop,77.50", true, "symbol=CL side=buy type=Stop qty=2 limit=none stop=77.50 tif=DAY"},
        {"ES,BUY,1,Market", true, nullptr},
        {"", false, nullptr},
        {"ES,HOLD,1,Market", false, nullptr},
        {"ES,SELL,0,Limit,5300", false, nullptr},
        {"ES,SELL,two,Limit,5300", false, nullptr},
        {"ES,SELL,1,Iceberg,5300", false, nullptr},
        {"ES,SELL,1", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        // Each row gets a new ticket. With a shared one, the fields set by an earlier row would
        // show up where the opening state is expected.
        OrderEntryWindow ticket;
        EXPECT_EQ(fillOrderTicket(ticket, QString::fromLatin1(c.order)), c.filled);
        EXPECT_EQ(ticketFacts(ticket), c.facts ? QString::fromLatin1(c.facts) : opened);
    }
}

TEST(OrderTicketShotTest, TheTicketIsFoundInsideThePanelThatHoldsIt)
{
    testing_support::selftestTestApp();
    QWidget panel;
    EXPECT_EQ(findOrderTicket(&panel), nullptr);
    EXPECT_EQ(findOrderTicket(nullptr), nullptr);
    auto* ticket = new OrderEntryWindow(nullptr, &panel);
    EXPECT_EQ(findOrderTicket(&panel), ticket);
    // The search counts the widget it is given, so a ticket passed in directly is its own result.
    EXPECT_EQ(findOrderTicket(ticket), ticket);
}

} // namespace
} // namespace veltrane
