// The stock exchanges the map knows: where they are and when they trade (local minutes
// after midnight; a second session of -1 means none; day mask bit 0 Monday .. bit 6 Sunday).
#pragma once

#include <QDateTime>

#include <span>

namespace veltrane {

struct WorldExchange {
    const char* name;
    const char* city;
    const char* timeZone;
    double lat;
    double lon;
    int open1;
    int close1;
    int open2;
    int close2;
    int dayMask;
};

std::span<const WorldExchange> worldExchanges();

// Whether the exchange trades on the US calendar, whose holidays are known here.
bool followsUsHolidays(const WorldExchange& exchange);

struct SessionStatus {
    // The exchange's time zone is known.
    bool valid = false;
    bool open = false;
    // To the next close when open, to the next open when closed; -1 when none was found.
    int minutesToNext = -1;
    bool nextIsOpen = true;
};

// The session state of an exchange at an instant. US exchanges are closed on their
// holidays; the others' holidays are not known and count as trading days.
SessionStatus sessionStatusAt(const WorldExchange& exchange, const QDateTime& instant);

} // namespace veltrane
