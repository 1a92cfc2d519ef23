// Text frames of the market stream as its client takes them, one a line: trade prints read
// in place, everything else as a JSON document (depth books, trades, account and auth).

#include "FuzzQt.h"

#include "marketdata/TickCoalescer.h"
#include "marketdata/TradeBus.h"
#include "marketdata/WsStreamClient.h"

#include <QCoreApplication>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace veltrane;
    fuzz::ensureCoreApplication();
    // The rings the prints go into are large and only written: one pair for the whole run,
    // kept like the application object.
    static auto* const coalescer = new TickCoalescer;
    static auto* const bus = new TradeBus(60, 4096);
    {
        WsStreamClient client(coalescer);
        client.setTradeBus(bus);
        WsStreamClient::Timing timing;
        timing.nowMs = [] { return int64_t{1'767'000'000'000}; };
        client.setTiming(timing);
        const QByteArray frames = fuzz::bytesOf(data, size);
        for (const QByteArray& frame : frames.split('\n'))
            client.onTextMessage(QString::fromUtf8(frame));
    }
    QCoreApplication::sendPostedEvents();
    return 0;
}
