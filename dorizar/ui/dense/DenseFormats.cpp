/*
 * Turns raw figures, dates and fetch times into the short texts and status colours of dense
 * panels, and holds the arithmetic for axis steps and reveal motion. Short money and counts share
 * one routine driven by a table of scales. Observation labels go from text to date, then to a
 * period with its limit in days, which is compared with the clock. The replaceable clock pointer
 * is the one mutable state kept here; a reveal lives in the caller's RevealState, which
 * startReveal fills before revealEase reads it.
 */
#include "ui/dense/DenseFormats.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace veltrane::dense {
namespace {

// A table of these must run from the largest divisor down and end at 1.0: the first row whose
// divisor the value reaches is used, and the 1.0 row takes whatever is left, zero included.
struct ShortScale {
    double divisor;
    const char* format;
    bool stripZero;
};

constexpr ShortScale kMoneyScales[] = {
    {1e12, "%s$%.2fT", true}, {1e9, "%s$%.1fB", true}, {1e6, "%s$%.1fM", true},
    {1e3, "%s$%.0fK", false}, {1.0, "%s$%.0f", false},
};

constexpr ShortScale kCountScales[] = {
    {1e9, "%s%.1fB", true}, {1e6, "%s%.1fM", true}, {1e3, "%s%.1fK", true}, {1.0, "%s%.0f", false},
};

// Printf would spell a non-finite value "nan" or "inf" with a unit after it.
template <std::size_t N>
QString formatShortened(double value, const ShortScale (&scales)[N])
{
    if (!std::isfinite(value))
        return {};
    const double magnitude = std::abs(value);
    for (const ShortScale& scale : scales) {
        if (magnitude < scale.divisor && scale.divisor > 1.0)
            continue;
        QString text = QString::asprintf(scale.format, "", magnitude / scale.divisor);
        // A loss that rounds to nothing shows no minus.
        const bool shownNonZero =
            std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() && c != u'0'; });
        if (value < 0 && shownNonZero)
            text.prepend(u'-');
        return scale.stripZero ? stripTrailingZero(text) : text;
    }
    return {};
}

std::atomic<ClockSource> denseClockSource{nullptr};

constexpr int kMaxShownAgeSeconds = 86399;

} // namespace

double niceStep(double rawStep, bool rounded)
{
    if (!std::isfinite(rawStep) || rawStep <= 0)
        return 1.0;
    // Splits the step into a power of ten and a factor. For 23 these are 10 and 2.3, so `rounded`
    // gives 20 and the upward choice gives 50.
    const double base = std::pow(10.0, std::floor(std::log10(rawStep)));
    const double f = rawStep / base;
    double multiple = 10.0;
    if (rounded)
        multiple = f < 1.5 ? 1.0 : f < 3.0 ? 2.0 : f < 7.0 ? 5.0 : 10.0;
    else
        multiple = f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0;
    return base * multiple;
}

QString stripTrailingZero(const QString& text)
{
    const qsizetype at = text.lastIndexOf(QLatin1String(".0"));
    if (at < 0)
        return text;
    // In "1.00T" the last ".0" is followed by another 0, and cutting it would leave "10T".
    if (at + 2 < text.size() && text.at(at + 2).isDigit())
        return text;
    QString stripped = text;
    stripped.remove(at, 2);
    return stripped;
}

double wholeCents(double value)
{
    if (!std::isfinite(value))
        return value;
    const double cents = std::round(value * 100.0) / 100.0;
    // Negative zero compares equal to 0.0, so -0.004, which rounds to -0.0, leaves as plain zero.
    return cents == 0.0 ? 0.0 : cents;
}

QString formatMoney(double value)
{
    return formatShortened(value, kMoneyScales);
}

QString moneyText(double value, MoneyStyle style)
{
    if (!std::isfinite(value))
        return QString::fromUtf8("\u2014");
    const int decimals = std::clamp(style.decimals, 0, 8);
    const double scale = std::pow(10.0, decimals);
    // Rounding the magnitude treats gains and losses alike. The sign tests below read this figure,
    // so 0.004 at two decimals gets neither plus nor minus.
    const double rounded = std::round(std::abs(value) * scale) / scale;
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString text = style.grouped ? english.toString(rounded, 'f', decimals) : QString::number(rounded, 'f', decimals);
    if (style.dollar)
        text.prepend(u'$');
    if (rounded > 0 && value < 0)
        text.prepend(u'-');
    else if (rounded > 0 && style.plusSign)
        text.prepend(u'+');
    return text;
}

QString fetchFailureStatus(bool holdsRows, const QString& reason)
{
    return QString::fromUtf8(holdsRows ? "STALE — %1" : "OFFLINE — %1").arg(reason);
}

QString formatGroupedInteger(double value)
{
    if (!std::isfinite(value))
        return QString::fromUtf8("—");
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Just under 2^63, about 9.223e18, so llround never gets a value it can't represent.
    constexpr double kLimit = 9.2e18;
    return english.toString(qlonglong(std::llround(std::clamp(value, -kLimit, kLimit))));
}

QString formatSignedPoints(double value)
{
    if (!std::isfinite(value))
        return QString::fromUtf8("—");
    if (std::abs(value) < 0.005)
        return QStringLiteral("0.00");
    return (value > 0 ? QStringLiteral("+") : QString::fromUtf8("−")) + QString::number(std::abs(value), 'f', 2);
}

double valueToY(const QRect& plot, double lo, double hi, double value)
{
    // Screen y grows downwards, so a larger value gives a smaller y. hi must differ from lo, and
    // nothing is clamped to the plot.
    return plot.bottom() - (value - lo) / (hi - lo) * plot.height();
}

QString formatCount(double value)
{
    return formatShortened(value, kCountScales);
}

ColoredText panelStatusPill(std::int64_t lastGoodMs, bool hasData, const QString& errorText, std::int64_t nowMs)
{
    const UiPalette& palette = uiPalette();
    // An error outranks rows on screen; the last good time then tells a stale panel from one that
    // never loaded.
    if (!errorText.isEmpty()) {
        if (lastGoodMs < 1)
            return {QString::fromLatin1(kStatusOffline), palette.statusError};
        return {QString::fromLatin1(kStatusStale), palette.statusWarn};
    }
    if (!hasData)
        return {QString::fromUtf8(kStatusWaiting), palette.textMuted};
    // Whole seconds, cut towards zero: 5,900 ms shows as 5s. In capture mode the age is left out,
    // so it can't make two screenshots differ.
    const std::int64_t ageSeconds = (nowMs - lastGoodMs) / 1000;
    if (lastGoodMs < 1 || captureMode() || ageSeconds < 0 || ageSeconds > kMaxShownAgeSeconds)
        return {QString::fromLatin1(kStatusLive), palette.statusOk};
    return {QString::fromUtf8(kStatusLiveAge).arg(ageSeconds), palette.statusOk};
}

Periodicity periodicityOf(const QString& word)
{
    // Matching is by substring without regard to case, and the first hit wins, so "Biweekly"
    // counts as Weekly.
    const QString lower = word.toLower();
    const auto has = [&lower](const char* a, const char* b) {
        return lower.contains(QLatin1String(a)) || lower.contains(QLatin1String(b));
    };
    if (has("dod", "daily"))
        return Daily;
    if (has("wow", "weekly"))
        return Weekly;
    if (has("mom", "monthly"))
        return Monthly;
    if (has("qoq", "quarterly"))
        return Quarterly;
    if (has("yoy", "annual"))
        return Annual;
    return NoPeriod;
}

int staleAfterDays(const QString& periodicityWord)
{
    switch (periodicityOf(periodicityWord)) {
    case Daily: return 8;
    case Weekly: return 21;
    case Monthly: return 95;
    case Quarterly: return 220;
    case Annual: return 600;
    case NoPeriod: break;
    }
    return -1;
}

QDate parseObservationDate(const QString& text, bool* exactDay)
{
    const QString dayFormat = QStringLiteral("yyyy-MM-dd");
    if (exactDay)
        *exactDay = false;
    const QDate day = QDate::fromString(text.left(10), dayFormat);
    if (day.isValid()) {
        if (exactDay)
            *exactDay = true;
        return day;
    }
    // An impossible day falls through to its month: "2024-02-30" yields 29 February 2024 with
    // exactDay left false.
    if (text.size() > 6) {
        const QDate month = QDate::fromString(text.left(7) + QLatin1String("-01"), dayFormat);
        if (month.isValid())
            return QDate(month.year(), month.month(), month.daysInMonth());
    }
    return {};
}

ColoredText observationLabel(const QString& dateText, const QString& periodicityWord)
{
    const UiPalette& palette = uiPalette();
    bool exactDay = false;
    const QDate date = parseObservationDate(dateText, &exactDay);
    if (!date.isValid())
        return {QString(), palette.textMuted};
    QString text;
    if (!exactDay)
        text = localizedDate(date, QStringLiteral("MMM yyyy")).toUpper();
    else if (periodicityOf(periodicityWord) == Weekly)
        text = QLatin1String(kWeekEndingPrefix) + localizedDate(date, QStringLiteral("d MMM")).toUpper();
    else
        text = localizedDate(date, QStringLiteral("d MMM")).toUpper();

    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs()).date();
    const int limit = staleAfterDays(periodicityWord);
    // Monthly "2024-03" counts from 31 March with a limit of 95 days, so 4 July is on time and 5
    // July is overdue.
    if (limit > 0 && date.daysTo(today) > limit)
        return {text + QString::fromUtf8(kOverdueSuffix), palette.statusWarn};
    return {text, palette.statusOk};
}

void setClockSource(ClockSource source)
{
    denseClockSource.store(source, std::memory_order_relaxed);
}

std::int64_t nowMs()
{
    // One load serves both the test and the call, so a reset to null by another thread in between
    // can't lead to a null call.
    if (const ClockSource source = denseClockSource.load(std::memory_order_relaxed))
        return source();
    return QDateTime::currentMSecsSinceEpoch();
}

void startReveal(RevealState& state, double progress, double totalMs)
{
    state.totalMs = totalMs;
    if (captureMode()) {
        state.elapsedMs = totalMs;
        state.finished = true;
        return;
    }
    state.elapsedMs = progress * totalMs;
    state.finished = progress >= 1.0;
}

double revealEase(const RevealState& state, double delayMs, double durationMs)
{
    // A finished reveal shows elements in full even when their delay and duration run past the
    // total.
    if (state.finished)
        return 1.0;
    // With 200 ms elapsed, a delay of 100 and a duration of 200, x is 0.5 and the result 0.875.
    // The floor of 1 ms prevents division by zero.
    const double x = (state.elapsedMs - delayMs) / std::max(durationMs, 1.0);
    // NaN (a bad elapsed time) shows the element rather than hiding it forever.
    const double t = std::isnan(x) ? 1.0 : std::clamp(x, 0.0, 1.0);
    return 1.0 - std::pow(1.0 - t, 3.0);
}

} // namespace veltrane::dense
