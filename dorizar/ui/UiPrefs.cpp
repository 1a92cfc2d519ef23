#include "ui/UiPrefs.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include "services/SettingsBehind.h"

namespace veltrane {

namespace {

bool readFlag(const char* key)
{
    return settingValue(QLatin1String(key), false).toBool();
}

bool g_streamLiveLabelActive = false;

} // namespace

bool minimalModeEnabled() { return readFlag(kMinimalModeKey); }

bool hideTradeModeLabels() { return readFlag(kHideTradeModeLabelsKey); }

void setHideTradeModeLabels(bool hide)
{
    writeSettingBehind(QLatin1String(kHideTradeModeLabelsKey), hide);
}

bool streamLiveLabelEnabled() { return readFlag(kStreamLiveLabelKey); }

void setStreamLiveLabelEnabled(bool enabled)
{
    writeSettingBehind(QLatin1String(kStreamLiveLabelKey), enabled);
}

QString tradeModeLabel(const QString& text)
{
    if (!hideTradeModeLabels())
        return text;
    return QStringLiteral("\u2013\u2013");
}

bool streamLiveLabelActive() { return g_streamLiveLabelActive; }

void setStreamLiveLabelActive(bool active) { g_streamLiveLabelActive = active; }

double uiTextScale()
{
    const double scale = settingValue(QLatin1String(kTextScaleKey), 1.0).toDouble();
    if (!std::isfinite(scale))
        return 1.0; // a hand-edited "nan" must not reach the style sheet
    return std::clamp(scale, 0.85, 1.6);
}

} // namespace veltrane
