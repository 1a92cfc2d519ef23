// The Engle-Granger test of two symbols over their shared days: hedge ratio of log A on
// log B, the ADF statistic of the spread with its verdict, half-life and z-score.
#pragma once

#include "panels/statistics/BarAnalysisPanel.h"

#include <QStringList>

#include <vector>

class QLineEdit;
class QPushButton;

namespace veltrane {

struct CointegrationFit {
    std::vector<double> spread;
    double alpha = 0;
    double beta = 0;
    double adfT = 0;
    double gamma = 0;
    double halfLife = 0; // +inf without mean reversion
};

// Over the days' closes, oldest first; at least 32 days give the ADF regression its rows.
CointegrationFit fitCointegration(const std::vector<double>& closesA, const std::vector<double>& closesB);

class CointegrationWindow : public BarAnalysisPanel {
    Q_OBJECT

public:
    static constexpr int kMinimumDays = 60;

    explicit CointegrationWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const QString& symbolA() const { return symbolA_; }
    const QString& symbolB() const { return symbolB_; }
    QStringList pairSymbols() const { return {symbolA_, symbolB_}; }
    bool valid() const { return valid_; }
    const CointegrationFit& fit() const { return fit_; }
    const QString& status() const { return status_; }
    const QString& significance() const { return significance_; }

signals:
    // The legs a run read, when they differ from the previous run's.
    void pairChanged(const QStringList& symbols);

public slots:
    void onRun();
    void onTick() override { onRun(); }

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QLineEdit* fieldA_ = nullptr;
    QLineEdit* fieldB_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QString symbolA_ = QStringLiteral("KO");
    QString symbolB_ = QStringLiteral("PEP");
    CointegrationFit fit_;
    bool valid_ = false;
    QString significance_;
    QString status_;
    QColor verdictColour_;
};

} // namespace veltrane
