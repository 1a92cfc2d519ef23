// The one zone every shown time is converted to: US Eastern exchange time (the default,
// worked out without a zone database), the machine's local zone, or a zone the user names.
// The shell applies the preferences on the GUI thread; everything else only reads there.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace veltrane {

inline constexpr char kDisplayTzModeKey[] = "prefs/display_tz_mode";
inline constexpr char kDisplayTzIanaKey[] = "prefs/display_tz_iana";
inline constexpr char kDisplayTzModeExchange[] = "exchange";
inline constexpr char kDisplayTzModeLocal[] = "local";
inline constexpr char kDisplayTzModeCustom[] = "custom";
inline constexpr char kDisplayTzIanaDefault[] = "America/New_York";

// Labels never need more, terminator included.
inline constexpr std::size_t kDisplayZoneLabelSize = 12;

enum class DisplayZoneMode : int32_t { Exchange = 0, Local = 1, Custom = 2 };

// Exchange until the preferences are first applied.
DisplayZoneMode displayZoneMode();
// Valid exactly when the mode is Custom.
const QTimeZone& displayZone();

// Bumped by every applyDisplayZonePreferences, so caches of shown times can tell; safe to
// read from any thread.
uint32_t displayZoneGeneration();

// A custom zone the terminal will use: non-empty and listed by the zone database. The
// dialog checks with it before storing, so what it accepts is what the display applies.
bool isListedTimeZoneId(const QString& id);

// Reads the mode and zone preferences and makes them current. An unknown mode text is
// exchange time; a custom zone the zone database does not list falls back to exchange
// time, leaving the preference as stored.
void applyDisplayZonePreferences();

// US Eastern offset from UTC in seconds, by the rule in force in that year (the
// first-Sunday-of-April rule before 2007).
int32_t easternUtcOffset(int64_t unixSec);
// Offset of the custom zone at that instant; 0 without a valid zone.
int32_t customZoneUtcOffset(int64_t unixSec);
// Offset of the current display zone at that instant, whatever the mode.
int32_t displayZoneOffsetAt(int64_t unixSec);

// The calendar fields of that instant in the display zone; allocation-free, for axis
// painting. Only the local mode fills tm_isdst and tm_gmtoff.
std::tm toDisplayBrokenDownTime(int64_t unixSec);

// In exchange mode the result is a UTC date-time whose fields show Eastern wall time:
// read or format its fields, never convert it again.
QDateTime toDisplayTime(const QDateTime& time);

// The instant whose wall time in the display zone is `date` `time`, in epoch ms: what a
// date and time field the desk shows in that zone means. A time skipped by a clock change
// reads as the offset before it.
qint64 displayWallTimeToMs(const QDate& date, const QTime& time);

// "ET", "LOC", or for a custom zone its offset at that instant ("UTC-5", "UTC+5:30").
// The C form writes into the caller's buffer and allocates nothing, for axis painting.
const char* displayZoneLabelC(int64_t unixSec, char (&buffer)[kDisplayZoneLabelSize]);
QString displayZoneLabel(int64_t unixSec);

// The zone's short name for table headers and clocks: "ET", "Local", or the last part of
// the custom zone's identifier with underscores shown as spaces ("New York").
QString displayZoneName();

} // namespace veltrane
