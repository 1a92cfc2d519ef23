// The paper book's records: a resting order, the bracket that waits on an unfilled entry,
// a live bracket group and a fill as the journal is told it.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

// The kinds a paper order can have.
inline const QString kPaperMarketKind = QStringLiteral("MKT");
inline const QString kPaperLimitKind = QStringLiteral("LMT");
inline const QString kPaperStopKind = QStringLiteral("STP");

// One resting paper order.
struct PaperOrder {
    uint64_t id = 0;
    QString symbol;            // upper case, the key of the list that holds it
    bool buy = false;
    int qty = 0;
    double price = 0.0;        // limit or stop price; 0 for a resting market order
    QString kind;              // "MKT", "LMT" or "STP"
    uint64_t groupId = 0;      // bracket group of a protection order, else 0
    bool child = false;        // a protection order created by a bracket
    double tick = 0.0;         // tick it was placed with; 0 for a resting market order
    double tradedAtPrice = 0.0; // volume printed at its price while resting (queue model)
    double queueAhead = 0.0;   // volume assumed ahead of it (queue model)

    bool operator==(const PaperOrder&) const = default;
};

// The bracket of an entry order that has not filled yet, by ticks or by absolute prices.
struct PaperBracketSpec {
    int targetTicks = 0;
    int stopTicks = 0;
    double tick = 0.25;
    int mode = 0;          // 0 one target; 1 two, stop to break-even after the first; 2 two, no move
    double tpAbs = 0.0;
    double slAbs = 0.0;
};

// One armed bracket.
struct PaperBracketGroup {
    QString symbol;
    double entry = 0.0;     // fill price of the entry that armed it
    bool breakEven = false; // the stop moves to `entry` after the first target fills
    bool moved = false;     // that move has happened
};

// Every key the book gives a fill starts so; the journal's key for the rest of a fill that
// turned a position keeps the start.
inline constexpr char kPaperFillKeyPrefix[] = "paper-";

inline bool isPaperFillKey(const QString& key)
{
    return key.startsWith(QLatin1String(kPaperFillKeyPrefix));
}

// One fill of the book under a key of its own, which the journal stores with it.
struct PaperFill {
    QString key;
    QString symbol;
    bool buy = false;
    int qty = 0;
    double price = 0.0;
    int64_t ms = 0;   // depth clock at the fill
    QString kind;     // kind of the order that filled
    bool child = false;
    uint64_t orderId = 0; // the resting order that filled; the file does not keep it

    bool operator==(const PaperFill& other) const
    {
        return key == other.key && symbol == other.symbol && buy == other.buy && qty == other.qty &&
               price == other.price && ms == other.ms && kind == other.kind && child == other.child;
    }
};

} // namespace veltrane
