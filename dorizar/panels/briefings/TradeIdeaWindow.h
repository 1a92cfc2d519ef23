// The "Ideas" dock: stat-arb dislocations of six fixed pairs, premarket gappers, companies
// reporting today and a volatility-regime call, scored from 0 to 100 and the ten best
// ranked every 2 s. A click on a row puts its symbol on the symbol bus. GUI thread only.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

enum class TradeIdeaKind : int32_t { StatArb = 0, Gapper = 1, Earnings = 2, Macro = 3 };

QString tradeIdeaKindName(TradeIdeaKind kind);

struct TradeIdea {
    QString ticker;
    TradeIdeaKind kind = TradeIdeaKind::StatArb;
    QString trigger;
    QString action;
    QString expiry;
    double score = 0.0;
};

class TradeIdeaWindow : public PerfPanel {
    Q_OBJECT
public:
    // Either may be null: no engine ranks nothing, no bus makes clicks do nothing.
    TradeIdeaWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~TradeIdeaWindow() override;

    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }

    void rankIdeas();
    // The pairs whose spread the ranking watches, first and second legs in turn.
    static QStringList pairSymbols();

    const std::vector<TradeIdea>& rankedIdeas() const { return ideas; }
    const std::vector<TradeIdea>& gapperCandidates() const { return gapperIdeas; }
    const std::vector<TradeIdea>& earningsCandidates() const { return earningsIdeas; }
    const QString& gapperFeedError() const { return gapperError; }
    const QString& earningsFeedError() const { return earningsError; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void onTick();
    void onGappersFetched(const QByteArray& body);
    void onEarningsFetched(const QByteArray& body);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fetchFeeds();
    void addStatArbIdeas();
    void addMacroIdea();

    EngineHandle* engine_ = nullptr;
    SymbolBus* symbolBus_ = nullptr;
    QTimer* refreshTimer = nullptr;
    PanelDataFetcher* gapperFetcher = nullptr;
    PanelDataFetcher* earningsFetcher = nullptr;
    std::vector<TradeIdea> ideas;
    std::vector<TradeIdea> gapperIdeas;
    std::vector<TradeIdea> earningsIdeas;
    QString gapperError;
    QString earningsError;
    int tickCount = 0;
    int rowTop = 0;
    int rowHeight = 0;
};

} // namespace veltrane
