// The depth ladder as the shell's feeds and handlers reach it. Until the ladder itself
// is built it keeps what arrives for its own symbol (the newest book and the recent
// prints), the armed flag that the trade gates read, the paper orders and position it
// would draw, and it emits the requests its clicks and keys will raise.
#pragma once

#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "paper/PaperOrder.h"
#include "paper/PaperPosition.h"

#include <QList>

#include <QString>
#include <QWidget>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace veltrane {

class EngineHandle;

class DomV2Window : public QWidget {
    Q_OBJECT
public:
    struct Print {
        QString symbol;
        double price = 0.0;
        double size = 0.0;
        bool isBuy = false;
        int64_t timeMs = -1;  // -1: no print time was given
        bool brokerDirect = false;
    };

    // Prints kept for inspection; the older half goes when the list is full.
    static constexpr std::size_t kKeptPrints = 4096;

    explicit DomV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine)
    {
        prints_.reserve(kKeptPrints);
    }

    EngineHandle* engine() const { return engine_; }
    const QString& symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol; }

    bool isArmed() const { return armed_; }
    void setArmed(bool armed)
    {
        if (armed_ == armed)
            return;
        armed_ = armed;
        emit armedChanged(armed);
    }

    // The route word the ladder shows ("PAPER" on the paper route).
    const QString& tradeModeLabel() const { return tradeModeLabel_; }
    void setTradeModeLabel(const QString& label) { tradeModeLabel_ = label; }

    // Locking while armed disarms: a locked ladder sends nothing.
    bool riskLockout() const { return riskLockout_; }
    void setRiskLockout(bool locked)
    {
        riskLockout_ = locked;
        if (locked)
            setArmed(false);
    }

    // A minimal ladder shows the book and prints only (the wall layouts use it).
    bool isMinimal() const { return minimal_; }
    void setMinimalMode(bool minimal) { minimal_ = minimal; }

    // Paper state drawn over the rows; `markDirty` asks for a repaint of it.
    const QList<PaperOrder>& workingOrders() const { return workingOrders_; }
    void setWorkingOrders(const QList<PaperOrder>& orders) { workingOrders_ = orders; }
    const PaperPosition& paperPosition() const { return paperPosition_; }
    void setPaperPosition(const PaperPosition& position) { paperPosition_ = position; }
    void markDirty()
    {
        ++repaintRequests_;
        update();
    }
    int repaintRequests() const { return repaintRequests_; }

    // A broker's or venue's own book, handed over outside the market stream.
    void ingestDepthSnapshot(const QString& symbol, std::shared_ptr<const DepthBook> book, bool brokerDirect)
    {
        ingestDepthBook(symbol, std::move(book), brokerDirect);
    }

    void ingestDepthBook(const QString& symbol, std::shared_ptr<const DepthBook> book, bool brokerDirect)
    {
        if (!book || !acceptsSymbol(symbol))
            return;
        book_ = std::move(book);
        bookBrokerDirect_ = brokerDirect;
        ++bookCount_;
    }

    // `timeMs` -1 stamps nothing; a print without a positive, readable size is no print.
    void ingestTradeAtTime(const QString& symbol, double price, double size, bool isBuy, int64_t timeMs,
                           bool brokerDirect)
    {
        if (!(size > 0) || !std::isfinite(size) || !std::isfinite(price) || !acceptsSymbol(symbol))
            return;
        if (prints_.size() == kKeptPrints)
            prints_.erase(prints_.begin(), prints_.begin() + kKeptPrints / 2);
        prints_.push_back(Print{symbol, price, size, isBuy, timeMs, brokerDirect});
        ++printCount_;
    }

    // -- chart orders --
    // The take-profit and stop-loss distances in ticks of the ladder's bracket, and its
    // multi-target mode (0 single, 1 break-even stop, 2 common stop).
    struct BracketPreset {
        int tpTicks = 0;
        int slTicks = 0;
        int multiTargetMode = 0;
    };
    int orderQuantity() const { return orderQty_; }
    void setOrderQuantity(int qty)
    {
        if (qty == orderQty_)
            return;
        orderQty_ = qty;
        emit tradeQtyChanged(qty);
    }
    // The tick of the newest book; 0 before one came.
    double currentTickSize() const { return book_ ? book_->tickSize : 0.0; }
    // The tick of the instrument's saved settings; 0 when unknown.
    double instrumentTickSize() const { return instrumentTick_; }
    void setInstrumentTickSize(double tick) { instrumentTick_ = tick; }
    const BracketPreset& bracketPreset() const { return bracket_; }
    void setBracketPreset(const BracketPreset& preset) { bracket_ = preset; }
    // (end of chart orders)

    // -- hedging --
    // Whether the paper book hedges (every entry keeps its own bracket) or nets; the hedge
    // button shows it.
    bool hedgingAllowed() const { return hedgingAllowed_; }
    void setHedgingAllowed(bool allowed) { hedgingAllowed_ = allowed; }
    // (end of hedging)

    // What has reached the ladder so far.
    const std::shared_ptr<const DepthBook>& lastBook() const { return book_; }
    bool lastBookBrokerDirect() const { return bookBrokerDirect_; }
    int64_t bookCount() const { return bookCount_; }
    const std::vector<Print>& recentPrints() const { return prints_; }
    int64_t printCount() const { return printCount_; }

    // -- display flags --
    bool gexLevels = false;
    bool footprintOverlay = false;
    bool volumeBuckets = false;
    bool tapeStrip = false;
    // Set when the cached layer or the derived rows must be rebuilt at the next paint.
    bool cachedLayerStale = false;
    bool rowsStale = false;
    bool depthProfileEnabled() const { return depthProfile_; }
    void setDepthProfileEnabled(bool on)
    {
        depthProfile_ = on;
        update();
    }
    // (end of display flags)

    // -- keyboard trading --
    // The keyboard-trading requests heard so far, by name ("hotkeyBuyBid", "hotkeyMarket(buy)");
    // the order logic behind them comes with the ladder itself.
    QStringList hotkeysHeard;

public slots:
    void hotkeyBuyBid() { hotkeysHeard.append(QStringLiteral("hotkeyBuyBid")); }
    void hotkeySellAsk() { hotkeysHeard.append(QStringLiteral("hotkeySellAsk")); }
    void hotkeyMarket(bool buy) { hotkeysHeard.append(buy ? QStringLiteral("hotkeyMarket(buy)") : QStringLiteral("hotkeyMarket(sell)")); }
    // Presets 1 to 5 are 1, 2, 3, 5 and 10 lots; other numbers do nothing.
    void hotkeyQtyPreset(int preset)
    {
        static constexpr int kLots[] = {1, 2, 3, 5, 10};
        if (preset < 1 || preset > 5)
            return;
        setOrderQuantity(kLots[preset - 1]);
        hotkeysHeard.append(QStringLiteral("hotkeyQtyPreset(%1)").arg(preset));
    }
    void hotkeyCancelLast() { hotkeysHeard.append(QStringLiteral("hotkeyCancelLast")); }
    void hotkeyCancelAll() { hotkeysHeard.append(QStringLiteral("hotkeyCancelAll")); }
    void cycleBracketPreset() { hotkeysHeard.append(QStringLiteral("cycleBracketPreset")); }
    void hotkeyFlatten() { hotkeysHeard.append(QStringLiteral("hotkeyFlatten")); }
    // (end of keyboard trading)

signals:
    void symbolChangeRequested();
    void sessionFlipRequested();
    void alertAtPriceRequested(const QString& symbol, double price, bool above);
    void hedgingToggleRequested();
    void orderClickRequested(const QString& symbol, bool buy, int qty, double limitPrice, int tpTicks, int slTicks,
                             double tick, int bracketMode);
    void marketOrderRequested(const QString& symbol, bool buy, int qty, int tpTicks, int slTicks, double tick,
                              int bracketMode);
    void stopOrderRequested(const QString& symbol, bool buy, int qty, double stopPrice, int tpTicks, int slTicks,
                            double tick);
    void reverseRequested(const QString& symbol);
    void flattenRequested(const QString& symbol);
    void modifyOrderRequested(qint64 orderId, double newPrice);
    void cancelOrderRequested(qint64 orderId);
    void armedChanged(bool armed);
    void tradeQtyChanged(int qty);

private:
    // An empty symbol on either side is taken: the feed or the ladder has not said yet.
    bool acceptsSymbol(const QString& candidate) const
    {
        return symbol_.isEmpty() || candidate.isEmpty() || symbolsMatch(symbol_, candidate);
    }

    EngineHandle* engine_ = nullptr;
    QString symbol_;
    bool armed_ = false;
    bool minimal_ = false;
    QString tradeModeLabel_;
    bool riskLockout_ = false;
    QList<PaperOrder> workingOrders_;
    PaperPosition paperPosition_;
    int repaintRequests_ = 0;
    std::shared_ptr<const DepthBook> book_;
    bool bookBrokerDirect_ = false;
    int64_t bookCount_ = 0;
    std::vector<Print> prints_;
    int64_t printCount_ = 0;
    // -- chart orders --
    int orderQty_ = 1;
    double instrumentTick_ = 0.0;
    BracketPreset bracket_;
    // (end of chart orders)
    // -- hedging --
    bool hedgingAllowed_ = false;
    // (end of hedging)
    // -- display flags --
    bool depthProfile_ = false;
    // (end of display flags)
};

} // namespace veltrane
