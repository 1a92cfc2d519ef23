#include "marketdata/PriceFormat.h"

#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/Symbols.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace veltrane {

namespace {

constexpr int kFallbackDecimals = 2;
constexpr double kWholeTolerance = 1e-9;
constexpr double kThirtySeconds = 32.0;
constexpr double kPlusThreshold = 0.25;
constexpr double kQuarterGrid = 128.0;
constexpr double kGridTolerance = 1e-6;
constexpr char16_t kQuarterMarks[] = {u'\0', u'\u00BC', u'+', u'\u00BE'};
constexpr std::array<double, 9> kPowersOfTen{1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

enum PriceFormatKind : int { Decimal = 0, ThirtySeconds = 1 };

// Built once; only ever read afterwards, so any thread may look up.
const QHash<QString, int>& thirtySecondsTable()
{
    static const QHash<QString, int> table{{QStringLiteral("ZB"), ThirtySeconds},
                                           {QStringLiteral("UB"), ThirtySeconds},
                                           {QStringLiteral("ZN"), ThirtySeconds},
                                           {QStringLiteral("ZF"), ThirtySeconds}};
    return table;
}

bool isKeyForm(const QString& symbol)
{
    if (symbol.isEmpty() || symbol.front().isSpace() || symbol.back().isSpace())
        return false;
    return std::none_of(symbol.cbegin(), symbol.cend(), [](QChar c) { return c.isLower(); });
}

int formatInTable(const QString& key)
{
    const auto& table = thirtySecondsTable();
    if (const auto it = table.constFind(key); it != table.cend())
        return it.value();
    // A dated contract reads like its root: ZNH6 as ZN.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (key.startsWith(it.key()) && isDatedContractSuffix(QStringView(key).mid(it.key().size())))
            return it.value();
    }
    return Decimal;
}

bool onGrid(double value, double step)
{
    const double steps = value / step;
    return std::abs(steps - std::round(steps)) < kGridTolerance;
}

// The price's own decimals, 2 to 8: nothing it carries is dropped.
int ownDecimals(double price)
{
    if (!std::isfinite(price))
        return kFallbackDecimals;
    for (int p = kFallbackDecimals; p < int(kPowersOfTen.size()); ++p) {
        const double scaled = price * kPowersOfTen[size_t(p)];
        if (std::abs(scaled - std::round(scaled)) < kGridTolerance)
            return p;
    }
    return int(kPowersOfTen.size()) - 1;
}

} // namespace

int decimalsForTick(double tick)
{
    if (!(tick > 0))
        return kFallbackDecimals;
    for (int p = 0; p < int(kPowersOfTen.size()); ++p) {
        const double scaled = tick * kPowersOfTen[size_t(p)];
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
    // Hot path: text already in key form needs no trimmed, upper-cased copy.
    if (isKeyForm(symbol))
        return formatInTable(symbol);
    return formatInTable(symbol.trimmed().toUpper());
}

QString formatPrice32nds(double price, double tick)
{
    if (!std::isfinite(price))
        return QString::number(price);
    const bool negative = price < 0;
    double magnitude = std::abs(price);
    double step = 0;
    if (tick > 0 && std::isfinite(tick)) {
        // A market fill at last ± half a tick is shown as booked, not moved onto the grid.
        step = !onGrid(magnitude, tick) && onGrid(magnitude, tick / 2.0) ? tick / 2.0 : tick;
        magnitude = std::round(magnitude / step) * step;
    }
    double whole = std::floor(magnitude);
    int64_t count = 0;
    int quarter = 0;
    if (step > 0 && step * kQuarterGrid < 1.0 + kGridTolerance) {
        // A grid of quarter 32nds: each quarter its own mark, so no two prices read alike.
        const int64_t quarters = std::llround((magnitude - whole) * kQuarterGrid);
        count = quarters / 4;
        quarter = int(quarters % 4);
    } else {
        const double in32nds = (magnitude - whole) * kThirtySeconds;
        count = int64_t(std::floor(in32nds + kWholeTolerance));
        quarter = in32nds - double(count) >= kPlusThreshold ? 2 : 0;
    }
    if (count >= 32) {
        whole += 1;
        count -= 32;
    }
    // Built by hand: asprintf is the slow part of a repaint's price cells.
    QString text;
    text.reserve(24);
    if (negative)
        text += QLatin1Char('-');
    text += QString::number(whole, 'f', 0);
    text += QLatin1Char('\'');
    text += QLatin1Char(char('0' + count / 10));
    text += QLatin1Char(char('0' + count % 10));
    if (quarter > 0)
        text += QChar(kQuarterMarks[quarter]);
    return text;
}

QString formatPriceForSymbol(double price, const QString& symbol)
{
    const double tick = tickSizeForSymbol(symbol);
    if (priceFormatForSymbol(symbol) == ThirtySeconds)
        return formatPrice32nds(price, tick);
    const int decimals = priceDecimals(price, tick);
    // While the contract details are on their way the tick is a stand-in default: a booked
    // price finer than it keeps its decimals.
    if (decimals < ownDecimals(price) && InstrumentCatalogue::instance().awaitingRecord(symbol))
        return QString::number(price, 'f', ownDecimals(price));
    return QString::number(price, 'f', decimals);
}

double snapToTick(double price, double tick)
{
    if (!std::isfinite(price) || !std::isfinite(tick) || !(tick > 0))
        return price;
    const double snapped = std::round(price / tick) * tick;
    // A tick with no whole count of decimals (a third) keeps its grid as it is.
    const int decimals = decimalsForTick(tick);
    const double scale = kPowersOfTen[size_t(std::min(decimals, int(kPowersOfTen.size()) - 1))];
    const double scaledTick = tick * scale;
    if (std::abs(scaledTick - std::round(scaledTick)) > kWholeTolerance * scale)
        return snapped;
    return std::round(snapped * scale) / scale;
}

double cleanPrice(double price)
{
    constexpr double kScale = kPowersOfTen.back();
    // Past this a price has no digits left to clean at 8 decimals.
    constexpr double kLargest = 1e7;
    if (!std::isfinite(price) || std::abs(price) >= kLargest)
        return price;
    return std::round(price * kScale) / kScale;
}

std::optional<double> parsePrice32nds(const QString& text)
{
    const QString trimmed = text.trimmed();
    const qsizetype mark = trimmed.indexOf(QLatin1Char('\''));
    if (mark < 0) {
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    const bool negative = trimmed.startsWith(QLatin1Char('-'));
    const QStringView wholeText = QStringView(trimmed).mid(negative ? 1 : 0, mark - (negative ? 1 : 0));
    QStringView rest = QStringView(trimmed).mid(mark + 1);
    double quarter = 0.0;
    if (!rest.isEmpty()) {
        for (int q = 1; q < 4; ++q) {
            if (rest.back() == QChar(kQuarterMarks[q])) {
                quarter = q * kPlusThreshold;
                rest.chop(1);
                break;
            }
        }
    }
    bool wholeOk = false;
    bool countOk = false;
    const qlonglong whole = wholeText.toLongLong(&wholeOk);
    const int count = rest.toInt(&countOk);
    if (!wholeOk || !countOk || whole < 0 || rest.isEmpty() || rest.size() > 2 || count < 0 || count >= 32)
        return std::nullopt;
    const double magnitude = double(whole) + (count + quarter) / kThirtySeconds;
    return negative ? -magnitude : magnitude;
}

int priceDecimals(double price, double tick)
{
    const int decimals = decimalsForTick(tick);
    if (!(tick > 0) || !std::isfinite(price) || decimals >= int(kPowersOfTen.size()) - 1)
        return decimals;
    // A market fill at last ± half a tick is shown as booked, never rounded onto the grid.
    const double scaled = price * kPowersOfTen[size_t(decimals)];
    if (std::abs(scaled - std::round(scaled)) < 1e-6)
        return decimals;
    const double halves = price / (tick / 2.0);
    if (std::abs(halves - std::round(halves)) < 1e-6)
        return std::max(decimals, decimalsForTick(tick / 2.0));
    return decimals;
}

} // namespace veltrane
