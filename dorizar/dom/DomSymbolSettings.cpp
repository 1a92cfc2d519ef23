/*
 * Reads the per-symbol and ladder-wide settings and passes changes on to be written, each
 * per-symbol key being a prefix followed by the symbol. Values are corrected on reading and
 * written as given, so the ranges are kept by read() and readFeelInto(), not by the write calls.
 */
#include "dom/DomSymbolSettings.h"

#include "dom/DomLadderSettings.h"
#include "services/SettingsBehind.h"

#include <algorithm>

namespace veltrane {

namespace {

const QString kTickGroupKeyPrefix = QStringLiteral("dom/tick_group/");
const QString kFootprintMinutesKeyPrefix = QStringLiteral("dom/fp_tf/");
const QString kFootprintBrickKeyPrefix = QStringLiteral("dom/fp_brick/");
const QString kTapePacedFadeKey = QStringLiteral("dom/feel/tape_paced_fade");
const QString kReconTapeStyleKey = QStringLiteral("dom/rtape/style");

// These three sizes are exact as doubles, so plain equality works; a stored 3 or a NaN gives 0.
double normalisedBrick(double b)
{
    return b == 1 || b == 2 || b == 4 ? b : 0;
}

} // namespace

int clampFootprintTimeframe(int minutes)
{
    return minutes == 3 || minutes == 5 ? minutes : 1;
}

DomSymbolSettings DomSymbolSettings::read(const QString& symbol)
{
    DomSymbolSettings stored;
    stored.tickGroup_ = std::max(settingValue(kTickGroupKeyPrefix + symbol, 1).toInt(), 1);
    stored.footprintMinutes_ = clampFootprintTimeframe(settingValue(kFootprintMinutesKeyPrefix + symbol, 1).toInt());
    stored.footprintBrick_ = normalisedBrick(settingValue(kFootprintBrickKeyPrefix + symbol, 0.0).toDouble());
    return stored;
}

void DomSymbolSettings::writeTickGroup(const QString& symbol, int group)
{
    writeSettingBehind(kTickGroupKeyPrefix + symbol, group);
}

void DomSymbolSettings::writeFootprintMinutes(const QString& symbol, int minutes)
{
    writeSettingBehind(kFootprintMinutesKeyPrefix + symbol, minutes);
}

void DomSymbolSettings::readFeelInto(DomLadderSettings& settings)
{
    settings.tapePacedFade = settingValue(kTapePacedFadeKey, false).toBool();
    // A stored 7 becomes 2 and a -1 becomes 0.
    settings.reconTapeStyle = std::clamp(settingValue(kReconTapeStyleKey, 1).toInt(), 0, 2);
    settings.keepCentered = settingValue(QLatin1String(kKeepCenteredKey), false).toBool();
}

} // namespace veltrane
