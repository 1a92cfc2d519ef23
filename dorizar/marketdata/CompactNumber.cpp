#include "marketdata/CompactNumber.h"

#include <cmath>
#include <cstdint>

namespace veltrane {

QString formatCompactNumber(double value)
{
    if (!std::isfinite(value))
        return {};
    const double whole = std::round(value);
    // Beyond the 64-bit range the fixed text below still gives every digit.
    if (std::abs(value - whole) < 1e-9 && std::abs(whole) < 9.2e18)
        return QString::number(static_cast<int64_t>(whole));
    QString text = QString::number(value, 'f', 6);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative rounds to "-0", which no size reads as.
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

} // namespace veltrane
