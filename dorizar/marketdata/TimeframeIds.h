// Timeframe ids ("5m", "4h", "1D", "1W", "1MN") and their minutes, seconds and spoken
// words. Bar-mode ids such as "VOL", "T500", "R1" or "PF1x3" have no length here.
#pragma once

#include <QString>
#include <QtGlobal>

namespace veltrane {

// Minutes of an "<n>m" or "<n>h" id (lower-case unit, plain decimal n), 1..1440; 0 otherwise.
int timeframeMinutes(const QString& timeframe);

// As timeframeMinutes, but 0 for the six built-in intraday ids (any case).
int customTimeframeMinutes(const QString& timeframe);

// 60 → "1h", 240 → "4h", 1440 → "1D", anything else "<minutes>m".
QString minuteTimeframeToken(int minutes);

// The id the chart menu gives n-minute bars: 60 → "1h", 240 → "4h", else "<minutes>m"
// (1440 stays "1440m").
QString timeframeLabel(int minutes);

// Seconds of one bar; 0 for an id without a length.
qint64 timeframeSeconds(const QString& timeframe);

// The spoken words for a built-in id; any other id comes back unchanged.
QString timeframePhrase(const QString& timeframe);

}  // namespace veltrane
