// One symbol's weekly off-exchange volume by alternative trading system, from FINRA's weekly
// ATS report: the week, total ATS shares, top and block venue, and one row per venue.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

class DarkPoolWindow : public PerfPanel {
    Q_OBJECT
public:
    struct Venue {
        QString mpid;
        QString firm;
        QString tier;
        double trades = 0.0;
        double shares = 0.0;
        double notionalUsd = 0.0;
        double pctOfAts = 0.0;
        double avgTradeSize = -1.0;
        double pctChangePp = 0.0;
        bool hasPctChange = false;

        bool isBlockVenue() const { return avgTradeSize >= 200.0; }
    };

    // "2024-06-14" -> "wk 14 Jun"; a shorter text or a month outside 1..12 unchanged.
    static QString atsWeekLabel(const QString& week);

    explicit DarkPoolWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr, QWidget* parent = nullptr);

    // The symbol the venues are shown for; empty until one is given.
    const QString& symbol() const { return symbol_; }
    const QString& status() const { return status_; }
    const std::vector<Venue>& venues() const { return venues_; }
    const QString& week() const { return week_; }
    const QString& note() const { return note_; }
    EngineHandle* engine() const { return engine_; }
    SymbolBus* symbolBus() const { return symbolBus_; }
    QTimer* refreshTimer() const { return refreshTimer_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void setSymbol(const QString& symbol);
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void repaintContent();

    EngineHandle* engine_;
    SymbolBus* symbolBus_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;

    QString symbol_;
    QString status_;
    std::vector<Venue> venues_;
    QString week_;
    QString note_;
    QString topFirm_;
    double topPctOfAts_ = 0.0;
    QString blockFirm_;
    double blockAvgTradeSize_ = 0.0;
    double totalShares_ = 0.0;
    double totalNotionalUsd_ = 0.0;
    double totalTrades_ = 0.0;
};

} // namespace veltrane
