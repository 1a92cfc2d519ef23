// The active symbol's company graded on its as-filed annual reports: the nine Piotroski
// tests with the figures behind them, the Altman Z zone, three quality figures and annual
// revenue beside free cash flow, with a short reveal on every answer.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <QList>

class QTimer;

namespace veltrane {

struct ScorecardTest {
    QString label;
    QString detail;
    // 1 passed, 0 failed, -1 no verdict.
    int pass = -1;
};

struct ScorecardHistoryPoint {
    QString label;
    double revenue = 0.0;
    double fcf = 0.0;
    double netIncome = 0.0;
    double grossMargin = 0.0;
};

// "+1.25%", "−0.50%" (minus sign), "—" for NaN.
QString formatSignedPercent(double value);

class StockScorecardWindow : public CompanyPanelFrame {
    Q_OBJECT
public:
    explicit StockScorecardWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~StockScorecardWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;
    // 1 - (1 - t)^3 of a stage that starts at startMs and lasts durationMs; 1 at rest.
    double scorecardStageEase(double startMs, double durationMs) const;

    QTimer* revealTimer = nullptr;
    qint64 revealStartMs = 0;
    double revealT = 1.0;
    QString companyName;
    QString fiscalCurrent;
    QString fiscalPrior;
    QString dataState;
    QList<ScorecardTest> tests;
    int piotroskiScore = 0;
    int piotroskiScored = 0;
    double altmanZ = 0.0;
    QString altmanZone;
    double accrualsRatio = 0.0;
    double cashConversion = 0.0;
    double dilutionPct = 0.0;
    QList<ScorecardHistoryPoint> history;

protected:
    bool takeAnswer(const QJsonObject& answer) override;
    void dropBusData() override;

private:
    void onRevealTick();
    int paintScoreLine(QPainter& painter, int y0, int width);
    int paintTests(QPainter& painter, int y, int width, int height);
    void paintHistory(QPainter& painter, int y, int width, int height);
};

} // namespace veltrane
