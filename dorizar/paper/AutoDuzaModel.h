// The automated duza's trading model: plain data and decisions, no signals, timers or I/O.
// It takes published levels, prints, order answers, paper fills and the clock, and returns
// the actions its owner carries out on the paper book. Main thread only.
#pragma once

#include "paper/AutoDuzaRules.h"
#include "paper/DaySnapshot.h"
#include "paper/DuzaTrade.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace veltrane {

// A first print later than this many minutes after a session's start builds no opening range.
inline constexpr int kIbStartGraceMin = 2;

// One level as traded by one leg on one date.
struct DuzaLevelState {
    int legIndex = 0;
    DuzaLevel level;
    double entryPx = 0.0;
    int touches = 0;
    bool resting = false;
    int64_t orderId = 0;  // 0 until the paper engine answered
    bool inTrade = false;
    int tradeIndex = -1;
    bool awaitingFresh = false;
    int waitMinute = -1;
    int barMinute = -1;
    double barHigh = 0.0;
    double barLow = 0.0;
    bool done = false;
    QString why;
};

// One session's state for its current trade date.
struct AutoDuzaDay {
    int sessionIndex = 0;
    QString date;  // empty: no levels yet
    QString regime;
    QList<DuzaLevel> levels;
    double rangeHigh = 0.0;
    double rangeLow = 0.0;
    QList<DuzaLevelState> levelStates;
    bool closed = false;
    double orHigh = 0.0;
    double orLow = 0.0;
    bool orDone = false;
    int firstMinute = -1;
    bool lateStart = false;
};

struct DuzaAction {
    enum Kind { Place = 0, Cancel = 1, Flatten = 2 };
    Kind kind = Place;
    int sessionIndex = 0;
    int stateIndex = -1;
    bool buy = true;
    int qty = 1;
    double entryPx = 0.0;
    double targetPx = 0.0;
    double stopPx = 0.0;
    int64_t orderId = 0;
};

// A fill on the duza's symbol as the paper book reports it.
struct DuzaFill {
    bool buy = true;
    int qty = 1;
    double price = 0.0;
    QString orderType;  // "LMT", "STP" or "MKT"
    bool exitLeg = false;  // a child of the duza's own bracket
    int netAfter = 0;      // the book's signed position after the fill
    int64_t atMs = 0;
};

// High minus low when the day's overnight range is known, else 0.
double duzaRangeWidth(const AutoDuzaDay& day);
double duzaRoundToTick(double price, double tick);
double duzaStopPrice(const DuzaLevel& level, const AutoDuzaLeg& leg, double tick, double rangeWidth);

class AutoDuzaModel {
public:
    AutoDuzaRules rules;
    QList<AutoDuzaDay> days;
    QList<DuzaTrade> trades;
    bool armed = false;

    // Copies the rules and starts one fresh day per session; trades and armed stay.
    void setRules(const AutoDuzaRules& r);
    bool hasDay(int sessionIndex, const QString& date) const;
    void publishLevels(int sessionIndex, const DaySnapshot& set);
    QList<DuzaAction> onPrice(double price, int minute);

    bool dayAllowsEntry(const QString& date, QString* why = nullptr) const;
    bool legAllowsEntry(const AutoDuzaSession& session, const AutoDuzaLeg& leg, const AutoDuzaDay& day, int minute,
                        QString* why = nullptr) const;
    // Closed points of the date; *count gets the date's trades, open ones included.
    double dayPoints(const QString& date, int* count = nullptr) const;
    int openTradeIndex() const;

    void onOrderResult(int sessionIndex, int stateIndex, int64_t orderId);
    // An entry the risk gates refused: the level waits for a fresh approach, with the reason.
    void onOrderRefused(int sessionIndex, int stateIndex, const QString& why);
    // The duza's own resting entry `orderId` filled: opens its trade; the trade's index,
    // -1 when no resting entry has that id.
    int onEntryFilled(int64_t orderId, int qty, double price, int64_t atMs);
    // One of the trade's own exit orders filled ("target", "stop" or "flat"); false when
    // the trade is not open.
    bool onExitFilled(int tradeIndex, double price, int64_t atMs, const QString& result);
    QList<DuzaAction> onMinute(int minute);
    // A fill seen on the book: opens the trade of the resting entry it filled or closes the
    // open trade when it is that trade's exit. Answers whether the fill was the duza's; a
    // fill on the trade's own side, or a plain limit that is not its exit leg, is not.
    bool manageOpenTrade(const DuzaFill& fill);
    // Closes every open day whose session lies before the trade date of this clock time:
    // the clock may have skipped its end (a sleeping machine), and its levels are stale.
    QList<DuzaAction> closePastDays(int minute, const QString& date, int weekday);

    // The leg of a state, or a default leg when its index lies outside the session's legs.
    AutoDuzaLeg legOf(const AutoDuzaDay& day, const DuzaLevelState& state) const;
    double targetPriceOf(const DuzaTrade& trade, const AutoDuzaLeg& leg) const;

private:
    // The state of a session's level, or null outside the lists.
    DuzaLevelState* stateAt(int sessionIndex, int stateIndex);
    void addStatesFor(AutoDuzaDay& day, const DuzaLevel& level);
    void closeTrade(int tradeIndex, double price, int64_t atMs, const QString& result, double stopPx,
                    const QString& regime);
};

} // namespace veltrane
