#include "panels/framework/FeedStatus.h"

namespace veltrane {

namespace {

constexpr char kFeedStatusDash[] = "\xe2\x80\x94";        // em dash
constexpr char kFeedStatusDot[] = " \xc2\xb7 ";           // blank, middle dot, blank
constexpr int64_t kFeedStatusSecondsPerMinute = 60;
constexpr int64_t kFeedStatusLastMinuteSecond = 59;
constexpr int64_t kFeedStatusLastHourSecond = 3599;
constexpr int64_t kFeedStatusSecondsPerDay = 86400;
constexpr int64_t kFeedStatusMsPerHour = 3'600'000;
constexpr int64_t kFeedStatusMsPerDay = 86'400'000;

} // namespace

QString feedStateWord(FeedState state)
{
    switch (state) {
    case FeedState::NoData:
        return QStringLiteral("NO DATA");
    case FeedState::Live:
        return QStringLiteral("LIVE");
    case FeedState::Degraded:
        return QStringLiteral("DEGRADED");
    case FeedState::Fallback:
        return QStringLiteral("FALLBACK");
    case FeedState::Stale:
        return QStringLiteral("STALE");
    }
    return QStringLiteral("NO DATA");
}

QString feedSourceWord(FeedSource source)
{
    switch (source) {
    case FeedSource::Stream:
        return QStringLiteral("STREAM");
    case FeedSource::Book:
        return QStringLiteral("BOOK");
    case FeedSource::Snapshot:
        return QStringLiteral("SNAPSHOT");
    case FeedSource::Bar:
        return QStringLiteral("BAR");
    case FeedSource::None:
        break;
    }
    return QString::fromUtf8(kFeedStatusDash);
}

QString ageText(int64_t ageMs)
{
    if (ageMs < 0)
        return QString::fromUtf8(kFeedStatusDash);
    const int64_t seconds = ageMs / 1000;
    if (seconds <= kFeedStatusLastMinuteSecond)
        return QStringLiteral("%1s").arg(seconds);
    if (seconds <= kFeedStatusLastHourSecond)
        return QStringLiteral("%1m").arg(seconds / kFeedStatusSecondsPerMinute);
    if (seconds >= kFeedStatusSecondsPerDay)
        return QStringLiteral("%1d").arg(ageMs / kFeedStatusMsPerDay);
    return QStringLiteral("%1h").arg(ageMs / kFeedStatusMsPerHour);
}

QString feedStatusText(const FeedStatus& status)
{
    if (status.state == FeedState::NoData)
        return feedStateWord(status.state);
    return feedStateWord(status.state) + dotSeparator() + ageText(status.ageMs) + dotSeparator()
           + feedSourceWord(status.source);
}

QString dotSeparator()
{
    return QString::fromUtf8(kFeedStatusDot);
}

} // namespace veltrane
