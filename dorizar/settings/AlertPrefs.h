// The preferences the shell reads from the settings dialog: alert handling, the followed
// symbols and the fresh window's chart. Each read is fresh, so a change counts from the
// next use.
#pragma once

#include "settings/Preferences.h"
#include "services/SettingsBehind.h"

#include <QSettings>
#include <QString>
#include <QStringList>

namespace veltrane {

inline constexpr char kAlertAudioKey[] = "prefs/alert_audio";
inline constexpr char kAlertPopFrontKey[] = "prefs/alert_pop_front";
inline constexpr char kMarqueeSymbolsKey[] = "prefs/marquee_symbols";
inline constexpr char kDefaultMarqueeSymbols[] = "ES,NQ,RTY,YM,BTC,VIX";
inline constexpr char kAutoOpenChartKey[] = "prefs/auto_open_chart";

// A fresh window opens with the main chart.
inline bool autoOpenChart()
{
    return prefValue(SettingsBatch(), QLatin1String(kAutoOpenChartKey), true).toBool();
}

// Sound for a fired alert.
inline bool alertAudioEnabled()
{
    return prefValue(SettingsBatch(), QLatin1String(kAlertAudioKey), true).toBool();
}

// Bring the alerts panel forward when an alert fires.
inline bool alertPopFront()
{
    return prefValue(SettingsBatch(), QLatin1String(kAlertPopFrontKey), true).toBool();
}

// The followed symbols of the marquee, trimmed and upper-cased, blanks dropped; a stored
// empty text follows none.
inline QStringList marqueeSymbols()
{
    return parseSymbolList(
        prefValue(SettingsBatch(), QLatin1String(kMarqueeSymbolsKey), QLatin1String(kDefaultMarqueeSymbols)).toString());
}

} // namespace veltrane
