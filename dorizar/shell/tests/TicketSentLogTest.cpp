// The order ticket's log of what its route sent: placed from the ticket the shell makes,
// over a real socket to the scripted FIX acceptor on 127.0.0.1.

#include "shell/MainShellWindow.h"

#include "fix/FixSession.h"
#include "shell/ShellOrderState.h"
#include "shell/ShellTradeDockState.h"
#include "zorevav/OrderEntryWindow.h"

#include "FixAcceptor.h"
#include "ShellTestSupport.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace veltrane {
namespace {

// The acceptor plays the broker, so its ids mirror the session's in SetUp: what one side sends as
// PRIME, the other expects as its target.
testing::FixAcceptorOptions deskCompIds()
{
    testing::FixAcceptorOptions options;
    options.senderCompId = "PRIME";
    options.targetCompId = "DESK-7";
    return options;
}

// Brings up a logged-in FIX session between the shell and a local acceptor, then opens the shell's
// own order ticket.
class TicketSentLogTest : public testing_support::ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        shell = std::make_unique<MainShellWindow>(nullptr, nullptr, nullptr, true);
        shell->orderState->inBackgroundProbe = [] { return false; };
        // A counter file in the fresh folder has no earlier numbers, which is why the first order
        // can be expected as veltrane-000001.
        shell->orderState->clOrdNumberFile = dir.filePath(QStringLiteral("clordid_seq.dat"));
        // Listening comes before port() is read below, as the session connects to the port
        // reported there.
        ASSERT_TRUE(acceptor.listen());
        FixSessionConfig config;
        config.port = acceptor.port();
        config.senderCompId = "DESK-7";
        config.targetCompId = "PRIME";
        config.sequenceFile = dir.filePath(QStringLiteral("broker_seq.dat"));
        config.heartBtIntSecs = 30;
        shell->setupFixSession(config, true);
        // Orders need a completed logon, so the ticket is opened once the session is online, or
        // the case stops after five seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shell->fixOnline; }, 5000)) << "never held: shell->fixOnline";
        shell->createOrderEntryDock();
        ASSERT_TRUE(shell->tradeDockState->orderEntryWindow);
        ticket = shell->tradeDockState->orderEntryWindow;
    }

    void TearDown() override
    {
        // Ends the session while the acceptor and the folder with its sequence files still exist.
        shell.reset();
        ShellFixture::TearDown();
    }

    void place(const QString& symbol)
    {
        // Typed as free text and not picked from the list, so a case can enter any symbol, even
        // one with a control character.
        ticket->symbolBox()->setEditText(symbol);
        ticket->orderTypeBox()->setCurrentIndex(1);
        ticket->limitBox()->setValue(5000);
        ticket->quantityBox()->setValue(2);
        ticket->onPlaceOrder();
    }

    QTemporaryDir dir;
    testing::FixAcceptor acceptor{deskCompIds()};
    std::unique_ptr<MainShellWindow> shell;
    // The shell's window owns the ticket; QPointer turns null when the ticket is deleted.
    QPointer<OrderEntryWindow> ticket;
};

TEST_F(TicketSentLogTest, TheTicketLogsTheNewOrderSingleItsRouteSent)
{
    place(QStringLiteral("ES"));
    // D is the FIX message type New Order Single, and tag 11 read below is its ClOrdID.
    ASSERT_TRUE(acceptor.waitFor("D"));
    const testing::Inbound order = *acceptor.last("D");
    EXPECT_EQ(order.value(11), QByteArray("veltrane-000001")) << "the stored counter's first number";

    const QStringList lines = ticket->logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QLatin1String("] #1 SENT TO ROUTING: ")));
    // A copy, since replace() edits in place and order.raw is still needed. One separator byte
    // becomes one bar, so the logged length holds for both forms.
    QByteArray shown = order.raw;
    shown.replace('\x01', '|');
    EXPECT_EQ(lines[1], QStringLiteral("    FIX 4.4 (%1 bytes): %2").arg(order.raw.size()).arg(QString::fromUtf8(shown)))
        << "the frame the broker received, byte for byte";
    EXPECT_TRUE(lines[1].contains(QLatin1String("|49=DESK-7|56=PRIME|")));
}

TEST_F(TicketSentLogTest, AnOrderTheRouteRefusesLogsNoFixMessage)
{
    // Byte 0x01 ends a field in FIX, so this symbol cannot be carried inside one. The ticket still
    // writes its own line, but no frame line follows.
    place(QStringLiteral("E\x01S"));
    EXPECT_EQ(acceptor.count("D"), 0);
    const QStringList lines = ticket->logLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QLatin1String("] #1 SENT TO ROUTING: ")));
}

} // namespace
} // namespace veltrane
