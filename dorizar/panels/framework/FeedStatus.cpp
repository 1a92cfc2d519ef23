/*
 * Puts a feed's state, age and source into one short line of text. The plain word functions return
 * fixed English words, which the shown variants pass through translation, and the long text is the
 * short one with the source added. No state is kept, and the age comes in as milliseconds.
 */
#include "panels/framework/FeedStatus.h"

#include "ui/Translate.h"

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
    // Reached only by a value outside the enum.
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
    // A negative age reads as unknown and gives a dash.
    if (ageMs < 0)
        return QString::fromUtf8(kFeedStatusDash);
    // Whole units, rounded down: 59,999 ms is 59 s, 60,000 ms is 1 m, 3,600,000 ms is 1 h and
    // 90,000,000 ms (25 hours) is 1 d.
    const int64_t seconds = ageMs / 1000;
    if (seconds <= kFeedStatusLastMinuteSecond)
        return shortAge(seconds, 's');
    if (seconds <= kFeedStatusLastHourSecond)
        return shortAge(seconds / kFeedStatusSecondsPerMinute, 'm');
    if (seconds >= kFeedStatusSecondsPerDay)
        return shortAge(ageMs / kFeedStatusMsPerDay, 'd');
    return shortAge(ageMs / kFeedStatusMsPerHour, 'h');
}

namespace {

// The words as a trader of the language shown reads them; the source words have a sense of
// their own ("BAR" is a bar of the series here).
QString shownStateWord(FeedState state)
{
    const QString word = feedStateWord(state);
    // The key carries the sense, as in "LIVE (feed state)", so the word can be translated apart
    // from its other uses.
    return translateKeyed(word, word + QStringLiteral(" (feed state)"));
}

QString shownSourceWord(FeedSource source)
{
    const QString word = feedSourceWord(source);
    return translateKeyed(word, word + QStringLiteral(" (feed source)"));
}

} // namespace

QString feedStatusText(const FeedStatus& status)
{
    // Needed although the short text makes the same test, as the separator and the source would
    // otherwise follow the word.
    if (status.state == FeedState::NoData)
        return shownStateWord(status.state);
    return feedStatusShortText(status) + dotSeparator() + shownSourceWord(status.source);
}

QString feedStatusShortText(const FeedStatus& status)
{
    if (status.state == FeedState::NoData)
        return shownStateWord(status.state);
    // With an unknown age the dash stands in the age's place.
    return shownStateWord(status.state) + dotSeparator() + ageText(status.ageMs);
}

QString dotSeparator()
{
    return QString::fromUtf8(kFeedStatusDot);
}

} // namespace veltrane
