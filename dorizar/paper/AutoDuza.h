// The automated duza: trades the day's levels on the paper book by itself and says what it
// does. Its owner hands it the day's levels, the reference ranges and the prints; until its
// trading rules are built it follows the trade day of its symbol and listens to the book.
#pragma once

#include "paper/DaySnapshot.h"
#include "paper/DuzaTrade.h"
#include "paper/PaperZorevavEngine.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace veltrane {

struct TradeTick;

class AutoDuza : public QObject {
    Q_OBJECT
public:
    explicit AutoDuza(QObject* parent = nullptr);

    // Set by the owner right after construction.
    std::function<DaySnapshot(const QString& symbol)> daySnapshotSource;
    // Asked with the symbol and the ISO trade date each time `dayKey` changes.
    std::function<void(const QString& symbol, const QString& date)> sessionRangeRequest;

    // The day's reference ranges; the owner writes them when the backend answers.
    bool rangeKnown = false;
    double onHigh = 0.0;
    double onLow = 0.0;
    double asiaHigh = 0.0;
    double asiaLow = 0.0;
    double ydHigh = 0.0;
    double ydLow = 0.0;
    double ydClose = 0.0;
    // "yyyy-MM-dd:SYMBOL" of the trade day the duza is on; empty before its first print.
    QString dayKey;

    QString symbol() const { return symbol_; }
    // The levels of the current trade day, as `daySnapshotSource` gave them.
    const DaySnapshot& today() const { return today_; }
    int printsSeen() const { return prints_; }
    double lastPrice() const { return lastPrice_; }
    PaperZorevavEngine* paperBook() const { return book_; }
    int bookFillsSeen() const { return bookFills_; }

    // One live print; prints of other markets and unusable prices are ignored.
    void onPrint(const TradeTick& print, double price);
    // Attaches the paper book and listens to its fills. The duza keeps no resting entry
    // or open trade yet, so nothing is left over from an earlier run.
    void restoreAfterRestart(PaperZorevavEngine* book);

signals:
    void speak(const QString& line);
    void logLine(const QString& line);
    void tradeClosed(const veltrane::DuzaTrade& trade);
    void changed();

private:
    void beginTradeDay(const QString& date);

    QString symbol_ = QStringLiteral("ES");
    DaySnapshot today_;
    int prints_ = 0;
    double lastPrice_ = 0.0;
    QPointer<PaperZorevavEngine> book_;
    int bookFills_ = 0;
};

} // namespace veltrane
