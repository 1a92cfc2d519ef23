#include "marketdata/PriceFormat.h"

#include "marketdata/Symbols.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kMaxDecimals = 8;
constexpr int kFallbackDecimals = 2;
constexpr double kWholeTolerance = 1e-9;
constexpr double kThirtySeconds = 32.0;
constexpr double kPlusThreshold = 0.25;

} // namespace

int decimalsForTick(double tick)
{
    if (!(tick > 0) || !std::isfinite(tick))
        return kFallbackDecimals;
    double scaled = tick;
    for (int p = 0; p <= kMaxDecimals; ++p, scaled *= 10.0) {
        if (std::abs(scaled - std::round(scaled)) < kWholeTolerance) {
            // Cent-sized ticks still show cents.
            if (tick >= 0.01 && tick < 1.0)
                return std::max(p, kFallbackDecimals);
            return p;
        }
    }
    return kFallbackDecimals;
}

int priceFormatForSymbol(const QString& symbol)
{
    const QString root = stripFuturesMonthCode(symbol);
    return root == QLatin1String("ZB") || root == QLatin1String("ZN") ? 1 : 0;
}

QString formatPrice32nds(double price, double tick)
{
    if (!std::isfinite(price))
        return QString::number(price);
    const double rounded = tick > 0 && std::isfinite(tick) ? std::round(price / tick) * tick : price;
    const double magnitude = std::abs(rounded);
    double whole = std::floor(magnitude);
    const double in32nds = (magnitude - whole) * kThirtySeconds;
    double count = std::floor(in32nds + kWholeTolerance);
    const bool plus = in32nds - count >= kPlusThreshold - kWholeTolerance;
    if (count >= kThirtySeconds) {
        whole += 1;
        count -= kThirtySeconds;
    }
    const bool negative = rounded < 0 && (whole > 0 || count > 0 || plus);
    return QString::asprintf("%s%.0f'%02d%s", negative ? "-" : "", whole, int(count), plus ? "+" : "");
}

QString formatPriceForSymbol(double price, const QString& symbol)
{
    const double tick = tickSizeForSymbol(symbol);
    if (priceFormatForSymbol(symbol) == 1)
        return formatPrice32nds(price, tick);
    return QString::number(price, 'f', decimalsForTick(tick));
}

} // namespace veltrane
