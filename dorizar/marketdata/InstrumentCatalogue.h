// What the desk knows of an instrument, from one place: the symbol table first, then the
// venue's or backend's instrument master, fetched once per instrument and kept for the
// run; an instrument no source knows takes its kind's default tick. Books never teach it
// a tick. Reads are safe on any thread; `want` runs on the GUI thread.
#pragma once

#include "marketdata/TradingHours.h"

#include <QHash>
#include <QString>

#include <functional>
#include <shared_mutex>

namespace veltrane {

enum class CatalogueKind { Future, Option, Crypto, Stock };

// The hours an instrument trades by: around the clock (crypto), the futures week (Globex
// hours with the daily break), or the stock market's (pre-market, regular, after hours).
enum class InstrumentSession { AroundTheClock, Futures, Equity };

enum class TickSource {
    Table,       // the symbol table lists it
    Master,      // the instrument master's record gave it
    KindDefault, // nobody gave one: its kind's default
};

struct InstrumentFacts {
    QString symbol; // canonical spelling
    CatalogueKind kind = CatalogueKind::Stock;
    double tick = 0.01;
    double pointValue = 1.0;
    TickSource source = TickSource::KindDefault;
    // Its master record was asked for and has not come yet: orders on it are refused.
    bool awaitingRecord = false;
    // Awaited still, after a fetch that failed or a record that was refused: asked again.
    bool recordFailed = false;
    bool thirtySeconds = false;
    int decimals = 2;
};

class InstrumentCatalogue {
public:
    // The kinds' default ticks: a stock's cent, and the nickel the options paper book trades.
    static constexpr double kStockTick = 0.01;
    static constexpr double kOptionTick = 0.05;
    // The refusal of an order while the record is on its way, %1 the symbol.
    static constexpr char kWaitingForRecord[] = "waiting for %1's contract details";
    static constexpr char kDefaultTickNote[] = "default tick %1";

    // The one catalogue of the process.
    static InstrumentCatalogue& instance();

    InstrumentFacts facts(const QString& symbol) const;
    // `facts(symbol).tick` without the rest: the roads that price and paint ask it often.
    double tickFor(const QString& symbol) const;
    // What the session chip, the chart's header and every "open" or "closed" read.
    InstrumentSession sessionOf(const QString& symbol) const;
    // Its hours: the kind's, and a future's own exchange windows where they are not the
    // Globex week's (the CBOT grains' midday break, livestock's day session, Eurex's day).
    TradingHours hoursOf(const QString& symbol) const;
    bool awaitingRecord(const QString& symbol) const;

    // Asks for the master record of an instrument the table does not list, once per run,
    // through the installed requester. Without one no record is on its way.
    void want(const QString& symbol);
    // Installed by whoever fetches master records; empty removes it.
    void setRecordRequester(std::function<void(const QString& symbol)> requester);

    // The ticks a master record may give an instrument of a kind, both ends included.
    struct TickBounds {
        double lowest;
        double highest;
    };
    static TickBounds tickBounds(CatalogueKind kind);

    // A master record's answer: a tick that is not a finite number within its kind's bounds
    // is refused with a log line, as a failed fetch is (`noteRecordFailed`). A second record
    // for one instrument changes nothing: the first is kept for the run. True when the tick
    // was taken.
    bool noteMasterRecord(const QString& symbol, double tick);
    // The master answered with a record that names no tick: the kind's default holds for
    // the run.
    void noteRecordMissing(const QString& symbol);
    // The fetch failed, hung or brought a refused tick: the kind's default shows, orders
    // stay refused, and the record is asked for again.
    void noteRecordFailed(const QString& symbol);

    // The ladder header's note of a default tick ("default tick 0.01"), empty otherwise.
    QString defaultTickNote(const QString& symbol) const;
    // Price text with the instrument's tick and format.
    QString formatPrice(double price, const QString& symbol) const;

    // For tests: forgets every record and request.
    void forget();

private:
    enum class RecordState { Asked, Given, Missing, Failed };
    struct Record {
        RecordState state = RecordState::Asked;
        double tick = 0.0;
    };

    struct TickAnswer {
        double tick;
        TickSource source;
        bool awaiting;
        bool failed = false;
    };

    static QString keyOf(const QString& symbol);
    // The one rule: the table, else the record, else the kind's default. `upper` is trimmed.
    TickAnswer tickAnswer(const QString& upper) const;

    mutable std::shared_mutex lock_;
    QHash<QString, Record> records_;
    std::function<void(const QString&)> requester_;
};

} // namespace veltrane
