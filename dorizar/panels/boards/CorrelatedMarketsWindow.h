// The markets that move with the bus symbol: its complex of related markets, the sector
// funds and the dollar, quoted together, seeded with one-minute history, updated by live
// prints and correlated with the active symbol. The shell hands every print to onTrade and
// has the bar feed watch complexSymbols whenever complexChanged fires.
#pragma once

#include "marketdata/ChartReplyCloses.h"
#include "panels/framework/PerfPanel.h"
#include "voice/CrossMarketRead.h"

#include <veltrane/bars.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

class CorrelatedMarketsWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 430;
    static constexpr int kMinimumHeight = 300;
    static constexpr int kQuotesMs = 20000;
    static constexpr int kRecomputeMs = 10000;
    static constexpr int kSeriesCap = 300;
    static constexpr int kMatrixCap = 7;
    static constexpr std::int64_t kReseedAfterMs = 600000;

    struct MarketRow {
        QString symbol;
        double last = 0;
        double change = 0;
        bool hasChange = false;
        bool live = false;
        double high = 0;
        double low = 0;
        double volume = 0;
        double avgVolume = 0;
        double open = 0;
        double prevClose = 0;
        double corr2h = 0;
        std::int32_t pairs2h = 0;
        double corr30m = 0;
        std::int32_t pairs30m = 0;
        std::int64_t flashUntilMs = 0;
        std::int32_t tickDirection = 0;
    };
    using MinuteSeries = veltrane::MinuteSeries;
    struct MatrixCell {
        double correlation = 0;
        std::int32_t pairs = 0;
    };

    explicit CorrelatedMarketsWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                                     QWidget* parent = nullptr);
    ~CorrelatedMarketsWindow() override;

    // The complex rows' symbols, then the sector rows'; the anchor is not among them.
    QStringList complexSymbols() const;
    // The engine's bars when they are spaced 30 to 120 s apart, else the panel's own series.
    MinuteSeries minuteSeriesFor(const QString& symbol) const;

    // Wall-clock milliseconds; tests set their own.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }
    const QString& symbol() const { return activeSymbol_; }
    const MarketRow& anchorRow() const { return anchor_; }
    const std::vector<MarketRow>& complexRows() const { return complex_; }
    const std::vector<MarketRow>& sectorRows() const { return sectors_; }
    const MarketRow& dollarRow() const { return dollar_; }
    const QHash<QString, MinuteSeries>& seriesStore() const { return series_; }
    const QStringList& historyQueue() const { return historyQueue_; }
    const QString& historyInFlight() const { return historyInFlight_; }
    std::int64_t lastSeedMs() const { return lastSeedMs_; }
    const QStringList& matrixSymbols() const { return matrixSymbols_; }
    const std::vector<MatrixCell>& matrixCells() const { return matrixCells_; }
    double vwap4h() const { return vwap_; }
    bool vwapValid() const { return vwapValid_; }
    double flow4h() const { return flow_; }
    bool flowValid() const { return flowValid_; }
    std::int64_t lastQuotesMs() const { return lastQuotesMs_; }
    const QString& errorText() const { return errorText_; }
    QTimer* quotesTimer() const { return quotesTimer_; }
    QTimer* recomputeTimer() const { return recomputeTimer_; }
    QTimer* flashTimer() const { return flashTimer_; }
    // A row's last price by symbol (the anchor's, a complex or sector row's); 0 for none.
    double lastPrice(const QString& symbol) const;

    void refreshQuotes();
    void seedHistory();
    void recompute();
    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void onTrade(const QString& symbol, double price);
    void onSymbolChanged(const QString& symbol);
    void onQuotes(const QByteArray& body);
    void onQuotesFailed(const QString& reason);
    // A reply read at once; the fetcher's replies are read on a pool thread.
    void onHistory(const QByteArray& body);
    void onHistoryFailed(const QString& reason);

signals:
    void complexChanged(const QStringList& symbols);

protected:
    void showEvent(QShowEvent* event) override;

private:
    static constexpr qsizetype kMaxMatchedSymbols = 512;

    void readHistoryOnPool(const QByteArray& body);
    void applyHistory(const std::optional<std::vector<ChartReplyClose>>& closes);

    void buildComplex();
    const std::vector<int>& rowsMatching(const QString& symbol);
    MarketRow& rowAt(int at);
    void fetchNextHistory();
    void applyQuote(MarketRow& row, const QJsonObject& quote, double last);
    void writeMinute(const QString& symbol, std::int64_t minute, double price, bool replace);
    void computeVwapAndFlow();
    std::int64_t now() const;
    // Paint helpers (the painting source).
    int paintHeadline(QPainter& painter, int y0, int cw);
    // Returns the height its lines take beyond the first.
    int paintContext(QPainter& painter, int y0, int cw);
    void paintMatrix(QPainter& painter, int& y, int cw, int height);

    EngineHandle* engine_;
    SymbolBus* symbolBus_;
    PanelDataFetcher* quotesFetcher_ = nullptr;
    PanelDataFetcher* historyFetcher_ = nullptr;
    QTimer* quotesTimer_ = nullptr;
    QTimer* recomputeTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    QString activeSymbol_;
    MarketRow anchor_;
    std::vector<MarketRow> complex_;
    std::vector<MarketRow> sectors_;
    QHash<QString, std::vector<int>> rowsBySymbol_;  // cleared whenever the rows are rebuilt
    MarketRow dollar_;
    QHash<QString, MinuteSeries> series_;
    QStringList historyQueue_;
    QString historyInFlight_;
    std::int64_t lastSeedMs_ = 0;
    QStringList matrixSymbols_;
    std::vector<MatrixCell> matrixCells_;
    double vwap_ = 0;
    bool vwapValid_ = false;
    double flow_ = 0;
    bool flowValid_ = false;
    std::int64_t lastQuotesMs_ = 0;
    QString errorText_;
    std::function<std::int64_t()> clock_;
};

// The complex table's related symbols of a seed root, or the fallback list.
QStringList correlatedComplexFor(const QString& seed);
// The eleven S&P sector funds, in board order.
const QStringList& correlatedSectorSymbols();
// True when the bars are at least two and their smallest step lies in 30..120 s.
bool barsAreMinuteSpaced(const std::vector<EngineBar>& bars);

} // namespace veltrane
