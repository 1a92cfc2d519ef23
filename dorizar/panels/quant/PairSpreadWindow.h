// The "Spread" panel: long symbol A against short symbol B over their last 250 shared days,
// with the ratio's rolling z-score, the hedge beta, the half-life, a signal, a heat strip of
// the z-score and both legs rebased to 100.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLineEdit;
class QSpinBox;
class QTimer;

namespace veltrane {

class EngineHandle;

// The figures of one computation over the pair's aligned closes (oldest first).
std::vector<double> pairRatios(const std::vector<double>& a, const std::vector<double>& b);
std::vector<double> rollingZScores(const std::vector<double>& ratios, int window);
double pairHedgeBeta(const std::vector<double>& a, const std::vector<double>& b);
// −1 when the ratio does not revert.
double pairHalfLife(const std::vector<double>& ratios);

class PairSpreadWindow : public QWidget {
    Q_OBJECT
public:
    explicit PairSpreadWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // The legs in use, for the bar feed to fill.
    QStringList barSymbols() const { return {symbolA, symbolB}; }

    EngineHandle* engine = nullptr;
    QLineEdit* symbolAEdit = nullptr;
    QLineEdit* symbolBEdit = nullptr;
    QSpinBox* windowSpin = nullptr;
    QString symbolA = QStringLiteral("KO");
    QString symbolB = QStringLiteral("PEP");
    int zWindow = 60;
    std::vector<double> closesA;
    std::vector<double> closesB;
    std::vector<double> ratios;
    std::vector<double> zScores;
    QString message;
    double lastZ = 0;
    double hedgeBeta = 0;
    double halfLife = -1;
    QString signalText;
    QColor signalColour;
    int64_t lastComputeMs = 0;
    double previousZ = 0;
    int64_t flashUntilMs = 0;
    int flashDirection = 0;
    QTimer* refreshTimer = nullptr;

signals:
    void barSymbolsEdited(const QStringList& symbols);

public slots:
    void onParametersChanged();
    void onTick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildUi();
    void recompute();
    void paintLegs(QPainter& painter, int top, int width);
};

} // namespace veltrane
