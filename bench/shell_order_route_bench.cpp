// A ticket order on the live route, from the ticket's orderSubmitted to the session's
// socket write: both receivers, the guards, the ClOrdID counter, the engine's encode, the
// PENDING NEW row and its landing in the order registry's file (the frame waits for it, the
// GUI thread does not), the session's MsgSeqNum and write. The registry's file is in the
// data folder whatever the stores' label says. The session has no socket seam, so its peer
// is a loopback server that answers the Logon and swallows the rest.
#include "fix/FixSession.h"
#include "fix/FixWire.h"
#include "shell/OrderRegistry.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellOrderState.h"
#include "zorevav/OrderEntryWindow.h"

#include "BenchFixPeer.h"
#include "BenchQtApp.h"
#include "BenchShell.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using veltrane::FixSession;

void BM_ShellTicketToSocketWrite(benchmark::State& state)
{
    veltrane::bench::ensureCoreApp();
    std::unique_ptr<veltrane::MainShellWindow> shell = veltrane::bench::makeBenchShell();
    const bool inMemory = state.range(0) != 0;
    state.SetLabel(veltrane::bench::storeLabel(inMemory));
    const auto folder = veltrane::bench::storeFolder(inMemory);
    veltrane::bench::LogonPeer peer;
    shell->orderState->clOrdNumberFile = folder->filePath(QStringLiteral("clordid_seq.dat"));
    shell->setupFixSession(peer.sessionConfig(*folder), true);
    if (!veltrane::bench::waitUntil([&] { return shell->fixOnline; })) {
        state.SkipWithError("the session did not come online");
        return;
    }

    // The ticket wired as the order-entry dock wires it: paper first, then the broker.
    veltrane::OrderEntryWindow ticket;
    veltrane::MainShellWindow* window = shell.get();
    QObject::connect(&ticket, &veltrane::OrderEntryWindow::orderSubmitted, window,
                     [window](const QString& symbol, const QString& side, int qty, double limitPrice, double stopPrice,
                              const QString& orderType, const QString&, double tpPrice, double slPrice) {
                         window->routeTicketToPaper(symbol, side, qty, limitPrice, stopPrice, orderType, tpPrice,
                                                    slPrice);
                     });
    QObject::connect(&ticket, &veltrane::OrderEntryWindow::orderSubmitted, window,
                     [window](const QString& symbol, const QString& side, int qty, double limitPrice, double stopPrice,
                              const QString& orderType, const QString& tif, double tpPrice, double slPrice) {
                         window->routeTicketToBroker(symbol, side, qty, limitPrice, stopPrice, orderType, tif, tpPrice,
                                                     slPrice);
                     });
    const QString symbol = QStringLiteral("ESZ6");
    const QString side = QStringLiteral("BUY");
    const QString type = QStringLiteral("LIMIT");
    const QString tif = QStringLiteral("DAY");
    const int rowsBefore = orderRegistry(shell.get()).count();
    int64_t sent = 0;
    // The target is a median per order: the disk syncs (the registry's file and the
    // session's sequence store on every order, the ClOrdID counter once a block) land in
    // the tail, not the middle.
    std::vector<double> orderMicros;
    orderMicros.reserve(1 << 16);
    for (auto _ : state) {
        const QByteArray before = shell->fixSession->lastOrderFrame();
        const auto start = std::chrono::steady_clock::now();
        emit ticket.orderSubmitted(symbol, side, 2, 5000.0, 0.0, type, tif, 0.0, 0.0);
        if (!veltrane::bench::waitUntil([&] { return shell->fixSession->lastOrderFrame() != before; })) {
            state.SkipWithError("an order was not sent");
            return;
        }
        orderMicros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        ++sent;
    }
    if (orderRegistry(shell.get()).count() - rowsBefore != sent)
        state.SkipWithError("an order was not sent");
    state.SetItemsProcessed(sent);
    if (!orderMicros.empty()) {
        std::nth_element(orderMicros.begin(), orderMicros.begin() + orderMicros.size() / 2, orderMicros.end());
        state.counters["order_median_us"] = orderMicros[orderMicros.size() / 2];
    }
}
BENCHMARK(BM_ShellTicketToSocketWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
