// How fresh a panel's market data is, as one status line: the state, its age and the
// source it came from (the source numbers are the kinds of the freshness registry).
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

enum class FeedState : uint8_t { NoData = 0, Live = 1, Degraded = 2, Fallback = 3, Stale = 4 };
enum class FeedSource : uint8_t { None = 0, Stream = 1, Book = 2, Snapshot = 3, Bar = 4 };

struct FeedStatus {
    FeedState state = FeedState::NoData;
    int64_t ageMs = -1; // -1: none
    FeedSource source = FeedSource::None;
};

// "NO DATA", "LIVE", "DEGRADED", "FALLBACK", "STALE".
QString feedStateWord(FeedState state);
// "STREAM", "BOOK", "SNAPSHOT", "BAR"; an em dash for anything else.
QString feedSourceWord(FeedSource source);
// "12s", "3m", "5h", "2d" (in the language shown); an em dash for a negative age.
QString ageText(int64_t ageMs);
// "STALE · 12s · BOOK"; "NO DATA" alone for the no-data state. Ages and words are in the
// language shown, as is the short form without the source.
QString feedStatusText(const FeedStatus& status);
QString feedStatusShortText(const FeedStatus& status);
// " · ", between the parts of a status line.
QString dotSeparator();

} // namespace veltrane
