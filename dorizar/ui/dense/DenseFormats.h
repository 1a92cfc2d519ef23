// What the dense panels decide beyond drawing: short money and count texts, axis steps,
// the header's status word, the label of an economic observation and the reveal motion.
#pragma once

#include <QColor>
#include <QDate>
#include <QRect>
#include <QString>

#include <cstdint>

namespace veltrane::dense {

// A word to show and the colour to show it in.
struct ColoredText {
    QString text;
    QColor color;
};

enum Periodicity : int { NoPeriod = 0, Daily = 1, Weekly = 2, Monthly = 3, Quarterly = 4, Annual = 5 };

struct RevealState {
    double elapsedMs = 0.0;
    double totalMs = 0.0;
    bool finished = false;
};

inline constexpr const char* kStatusOffline = "OFFLINE";
inline constexpr const char* kStatusStale = "STALE";
inline constexpr const char* kStatusLive = "LIVE";
inline constexpr const char* kStatusLiveAge = "LIVE · %1s";
inline constexpr const char* kStatusWaiting = "…";
inline constexpr const char* kWeekEndingPrefix = "W/E ";
inline constexpr const char* kOverdueSuffix = " · OVERDUE";

// A step of 1, 2 or 5 times a power of ten; `rounded` picks the nearest, else the next one up.
// Zero, negative and non-finite steps give 1.
double niceStep(double rawStep, bool rounded);
// Drops the last ".0" unless a digit follows it: "1.0B" -> "1B", "2.05M" stays.
QString stripTrailingZero(const QString& text);
// Money to whole cents, halves away from zero, and +0 for anything that rounds to nothing,
// so no figure reads "-$0.00"; not-a-number stays.
double wholeCents(double value);
// "$2.5M", "-$1.00T", "$750K"; empty for NaN or infinity.
QString formatMoney(double value);

struct MoneyStyle {
    int decimals = 2;
    bool plusSign = false; // "+$1.20" for a gain
    bool grouped = false;  // "$12,345.00", English (United States) grouping
    bool dollar = true;    // "-12.35" without the sign of the currency
};
// Every money figure's text: the amount rounded half away from zero to `decimals`, then
// "-", "+" (with `plusSign`) or nothing by the rounded figure, so a loss of a fraction of a
// cent reads "$0.00", never "-$0.00"; "—" when not finite.
QString moneyText(double value, MoneyStyle style = {});
// "1K", "2.5M", "999"; empty for NaN or infinity.
QString formatCount(double value);

// The value rounded half away from zero, in English (United States) digit grouping: "-2,000".
// Saturates at the 64-bit range; "—" when not finite.
QString formatGroupedInteger(double value);
// "+1.44", "−18.45" (U+2212), "0.00" below half a cent, "—" when not finite.
QString formatSignedPoints(double value);
// The y of a value on a plot whose bottom edge is lo and whose top is hi.
double valueToY(const QRect& plot, double lo, double hi, double value);

// A data panel's status after a failed fetch: "STALE — <reason>" while it still shows rows,
// else "OFFLINE — <reason>".
QString fetchFailureStatus(bool holdsRows, const QString& reason);

// The word at the right of a panel's header. lastGoodMs 0 means never updated.
ColoredText panelStatusPill(std::int64_t lastGoodMs, bool hasData, const QString& errorText, std::int64_t nowMs);

Periodicity periodicityOf(const QString& word);
// "yyyy-MM-dd" is an exact day; "yyyy-MM..." names the last day of that month.
QDate parseObservationDate(const QString& text, bool* exactDay = nullptr);
// Days after which a release of that periodicity is overdue; -1 never.
int staleAfterDays(const QString& periodicityWord);
// "W/E 5 JUL", "12 MAR" or "MAR 2024", with " · OVERDUE" once late.
ColoredText observationLabel(const QString& dateText, const QString& periodicityWord);

// The market-data clock reaches the kit through this seam (the kit sits below market data);
// null restores the system clock.
using ClockSource = std::int64_t (*)();
void setClockSource(ClockSource source);
std::int64_t nowMs();

// Capture mode starts every reveal finished, so screenshots repeat.
void startReveal(RevealState& state, double progress, double totalMs);
// Cubic ease-out progress of one element that starts after delayMs and lasts durationMs.
double revealEase(const RevealState& state, double delayMs, double durationMs);

} // namespace veltrane::dense

namespace veltrane {
// Panels call the status word by its short name too.
using dense::panelStatusPill;
using dense::formatSignedPoints;
using dense::valueToY;
} // namespace veltrane
