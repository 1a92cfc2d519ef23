// The β·Δ dock: the book of open positions as beta-weighted dollar delta against SPY, with
// the SPY shares that would neutralise it. Each position's beta comes from the last 90
// daily closes it shares with SPY in the engine's bars; a position whose beta could not be
// measured is marked "β n/a (1.0 assumed)", in its row and in the header.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace veltrane {

class EngineHandle;
class PositionsModel;
struct AlignedBars;

struct BetaDeltaRow {
    QString label;
    int qty = 0;
    double beta = 1.0;
    double dollarDelta = 0.0;
    double betaDollars = 0.0;
    bool betaMeasured = false;  // false: 1.0 assumed
};

// Beta of B's returns on A's over the aligned closes; nullopt for 4 returns or fewer or a
// flat A (variance not above 1e-12).
std::optional<double> betaOfAligned(const AlignedBars& aligned);
// SPY shares that neutralise `net`, halves away from zero; 0 without a close.
int64_t benchmarkShares(double net, double benchmarkClose);
// "SHORT 100 SPY @ $450.00 to neutralize"; LONG for a negative share count.
QString neutralizeText(int64_t shares, double benchmarkClose);

class BetaDeltaWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBetaDays = 90;

    // "$%1" with 0 decimals; a negative amount keeps its minus after the dollar sign. A
    // member: the ladder has a dollarText of its own.
    static QString dollarText(double amount);

    // Either may be null: the positions model while the shell has no Positions window.
    BetaDeltaWindow(EngineHandle* engine, PositionsModel* positionsModel, QWidget* parent = nullptr);

    EngineHandle* engine() const { return engine_; }
    PositionsModel* positionsModel() const { return positionsModel_; }
    // Wall clock in ms since the epoch; tests pin it.
    void setClock(std::function<int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

    std::vector<BetaDeltaRow> rows;
    double netBetaDollars = 0.0;
    double benchmarkClose = 0.0;
    int64_t lastChangeMs = 0;

    int assumedBetaCount() const;

public slots:
    void recompute();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onModelChanged();

    EngineHandle* engine_ = nullptr;
    PositionsModel* positionsModel_ = nullptr;
    std::function<int64_t()> nowMs_;
};

// The header's note on the rows whose beta is assumed.
QString assumedRowsText(int assumed, qsizetype rows, const QString& note);

} // namespace veltrane
