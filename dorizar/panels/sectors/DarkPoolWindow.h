// One symbol's weekly off-exchange volume by alternative trading system, from FINRA's weekly
// ATS report: the week, total ATS shares, top and block venue, and one row per venue.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

class EngineHandle;
class SymbolBus;

class DarkPoolWindow : public PolledPanel {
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
    const QString& status() const { return frame_.status; }
    const std::vector<Venue>& venues() const { return venues_; }
    const QString& week() const { return week_; }
    const QString& note() const { return note_; }
    SymbolBus* symbolBus() const { return symbolBus_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void setSymbol(const QString& symbol);

private:
    QString requestPath() const override;
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;
    void askForSymbol();

    SymbolBus* symbolBus_;

    QString symbol_;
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

// The footer: the week's off-exchange prints, shown short, and their notional.
QString darkPoolFooterText(double prints, double notionalUsd);

} // namespace veltrane
