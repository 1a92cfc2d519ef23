// The words of the assistant's tool answers: the range and order-flow phrases of the
// symbol status, and the whole answers of the gamma, book and calendar tools. Pure
// functions of their arguments; the shell's tool runner gathers the facts.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

// One dealer-gamma level: kinds 0..8 are call_wall, put_wall, gamma_flip, max_pain,
// vol_trigger, expected_move_high, expected_move_low, vanna_level, charm_level.
struct GammaReadLevel {
    double price = 0.0;
    int32_t kind = 0;
};

struct GammaReadFacts {
    QList<GammaReadLevel> levels;
    QString regime;               // may be empty
    double zeroDtePct = -1.0;     // below 0: absent
    double spot = 0.0;            // 0 or less: absent
    bool marketClosed = false;    // outside the regular cash session
    double dataAgeMinutes = -1.0; // below 0: absent
};

// One row of the paper positions table.
struct BookPosition {
    QString symbol;
    int32_t quantity = 0;  // 1 or more long, otherwise short
    double averagePrice = 0.0;
    double openPnl = 0.0;  // dollars
};

struct CalendarEvent {
    QString title;
    int64_t timeMs = 0;  // ms since the epoch
};

// p in percent of the session range.
QString rangePositionWords(double percent);
// Net aggressor volume over total volume, -1..1.
QString orderFlowWords(double ratio);
// Two decimals at most, trailing zeros and point dropped, no grouping.
QString compactNumber(double x);
// The no-data or stale sentence, else a key=value context block for the assistant to word.
QString dealerGammaAnswer(const QString& symbol, const GammaReadFacts& facts);
QString spokenDollars(double amount);
QString positionPhrase(const BookPosition& position);
QString bookAnswer(const QList<BookPosition>& positions, double openPnl, double realized, int trades, bool liveOpen);
QString symbolPositionAnswer(const QString& symbol, const QList<BookPosition>& positions, double openPnl);
QString spokenDuration(int64_t minutes);
// Today's high-impact events in any order, each labelled with its New York time.
QString calendarAnswer(const QList<CalendarEvent>& events, int64_t nowMs);

} // namespace veltrane
