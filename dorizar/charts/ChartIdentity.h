// Which series the chart shows and how it names it: the symbol key and timeframe, the title
// line's label in place of the key, the catalogue's facts cached at the last symbol or
// timeframe change, the link group and the feed's delay the header shows.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct SessionTemplate;

// The bar length, tick and session are read again by refreshDerived whenever the symbol or
// timeframe is set; until then they hold the last ones read.
struct ChartIdentity {
    // Bar length in ms; 0 for timeframes without a fixed length.
    static int64_t timeframeMsOf(const QString& timeframe);
    // The catalogue's bar length, tick and session for the symbol and timeframe now set.
    void refreshDerived();
    // A snapshot's caption: symbol, timeframe and the display-zone time of `nowMs`.
    QString snapshotCaption(int64_t nowMs) const;
    // The catalogue's record for `symbol` settled: on this chart's instrument the facts are
    // read again, and true comes back when the tick moved, so that everything built on the
    // old tick is built again.
    bool takeSettledRecord(const QString& settled);
    // Daily and weekly bars keep their local length across a daylight-saving change.
    bool calendarBars() const;
    // 0 none, 1..5 a link group.
    int linkTag() const { return linkTag_; }
    // A tag outside 0..5 is held at the nearer end; true when the group changed.
    bool setLinkTag(int tag);

    QString symbol = QStringLiteral("ES");
    QString timeframe = QStringLiteral("VOL");
    QString displayLabel;
    int64_t timeframeMs = 0;
    double tickSize = 0.01;
    const SessionTemplate* sessionTemplate = nullptr;
    bool delayedFeed = false;
    int delayedFeedMinutes = 0;

private:
    int linkTag_ = 0;
};

} // namespace veltrane
