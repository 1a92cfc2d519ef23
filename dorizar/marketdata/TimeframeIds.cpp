/*
 * Reads bar lengths out of timeframe ids and builds ids and spoken words from fixed rules.
 * timeframeMinutes does the strict parsing; customTimeframeMinutes and timeframeSeconds test their
 * fixed ids first and then fall back on it. No state is kept, and a length of 0 means the id has
 * none.
 */
#include "marketdata/TimeframeIds.h"

#include <QLatin1String>
#include <QStringView>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

constexpr int kMaxTimeframeMinutes = 1440;

// "3m" is not listed, so customTimeframeMinutes gives 3 for it, while "5m" gives 0.
constexpr std::array<QLatin1String, 6> kBuiltInIntradayIds{
    QLatin1String("1m"), QLatin1String("5m"), QLatin1String("15m"),
    QLatin1String("30m"), QLatin1String("1h"), QLatin1String("4h")};

struct SpokenTimeframe {
    QLatin1String id;
    QLatin1String phrase;
};

constexpr std::array<SpokenTimeframe, 8> kSpokenTimeframes{{
    {QLatin1String("1m"), QLatin1String("1 minute")},
    {QLatin1String("5m"), QLatin1String("5 minute")},
    {QLatin1String("15m"), QLatin1String("15 minute")},
    {QLatin1String("30m"), QLatin1String("30 minute")},
    {QLatin1String("1h"), QLatin1String("hourly")},
    {QLatin1String("4h"), QLatin1String("4 hour")},
    {QLatin1String("1D"), QLatin1String("daily")},
    {QLatin1String("1W"), QLatin1String("weekly")},
}};

bool isAsciiDigits(QStringView text)
{
    return !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

int timeframeMinutes(const QString& timeframe)
{
    if (timeframe.size() < 2)
        return 0;
    const QChar unit = timeframe.back();
    if (unit != u'm' && unit != u'h')
        return 0;
    // Signs and blanks would slip through toLongLong; an id is plain digits.
    const QStringView digits = QStringView(timeframe).chopped(1);
    if (!isAsciiDigits(digits))
        return 0;
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    // Bounding the count before the multiplication keeps the product small, at most 1440 * 60.
    if (!ok || count <= 0 || count > kMaxTimeframeMinutes)
        return 0;
    const qint64 minutes = unit == u'h' ? count * 60 : count;
    // The hour form needs this second check: "24h" gives 1440 and passes, "25h" gives 1500 and
    // returns 0.
    return minutes <= kMaxTimeframeMinutes ? static_cast<int>(minutes) : 0;
}

int customTimeframeMinutes(const QString& timeframe)
{
    const bool builtIn = std::any_of(kBuiltInIntradayIds.begin(), kBuiltInIntradayIds.end(), [&](QLatin1String id) {
        return timeframe.compare(id, Qt::CaseInsensitive) == 0;
    });
    return builtIn ? 0 : timeframeMinutes(timeframe);
}

// The range is not checked: 0 gives "0m", which timeframeMinutes reads as no length.
QString minuteTimeframeToken(int minutes)
{
    switch (minutes) {
    case 60:
        return QStringLiteral("1h");
    case 240:
        return QStringLiteral("4h");
    case 1440:
        return QStringLiteral("1D");
    default:
        return QString::number(minutes) + QLatin1Char('m');
    }
}

QString timeframeLabel(int minutes)
{
    // "1440m" reads back through timeframeMinutes as 1440, whereas "1D" would give 0 there.
    return minutes == 1440 ? QString::number(minutes) + QLatin1Char('m') : minuteTimeframeToken(minutes);
}

qint64 timeframeSeconds(const QString& timeframe)
{
    if (timeframe.compare(QLatin1String("1D"), Qt::CaseInsensitive) == 0)
        return 86400;
    if (timeframe.compare(QLatin1String("1W"), Qt::CaseInsensitive) == 0)
        return 604800;
    // A month counts as 30 days: 30 * 86400 = 2592000. These three ids are tested here because
    // timeframeMinutes accepts only the units m and h.
    if (timeframe.compare(QLatin1String("1MN"), Qt::CaseInsensitive) == 0)
        return 2592000;
    const int minutes = timeframeMinutes(timeframe);
    return minutes >= 1 ? qint64(60) * minutes : 0;
}

QString timeframePhrase(const QString& timeframe)
{
    // The match is case-sensitive, unlike the lookups above: "1D" gives "daily", "1d" comes back
    // as it is.
    for (const SpokenTimeframe& spoken : kSpokenTimeframes) {
        if (timeframe == spoken.id)
            return QString(spoken.phrase);
    }
    return timeframe;
}

}  // namespace veltrane
