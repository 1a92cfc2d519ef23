/*
 * Works out the tape thresholds for a symbol. The symbol is cut down to its futures root, the
 * root's built-in values are taken if there are any, and readable stored settings then replace
 * single fields. The same pass decides whether the lane is active, so a root without built-in
 * values stays silent until a positive minimum is stored for it.
 */
#include "voice/TapeThresholds.h"
#include "services/SettingsBehind.h"

#include "voice/SquawkEngine.h"

#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

// An unreadable or non-finite stored number leaves the field as it was.
bool readTapeSetting(const SettingsBatch& settings, const QString& key, double* value)
{
    if (!settings.contains(key))
        return false;
    bool ok = false;
    const double read = settings.value(key).toDouble(&ok);
    if (!ok || !std::isfinite(read))
        return false;
    *value = read;
    return true;
}

// 2.9 becomes 2 and -2.9 becomes -2. The clamp comes before the cast because an out-of-range
// conversion is undefined.
int32_t truncatedTapeCount(double value)
{
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp(std::trunc(value), kLow, kHigh));
}

void overrideTapeCount(const SettingsBatch& settings, const QString& key, int32_t* field)
{
    double value = 0;
    if (readTapeSetting(settings, key, &value))
        *field = truncatedTapeCount(value);
}

} // namespace

QString futuresRootOf(const QString& symbol)
{
    // In "MNQZ6" the N and Q are month letters too, but only Z is followed by digits that run to
    // the end, so the root is "MNQ".
    static const QRegularExpression contract(QStringLiteral("^([A-Z0-9]{1,4}?)[FGHJKMNQUVXZ][0-9]{1,2}$"));
    const QString text = symbol.trimmed().toUpper();
    const QRegularExpressionMatch match = contract.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

// The match is exact, so "MNQ" gets none of the values of "NQ".
bool tapeLaneDefaults(const QString& root, TapeThresholds* out)
{
    TapeThresholds measured;
    if (root == QLatin1String("NQ")) {
        measured.block_min = 40;
        measured.block_max_prices = 2;
        measured.sweep_min = 50;
        measured.sweep_min_prices = 10;
        measured.absorb_min = 30;
    } else if (root == QLatin1String("ES")) {
        measured.block_min = 150;
        measured.block_max_prices = 2;
        measured.sweep_min = 100;
        measured.sweep_min_prices = 4;
        measured.absorb_min = 500;
    } else {
        return false;
    }
    measured.tick = 0.25;
    if (out)
        *out = measured;
    return true;
}

QString tapeSettingsKey(const QString& root, const QString& field)
{
    // Both places are filled in one pass, so a percent sign in the root is not taken for a
    // placeholder. "NQ" and "block_min" give "squawk/tape/NQ/block_min".
    return QString::fromLatin1(kTapeSettingsKeyTemplate).arg(root, field);
}

TapeThresholds nqTapeThresholds()
{
    TapeThresholds nq;
    tapeLaneDefaults(QStringLiteral("NQ"), &nq);
    return nq;
}

TapeThresholds tapeLaneThresholds(const QString& symbol, bool* active)
{
    const QString root = futuresRootOf(symbol);
    TapeThresholds t;
    const bool measured = tapeLaneDefaults(root, &t);
    if (!measured) {
        t.block_min = 0;
        t.sweep_min = 0;
        t.absorb_min = 0;
        t.tick = futuresTickSize(root);
    }
    const SettingsBatch settings;
    const auto key = [&root](const char* field) { return tapeSettingsKey(root, QLatin1String(field)); };
    // The absorption window, hold and cooldown have no key here and keep the struct's values.
    readTapeSetting(settings, key("block_min"), &t.block_min);
    overrideTapeCount(settings, key("block_max_prices"), &t.block_max_prices);
    readTapeSetting(settings, key("sweep_min"), &t.sweep_min);
    overrideTapeCount(settings, key("sweep_min_prices"), &t.sweep_min_prices);
    readTapeSetting(settings, key("absorb_min"), &t.absorb_min);
    overrideTapeCount(settings, key("absorb_through_ticks"), &t.absorb_through_ticks);
    readTapeSetting(settings, key("tick"), &t.tick);

    // A stored minimum switches an unmeasured root on by default; a stored "enabled" overrides
    // that either way.
    const bool minimumStored = settings.contains(key("block_min")) || settings.contains(key("sweep_min"))
                               || settings.contains(key("absorb_min"));
    const bool enabled = settings.value(key("enabled"), measured || minimumStored).toBool();
    // Being enabled is not enough: with no positive minimum nothing could be detected, and prices
    // are divided by the tick.
    if (active)
        *active = enabled && (t.block_min > 0 || t.sweep_min > 0 || t.absorb_min > 0) && t.tick > 0;
    return t;
}

} // namespace veltrane
