#pragma once

// The trade bus's promises, checked without a window: nothing lost or reordered in normal
// flow, an overflowing ring counts what it refused and delivers what it took, and a
// synthetic print arrives at once. Check lines and the summary go to `out`.

#include <QStringView>

#include <cstdint>
#include <cstdio>
#include <functional>

namespace veltrane {

class TradeBus;

// The number of failed checks.
int tradeBusSelfTest(std::FILE* out = stderr);
// The same checks with the producer's prints handed over by `publish` (TradeBus::publish's
// signature, the bus first): one that loses, alters or miscounts a print fails the
// checks that see it.
using TradePublish =
    std::function<bool(TradeBus& bus, QStringView symbol, double price, double size, bool isBuy, int64_t timeUs)>;
int tradeBusSelfTest(const TradePublish& publish, std::FILE* out = stderr);

} // namespace veltrane
