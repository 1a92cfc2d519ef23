// Stored settings, per-symbol imbalance thresholds, the theme and the cluster test.
#include "profiles/FootprintV2Window.h"

#include "services/SettingsBehind.h"


#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

const QString kNumbersOnlyKey = QStringLiteral("footprint/numbersOnly");
const QString kCellViewKey = QStringLiteral("footprint/cell_view");
const QString kImbalanceRatioKey = QStringLiteral("footprint/imb_ratio/%1");
const QString kImbalanceMinVolumeKey = QStringLiteral("footprint/imb_min_vol/%1");

constexpr double kDefaultImbalanceRatio = 3;
constexpr double kDefaultImbalanceMinVolume = 50;

// NaN and infinities fall back too: the menu rounds the value to an int.
double boundedRatio(double ratio)
{
    // A ratio below 1 returns the default of 3 and is not raised to 1, whereas one that is too
    // high is cut to the maximum.
    if (!std::isfinite(ratio) || ratio < 1)
        return kDefaultImbalanceRatio;
    return std::min(ratio, double(FootprintV2Window::kMaxImbalanceRatio));
}

double boundedMinVolume(double minVolume)
{
    // Zero is a valid minimum and is kept; only negative or non-finite values return 50.
    if (!std::isfinite(minVolume) || minVolume < 0)
        return kDefaultImbalanceMinVolume;
    return std::min(minVolume, double(FootprintV2Window::kMaxImbalanceMinVolume));
}

int knownCellView(int view)
{
    return view == 1 || view == 2 ? view : 0;
}

} // namespace

QString FootprintV2Window::imbalanceRatioKey(const QString& symbol)
{
    // Upper-casing makes differently cased spellings of one symbol share a stored value.
    return kImbalanceRatioKey.arg(symbol.toUpper());
}

QString FootprintV2Window::imbalanceMinVolumeKey(const QString& symbol)
{
    return kImbalanceMinVolumeKey.arg(symbol.toUpper());
}

void FootprintV2Window::loadStoredSettings()
{
    // Written by the settings writer: read as last set.
    numbersOnly_ = settingValue(kNumbersOnlyKey, false).toBool();
    cellView_ = knownCellView(settingValue(kCellViewKey, 0).toInt());
}

// Reads the keys of the current symbol_, so it has to run after symbol_ is set. Stored values pass
// through the same bounds as new ones.
void FootprintV2Window::loadImbalanceSettings()
{
    imbalanceRatio_ = boundedRatio(settingValue(imbalanceRatioKey(symbol_), kDefaultImbalanceRatio).toDouble());
    imbalanceMinVolume_ =
        boundedMinVolume(settingValue(imbalanceMinVolumeKey(symbol_), kDefaultImbalanceMinVolume).toDouble());
}

void FootprintV2Window::setNumbersOnly(bool on)
{
    if (on == numbersOnly_)
        return;
    numbersOnly_ = on;
    writeSettingBehind(kNumbersOnlyKey, on);
    update();
}

void FootprintV2Window::setCellView(int view)
{
    // An unknown view is refused, not mapped to 0: asking for 7 leaves the current view as it is.
    if (view == cellView_ || knownCellView(view) != view)
        return;
    cellView_ = view;
    writeSettingBehind(kCellViewKey, view);
    // Unlike setNumbersOnly, this marks the feed dirty in addition to asking for a repaint.
    feed_.dirty = true;
    update();
}

void FootprintV2Window::setImbalanceSettings(double ratio, double minVolume)
{
    // Bounding comes before the comparison, so a request that ends up at the current values writes
    // nothing, and NaN never reaches the settings.
    ratio = boundedRatio(ratio);
    minVolume = boundedMinVolume(minVolume);
    if (ratio == imbalanceRatio_ && minVolume == imbalanceMinVolume_)
        return;
    imbalanceRatio_ = ratio;
    imbalanceMinVolume_ = minVolume;
    writeSettingsBehind({{imbalanceRatioKey(symbol_), ratio}, {imbalanceMinVolumeKey(symbol_), minVolume}});
    feed_.dirty = true;
    update();
}

void FootprintV2Window::clearClusterFilter()
{
    clusterFilterOn_ = false;
    clusterMinTotal_ = 0;
    clusterMinRatio_ = 0;
    update();
}

// Both limits are inclusive: 30 and 10 pass a minimum total of 40 and a ratio of 3. The larger
// side is divided by the smaller, so a ratio of 1 or less holds for any two-sided cell and is not
// tested.
bool FootprintV2Window::clusterCellMatches(double a, double b, double minTotal, double minRatio)
{
    if (minTotal > a + b)
        return false;
    if (minRatio <= 1)
        return true;
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    // A one-sided cell is an endless imbalance.
    if (lo <= 0)
        return hi > 0;
    return hi / lo >= minRatio;
}

} // namespace veltrane
