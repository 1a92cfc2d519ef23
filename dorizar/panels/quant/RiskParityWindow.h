// The "Risk Parity" panel: a typed basket split in proportion to each leg's inverse
// annualised volatility over its last 60 engine bars, with the basket's volatility (legs taken
// as uncorrelated), a diversification ratio and the legs sorted by weight.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QString>

#include <cstdint>
#include <vector>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QTimer;

namespace veltrane {

class EngineHandle;

struct RiskParityRow {
    QString symbol;
    double sigma = 0;
    double invSigma = 0;
    double weight = 0;
    double dollars = 0;
    double lastPrice = 0;
    double shares = 0;
};

// A bar time in seconds or, above 10^12, in milliseconds, as whole-second milliseconds.
int64_t riskParityBarMs(int64_t barTime);
// Average leg sigma over basket sigma; 0 without a basket sigma.
double riskParityDiversification(double avgLegSigma, double basketSigma);

class RiskParityWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit RiskParityWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~RiskParityWindow() override;

    EngineHandle* engineHandle() const { return engine; }
    // The typed symbols, trimmed and upper-cased, for the bar feed to fill.
    QStringList barSymbols() const;
    void recompute();

    const std::vector<RiskParityRow>& legs() const { return rows; }
    double basketVolatility() const { return basketSigma; }
    double averageLegVolatility() const { return avgLegSigma; }
    int64_t asOf() const { return asOfMs; }
    const QString& unavailableText() const { return statusText; }
    int recomputeCount() const { return recomputes; }
    QLineEdit* basketEdit() const { return symbolsEdit; }
    QDoubleSpinBox* totalBox() const { return totalSpin; }
    QLabel* basketSigmaValue() const { return basketSigmaLabel; }
    QLabel* diversificationValue() const { return diversificationLabel; }

public slots:
    void onInputsChanged();
    void onTick();

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void buildUi();

    EngineHandle* engine = nullptr;
    QTimer* tickTimer = nullptr;
    QLineEdit* symbolsEdit = nullptr;
    QDoubleSpinBox* totalSpin = nullptr;
    QLabel* basketSigmaLabel = nullptr;
    QLabel* diversificationLabel = nullptr;
    std::vector<RiskParityRow> rows;
    double basketSigma = 0;
    double avgLegSigma = 0;
    int64_t asOfMs = 0;
    QString statusText;
    int recomputes = 0;
};

// The status when `unavailable` of the `requested` symbols have no bars.
QString unavailableSentence(int unavailable, int requested);

} // namespace veltrane
