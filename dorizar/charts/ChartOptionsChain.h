// The options chain the chart's option studies and overlays read: fetched on a
// timer while a study needs it, parsed into points around the money.
#pragma once

#include "charts/OptionStructure.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QObject;
class QTimer;

namespace veltrane {

class ChartStudyList;
class PanelDataFetcher;

class ChartOptionsChain {
public:
    // A chain body read into the chart's prices; touches nothing shared, so it
    // runs anywhere.
    struct Parsed {
        QList<ChainPoint> points;
        double spot = 0;
        int64_t expirySec = 0;
        // The engine read the body: spot and expiry hold.
        bool read = false;
        // Set when the body did not read.
        QString failure;
    };
    // Strikes and mids scaled by reference over the chain's spot (1 without
    // either); a strike past the doubles is dropped, an unquoted value reads 0.
    static Parsed parse(const QString& underlying, const QByteArray& body, double reference);
    // The underlying a reply names for itself; empty when it names none. Reads the whole
    // body, so it runs anywhere too.
    static QString replyUnderlying(const QByteArray& body);

    // What the chain calls out to: the object its worker reads deliver to (and end
    // with), whether a study wants a chain at all, and what to do when what it shows
    // changed.
    struct Owner {
        QObject* context = nullptr;
        std::function<bool()> wanted;
        std::function<void()> changed;
    };
    // The option studies that read a chain (greeks, payoff and the two cones).
    static bool feedsStudy(const QString& typeId);
    // A visible study of the list reads the chain; false without a list.
    static bool wantedBy(const ChartStudyList* list);
    // The periodic refresh is running.
    bool refreshActive() const;

    // The owner wires these; the chain only names them.
    PanelDataFetcher* fetcher = nullptr;
    QTimer* timer = nullptr;
    Owner owner;

    // Read by the painters and overlays; every change below moves the generation.
    QString underlying;
    QString status;
    QList<ChainPoint> points;
    double spot = 0;
    int64_t expirySec = 0;
    uint64_t generation = 0;

    // A parse or a reply read started now: only the one started last is taken. A new
    // symbol's dropPoints outdates every one in flight.
    uint64_t beginParse() { return ++parseTicket_; }
    uint64_t beginReplyRead() { return ++replyTicket_; }
    bool isCurrentReplyRead(uint64_t ticket) const { return ticket == replyTicket_; }

    // Asks the backend for the chain of the chart symbol's underlying while a study
    // wants one; a control byte in the name fails at once rather than reach the query.
    void fetch(const QString& chartSymbol);
    // Stored under the underlying the reply names, which may differ from the one asked
    // for; the name is read on a worker, and only the reply read started last stores.
    void takeReply(const QByteArray& body);
    // Parses what is stored for the chart symbol's underlying on a worker, in the chart's
    // prices around `reference`; a newer parse or a new symbol outdates it.
    void reparse(const QString& chartSymbol, double reference);

    void startFetch(const QString& chainUnderlying);
    // The points of the last good chain stay.
    void fail(const QString& reason);
    // A fetch that failed: said, logged and the owner told.
    void fetchFailed(const QString& reason);
    // A parse of the stored body (empty when nothing is stored): a failure drops
    // the points and says so; the fetching text already shown stays over an empty
    // chain. False, and nothing changed, for a parse started before the last one.
    bool install(uint64_t ticket, const QString& chainUnderlying, bool stored, Parsed parsed);
    // A new symbol: its chain is not the old one's.
    void dropPoints();

private:
    uint64_t parseTicket_ = 0;
    uint64_t replyTicket_ = 0;
};

} // namespace veltrane
