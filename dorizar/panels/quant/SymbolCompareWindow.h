// The "Compare" panel: up to three symbols' closes from the engine's bars registry, aligned on
// their common bar times and rebased to 100 at the start of the window, with the leader, the
// spread between the best and the worst, and the lowest pairwise correlation of the curves.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QLineEdit;
class QSpinBox;
class QTimer;

namespace veltrane {

class EngineHandle;

// Pearson correlation of the last min(|a|, |b|) values of both; NaN under 2 values or without
// variance on either side.
double tailCorrelation(const std::vector<double>& a, const std::vector<double>& b);

class SymbolCompareWindow : public PerfPanel {
    Q_OBJECT
public:
    explicit SymbolCompareWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~SymbolCompareWindow() override;

    EngineHandle* engineHandle() const { return engine; }
    // The three fields' symbols as typed, trimmed and upper-cased, for the bar feed to fill.
    QStringList barSymbols() const;
    const std::array<std::vector<double>, 3>& curves() const { return rebased; }
    const std::array<double, 3>& changes() const { return lastChange; }
    const std::vector<std::size_t>& unalignedFields() const { return unaligned; }
    QLineEdit* symbolEdit(int k) const { return symbolEdits[std::size_t(k)]; }
    QSpinBox* barsBox() const { return barsSpin; }
    // The header's texts as the last paint chose them.
    const QString& headerStatus() const { return statusText; }
    const QStringList& headerStats() const { return statTexts; }

public slots:
    void onTick();
    void onInputsChanged();

signals:
    // A field's edit finished: the symbols now asked for.
    void barSymbolsEdited(const QStringList& symbols);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    EngineHandle* engine = nullptr;
    QTimer* tickTimer = nullptr;
    std::array<QLineEdit*, 3> symbolEdits{};
    QSpinBox* barsSpin = nullptr;
    std::array<QString, 3> symbols;
    std::array<std::vector<double>, 3> rebased;
    std::array<double, 3> lastChange{};
    // Fields with bars but no times in common with the fields before them.
    std::vector<std::size_t> unaligned;
    QString statusText;
    QStringList statTexts;
};

// The status line: the leader and its change among `symbols` symbols over `bars` bars, or
// the bars alone while no symbol has them.
QString compareLeadText(const QString& leader, const QString& change, int symbols, int bars);

} // namespace veltrane
