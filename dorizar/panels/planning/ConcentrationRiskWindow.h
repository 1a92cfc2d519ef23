// The Concentration dock: how concentrated the book is by name. Each position weighs by
// its notional; the panel shows HHI, effective number of names, top-5 weight, Gini and the
// largest name, grades the book and lists the positions with their sectors. The shell feeds
// it the positions table on every change (connectConcentrationFeed).
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QList>
#include <QString>

#include <vector>

namespace veltrane {

class PositionsModel;
struct PositionSnapshotRow;

struct ConcentrationRow {
    QString symbol;
    QString sector;
    double notional = 0.0;
};

// The built-in sector of a symbol (exact, case-sensitive), else "Other".
QString sectorForSymbol(const QString& symbol);
// One row per position with a quantity: notional = |qty| x mark x multiplier (the average
// price stands in for a row never marked); the sector is left for recompute to fill.
std::vector<ConcentrationRow> concentrationRowsFrom(const QList<PositionSnapshotRow>& positions);

class ConcentrationRiskWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit ConcentrationRiskWindow(QWidget* parent = nullptr);

    // Replaces the book and recomputes.
    void setPositions(std::vector<ConcentrationRow> rows);

    const std::vector<ConcentrationRow>& positions() const { return positions_; }
    double totalNotional() const { return totalNotional_; }
    double gini() const { return gini_; }
    double hhi() const { return hhi_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void recompute();

private:
    std::vector<ConcentrationRow> positions_;
    double totalNotional_ = 0.0;
    double gini_ = 0.0;
    double hhi_ = 0.0;
};

// Hands the window the positions table now and again on every change of the model.
void connectConcentrationFeed(ConcentrationRiskWindow* window, PositionsModel* model);

} // namespace veltrane
